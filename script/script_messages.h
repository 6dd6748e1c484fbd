// Every message and format text of the script source. Games, their players and
// their bug reports depend on these bytes: change none of them.
#pragma once

namespace script_messages {

// Error formats (fatal; printed to standard error, then the process ends with -1).
constexpr const char SCRIPT_ERROR_FORMAT[] = " **** Script error, %s [%s] ***\n";
constexpr const char PARSE_ERROR_FORMAT[] = " *** Parse error at %s:%d [%s] ***\n";
constexpr const char PARSE_ERROR_DETAIL_FORMAT[] = " *** Parse error at %s:%d [%s]; %s ***\n";

// Loading.
constexpr const char NO_SCRIPT_FILE[] = "can't open any of 0.txt, 00.txt, nscript.dat and nscript.___\n";
constexpr const char KEY_TABLE_MISSING[] = "readScriptSub: the EXE file must be specified with --key-exe option.";
constexpr const char LABEL_NOT_FOUND_FORMAT[] = "Label \"%s\" is not found.";
constexpr const char KEY_TABLE_NOT_FOUND[] = "createKeyTable: can't find a key table.";
constexpr const char KEY_EXE_OPEN_FAILED_FORMAT[] = "createKeyTable: can't open EXE file %s\n";

// Tokenizer.
constexpr const char STRING_BUFFER_FULL[] = "addStringBuffer: string exceeds 2048.";
constexpr const char UNKNOWN_HEADING_FORMAT[] = "readToken: skip unknown heading character %c (%x)\n";

// Variables and expressions.
constexpr const char ARRAY_NOT_DECLARED[] = "Array No. is not declared.";
constexpr const char ARRAY_INDEX_OUT_OF_RANGE[] = "dim[i] <= array.dim[i].";
constexpr const char ARRAY_OFFSET_OUT_OF_RANGE[] = "dim[i-1] <= array.dim[i-1] + offset.";
constexpr const char SET_INT_NO_VARIABLES[] = "setInt: no variables.";
constexpr const char CLOSING_PARENTHESIS_MISSING[] = ") is not found.";
constexpr const char ARRAY_BRACKET_MISSING[] = "parseArray: no ']' is found.";
constexpr const char STR_PARENTHESIS_MISSING[] = "parseStr: ) is not found.";
constexpr const char STR_ALIAS_DIGIT_FIRST[] = "parseStr: number is not allowed for the first letter of str alias.";
constexpr const char STR_TOO_LONG[] = "readStr: string length exceeds 2048 bytes.";
constexpr const char STR_ALIAS_UNKNOWN_FORMAT[] = "can't find str alias for %s...\n";
constexpr const char COLOR_NO_HASH[] = "readColor: no preceeding #.";
constexpr const char COLOR_BAD_DIGIT[] = "convHexToDec: not valid character for color.";

// Guards this implementation adds where the script language leaves a fault open
// (a declaration that cannot be stored, more indexes than an array can have).
constexpr const char ARRAY_SIZE_INVALID[] = "dim: array size is out of range.";
constexpr const char ARRAY_TOO_MANY_DIMENSIONS[] = "parseArray: too many dimensions.";
constexpr const char NESTING_TOO_DEEP[] = "expression is nested too deeply.";
constexpr const char ARRAYS_TOO_LARGE[] = "dim: the arrays together exceed 67108864 elements.";

// Definition-section refusals of the commands that declare arrays, aliases and limits.
constexpr const char DIM_NOT_IN_DEFINE[] = "dim: not in the define section";
constexpr const char NUMALIAS_NOT_IN_DEFINE[] = "numalias: numalias: not in the define section";
constexpr const char STRALIAS_NOT_IN_DEFINE[] = "stralias: not in the define section";
constexpr const char INTLIMIT_NOT_IN_DEFINE[] = "intlimit: not in the define section";

// Loading: what this implementation refuses to read as a script.
constexpr const char SCRIPT_TOO_LARGE[] = "the script files add up to more than 2 GiB (2147483647 bytes); can't load them\n";

// Script file names, looked up in the script directory.
constexpr const char PLAIN_PART_FORMAT[] = "%d.txt";
constexpr const char PLAIN_PART_FORMAT_TWO_DIGITS[] = "%02d.txt";
constexpr const char ROTATING_XOR_FILE[] = "nscr_sec.dat";
constexpr const char KEY_TABLE_FILE[] = "nscript.___";
constexpr const char BYTE_XOR_FILE[] = "nscript.dat";

}  // namespace script_messages
