/*
 * Finds the script files of a game directory and ties each line of the joined script to the file
 * it came from. findScriptFiles probes names through a PlatformPathCache, numbered parts first and
 * the single files only if there are none. The counts from loadedLineCount are meant for addPart,
 * called once per part in loading order, so that locate can turn a joined line into a part and its
 * own line. A wrong count shifts the parts after it.
 */
#include "check/script_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/platform.h"
#include "script/script_messages.h"

// An empty file gives 1, and "a\r\nb\r" gives 3: the CR LF, the lone CR at the end and the
// loader's own line feed.
int loadedLineCount(const uint8_t* bytes, size_t length) {
    int64_t lines = 1;  // the line feed the loader writes after every part
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: line feeds and CRs, less the CRs a line feed
    // follows (read one byte on), summed in byte lanes for up to 255 blocks.
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    // A block needs 17 bytes, since next reads one byte beyond it; the 16 or fewer bytes left go
    // to the loop below.
    while (i + 17 <= length) {
        __m128i lanes = _mm_setzero_si128();
        // Each block adds 0 or 1 to a lane, so 255 blocks are the most a byte can count without
        // wrapping.
        for (int blocks = 0; blocks < 255 && i + 17 <= length; ++blocks, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 1));
            const __m128i crs = _mm_cmpeq_epi8(v, cr);
            lanes = _mm_sub_epi8(lanes, _mm_or_si128(_mm_cmpeq_epi8(v, feed), crs));  // -1 where set
            lanes = _mm_add_epi8(lanes, _mm_and_si128(crs, _mm_cmpeq_epi8(next, feed)));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        lines += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
#endif
    for (; i < length; ++i) {
        if (bytes[i] == '\n') ++lines;
        else if (bytes[i] == '\r' && (i + 1 == length || bytes[i + 1] != '\n')) ++lines;
    }
    return static_cast<int>(lines);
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
int fileKind(PlatformPathCache& paths, const std::string& engine_path, uint64_t* size) {
    return paths.fileKind(engine_path.c_str(), size);
}

}  // namespace

ScriptFiles findScriptFiles(const std::string& directory) {
    PlatformPathCache paths;
    return findScriptFiles(directory, paths);
}

ScriptFiles findScriptFiles(const std::string& directory, PlatformPathCache& paths) {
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
            const int kind = fileKind(paths, directory + name, &size);
            if (kind == 0) continue;
            if (kind < 0) found.irregular.push_back(name);
            else {
                found.names.push_back(name);
                found.total_bytes += size;
            }
            break;
        }
        // Without part 0 the other numbers are not tried. With it, gaps are passed over, so parts
        // 0 and 2 are both found without a part 1.
        if (i == 0 && found.names.empty() && found.irregular.empty()) break;
    }
    if (!found.names.empty() || !found.irregular.empty()) return found;

    struct Candidate { const char* name; ScriptForm form; };
    const Candidate candidates[] = {{m::ROTATING_XOR_FILE, ScriptForm::RotatingXor},
                                    {m::KEY_TABLE_FILE, ScriptForm::KeyTable},
                                    {m::BYTE_XOR_FILE, ScriptForm::ByteXor}};
    for (const Candidate& c : candidates) {
        uint64_t size = 0;
        const int kind = fileKind(paths, directory + c.name, &size);
        if (kind == 0) continue;
        // The first name that exists settles the form, even when it is not a regular file: it is
        // then listed as irregular and the later candidates are not tried.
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
