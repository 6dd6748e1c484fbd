// The save, load and slot commands, fileexist, and the registry and DLL
// emulation commands.
#include <cstdio>

#include "platform/platform.h"
#include "save/external_files.h"
#include "save/save_messages.h"
#include "startup/korvane_label.h"

using namespace save_messages;

namespace {

// Files of text the engine reads whole; far larger than any registry.
constexpr size_t MAX_TEXT_FILE_SIZE = size_t(16) << 20;

// The kind is a set of flags, so a string reached through a reference carries both bits and has to
// be ruled out first.
bool isStringVariable(const VariableRef& r) { return (r.kind & VAR_REFERENCE) == 0 && (r.kind & VAR_STRING) != 0; }
bool isNumberTarget(const VariableRef& r) {
    return (r.kind & VAR_LITERAL) == 0 && (r.kind & (VAR_NUMBER | VAR_ARRAY_ELEM)) != 0;
}

}  // namespace

HandlerResult KorvaneLabel::saveonCommand() {
    save_state.saveon_flag = true;
    return Continue;
}

HandlerResult KorvaneLabel::saveoffCommand() {
    save_state.saveon_flag = false;
    return Continue;
}

HandlerResult KorvaneLabel::savegameCommand() {
    // Taken before the arguments are read, so that a snapshot made by writeSaveSlot records the
    // command itself and not the token reached after them.
    const ScriptPosition at = script_source.tokenStart();
    const int32_t slot = script_source.readNumber();
    // writeSaveSlot takes a negative slot to mean a snapshot without a file, so a script's
    // negative number is reported here first.
    if (slot < 0) parseError(SAVEGAME_NEGATIVE);
    save_state.command_start = at;
    writeSaveSlot(slot, nullptr);
    // Cleared again so that a later save from outside a command falls back to the current token's
    // start.
    save_state.command_start = NO_POSITION;
    return Continue;
}

HandlerResult KorvaneLabel::savegame2Command() {
    const ScriptPosition at = script_source.tokenStart();
    const int32_t slot = script_source.readNumber();
    if (slot < 0) parseError(SAVEGAME_NEGATIVE);
    const std::string description = script_source.readStr();
    save_state.command_start = at;
    // The result is not looked at: a failed write is reported by writeSaveSlot and the script goes
    // on.
    writeSaveSlot(slot, description.c_str());
    save_state.command_start = NO_POSITION;
    return Continue;
}

HandlerResult KorvaneLabel::loadgameCommand() {
    const int32_t slot = script_source.readNumber();
    if (slot < 0) parseError(LOADGAME_NEGATIVE);
    // 1.
    if (readSaveSlot(slot) != 0) return Continue;
    // 2.
    // The wait cursor an older file was made in is part of its screen.
    graphics.dirty.fillAll(geometry.device_width, geometry.device_height);
    // The refresh mode is that of the restored state, so this has to follow readSaveSlot; a text
    // wait other than 0 adds the cursor to the refresh.
    graphics.presentDirty(graphics.currentRefreshMode() | (text_wait_kind != 0 ? REFRESH_CURSOR : 0), nullptr, true,
                          false);
    // 3. (the save point in settleLoadedGame)
    skip_flags &= ~SKIP_ON;
    automode_on = false;
    // 4.
    deleteAllButtons();
    // Buttons and choices of the screen left behind must not outlive it, or the hover update below
    // would work on them.
    freeChoices();
    // 5.
    graphics.display_state &= ~TEXT_SHOWN;
    key_click_latch = false;
    // Has to come before callLoadgosub, so that the subroutine starts with the text state already
    // reset and snapshots switched on.
    settleLoadedGame();
    // 6.
    updateHoveredButton(mouse_x, mouse_y);
    // 7.
    callLoadgosub();
    // 8.
    return Continue;
}

HandlerResult KorvaneLabel::savefileexistCommand() {
    script_source.readNumber();
    // Reading the slot number comes between naming the variable and assigning to it, so the target
    // is held until setInt.
    script_source.holdTarget();
    const int32_t slot = script_source.readNumber();
    const std::string path = slotPath(SAVE_FILE_FORMAT, slot);
    script_source.setInt(script_source.heldTarget(), platformFileExists(path.c_str()) ? 1 : 0);
    return Continue;
}

HandlerResult KorvaneLabel::savetimeCommand() {
    const int32_t slot = script_source.readNumber();
    VariableRef targets[4];
    // All four targets are copied before the file is looked at, because each readNumber moves the
    // current target on.
    for (VariableRef& target : targets) {
        script_source.readNumber();
        target = script_source.currentTarget();
    }
    const SaveSlotInfo info = readSaveSlotTime(slot);
    if (!info.exists) {
        // A missing file shows as 0 in the first variable; the other three keep their old values.
        script_source.setInt(targets[0], 0);
        return Continue;
    }
    script_source.setInt(targets[0], info.month);
    script_source.setInt(targets[1], info.day);
    script_source.setInt(targets[2], info.hour);
    script_source.setInt(targets[3], info.minute);
    return Continue;
}

