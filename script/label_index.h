// The label index of a script text: one entry per label line in script order,
// then the end sentinel; lookups by name, by position and by line number.
//
// It indexes a text it does not own (the script buffer), which must stay put
// and unchanged while the index is used; the byte after the text must be
// readable and NUL (the script buffer's padding, or a std::string's).
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "script/script_types.h"

class LabelIndex;

// Building the index while the text is still being written: each call numbers
// the lines written so far and notes the label lines among them, so loading
// can index a block while it is still in the cache. Lives only while loading.
class LabelScan {
public:
    // Numbers the lines of text[scanned(), upto) and notes every line start
    // that begins with a blank or '*' (only those can be label lines). A line
    // feed is taken only once the byte after it is written (text[upto] need
    // not be).
    void scanLines(const char* text, int upto, LabelIndex* index);
    // A line start at p on the given line, that begins with a blank or '*'
    // (what the vectorised loader finds as it converts).
    void noteLineStart(const char* text, int p, int line, int upto, LabelIndex* index);
    // A label line whose '*' (its first non-blank byte) is at star, on the given line.
    void noteLabel(const char* text, int star, int line, int upto, LabelIndex* index);
    // Completes the index of text[0, length) once all of it is written.
    void finish(const char* text, int length, LabelIndex* index);

    // How far the lines are numbered, and the line feeds counted up to there.
    // A converter that numbers lines itself moves both on (then calls
    // noteLabel for the label lines it found).
    int scanned() const { return index_scan; }
    int lines() const { return index_lines; }
    void advance(int scanned_to, int lines_to) {
        index_scan = scanned_to;
        index_lines = lines_to;
    }
    // Back to an earlier copy of this scan: the labels found since are dropped.
    void rollBack(const LabelScan& earlier, LabelIndex* index);
    // The first line has no line feed before it: true the first time only.
    bool takeFirstLine() {
        if (first_line_noted) return false;
        first_line_noted = true;
        return true;
    }

private:
    int index_scan = 0;
    int index_lines = 0;
    bool first_line_noted = false;
    size_t labels_added = 0;
    std::vector<std::pair<int, int>> line_candidates;  // {position, line} whose blanks ran to the end written
    std::vector<size_t> unfinished_labels;  // entries whose line was not all written yet
};

class LabelIndex {
public:
    LabelIndex() { entries.resize(1); }  // the sentinel alone

    // Indexes text[0, length) at once; text[length] must be readable (NUL).
    void build(const char* text, int length);
    // Empty (not even the sentinel) until a scan finishes: while loading.
    void clear();

    // Entries 0 .. count()-1 are labels, entry count() the sentinel.
    int count() const { return static_cast<int>(entries.size()) - 1; }
    const LabelEntry& at(int index) const { return entries[static_cast<size_t>(index)]; }
    // Index of the label named so (ASCII capitals ignored), -1 when none; the
    // first in script order when several share a name.
    int find(const char* name) const;
    // The last entry whose body is not after pos (entry 0 before entry 1, or with fewer than two labels).
    int containing(ScriptPosition pos) const;
    // Line feeds from the containing entry's header to pos: the label line is 0.
    int lineInLabel(ScriptPosition pos) const;
    // Start of a script line given its number from the top of the script.
    ScriptPosition addressOfLine(int line) const;

private:
    friend class LabelScan;
    // A label line with its '*' at star, read as far as text is written.
    void addLabelAt(const char* written_text, int written, ScriptPosition star, int line);
    static void readLabelLine(const char* written_text, int written, LabelEntry* entry);
    void buildSlots() const;
    // The line feed offsets, counted once on first use (loading stays a single pass).
    const std::vector<ScriptPosition>& lineFeeds() const;
    int lineFeedsBefore(ScriptPosition pos) const;

    const char* text = "";
    int length = 0;
    std::vector<LabelEntry> entries;
    mutable std::vector<ScriptPosition> line_feeds;
    mutable bool line_feeds_built = false;
    // Open-addressing hash of the label names: each slot holds a label index
    // or -1; a name's slot holds its first label in script order. Empty until
    // the first lookup.
    mutable std::vector<int> label_slots;
};
