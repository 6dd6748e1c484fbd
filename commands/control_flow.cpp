// Jumps, subroutines, conditions, counted loops, relative jumps and hook labels.
#include <cstring>

#include "commands/command_messages.h"
#include "commands/compute_ops.h"
#include "commands/script_parser.h"

using namespace command_messages;

HandlerResult ScriptParser::gotoCommand() {
    enterLabelBody(readLabelTarget());
    return Continue;
}

HandlerResult ScriptParser::gosubCommand() {
    // The argument has to be read before the frame is pushed: the saved position is taken from the
    // reader, and taken earlier it would lead back to the label argument.
    const LabelEntry& label = readLabelTarget();
    // The caller goes on right after the argument.
    pushLabelFrame(script_source.readPosition(), false);
    enterLabelBody(label);
    return Continue;
}

HandlerResult ScriptParser::returnCommand() {
    if (!inSubroutine()) parseError(RETURN_NOT_IN_GOSUB);
    // Both values are copied out of the frame, which stays on the stack until the operand has been
    // read and any jump made.
    const ScriptPosition return_position = call_stack.back().return_position;
    const bool holds_text = call_stack.back().holds_text;
    moveTo(return_position);
    // Nothing but the end of the command follows in most returns; an operand
    // there would read as the empty text.
    ScriptPosition pos = script_source.readPosition();
    char next = script_source.scriptText()[pos];
    bool operand = pos < script_source.scriptLength() && next != '\n' && next != ':' && next != ';';
    const char* target = operand ? script_source.readStr() : "";
    if (target[0] == '*') jumpToLabel(target + 1);
    else script_source.setPosition(return_position);
    call_stack.pop_back();
    // A frame that holds text interrupted a text line. restoreText gives the offset to go on from,
    // and a NUL at that offset means that the line was used up.
    if (!holds_text) return Continue;
    // Back into the interrupted text line.
    text_offset = script_source.restoreText();
    if (script_source.tokenBuffer()[text_offset] != '\0') return KeepToken;
    return Continue | EndOfText;
}

// Files the name under its first letter, so user_commands needs a list for each letter from a to
// z: a name beginning with d goes to index 3. A name that does not start with a small letter is
// read but not recorded.
HandlerResult ScriptParser::userCommandDeclaration(bool ignore) {
    const char* name = script_source.readName();
    if (isLowerLetter(name[0])) {
        user_commands[name[0] - 'a'].push_back(UserCommand{name, ignore});
        script_source.invalidateReadings();  // the name may have meant a built-in command
    }
    return Continue;
}

HandlerResult ScriptParser::defsubCommand() { return userCommandDeclaration(false); }
HandlerResult ScriptParser::luasubCommand() { return userCommandDeclaration(true); }

HandlerResult ScriptParser::luacallCommand() {
    script_source.readName();
    return Continue;
}

// getparam target, target, ...: each target takes the next argument of the
// caller's list, read at the frame's return position, which then moves past it.
HandlerResult ScriptParser::getparamCommand() {
    if (!inSubroutine()) parseError(GETPARAM_NOT_IN_SUBROUTINE);
    bool more;
    do {
        script_source.readVariableRef();
        script_source.holdTarget();
        const VariableRef& target = script_source.heldTarget();
        // From here to popPosition the reader stands in the caller's argument list, while the
        // target stays held from the subroutine's own list.
        script_source.pushPosition(call_stack.back().return_position);
        // A reference target receives the number of the caller's variable, not its value: an
        // argument naming variable 12 stores 12.
        if (target.kind & VAR_REFERENCE) {
            script_source.readVariableRef();
            script_source.setInt(target, script_source.currentTarget().number);
        } else if (target.kind & (VAR_NUMBER | VAR_ARRAY_ELEM)) {
            script_source.setInt(target, script_source.readNumber());
        } else if (target.kind & VAR_STRING) {
            int32_t number = target.number;
            script_source.variableAt(number).setText(script_source.readStr());
        }
        // This comma is looked for in the caller's list, so the arguments passed there decide how
        // many targets are filled. The position must be saved before popPosition, which brings
        // back the subroutine's own.
        more = script_source.commaFollows();
        call_stack.back().return_position = script_source.readPosition();
        script_source.popPosition();
    } while (more);
    return Continue;
}

