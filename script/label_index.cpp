// Numbering the lines of the script text, reading its label lines, and the
// lookups of the label index.
#include "script/label_index.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "script/bit_count.h"
#include "script/char_class.h"

using script_chars::isBlank;
using script_chars::isNameChar;
using script_chars::lowerAscii;

namespace {


// FNV-1a over the bytes as they are compared: ASCII capitals lowered.
uint32_t labelHash(const char* name, size_t* length) {
    uint32_t hash = 2166136261u;
    size_t k = 0;
    for (; name[k] != '\0'; ++k) hash = (hash ^ static_cast<unsigned char>(lowerAscii(name[k]))) * 16777619u;
    *length = k;
    return hash;
}

// True when name, capitals ignored, is the (lower-case) label.
bool sameLabelName(const std::string& label, const char* name, size_t length) {
    if (label.size() != length) return false;
    for (size_t k = 0; k < length; ++k)
        if (lowerAscii(name[k]) != label[k]) return false;
    return true;
}

}  // namespace

// ---- Building ----------------------------------------------------------------

void LabelIndex::clear() {
    text = "";
    length = 0;
    entries.clear();
    label_slots.clear();
    line_feeds.clear();
    line_feeds_built = false;
}

void LabelIndex::build(const char* script, int script_length) {
    clear();
    LabelScan scan;
    scan.scanLines(script, script_length + 1, this);  // the NUL after the end is there to look at
    scan.finish(script, script_length, this);
}

// A label line: its entry with the name, where its body starts, and whether the
// rest of the label line counts as one more line (text after the name).
void LabelIndex::addLabelAt(const char* written_text, int written, ScriptPosition star, int line) {
    entries.emplace_back();
    LabelEntry& entry = entries.back();
    entry.header = star;
    entry.first_line = line;
    readLabelLine(written_text, written, &entry);
}

// Name and body of a label from its header, as far as the script is written.
void LabelIndex::readLabelLine(const char* s, int end, LabelEntry* entry) {
    entry->line_count = 1;
    entry->body_line = 0;
    int p = entry->header + 1;
    while (p < end && isBlank(s[p])) ++p;
    const int name_start = p;
    // Lowered on the way into the entry: most names are short enough to be
    // put together on the stack and copied once.
    char lowered[32];
    bool named = false;
#if defined(__SSE2__)
    // A name shorter than 16 bytes, with 16 written bytes from its start, in
    // one step: letters, digits and '_' found by ranges, capitals lowered.
    if (end - name_start >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + name_start));
        auto within = [](__m128i x, char first, char last) {  // signed: bytes from 0x80 are below every range
            return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(first - 1))),
                                 _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(last + 1)), x));
        };
        const __m128i capital = within(v, 'A', 'Z');
        const __m128i lower = _mm_or_si128(v, _mm_and_si128(capital, _mm_set1_epi8(0x20)));
        const __m128i name = _mm_or_si128(_mm_or_si128(within(lower, 'a', 'z'), within(v, '0', '9')),
                                          _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
        const uint32_t others = ~static_cast<uint32_t>(_mm_movemask_epi8(name)) & 0xFFFF;
        if (others != 0) {
            const int length = __builtin_ctz(others);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lowered), lower);
            if (length == 0) entry->name.clear();
            else entry->name.assign(lowered, static_cast<size_t>(length));
            p = name_start + length;
            named = true;
        }
    }
#endif
    if (!named) {
        while (p < end && isNameChar(s[p])) ++p;
        const size_t name_length = static_cast<size_t>(p - name_start);
        if (name_length == 0) {
            entry->name.clear();
        } else if (name_length <= sizeof lowered) {
            for (size_t k = 0; k < name_length; ++k) lowered[k] = lowerAscii(s[name_start + static_cast<int>(k)]);
            entry->name.assign(lowered, name_length);
        } else {
            entry->name.assign(s + name_start, name_length);
            for (char& c : entry->name) c = lowerAscii(c);
        }
    }
    while (p < end && isBlank(s[p])) ++p;
    if (p >= end || s[p] == '\n') {
        if (p < end) {
            ++p;
            entry->body_line = 1;
        }
        while (p < end && isBlank(s[p])) ++p;
    } else {
        if (s[p] == ',') {
            ++p;
            while (p < end && isBlank(s[p])) ++p;
        }
        entry->line_count = 2;  // the rest of the label line is walked as a line of its own
    }
    entry->body = p;
}

