#include "check/script_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "script/script_messages.h"

int loadedLineCount(const uint8_t* bytes, size_t length) {
    int lines = 1;  // the line feed the loader writes after every part
    const uint8_t* end = bytes + length;
    for (const uint8_t* p = bytes; (p = static_cast<const uint8_t*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))); ++p)
        ++lines;
    // A CR not followed by LF is a line end of its own.
    for (const uint8_t* p = bytes; (p = static_cast<const uint8_t*>(std::memchr(p, '\r', static_cast<size_t>(end - p)))); ++p)
        if (p + 1 == end || p[1] != '\n') ++lines;
    return lines;
}

void ScriptLineMap::addPart(const std::string& file, int loaded_lines) {
    parts.push_back(Part{file, total});
    total += loaded_lines;
}

SourceLine ScriptLineMap::locate(int line) const {
    if (parts.empty()) return SourceLine{"", line + 1};
    auto after = std::upper_bound(parts.begin(), parts.end(), line,
                                  [](int l, const Part& p) { return l < p.first_line; });
    const Part& part = after == parts.begin() ? parts.front() : *(after - 1);
    return SourceLine{part.file, line - part.first_line + 1};
}

namespace {

// 1: a regular file, 0: nothing there, -1: something else (a directory, a device).
int fileKind(const std::string& engine_path, uint64_t* size) {
    struct stat st;
    if (stat(platformHostPath(engine_path.c_str()).c_str(), &st) != 0) return 0;
    if (!S_ISREG(st.st_mode)) return -1;
    *size = static_cast<uint64_t>(st.st_size);
    return 1;
}

}  // namespace

ScriptFiles findScriptFiles(const std::string& directory) {
    namespace m = script_messages;
    ScriptFiles found;
    // Part 0 decides the form; the loader takes "0.txt" before "00.txt".
    for (int i = 0; i < 100; ++i) {
        char one[16];
        char two[16];
        std::snprintf(one, sizeof one, m::PLAIN_PART_FORMAT, i);
        std::snprintf(two, sizeof two, m::PLAIN_PART_FORMAT_TWO_DIGITS, i);
        for (const char* name : {one, two}) {
            uint64_t size = 0;
            const int kind = fileKind(directory + name, &size);
            if (kind == 0) continue;
            if (kind < 0) found.irregular.push_back(name);
            else {
                found.names.push_back(name);
                found.total_bytes += size;
            }
            break;
        }
        if (i == 0 && found.names.empty() && found.irregular.empty()) break;
    }
    if (!found.names.empty() || !found.irregular.empty()) return found;

    struct Candidate { const char* name; ScriptForm form; };
    const Candidate candidates[] = {{m::ROTATING_XOR_FILE, ScriptForm::RotatingXor},
                                    {m::KEY_TABLE_FILE, ScriptForm::KeyTable},
                                    {m::BYTE_XOR_FILE, ScriptForm::ByteXor}};
    for (const Candidate& c : candidates) {
        uint64_t size = 0;
        const int kind = fileKind(directory + c.name, &size);
        if (kind == 0) continue;
        found.form = c.form;
        if (kind < 0) found.irregular.push_back(c.name);
        else {
            found.names.push_back(c.name);
            found.total_bytes = size;
        }
        break;
    }
    return found;
}
