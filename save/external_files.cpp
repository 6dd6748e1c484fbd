/*
 * Looks up values in two kinds of text: a registry text, where a key gives one value, and a
 * library text, where a section gives a list of values. Both searches split the text with
 * textFileLines and compare headers through sectionName. The registry search then takes keys and
 * values apart with readArgument, while the library search recognises its lines with assignment.
 * No state is kept between calls.
 */
#include "save/external_files.h"

#include <cstring>

namespace {

constexpr size_t LINE_BYTES = 255;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A double-quoted text (up to its closing quote or the end) or a bare word
// (up to a blank, '=', ',' or the end), after blanks.
std::string readArgument(const std::string& line, size_t* pos) {
    size_t p = *pos;
    while (p < line.size() && isBlank(line[p])) p++;
    std::string out;
    if (p < line.size() && line[p] == '"') {
        // Inside quotes, blanks, '=' and ',' belong to the text. The position ends up after the
        // closing quote, whereas a bare word leaves its delimiter in place for the caller to test.
        size_t end = line.find('"', p + 1);
        if (end == std::string::npos) end = line.size();
        out = line.substr(p + 1, end - p - 1);
        p = end < line.size() ? end + 1 : end;
    } else {
        size_t end = p;
        while (end < line.size() && !isBlank(line[end]) && line[end] != '=' && line[end] != ',') end++;
        out = line.substr(p, end - p);
        p = end;
    }
    *pos = p;
    return out;
}

// The text between '[' and the first ']' (or the end) of a header line.
std::string sectionName(const std::string& line) {
    // The line must begin with '[': on an empty line substr(1) would throw, so both callers test
    // the first character before calling.
    size_t end = line.find(']', 1);
    if (end == std::string::npos) end = line.size();
    return line.substr(1, end - 1);
}

// After leading blanks, word, optional blanks and '=': the position after the '='.
bool assignment(const std::string& line, const char* word, size_t* after) {
    size_t p = 0;
    while (p < line.size() && isBlank(line[p])) p++;
    const size_t n = std::strlen(word);
    if (line.compare(p, n, word) != 0) return false;
    p += n;
    while (p < line.size() && isBlank(line[p])) p++;
    // Asking for '=' right after the word keeps longer words out: "string = 1" begins with str but
    // then meets 'i'.
    if (p >= line.size() || line[p] != '=') return false;
    *after = p + 1;
    return true;
}

int32_t leadingNumber(const std::string& line, size_t p) {
    while (p < line.size() && isBlank(line[p])) p++;
    bool negative = false;
    if (p < line.size() && (line[p] == '-' || line[p] == '+')) negative = line[p++] == '-';
    int64_t v = 0;
    while (p < line.size() && line[p] >= '0' && line[p] <= '9') {
        // Once v has reached 2^32 further digits are passed over without being added, so v cannot
        // overflow: 99999999999 stops at 9999999999 and is then clamped to INT32_MAX.
        if (v < (int64_t(1) << 32)) v = v * 10 + (line[p] - '0');
        p++;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

std::vector<std::string> textFileLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t p = 0;
    while (p < text.size()) {
        size_t end = text.find('\n', p);
        const bool ended = end != std::string::npos;
        if (!ended) end = text.size();
        // A line longer than the reader's buffer arrives in pieces.
        size_t q = p;
        // Runs at least once, so that an empty line still gives an empty piece. A line of 600
        // bytes gives pieces of 255, 255 and 90.
        do {
            const size_t n = end - q < LINE_BYTES ? end - q : LINE_BYTES;
            std::string piece = text.substr(q, n);
            q += n;
            // The carriage return counts toward the 255 bytes: after exactly 255 characters it
            // forms a second piece of its own, which becomes empty here.
            if (q == end && !piece.empty() && piece.back() == '\r') piece.pop_back();
            lines.push_back(piece);
        } while (q < end);
        p = ended ? end + 1 : end;
    }
    return lines;
}

std::optional<std::string> findRegistryValue(const std::string& text, const std::string& section,
                                             const std::string& key) {
    const std::vector<std::string> lines = textFileLines(text);
    size_t i = 0;
    while (i < lines.size() && !(lines[i].size() > 0 && lines[i][0] == '[' && sectionName(lines[i]) == section)) i++;
    // When no header matched, i already equals lines.size(), so the loop does not run and the
    // result is nullopt.
    for (i++; i < lines.size(); i++) {
        size_t pos = 0;
        if (readArgument(lines[i], &pos) != key) continue;
        while (pos < lines[i].size() && isBlank(lines[i][pos])) pos++;
        if (pos >= lines[i].size() || lines[i][pos] != '=') continue;
        pos++;
        return readArgument(lines[i], &pos);
    }
    return std::nullopt;
}

std::string dllName(const std::string& text) {
    std::string name = text.substr(0, text.find('/'));
    if (name.size() > LINE_BYTES) name.resize(LINE_BYTES);
    return name;
}

DllSection readDllSection(const std::string& text, const std::string& name) {
    DllSection section;
    const std::vector<std::string> lines = textFileLines(text);
    size_t i = 0;
    while (i < lines.size() && !(lines[i].size() > 0 && lines[i][0] == '[' && sectionName(lines[i]) == name)) i++;
    if (i == lines.size()) return section;
    section.found = true;
    for (i++; i < lines.size(); i++) {
        const std::string& line = lines[i];
        size_t p = 0;
        while (p < line.size() && isBlank(line[p])) p++;
        // Blanks may stand before the '[' that ends the section, although the header that opens it
        // is matched only at the first column.
        if (p < line.size() && line[p] == '[') break;
        size_t after = 0;
        if (assignment(line, "str", &after)) {
            const size_t open = line.find('"', after);
            if (open == std::string::npos) continue;
            size_t close = line.find('"', open + 1);
            if (close == std::string::npos) close = line.size();
            DllValue v;
            v.is_text = true;
            v.text = line.substr(open + 1, close - open - 1);
            section.values.push_back(v);
        } else if (assignment(line, "ret", &after)) {
            DllValue v;
            v.number = leadingNumber(line, after);
            section.values.push_back(v);
        }
    }
    return section;
}
