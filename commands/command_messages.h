// Messages of the dispatch and of the control-flow and computing commands.
// Players' bug reports and the games' test suites quote these bytes exactly.
#pragma once

namespace command_messages {

// Dispatch.
constexpr const char END_OF_SCRIPT[] = " ***** End *****\n";
constexpr const char NOT_SUPPORTED_FORMAT[] = " command [%s] is not supported yet!!\n";
constexpr const char TEXT_IN_DEFINE[] = "text cannot be displayed in define section.";

// Control flow (the two with a line feed carry it inside the message).
constexpr const char RETURN_NOT_IN_GOSUB[] = "return: not in gosub";
// A guard this implementation adds: calls and loops nested past the call
// stack's limit (a label that calls itself without returning).
constexpr const char CALL_STACK_TOO_DEEP[] = "call stack is too deep (more than 4194304 calls and loops).";
constexpr const char GETPARAM_NOT_IN_SUBROUTINE[] = "getpapam: not in a subroutine";
constexpr const char MIXED_JOINERS[] = "& and | are not used at the same time.";
constexpr const char FOR_NO_INTEGER_VARIABLE[] = "for: no integer variable.";
constexpr const char FOR_NO_EQUALS[] = "for: no =";
constexpr const char FOR_NO_TO[] = "for: no to";
constexpr const char NEXT_NOT_IN_FOR[] = "next: not in for loop\n";
constexpr const char BREAK_NOT_IN_FOR[] = "break: not in for loop\n";
constexpr const char TEXTGOSUB_NOT_IN_DEFINE[] = "textgosub: not in the define section";
constexpr const char PRETEXTGOSUB_NOT_IN_DEFINE[] = "pretextgosub: not in the define section";
constexpr const char LOADGOSUB_NOT_IN_DEFINE[] = "loadgosub: not in the define section";
// Jumps to a '~' that is not there: reported instead of running off the script.
constexpr const char JUMPF_NO_TILDE[] = "jumpf: no ~ follows.";
constexpr const char JUMPB_NO_TILDE[] = "jumpb: no ~ has been passed.";

// Computing.
constexpr const char MOV_NO_VARIABLE[] = "mov: no variable";
constexpr const char ADD_NO_VARIABLE[] = "add: no variable.";
constexpr const char ITOA_NO_STRING_VARIABLE[] = "itoa: no string variable.";
constexpr const char MID_NO_STRING_VARIABLE[] = "mid: no string variable";

// The interpreter's version as getversion reports it.
constexpr int SCRIPT_VERSION = 294;

}  // namespace command_messages
