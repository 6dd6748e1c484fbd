// The text display's state beside its three fonts: the conversion table, the
// font and glyph caches, the line in progress, ruby, and the history.
#pragma once

#include <string>

#include "text/glyph_cache.h"
#include "text/sjis_table.h"
#include "text/text_font.h"
#include "text/text_history.h"

// Which font owns the screen while a menu or dialog shows.
enum class CurrentFont { Sentence, Menu };

struct TextState {
    SjisTable sjis;
    FontCache fonts;
    GlyphCache glyphs;
    TextHistory history;
    std::string font_file;

    int line_status = 0;  // 0 not started, 1 pre-text hook ran, 2 being shown
    bool page_tag_seen = false;
    int textgosub_kind = 0;  // 1 hook called at a click wait, 2 at a page wait
    bool slash_continues = false;
    int indent_count = 0;
    int chars_since_wait = 0;
    int erase_text_window = 1;
    CurrentFont current_font = CurrentFont::Sentence;

    // Ruby group in progress. Its parts are found from the group's text (what
    // follows its '('): ruby_group is where that is in token_buffer.
    int ruby_state = 0;  // 1 inside a group
    int ruby_group = 0;
    int ruby_base_bytes = 0;
    int ruby_text_start = 0;  // after the '/', from the group's start
    int ruby_end = 0;         // the closing ')' or the end of the text, from the group's start
    int ruby_text_bytes = 0;
    int ruby_margin = 0;

    int game_page = 0;
    // What glyphs have covered of text_layer since it was last cleared, so a
    // new page clears only that.
    ClipRect text_layer_used;  // the page the log display treats as the game's own
};
