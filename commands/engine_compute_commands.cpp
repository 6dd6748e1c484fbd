// The engine's computing and jumping commands: random numbers, splitting a
// text, the version number, the '~' jumps and jump tables.
#include <cstring>
#include <string>

#include "commands/command_messages.h"
#include "commands/compute_ops.h"
#include "startup/korvane_label.h"

using namespace command_messages;

HandlerResult KorvaneLabel::rndCommand() {
    script_source.readNumber();
    script_source.holdTarget();
    int32_t n = script_source.readNumber();
    script_source.setInt(script_source.heldTarget(), scaleRandom(n, random.next()));
    return Continue;
}

HandlerResult KorvaneLabel::rnd2Command() {
    script_source.readNumber();
    script_source.holdTarget();
    int32_t lo = script_source.readNumber();
    int32_t hi = script_source.readNumber();
    script_source.setInt(script_source.heldTarget(), scaleRandomRange(lo, hi, random.next()));
    return Continue;
}

// split text, delimiter, target, ...: each target takes the next field; once
// the text is used up the rest get empty fields.
HandlerResult KorvaneLabel::splitCommand() {
    std::string text = script_source.readStr();
    char delimiter = script_source.readStr()[0];
    size_t position = 0;
    while (script_source.commaFollows()) {
        Field field = nextField(text.data(), text.size(), position, delimiter);
        std::string value = text.substr(field.begin, field.end - field.begin);
        position = field.next;
        script_source.readVariableRef();
        const VariableRef& target = script_source.currentTarget();
        if (target.kind & (VAR_NUMBER | VAR_ARRAY_ELEM)) {
            script_source.setInt(target, decimalPrefix(value.c_str()));
        } else if (target.kind & VAR_STRING) {
            script_source.variableAt(target.number).setText(value.c_str());
        }
    }
    return Continue;
}

HandlerResult KorvaneLabel::splitstringCommand() { return splitCommand(); }

HandlerResult KorvaneLabel::getversionCommand() {
    script_source.readNumber();
    script_source.setInt(script_source.currentTarget(), SCRIPT_VERSION);
    return Continue;
}

HandlerResult KorvaneLabel::jumpfCommand() {
    const char* text = script_source.scriptText();
    int length = script_source.scriptLength();
    ScriptPosition pos = script_source.readPosition();
    while (pos < length && text[pos] != '~') ++pos;
    if (pos >= length) parseError(JUMPF_NO_TILDE);
    // On after the '~', which is therefore not executed.
    script_source.setPosition(pos + 1);
    moveTo(pos + 1);
    return Continue;
}

HandlerResult KorvaneLabel::jumpbCommand() {
    if (tilde_mark == NO_POSITION) parseError(JUMPB_NO_TILDE);
    script_source.setPosition(tilde_mark);
    moveTo(tilde_mark);
    return Continue;
}

// tablegoto n, label0, label1, ...: the label at position n of the list;
// no jump when the list is shorter or n is negative.
HandlerResult KorvaneLabel::tablegotoCommand() {
    int32_t n = script_source.readNumber();
    for (int32_t i = 0; i <= n; ++i) {
        if (!script_source.commaFollows()) return Continue;
        const char* label = readLabel();
        if (i == n) jumpToLabel(label);
    }
    return Continue;
}
