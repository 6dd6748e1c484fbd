#include "script/key_table.h"

#include <cstdio>

#include "platform/platform.h"

KeyTableScanner::KeyTableScanner() {
    for (int v = 0; v < 256; ++v) {
        last_seen[v] = -1;
        result[v] = static_cast<uint8_t>(v);
        ring[v] = 0;
    }
}

bool KeyTableScanner::push(uint8_t byte) {
    if (complete) return true;
    // The window is the longest run of latest bytes without a repeated value:
    // a repeat moves its start just past the earlier occurrence.
    if (last_seen[byte] >= window_start) window_start = last_seen[byte] + 1;
    last_seen[byte] = count;
    ring[count % 256] = byte;
    ++count;
    if (count - window_start == 256) {
        for (int k = 0; k < 256; ++k) result[ring[(window_start + k) % 256]] = static_cast<uint8_t>(k);
        complete = true;
    }
    return complete;
}

bool findKeyTable(FILE* file, uint8_t table[256]) {
    for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v);
    KeyTableScanner scanner;
    uint8_t block[4096];
    size_t n;
    while (!scanner.found() && (n = std::fread(block, 1, sizeof block, file)) > 0)
        for (size_t i = 0; i < n && !scanner.push(block[i]); ++i) {}
    if (!scanner.found()) return false;
    for (int v = 0; v < 256; ++v) table[v] = scanner.table()[v];
    return true;
}

KeyTableStatus scanKeyTableFile(const std::string& path, uint8_t table[256]) {
    for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v);
    FILE* file = platformOpen(path.c_str(), "rb");
    if (!file) return KeyTableStatus::CannotOpen;
    const bool found = findKeyTable(file, table);
    std::fclose(file);
    return found ? KeyTableStatus::Found : KeyTableStatus::NotFound;
}

#include "script/script_messages.h"
#include "script/script_source.h"

bool createKeyTableFor(ScriptSource& source, const std::string& path) {
    uint8_t table[256];
    switch (scanKeyTableFile(path, table)) {
    case KeyTableStatus::Found:
        source.installKeyTable(table);
        return true;
    case KeyTableStatus::CannotOpen:
        std::fprintf(stderr, script_messages::KEY_EXE_OPEN_FAILED_FORMAT, path.c_str());
        source.installKeyTable(nullptr);
        return false;
    case KeyTableStatus::NotFound:
        break;
    }
    source.parseError(script_messages::KEY_TABLE_NOT_FOUND);
}
