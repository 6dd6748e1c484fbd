// Save slots on disk: snapshots, writing and reading "save%d.dat", the slot
// dates and descriptions.
#include <cstdio>

#include "platform/platform.h"
#include "save/save_messages.h"
#include "startup/korvane_label.h"

using namespace save_messages;

// The format takes the slot as its one %d. No separator is put between resource_root and the name,
// and a name is cut at 63 characters.
std::string KorvaneLabel::slotPath(const char* format, int slot) const {
    char name[64];
    std::snprintf(name, sizeof name, format, slot);
    return resource_root + name;
}

void KorvaneLabel::takeSnapshot() {
    // One captured record serves both passes, so the sizing pass counts exactly what the writing
    // pass stores.
    const SavedGame game = captureState();
    save_buffer.beginSizing();
    writeSavedGame(save_buffer, game);
    save_buffer.beginWriting();
    writeSavedGame(save_buffer, game);
    // Copied out because save_buffer is also what slot files are loaded into; the snapshot has to
    // survive the next load.
    save_state.save_snapshot.assign(save_buffer.data(), save_buffer.data() + save_buffer.length());
}

// Takes one snapshot per pending request. The position is set here because writeSaveSlot leaves it
// alone for a negative slot, and it must be set before that call captures the state.
void KorvaneLabel::takeTextSnapshot(bool) {
    if (!save_state.saveon_flag || !save_state.snapshot_pending) return;
    save_state.snapshot_position = script_source.tokenStart();
    save_state.position_in_text = true;
    writeSaveSlot(-1, nullptr);
    save_state.snapshot_pending = false;
}

int KorvaneLabel::writeSaveSlot(int slot, const char* description) {
    // 1. A snapshot now, when one is asked for or due; else the last one is saved.
    //    A run that has taken none yet saves what it shows now.
    const bool due = save_state.saveon_flag && save_state.snapshot_pending;
    // With saveoff in force the last snapshot is what gets written, however far the script has
    // moved since. A save to a slot leaves snapshot_pending set, so two savegame commands before
    // the next text each take a fresh snapshot.
    if (slot < 0 || due || save_state.save_snapshot.empty()) {
        if (slot >= 0) {
            save_state.snapshot_position =
                save_state.command_start != NO_POSITION ? save_state.command_start : script_source.tokenStart();
            // A save made by a command stands at that command, never inside text.
            save_state.position_in_text = save_state.command_start == NO_POSITION && script_source.isTextToken();
        }
        takeSnapshot();
        if (slot < 0) return 0;
    }
    // 2.
    savePersistentData();
    // 3.
    std::string bytes(save_state.save_snapshot.begin(), save_state.save_snapshot.end());
    // bytes is a copy, so the description goes into this slot's file and the kept snapshot stays
    // without it for the next save.
    if (description) appendDescription(bytes, description);
    const std::string path = slotPath(SAVE_FILE_FORMAT, slot);
    if (!platformWriteFileAtomic(path.c_str(), bytes.data(), bytes.size())) {
        std::fprintf(stderr, CANNOT_WRITE, path.c_str());
        return -1;
    }
    // 4. The copy without the header, in the sav directory.
    const std::string copy = slotPath(SAVE_COPY_FORMAT, slot);
    const std::string directory = resource_root + SAVE_COPY_DIRECTORY;
    // Held to the size so that the unsigned subtraction below cannot wrap.
    const size_t skip = bytes.size() < SAVE_HEADER_SIZE ? bytes.size() : SAVE_HEADER_SIZE;
    // A failed copy is only reported: the slot file itself is already written, so the save still
    // counts as done.
    if (!platformMakeDirectory(directory.c_str()) ||
        !platformWriteFileAtomic(copy.c_str(), bytes.data() + skip, bytes.size() - skip))
        std::fprintf(stderr, CANNOT_WRITE_COPY, copy.c_str());
    return 0;
}

// Sets the path on failure too, since callers name it in their messages. Success replaces whatever
// save_buffer held.
bool KorvaneLabel::loadSlotFile(int slot, std::string* path) {
    *path = slotPath(SAVE_FILE_FORMAT, slot);
    std::string bytes;
    if (platformReadFile(path->c_str(), MAX_SAVE_FILE_SIZE, &bytes) != PlatformRead::Ok) return false;
    save_buffer.load(bytes);
    return true;
}

