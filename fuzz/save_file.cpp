// Save files of any bytes through what readSaveSlot does before it changes
// anything: the version is recognised from the header or the first fields,
// then the body is read into fresh records of the current or the older
// layout. The first byte picks the shape of the running script the records
// are made for (its global border and arrays). The seeds in
// fuzz/corpus/save_file are files the engine wrote and older-layout bodies.
#include <cstddef>
#include <cstdint>
#include <string>

#include "save/legacy_layout.h"
#include "save/save_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int border = 200 + (data[0] & 0x3F) * 64;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    SaveBuffer buffer;
    buffer.load(bytes);
    const SaveFileFormat format = recogniseSaveFile(buffer.data(), buffer.length());
    if (format.version > SAVE_VERSION) return 0;
    buffer.seek(format.body_start);
    if (format.version >= 200) {
        SavedGame game;
        game.variables.resize(static_cast<size_t>(border));
        game.arrays.emplace_back(static_cast<size_t>(data[0] >> 6) * 100);
        if (readSavedGame(buffer, format.version, game)) {
            // What was read writes and reads back the same.
            SaveBuffer again;
            again.beginWriting();
            writeSavedGame(again, game);
            SavedGame back;
            back.variables.resize(game.variables.size());
            back.arrays.emplace_back(game.arrays[0].size());
            again.seek(SAVE_HEADER_SIZE);
            if (!readSavedGame(again, SAVE_VERSION, back)) __builtin_trap();
            if (back.frames.size() != game.frames.size() || back.pages.size() != game.pages.size()) __builtin_trap();
        }
    } else {
        LegacySavedGame game;
        readLegacySavedGame(buffer, format.version, game);
    }
    return 0;
}