// One condition of if/notif; a comparison without operator keeps previous.
bool ScriptParser::readCondition(bool previous) {
    const char first = script_source.nextByte() | 0x20;  // a letter in small
    if (first == 'f' && script_source.nextWordIs("fchk")) {
        script_source.readName();
        return file_log.contains(script_source.readStr());
    }
    if (first == 'l' && script_source.nextWordIs("lchk")) {
        script_source.readName();
        return label_log.contains(readLabel());
    }
    // The left side is first tried as a number. If the kind this leaves behind is not numeric, the
    // reader goes back to the start of the token and takes it as text, which is copied because the
    // right side is read next.
    int32_t left = script_source.readNumber();
    bool numeric = (script_source.currentTarget().kind & (VAR_NUMBER | VAR_ARRAY_ELEM)) != 0;
    if (!numeric) {
        script_source.setPosition(script_source.tokenStart());
        script_source.readStr();
        script_source.copyToken();
    }
    // The operator, as the set of orders it accepts: bit 0 below, bit 1
    // equal, bit 2 above.
    const char* p = script_source.scriptText() + script_source.readPosition();
    // For <= the set is 3, binary 011: 4 <= 7 has order 0 and bit 0 is set, so the condition
    // holds, while 9 <= 7 has order 2 and bit 2 is clear.
    int accepts;
    int length = 2;
    switch (p[0]) {
    case '<':
        if (p[1] == '=') accepts = 3;
        else if (p[1] == '>') accepts = 5;
        else accepts = 1, length = 1;
        break;
    case '>':
        if (p[1] == '=') accepts = 6;
        else accepts = 4, length = 1;
        break;
    case '=':
        accepts = 2;
        if (p[1] != '=') length = 1;
        break;
    case '!':
        if (p[1] != '=') return previous;
        accepts = 5;
        break;
    default:
        return previous;
    }
    script_source.stepOver(length);

    int order;  // 0 below, 1 equal, 2 above
    if (numeric) {
        const int32_t right = script_source.readNumber();
        order = (left > right) - (left < right) + 1;
    } else {
        const int c = compareBytes(script_source.tokenCopy(), script_source.readStr());
        order = (c > 0) - (c < 0) + 1;
    }
    return (accepts >> order) & 1;
}

// if / notif: a single condition or an '&' chain decides at each condition;
// a '|' chain reads every condition first. notif runs the rest of the line
// only when every condition is false.
HandlerResult ScriptParser::conditionCommand(bool negated) {
    const bool value = readCondition(false);
    const char next = script_source.scriptText()[script_source.readPosition()];
    // Most conditions stand alone.
    if (next != '&' && next != '|') return value == negated ? SkipLine : Continue;
    return conditionChain(negated, value);
}

// The rest of a chain whose first condition gave value; a joiner follows it.
HandlerResult ScriptParser::conditionChain(bool negated, bool value) {
    char joiner = 0;
    bool any_true = false;
    for (;;) {
        ScriptPosition pos = script_source.readPosition();
        const char* text = script_source.scriptText();
        char next = text[pos];
        bool joined = next == '&' || next == '|';
        if (joined) {
            if (joiner != 0 && joiner != next) parseError(MIXED_JOINERS);
            joiner = next;
            while (text[pos] == next) ++pos;
            script_source.setPosition(pos);
        }
        // In an '&' chain the first failing condition ends the command at once and leaves the
        // later ones unread: if stops at a false one, notif at a true one.
        if (joiner == '|') {
            any_true = any_true || value;
        } else if (value == negated) {
            return SkipLine;
        }
        if (!joined) break;
        // The last result is handed on, so a condition without an operator repeats it.
        value = readCondition(value);
    }
    if (joiner == '|' && any_true == negated) return SkipLine;
    return Continue;
}

