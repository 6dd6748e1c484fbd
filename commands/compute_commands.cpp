// Assignment, arithmetic, text conversion, trigonometry and the clock, and
// the definition-section declarations of arrays, aliases and limits.
#include <charconv>
#include <cstring>
#include <ctime>
#include <string>

#include "commands/command_messages.h"
#include "commands/compute_ops.h"
#include "commands/script_parser.h"
#include "script/script_messages.h"

using namespace command_messages;

namespace {

// A kind is a set of flags. The reference flag rules a target out even when a number or array flag
// is set with it.
bool isNumberTarget(int kind) {
    return (kind & VAR_REFERENCE) == 0 && (kind & (VAR_NUMBER | VAR_ARRAY_ELEM)) != 0;
}

bool isTextTarget(int kind) { return (kind & VAR_REFERENCE) == 0 && (kind & VAR_STRING) != 0; }

// Each caller asks for the time once and stores all its fields from that one result, so they
// belong to the same moment. localtime_r fills the caller's own struct rather than a shared one.
struct tm localNow() {
    time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

// mov, mov3 ... mov10, movl: count values (0: no limit) into consecutive
// variables or array elements.
HandlerResult ScriptParser::movFamily(int count) {
    // The kind of the target decides the branch: a text variable takes a single text whatever
    // count says, while numbers may take a list.
    script_source.readVariableRef();
    int kind = script_source.currentTarget().kind;
    if (isTextTarget(kind)) {
        // Reading a value can replace the current target, so the variable's number is saved before
        // readStr.
        int32_t number = script_source.currentTarget().number;
        script_source.variableAt(number).setText(script_source.readStr());
    } else if (isNumberTarget(kind)) {
        script_source.holdTarget();
        // With no comma after the target, no value is read and nothing is stored.
        if (script_source.commaFollows()) {
            for (int k = 0;; ++k) {
                int32_t value = script_source.readNumber();
                script_source.setInt(script_source.heldTarget(), value, k);
                // count is compared first, so a full list ends without looking for another comma.
                // For mov3 the values go to offsets 0, 1 and 2, and the loop ends at k = 2. A
                // shorter list ends at its last value, and with count 0 the comparison never
                // matches, so only a missing comma ends the list.
                if (k + 1 == count || !script_source.commaFollows()) break;
            }
        }
    } else {
        parseError(MOV_NO_VARIABLE);
    }
    return Continue;
}

HandlerResult ScriptParser::movCommand() { return movFamily(1); }
HandlerResult ScriptParser::mov3Command() { return movFamily(3); }
HandlerResult ScriptParser::mov4Command() { return movFamily(4); }
HandlerResult ScriptParser::mov5Command() { return movFamily(5); }
HandlerResult ScriptParser::mov6Command() { return movFamily(6); }
HandlerResult ScriptParser::mov7Command() { return movFamily(7); }
HandlerResult ScriptParser::mov8Command() { return movFamily(8); }
HandlerResult ScriptParser::mov9Command() { return movFamily(9); }
HandlerResult ScriptParser::mov10Command() { return movFamily(10); }
HandlerResult ScriptParser::movlCommand() { return movFamily(0); }

HandlerResult ScriptParser::addCommand() {
    script_source.readVariableRef();
    const VariableRef& target = script_source.currentTarget();
    if (isNumberTarget(target.kind)) {
        // The old value is fetched and the target held before the second operand is read, because
        // that read can move the current target that this reference came from.
        int32_t a = script_source.targetValue(target);
        script_source.holdTarget();
        int32_t b = script_source.readNumber();
        script_source.setInt(script_source.heldTarget(), wrapAdd(a, b));
    } else if (isTextTarget(target.kind)) {
        int32_t number = target.number;
        const char* tail = script_source.readStr();
        VariableSlot& slot = script_source.variableAt(number);
        // Appending goes straight to the text member and not through setText, so the flag has to
        // be set by hand. It is set even when the tail is empty.
        slot.has_text = true;
        slot.text += tail;
    } else {
        parseError(ADD_NO_VARIABLE);
    }
    return Continue;
}

// Reading the first operand yields its value and also leaves it as the current target, which is
// held so that the result can go back there. For sub %3, 2 with %3 at 10, a is 10, b is 2, and 8
// is stored in %3.
HandlerResult ScriptParser::binaryCommand(BinaryOp op) {
    int32_t a = script_source.readNumber();
    script_source.holdTarget();
    int32_t b = script_source.readNumber();
    int32_t result = 0;
    switch (op) {
        case BinaryOp::Sub: result = wrapSub(a, b); break;
        case BinaryOp::Mul: result = wrapMul(a, b); break;
        case BinaryOp::Div: result = wrapDiv(a, b); break;
        case BinaryOp::Mod: result = wrapMod(a, b); break;
    }
    script_source.setInt(script_source.heldTarget(), result);
    return Continue;
}

HandlerResult ScriptParser::subCommand() { return binaryCommand(BinaryOp::Sub); }
HandlerResult ScriptParser::mulCommand() { return binaryCommand(BinaryOp::Mul); }
HandlerResult ScriptParser::divCommand() { return binaryCommand(BinaryOp::Div); }
HandlerResult ScriptParser::modCommand() { return binaryCommand(BinaryOp::Mod); }

HandlerResult ScriptParser::stepCommand(int32_t delta) {
    int32_t a = script_source.readNumber();
    // Nothing is read between the operand and the store, so the current target is still the right
    // one and needs no hold.
    script_source.setInt(script_source.currentTarget(), wrapAdd(a, delta));
    return Continue;
}

HandlerResult ScriptParser::incCommand() { return stepCommand(1); }
HandlerResult ScriptParser::decCommand() { return stepCommand(-1); }

HandlerResult ScriptParser::cmpCommand() {
    // The value is discarded; the read serves to make the result variable the current target.
    // atoi, len and the trigonometric commands begin the same way.
    script_source.readNumber();
    script_source.holdTarget();
    script_source.readStr();
    // The first text is taken through copyToken before the second readStr reads the next token.
    const char* first = script_source.copyToken();
    const char* second = script_source.readStr();
    script_source.setInt(script_source.heldTarget(), compareBytes(first, second));
    return Continue;
}

HandlerResult ScriptParser::itoaCommand() {
    script_source.readVariableRef();
    if (!isTextTarget(script_source.currentTarget().kind)) parseError(ITOA_NO_STRING_VARIABLE);
    int32_t number = script_source.currentTarget().number;
    // The longest value has 11 characters, so to_chars cannot run out of room. It writes no NUL,
    // which is why the length is passed on: for -15, written.ptr is digits + 3.
    char digits[12];  // "-2147483648"
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, script_source.readNumber());
    script_source.variableAt(number).setText(digits, static_cast<size_t>(written.ptr - digits));
    return Continue;
}

HandlerResult ScriptParser::itoa2Command() {
    script_source.readVariableRef();
    if (!isTextTarget(script_source.currentTarget().kind)) parseError(ITOA_NO_STRING_VARIABLE);
    int32_t number = script_source.currentTarget().number;
    // Room for a sign and ten digits at two bytes each, plus a NUL: 23 bytes. setText gets no
    // length here, so the text must end in that NUL.
    char wide[2 * 11 + 1];
    formatWideDigits(script_source.readNumber(), -1, false, wide);
    script_source.variableAt(number).setText(wide);
    return Continue;
}

HandlerResult ScriptParser::atoiCommand() {
    script_source.readNumber();
    script_source.holdTarget();
    script_source.setInt(script_source.heldTarget(), decimalPrefix(script_source.readStr()));
    return Continue;
}

HandlerResult ScriptParser::lenCommand() {
    script_source.readNumber();
    script_source.holdTarget();
    script_source.readStr();
    // tokenLength refers to the token just read, so no other read may come between it and readStr.
    script_source.setInt(script_source.heldTarget(), script_source.tokenLength());
    return Continue;
}

HandlerResult ScriptParser::midCommand() {
    script_source.readStr();
    if (!isTextTarget(script_source.currentTarget().kind)) parseError(MID_NO_STRING_VARIABLE);
    int32_t number = script_source.currentTarget().number;
    script_source.readStr();
    // The source text must outlast the two number reads that follow. It may also come from the
    // target variable itself, which is overwritten at the end.
    const char* text = script_source.copyToken();
    int32_t start = script_source.readNumber();
    int32_t count = script_source.readNumber();
    VariableSlot& slot = script_source.variableAt(number);
    ByteRange range;
    if (substringRange(strlen(text), start, count, &range)) {
        // The piece has no NUL of its own inside text, so a temporary string supplies one for
        // setText.
        slot.setText(std::string(text + range.begin, range.length).c_str());
    } else {
        // When substringRange yields no range, the target loses its old text instead of keeping
        // it.
        slot.clearText();
    }
    return Continue;
}

// The function arrives as the integer value of a Trig member and is cast back here, so callers
// must pass only values of that enum.
HandlerResult ScriptParser::trigCommand(int function) {
    script_source.readNumber();
    script_source.holdTarget();
    int32_t degrees = script_source.readNumber();
    script_source.setInt(script_source.heldTarget(), trigThousandths(static_cast<Trig>(function), degrees));
    return Continue;
}

HandlerResult ScriptParser::sinCommand() { return trigCommand(static_cast<int>(Trig::Sin)); }
HandlerResult ScriptParser::cosCommand() { return trigCommand(static_cast<int>(Trig::Cos)); }
HandlerResult ScriptParser::tanCommand() { return trigCommand(static_cast<int>(Trig::Tan)); }

HandlerResult ScriptParser::dateCommand() {
    struct tm now = localNow();
    // tm_year counts from 1900 and tm_mon from 0: March 2024 is held as 124 and 2, and is stored
    // as 24 and 3.
    const int32_t values[3] = {now.tm_year % 100, now.tm_mon + 1, now.tm_mday};
    for (int32_t value : values) {
        script_source.readNumber();
        script_source.setInt(script_source.currentTarget(), value);
    }
    return Continue;
}

HandlerResult ScriptParser::timeCommand() {
    struct tm now = localNow();
    const int32_t values[3] = {now.tm_hour, now.tm_min, now.tm_sec};
    for (int32_t value : values) {
        script_source.readVariableRef();
        script_source.setInt(script_source.currentTarget(), value);
    }
    return Continue;
}

HandlerResult ScriptParser::dimCommand() {
    script_source.readArrayDeclaration();
    return Continue;
}

HandlerResult ScriptParser::numaliasCommand() {
    // The name is kept in a string of its own while the alias's value is read from the script.
    std::string name = script_source.readName();
    script_source.addNumberAlias(name.c_str(), script_source.readNumber());
    return Continue;
}

HandlerResult ScriptParser::straliasCommand() {
    std::string name = script_source.readName();
    script_source.addTextAlias(name.c_str(), script_source.readStr());
    return Continue;
}

HandlerResult ScriptParser::intlimitCommand() {
    // The three reads are separate statements because their order matters; as arguments of one
    // call they could be evaluated in any order.
    int32_t n = script_source.readNumber();
    int32_t lower = script_source.readNumber();
    int32_t upper = script_source.readNumber();
    script_source.setIntLimit(n, lower, upper);
    return Continue;
}
