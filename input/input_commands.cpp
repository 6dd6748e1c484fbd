// The commands that read the input state, move the pointer, ask for a text,
// set the one-shot key flags and arm the traps.
#include <cstdio>

#include "input/event_messages.h"
#include "startup/korvane_label.h"

using namespace event_messages;

HandlerResult KorvaneLabel::isskipCommand() {
    script_source.readNumber();
    script_source.setInt(script_source.currentTarget(), automode_on ? 2 : (skip_flags & SKIP_ON) ? 1 : 0);
    return Continue;
}

HandlerResult KorvaneLabel::ispageCommand() {
    script_source.readNumber();
    script_source.setInt(script_source.currentTarget(), textgosubKind() == 2 ? 1 : 0);
    return Continue;
}

HandlerResult KorvaneLabel::isfullCommand() {
    script_source.readNumber();
    script_source.setInt(script_source.currentTarget(), start_fullscreen ? 1 : 0);
    return Continue;
}

HandlerResult KorvaneLabel::isdownCommand() {
    script_source.readNumber();
    script_source.setInt(script_source.currentTarget(), button_down ? 1 : 0);
    return Continue;
}

HandlerResult KorvaneLabel::getmouseposCommand() {
    script_source.readNumber();
    script_source.holdTarget();
    script_source.readNumber();
    script_source.setInt(script_source.heldTarget(), geometry.toScript(mouse_x));
    script_source.setInt(script_source.currentTarget(), geometry.toScript(mouse_y));
    return Continue;
}

HandlerResult KorvaneLabel::movemousecursorCommand() {
    const int32_t x = script_source.readNumber();
    const int32_t y = script_source.readNumber();
    warpPointer(geometry.toDevice(x), geometry.toDevice(y));
    return Continue;
}

// There is no text entry here: the variable takes the default.
HandlerResult KorvaneLabel::inputCommand() {
    script_source.readVariableRef();
    const VariableRef target = script_source.currentTarget();
    if ((target.kind & VAR_REFERENCE) || !(target.kind & VAR_STRING)) parseError(INPUT_NO_STRING_VARIABLE);
    std::string value;
    if (script_source.commaFollows()) script_source.readStr();  // title
    if (script_source.commaFollows()) value = script_source.readStr();
    // Width, height and four more numbers, all unused.
    for (int i = 0; i < 6 && script_source.commaFollows(); i++) script_source.readNumber();
    script_source.variableAt(target.number).setText(value.c_str());
    printf(INPUT_DEFAULT_MESSAGE, target.number, value.c_str());
    return Continue;
}

HandlerResult KorvaneLabel::setKeyFlag(bool* flag, bool allowed) {
    if (allowed) *flag = true;
    return Continue;
}

HandlerResult KorvaneLabel::getzxcCommand() { return setKeyFlag(&key_flags.getzxc); }
HandlerResult KorvaneLabel::gettabCommand() { return setKeyFlag(&key_flags.gettab); }
HandlerResult KorvaneLabel::getpageupCommand() { return setKeyFlag(&key_flags.getpageup); }
HandlerResult KorvaneLabel::getpageCommand() { return setKeyFlag(&key_flags.getpage); }
HandlerResult KorvaneLabel::getinsertCommand() { return setKeyFlag(&key_flags.getinsert); }
HandlerResult KorvaneLabel::getfunctionCommand() { return setKeyFlag(&key_flags.getfunction); }
// With the forced button shortcuts Return and the cursor keys keep their own meaning.
HandlerResult KorvaneLabel::getenterCommand() { return setKeyFlag(&key_flags.getenter, !force_button_shortcuts); }
HandlerResult KorvaneLabel::getcursorCommand() { return setKeyFlag(&key_flags.getcursor, !force_button_shortcuts); }

// trap / lr_trap "*label" | off. Another argument keeps the label there was;
// with none, the trap stays disarmed.
HandlerResult KorvaneLabel::trapCommand(int mode) {
    if (script_source.nextWordIs("off")) {
        script_source.readName();
        trap_mode = 0;
        return Continue;
    }
    const std::string arg = script_source.readStr();
    if (arg[0] == '*') {
        trap_label = arg.substr(1);
        trap_mode = mode;
    } else {
        printf(TRAP_NOT_SUPPORTED, arg.c_str());
        trap_mode = trap_label.empty() ? 0 : mode;
    }
    return Continue;
}

HandlerResult KorvaneLabel::trapCommand() { return trapCommand(1); }
HandlerResult KorvaneLabel::lr_trapCommand() { return trapCommand(3); }
