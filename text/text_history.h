// The text history: a ring of pages, each holding what was shown on one page
// of the text window (characters, '\n' at line ends, ruby marks, indents).
#pragma once

#include <optional>
#include <string>
#include <vector>

struct TextPage {
    int next = 0, prev = 0;  // ring links (page indexes)
    std::vector<char> text;  // capacity bytes
    int length = 0;          // bytes used
    std::optional<std::string> tag;

    int capacity() const { return static_cast<int>(text.size()); }
    std::string contents() const { return std::string(text.data(), static_cast<size_t>(length)); }
};

// Pages a history of a font's grid holds: lines x (2 columns + 1), columns x
// (2 lines + 1) in vertical writing. Held to 0 .. MAX_PAGE_CAPACITY.
constexpr int MAX_PAGE_CAPACITY = 1 << 20;
int pageCapacity(int columns, int lines, bool vertical);

// Pages a history keeps at most, whatever maxkaisoupage asks for.
constexpr int MAX_KEPT_PAGES = 10000;

class TextHistory {
public:
    // One page until build: text shown before the game section has a page too.
    TextHistory() { build(1); }
    // A ring of count pages (held to 1 .. MAX_KEPT_PAGES), all empty; start
    // and current the first.
    void build(int count);
    int pageCount() const { return static_cast<int>(pages.size()); }

    TextPage& current() { return pages[static_cast<size_t>(current_page)]; }
    const TextPage& current() const { return pages[static_cast<size_t>(current_page)]; }
    const TextPage& page(int index) const { return pages[static_cast<size_t>(index)]; }
    int currentIndex() const { return current_page; }
    int startIndex() const { return start_page; }
    // The log display moves the current page through the kept ones and back
    // to the game's page.
    void setCurrent(int index) {
        if (index >= 0 && index < pageCount()) current_page = index;
    }

    // Appends to the current page; silently nothing once it is full.
    void append(char c) {
        TextPage& p = current();
        if (p.length < p.capacity()) p.text[static_cast<size_t>(p.length++)] = c;
    }
    void append(const char* bytes, int n) {
        for (int i = 0; i < n; i++) append(bytes[i]);
    }
    // The current page emptied with a buffer of capacity bytes, its tag gone.
    void clearCurrent(int capacity);
    // To the next page when the current one holds text; the oldest page is
    // dropped when the ring is full.
    void advance();
    // Every page emptied; the current page is the only one kept.
    void flush();
    // The page n steps back from the current one, or -1 when the walk meets
    // the oldest kept page first (n <= 0 gives the current page).
    int pageBack(int n) const;
    // Up to n steps back, stopping at the oldest kept page.
    int pageBackClamped(int n) const;

private:
    std::vector<TextPage> pages;
    int start_page = 0;
    int current_page = 0;
};
