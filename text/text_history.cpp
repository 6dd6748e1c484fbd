#include "text/text_history.h"

#include <cstdint>

int pageCapacity(int columns, int lines, bool vertical) {
    int64_t cells = vertical ? int64_t(columns) * (2 * int64_t(lines) + 1) : int64_t(lines) * (2 * int64_t(columns) + 1);
    if (columns <= 0 || lines <= 0 || cells <= 0) return 0;
    return cells > MAX_PAGE_CAPACITY ? MAX_PAGE_CAPACITY : static_cast<int>(cells);
}

void TextHistory::build(int count) {
    if (count < 1) count = 1;
    if (count > MAX_KEPT_PAGES) count = MAX_KEPT_PAGES;
    pages.assign(static_cast<size_t>(count), TextPage());
    for (int i = 0; i < count; i++) {
        pages[static_cast<size_t>(i)].next = (i + 1) % count;
        pages[static_cast<size_t>(i)].prev = (i + count - 1) % count;
    }
    start_page = current_page = 0;
}

void TextHistory::clearCurrent(int capacity) {
    TextPage& p = current();
    if (capacity < 0) capacity = 0;
    if (p.capacity() != capacity) p.text.assign(static_cast<size_t>(capacity), '\0');
    p.length = 0;
    p.tag.reset();
}

void TextHistory::advance() {
    if (current().length == 0) return;
    current_page = current().next;
    if (current_page == start_page) start_page = pages[static_cast<size_t>(start_page)].next;
}

void TextHistory::flush() {
    for (TextPage& p : pages) p.length = 0;
    start_page = current_page;
}

int TextHistory::pageBack(int n) const {
    int p = current_page;
    for (int i = 0; i < n; i++) {
        if (p == start_page) return -1;
        p = pages[static_cast<size_t>(p)].prev;
    }
    return p;
}

int TextHistory::pageBackClamped(int n) const {
    int p = current_page;
    for (int i = 0; i < n && p != start_page; i++) p = pages[static_cast<size_t>(p)].prev;
    return p;
}