void LabelScan::scanLines(const char* s, int upto, LabelIndex* index) {
    int i = index_scan;
    if (i == 0 && upto > 0 && takeFirstLine())  // the first line has no line feed before it
        if (s[0] == '*' || s[0] == ' ' || s[0] == '\t') noteLineStart(s, 0, 0, upto, index);
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), star = _mm_set1_epi8('*'), space = _mm_set1_epi8(' '),
                  tab = _mm_set1_epi8('\t');
    auto special = [&](const char* at) {  // '*', ' ' or '\t' at each of 16 bytes
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(
            _mm_cmpeq_epi8(v, star), _mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, tab)))));
    };
    for (; i + 32 < upto; i += 32) {
        const uint32_t feeds =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), lf))) |
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16)), lf))) << 16;
        if (feeds == 0) continue;
        // The byte after each line feed (inside the step and the byte after it).
        uint32_t look = feeds & (special(s + i + 1) | special(s + i + 17) << 16);
        while (look != 0) {
            const int bit = __builtin_ctz(look);
            noteLineStart(s, i + bit + 1, index_lines + countBits32(feeds & ((2u << bit) - 1)), upto, index);
            look &= look - 1;
        }
        index_lines += countBits32(feeds);
    }
#endif
    for (; i + 1 < upto; ++i) {
        if (s[i] != '\n') continue;
        ++index_lines;
        const char c = s[i + 1];
        if (c == '*' || c == ' ' || c == '\t') noteLineStart(s, i + 1, index_lines, upto, index);
    }
    index_scan = i;
}

// A line start that begins with a blank or '*': a label line when its first
// non-blank byte is '*'. Blanks that run up to the end of what is written are
// looked at again when the index is finished.
void LabelScan::noteLineStart(const char* s, int p, int line, int upto, LabelIndex* index) {
    int q = p;
    while (q < upto && isBlank(s[q])) ++q;
    if (q == upto) {
        line_candidates.push_back({p, line});
    } else if (s[q] == '*') {
        noteLabel(s, q, line, upto, index);
    }
}

void LabelScan::noteLabel(const char* s, int star, int line, int upto, LabelIndex* index) {
    // Read the label while its line is still in the cache when all of it is
    // written; otherwise keep its place and read it when the index is finished.
    // Its body may lie past what is written too, after blanks that run to the
    // end. (A body on the next line says the line feed was there.)
    index->addLabelAt(s, upto, star, line);
    ++labels_added;
    const LabelEntry& entry = index->entries.back();
    if (entry.body >= upto || (entry.body_line == 0 && !std::memchr(s + star, '\n', static_cast<size_t>(upto - star))))
        unfinished_labels.push_back(index->entries.size() - 1);
}

void LabelScan::rollBack(const LabelScan& earlier, LabelIndex* index) {
    index->entries.resize(index->entries.size() - (labels_added - earlier.labels_added));
    *this = earlier;
}

// The label entries from the noted line starts, then each entry's line count.
void LabelScan::finish(const char* s, int end, LabelIndex* index) {
    std::vector<LabelEntry>& labels = index->entries;
    for (size_t k : unfinished_labels) LabelIndex::readLabelLine(s, end, &labels[k]);
    // Line starts whose blanks ran to the end of what was written.
    const size_t found_in_order = labels.size();
    for (const auto& start : line_candidates) {
        int p = start.first;
        if (p >= end) continue;
        while (p < end && isBlank(s[p])) ++p;
        if (p < end && s[p] == '*') index->addLabelAt(s, end, p, start.second);
    }
    if (labels.size() != found_in_order)
        std::sort(labels.begin(), labels.end(),
                  [](const LabelEntry& a, const LabelEntry& b) { return a.header < b.header; });
    const int total_lines = index_lines + ((end > 0 && s[end - 1] != '\n') ? 1 : 0);
    for (size_t k = 0; k < labels.size(); ++k) {
        const int next_line = k + 1 < labels.size() ? labels[k + 1].first_line : total_lines;
        labels[k].line_count += next_line - labels[k].first_line - 1;
    }
    labels.emplace_back();  // sentinel: body NO_POSITION
    index->text = s;
    index->length = end;
    index->label_slots.clear();  // built by the first lookup: loading stays one pass over the script
    index->line_feeds_built = false;
}

