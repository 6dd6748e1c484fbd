// The video commands. This system plays no video: each stops the music, says
// so, and goes on.
#include <cstdio>
#include <string>

#include "graphics/draw_messages.h"
#include "startup/korvane_label.h"

HandlerResult KorvaneLabel::aviCommand() {
    script_source.readStr();     // file
    script_source.readNumber();  // click flag
    stopMusic(false);
    std::fputs(draw_messages::AVI_DISABLED, stderr);
    return Continue;
}

HandlerResult KorvaneLabel::mpegplayCommand() {
    script_source.readStr();     // file
    script_source.readNumber();  // click flag
    stopMusic(false);
    std::fputs(draw_messages::MPEGPLAY_DISABLED, stderr);
    graphics.dirty.fillAll(geometry.device_width, geometry.device_height);
    graphics.presentDirty(graphics.currentRefreshMode(), nullptr, true, false);
    return Continue;
}

void KorvaneLabel::readMovieOptions() {
    while (script_source.commaFollows()) {
        const ScriptPosition before = script_source.readPosition();
        const std::string option = script_source.readName();
        if (option == "pos") {
            for (int i = 0; i < 4; i++) script_source.readNumber();
            std::fputs(draw_messages::MOVIE_POS, stderr);
        } else if (option == "async") {
            std::fputs(draw_messages::MOVIE_ASYNC, stderr);
        } else if (option == "stop") {
            std::fputs(draw_messages::MOVIE_STOP, stderr);
        } else if (option.empty()) {
            // Not a word: a string or a number is passed over like one.
            const ScriptPosition at = script_source.readPosition();
            const char next = script_source.scriptText()[at];
            if (next == '"' || next == '$')
                script_source.readStr();
            else
                script_source.readNumber();
            if (script_source.readPosition() == before) break;
        }
        // click, loop and any other word: accepted as they are.
    }
}

HandlerResult KorvaneLabel::movieCommand() {
    script_source.readStr();  // file
    stopMusic(false);
    readMovieOptions();
    std::fputs(draw_messages::MPEGPLAY_DISABLED, stderr);
    return Continue;
}
