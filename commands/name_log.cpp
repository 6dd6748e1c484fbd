/*
 * Keeps distinct names in the order they were first added, comparing them in one canonical form,
 * so "bmp/a.bmp" and "BMP\A.BMP" count as the same entry.
 */
#include "commands/name_log.h"

std::string NameLog::canonical(const char* name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (c == '/') c = '\\';
    }
    return out;
}

bool NameLog::contains(const char* name) const {
    std::string key = canonical(name);
    for (const std::string& entry : entries_) {
        if (entry == key) return true;
    }
    return false;
}

void NameLog::add(const char* name) {
    if (!contains(name)) entries_.push_back(canonical(name));
}