// Returns 0 when the state was restored and -1 otherwise. The header decides the reader; without
// one the look of the first fields does.
int KorvaneLabel::readSaveSlot(int slot) {
    // 1.
    std::string path;
    if (!loadSlotFile(slot, &path)) {
        std::fprintf(stderr, CANNOT_READ, path.c_str());
        return -1;
    }
    const SaveFileFormat format = recogniseSaveFile(save_buffer.data(), save_buffer.length());
    bool restored;
    if (format.header) {
        // 2.
        std::printf(VERSION, format.version / 100, format.version % 100);
        if (format.version > SAVE_VERSION) {
            std::fprintf(stderr, TOO_NEW, SAVE_MAJOR_VERSION, SAVE_MINOR_VERSION);
            return -1;
        }
        save_buffer.seek(format.body_start);
        // The body layout changed at 2.00: 206 goes to the current reader, 199 to the older one.
        restored = format.version >= 200 ? restoreState(save_buffer, format.version, path.c_str())
                                         : restoreLegacyState(save_buffer, format.version, path.c_str());
    } else if (format.unknown) {
        // 3.
        std::printf("%s", VERSION_UNKNOWN);
        restored = restoreState(save_buffer, SAVE_VERSION, path.c_str());
    } else {
        std::printf(VERSION, 0, 0);
        restored = restoreLegacyState(save_buffer, 0, path.c_str());
    }
    if (!restored) return -1;
    // The kept snapshot still shows the game before the load, so a new one is made due.
    save_state.snapshot_pending = true;
    return 0;
}

bool KorvaneLabel::restoreState(SaveBuffer& buffer, int version, const char* file_name) {
    // Everything is read and checked before anything changes.
    SavedGame game;
    // The file stores no count for variables or array elements. The reader fills as many as the
    // record holds, so both are sized from the running script first; a different size would shift
    // every later field.
    game.variables.resize(static_cast<size_t>(std::max<int32_t>(0, script_source.globalBorder())));
    for (const ArrayDecl& a : script_source.arrays()) game.arrays.emplace_back(a.elements.size());
    bool ok = readSavedGame(buffer, version, game) && game.frames.size() <= MAX_CALL_DEPTH;
    const int32_t length = script_source.scriptLength();
    for (const SavedFrame& f : game.frames) {
        if (!ok) break;
        // A loop jumps back to its body, a return to the place after its call; either must lie
        // within the script, whose very end is allowed.
        const int32_t at = f.loop ? f.body_offset : f.return_offset;
        if (at < 0 || at > length) ok = false;
    }
    if (!ok) {
        std::fprintf(stderr, DAMAGED, file_name);
        return false;
    }
    applySavedGame(game);
    return true;
}

// Run after a load to start text handling afresh. It switches snapshots on even if saveoff was in
// force before.
void KorvaneLabel::settleLoadedGame() {
    save_state.saveon_flag = true;
    save_state.snapshot_pending = true;
    text_state.indent_count = 0;
    text_state.line_status = 0;
    text_state.page_tag_seen = false;
    text_offset = 0;
    break_pending = false;
}

void KorvaneLabel::callLoadgosub() {
    // The subroutine returns to the restored reading position, so the state must be in place
    // first. Without a label nothing is called.
    if (const std::string* label = loadgosubLabel())
        callSubroutine(label->c_str(), script_source.readPosition(), false);
}

SaveSlotInfo KorvaneLabel::readSaveSlotTime(int slot) {
    SaveSlotInfo info;
    // Done before the file is looked for, so that an empty slot still carries its number.
    formatSlotNumber(info, slot, settings.save_slot_count);
    const std::string path = slotPath(SAVE_FILE_FORMAT, slot);
    PlatformFileTime t;
    if (!platformFileTime(path.c_str(), &t)) return info;
    info.month = t.month;
    info.day = t.day;
    info.hour = t.hour;
    info.minute = t.minute;
    formatSlotTime(info);
    info.exists = true;
    return info;
}

std::optional<std::string> KorvaneLabel::readSaveStrFromFile(int slot) {
    std::string path;
    if (!loadSlotFile(slot, &path)) {
        std::fprintf(stderr, DESCRIPTION_CANNOT_READ, path.c_str());
        return std::nullopt;
    }
    // Searches the raw bytes from their end, so the save's version does not matter.
    return descriptionOf(save_buffer.data(), save_buffer.length());
}
