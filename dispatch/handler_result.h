// What a command handler tells the execution loop.
#pragma once

// A bit set; NoMatch (no bit) sends the token on to the next dispatch stage.
enum HandlerResult : unsigned {
    NoMatch = 0,
    SkipLine = 1,    // skip the rest of the current line, count the line
    Continue = 2,    // handled; go on
    KeepToken = 4,   // run the loop again on the same token_buffer, from text_offset
    EndOfLine = 8,   // count the line
    EndOfText = 0x10 // run the end-of-text processing of the text display
};

constexpr HandlerResult operator|(HandlerResult a, HandlerResult b) {
    return static_cast<HandlerResult>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