// ---- Lookups -----------------------------------------------------------------

// Slots for every label; a name already there keeps its earlier label, as the
// search in script order finds that one first.
void LabelIndex::buildSlots() const {
    const int labels = count();
    size_t size = 16;
    while (size < static_cast<size_t>(labels) * 2) size *= 2;
    label_slots.assign(size, -1);
    for (int i = 0; i < labels; ++i) {
        size_t name_length;
        size_t slot = labelHash(entries[i].name.c_str(), &name_length) & (size - 1);
        while (label_slots[slot] >= 0 && entries[label_slots[slot]].name != entries[i].name) slot = (slot + 1) & (size - 1);
        if (label_slots[slot] < 0) label_slots[slot] = i;
    }
}

int LabelIndex::find(const char* name) const {
    if (label_slots.empty()) buildSlots();
    size_t name_length;
    const size_t mask = label_slots.size() - 1;
    for (size_t slot = labelHash(name, &name_length) & mask; label_slots[slot] >= 0; slot = (slot + 1) & mask)
        if (sameLabelName(entries[label_slots[slot]].name, name, name_length)) return label_slots[slot];
    return -1;
}

int LabelIndex::containing(ScriptPosition pos) const {
    const int labels = count();
    if (labels < 2) return 0;
    // Bodies rise in script order: the last one not after pos.
    auto after = std::upper_bound(entries.begin(), entries.begin() + labels, pos,
                                  [](ScriptPosition p, const LabelEntry& e) { return p < e.body; });
    int index = static_cast<int>(after - entries.begin()) - 1;
    return index < 0 ? 0 : index;
}

const std::vector<ScriptPosition>& LabelIndex::lineFeeds() const {
    if (!line_feeds_built) {
        line_feeds.clear();
        for (int p = 0; p < length;) {
            const void* lf = std::memchr(text + p, '\n', static_cast<size_t>(length - p));
            if (!lf) break;
            p = static_cast<int>(static_cast<const char*>(lf) - text);
            line_feeds.push_back(p++);
        }
        line_feeds_built = true;
    }
    return line_feeds;
}

int LabelIndex::lineFeedsBefore(ScriptPosition pos) const {
    const std::vector<ScriptPosition>& feeds = lineFeeds();
    return static_cast<int>(std::lower_bound(feeds.begin(), feeds.end(), pos) - feeds.begin());
}

int LabelIndex::lineInLabel(ScriptPosition pos) const {
    const LabelEntry& entry = at(containing(pos));
    if (entry.header == NO_POSITION || pos <= entry.header) return 0;
    // The header's line number is the count of line feeds before it. Positions
    // asked for lie mostly a few lines after it: search outwards from there in
    // growing steps, then halve the last step.
    const std::vector<ScriptPosition>& feeds = lineFeeds();
    const ScriptPosition stop = std::min(pos, length);
    const size_t first = std::min(static_cast<size_t>(entry.first_line), feeds.size());
    size_t low = first, step = 1;
    while (low + step < feeds.size() && feeds[low + step - 1] < stop) {
        low += step;
        step *= 2;
    }
    const size_t high = std::min(low + step, feeds.size());
    const auto found = std::lower_bound(feeds.begin() + static_cast<std::ptrdiff_t>(low),
                                        feeds.begin() + static_cast<std::ptrdiff_t>(high), stop);
    return static_cast<int>(static_cast<size_t>(found - feeds.begin()) - first);
}

ScriptPosition LabelIndex::addressOfLine(int line) const {
    const int labels = count();
    // The last label from entry 1 on whose line is not after line; first_line rises with the index.
    auto after = std::upper_bound(entries.begin() + std::min(1, labels), entries.begin() + labels, line,
                                  [](int l, const LabelEntry& e) { return l < e.first_line; });
    const int index = std::max(0, static_cast<int>(after - entries.begin()) - 1);
    const LabelEntry& entry = entries[static_cast<size_t>(index)];
    if (entry.header == NO_POSITION) return 0;
    const int n = line - entry.first_line;
    if (n <= 0) return entry.header;
    // The line starts after the n-th line feed from the header on; too few: the end.
    const std::vector<ScriptPosition>& feeds = lineFeeds();
    const size_t k = static_cast<size_t>(lineFeedsBefore(entry.header)) + static_cast<size_t>(n) - 1;
    return k < feeds.size() ? feeds[k] + 1 : length;
}
