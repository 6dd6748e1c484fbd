// The transcript of an unattended run: the text the game showed, one page a
// paragraph (a blank line between pages), each text line of a page on its own
// line, a name tag written "[name] " before its line, and the selections with
// the choice taken. UTF-8; what does not convert from Shift_JIS is written as
// U+FFFD.
#pragma once

#include <string>
#include <vector>

class Transcript {
public:
    // Characters shown, Shift_JIS.
    void text(const std::string& sjis);
    void nameTag(const std::string& sjis);
    // The end of a text line of the page ('\n' in the history page); nothing
    // when the page is at the start of a line.
    void lineEnd();
    // A page wait ended the page: the paragraph ends (an empty page leaves none).
    void pageEnd();
    // A selection: the choices offered (Shift_JIS) and the one taken (from 1;
    // 0 when none was).
    void selection(const std::vector<std::string>& choices, int taken);
    // Everything so far, with the open page closed.
    std::string finished() const;
    bool empty() const { return done_.empty() && page_.empty(); }

private:
    void closeParagraph();
    std::string done_;  // finished paragraphs, each ending with "\n\n"
    std::string page_;  // the open page
};

// Shift_JIS bytes to UTF-8; bytes that do not convert become U+FFFD (ASCII
// control bytes other than tab and line feed too).
std::string transcriptUtf8(const std::string& sjis);

// Reads a text token as the text display shows it, from offset: the
// characters shown, the name tag, line and page ends into transcript, the
// in-text sequences left out (!s, !sd, !w, !d, #RRGGBB, _, @, spaces). Ruby
// groups are kept as "(base/ruby)". name_tags: a leading [name] (【name】
// with zenkakko) is the line's name tag. stops_at_wait: a text hook takes
// over at the first click or page wait, so reading stops there. Returns the
// offset where reading stopped.
int readTextLine(const char* token, int offset, bool name_tags, bool zenkakko, bool stops_at_wait,
                 Transcript* transcript);