HandlerResult KorvaneLabel::getsavestrCommand() {
    script_source.readVariableRef();
    // Copied before the slot is read, as readNumber may set another current target.
    const VariableRef target = script_source.currentTarget();
    if (!isStringVariable(target)) parseError(NOT_STRING_VARIABLE);
    const int32_t slot = script_source.readNumber();
    const std::optional<std::string> description = readSaveStrFromFile(slot);
    // A missing file and a file without a description both give the empty text.
    script_source.variableAt(target.number).setText(description ? description->c_str() : "");
    return Continue;
}

HandlerResult KorvaneLabel::fileexistCommand() {
    script_source.readNumber();
    script_source.holdTarget();
    const std::string name = script_source.readStr();
    ArchiveReader* reader = archiveReader();
    // Existence is judged by length: a resource of length 0 counts as missing, and so does any
    // name when there is no reader.
    const bool found = reader && reader->getResourceLength(name.c_str()) != 0;
    script_source.setInt(script_source.heldTarget(), found ? 1 : 0);
    return Continue;
}

// The target is assigned only after the key is found. An unreadable file or an absent key prints a
// message and leaves the variable as it was, so a script can set a default beforehand.
HandlerResult KorvaneLabel::getregCommand() {
    script_source.readVariableRef();
    const VariableRef target = script_source.currentTarget();
    if (!isStringVariable(target)) parseError(GETREG_NO_STRING);
    // 1.
    std::string section = script_source.readStr();
    std::string key = script_source.readStr();
    // Section and key are cut to 255 bytes before the search, so only the first 255 bytes of a
    // longer name count.
    if (section.size() > 255) section.resize(255);
    if (key.size() > 255) key.resize(255);
    std::printf(REGISTRY_READING, section.c_str(), key.c_str());
    // 2.
    std::string text;
    const std::string path = resource_root + registry_path;
    if (platformReadFile(path.c_str(), MAX_TEXT_FILE_SIZE, &text) != PlatformRead::Ok) {
        std::fprintf(stderr, CANNOT_OPEN_FILE, registry_path.c_str());
        return Continue;
    }
    // 3.-5.
    const std::optional<std::string> value = findRegistryValue(text, section, key);
    if (!value) {
        std::fputs(KEY_NOT_FOUND, stderr);
        return Continue;
    }
    script_source.variableAt(target.number).setText(value->c_str());
    std::printf(REGISTRY_FOUND, target.number, value->c_str());
    return Continue;
}

// Leaves its results in save_state, where getret fetches them later. Nothing is reset at the
// start, so a call that yields no values leaves the results of an earlier one in place.
void KorvaneLabel::execDll(const char* text) {
    // 1.
    const std::string name = dllName(text);
    std::printf(DLL_READING, dll_emulation_path.c_str(), name.c_str());
    // 2.
    std::string file;
    const std::string path = resource_root + dll_emulation_path;
    if (platformReadFile(path.c_str(), MAX_TEXT_FILE_SIZE, &file) != PlatformRead::Ok) {
        std::fprintf(stderr, CANNOT_OPEN_FILE, dll_emulation_path.c_str());
        return;
    }
    // 3.-5.
    const DllSection section = readDllSection(file, name);
    // Number and text have one place each and the last of its kind wins: the values 1, "a", 2
    // leave getret_int at 2 and getret_str at "a".
    for (const DllValue& v : section.values) {
        if (v.is_text) {
            save_state.getret_str = v.text;
            std::printf(DLL_STR, v.text.c_str());
        } else {
            save_state.getret_int = v.number;
            std::printf(DLL_RET, v.number);
        }
    }
    if (!section.found) std::fprintf(stderr, DLL_NOT_FOUND, dll_emulation_path.c_str());
}

HandlerResult KorvaneLabel::exec_dllCommand() {
    const std::string text = script_source.readStr();
    execDll(text.c_str());
    return Continue;
}

// The kind of the variable chooses the result: a number or array element gets getret_int, a string
// gets getret_str, or the empty text while no text has been set. Fetching does not clear either,
// so it can be repeated.
HandlerResult KorvaneLabel::getretCommand() {
    script_source.readVariableRef();
    const VariableRef target = script_source.currentTarget();
    if (isNumberTarget(target)) {
        script_source.setInt(target, save_state.getret_int);
    } else if (isStringVariable(target)) {
        script_source.variableAt(target.number).setText(save_state.getret_str ? save_state.getret_str->c_str() : "");
    } else {
        parseError(GETRET_NO_VARIABLE);
    }
    return Continue;
}