HandlerResult ScriptParser::ifCommand() { return conditionCommand(false); }
HandlerResult ScriptParser::notifCommand() { return conditionCommand(true); }

// The frame is pushed before the header is parsed and is filled in through the reference, so
// nothing here may push another frame until the last field is written.
HandlerResult ScriptParser::forCommand() {
    CallFrame& frame = pushFrame(CallFrame{});
    frame.kind = FrameKind::For;

    script_source.readVariableRef();
    if (script_source.currentTarget().kind != VAR_NUMBER) parseError(FOR_NO_INTEGER_VARIABLE);
    frame.loop_variable = script_source.currentTarget().number;
    script_source.holdTarget();

    ScriptPosition pos = script_source.readPosition();
    if (script_source.scriptText()[pos] != '=') parseError(FOR_NO_EQUALS);
    script_source.setPosition(pos + 1);
    int32_t start = script_source.readNumber();
    // The start is stored before the limit and the step are read, so either of them sees the new
    // value if it uses the loop variable.
    script_source.setInt(script_source.heldTarget(), start);

    if (!script_source.nextWordIs("to")) parseError(FOR_NO_TO);
    script_source.readName();
    frame.limit = script_source.readNumber();

    frame.step = 1;
    if (script_source.nextWordIs("step")) {
        script_source.readName();
        frame.step = script_source.readNumber();
    }
    // A loop from 5 to 3 with step 1 starts with break_pending set, and nextCommand then drops the
    // frame without counting.
    break_pending = loopStartsBroken(start, frame.limit, frame.step);
    frame.return_position = script_source.readPosition();
    frame.return_label = &script_source.labelContaining(frame.return_position);
    frame.return_line = script_source.lineInLabel(frame.return_position);
    return Continue;
}

HandlerResult ScriptParser::nextCommand() {
    if (!inLoop()) parseError(NEXT_NOT_IN_FOR);
    const CallFrame& frame = call_stack.back();
    if (!break_pending) {
        const int32_t n = frame.loop_variable;
        // The counter is a reference, so the test below sees the stored sum. With counter 3, step
        // 1 and limit 3 the sum is 4, loopGoesOn gives false and the frame is popped.
        const VariableSlot& counter = script_source.variableAt(n);
        script_source.storeNumber(n, wrapAdd(counter.number, frame.step));
        if (loopGoesOn(counter.number, frame.limit, frame.step)) {
            script_source.setPosition(frame.return_position);
            if (frame.return_label) {
                current_label = frame.return_label;
                current_line = frame.return_line;
            } else {
                moveTo(frame.return_position);
            }
            return Continue;
        }
    }
    // Reached when counting is over or a break is pending. Clearing the flag keeps it from ending
    // the enclosing loop too.
    call_stack.pop_back();
    break_pending = false;
    return Continue;
}

HandlerResult ScriptParser::breakCommand() {
    if (!inLoop()) parseError(BREAK_NOT_IN_FOR);
    // With a label the loop is left at once and its frame goes before the jump; without one the
    // frame stays for nextCommand to remove.
    if (script_source.scriptText()[script_source.readPosition()] == '*') {
        call_stack.pop_back();
        jumpToLabel(readLabel());
    } else {
        break_pending = true;
    }
    return Continue;
}

HandlerResult ScriptParser::skipCommand() {
    int32_t n = script_source.readNumber();
    int64_t line = static_cast<int64_t>(current_label->first_line) + current_line + n;
    if (line < 0) line = 0;
    if (line > INT32_MAX) line = INT32_MAX;
    ScriptPosition pos = script_source.addressOfLine(static_cast<int>(line));
    moveTo(pos);
    script_source.setPosition(pos);
    return Continue;
}

HandlerResult ScriptParser::hookCommand(std::string* label) {
    *label = readLabel();
    return Continue;
}

HandlerResult ScriptParser::textgosubCommand() { return hookCommand(&textgosub_label); }
HandlerResult ScriptParser::pretextgosubCommand() { return hookCommand(&pretextgosub_label); }
HandlerResult ScriptParser::loadgosubCommand() { return hookCommand(&loadgosub_label); }
