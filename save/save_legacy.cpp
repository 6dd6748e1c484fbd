// Bodies of the older layout into the running game.
#include <algorithm>
#include <cstdio>

#include "graphics/draw_pixels.h"
#include "save/save_messages.h"
#include "startup/korvane_label.h"

using namespace save_messages;

// Rebuilds a running game from the older save layout. restoreLegacyState first parses the body and
// turns the stored label positions into script offsets with legacyScriptPosition; a failure in
// either ends the load before this function changes any game state. It then sets up the text grid
// and window, the pages, the script position, the variables, the pictures and the sound, borrowing
// the helpers of the current layout where the data has the same shape. The page is redrawn last,
// once the window, the history and the display state are in place.
bool KorvaneLabel::legacyScriptPosition(const LegacyPosition& p, ScriptPosition* out) {
    std::string name = p.label;
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!name.empty() && name[0] == '*') name.erase(0, 1);
    for (int i = 0; i < script_source.indexedLabelCount(); i++) {
        const LabelEntry& e = script_source.labelAt(i);
        // The first label of this name decides: if its line or offset is out of range the search
        // ends with false, and a later label of the same name is not tried. The comparison is
        // exact, so "*Start" from a file is looked up as "start".
        if (e.name != name) continue;
        // Lines counted from the header, less the line ends between the
        // header and the label's first line, plus two.
        const int64_t line = int64_t(e.first_line) + p.line + 2 - e.body_line;
        // The sum is formed in 64 bits and tested here, before it is narrowed to the int that
        // addressOfLine takes.
        if (line < 0 || line > INT32_MAX) return false;
        const int64_t at = int64_t(script_source.addressOfLine(static_cast<int>(line))) + p.offset;
        // The end of the script itself is a valid position; one byte further is not.
        if (at < 0 || at > script_source.scriptLength()) return false;
        *out = static_cast<ScriptPosition>(at);
        return true;
    }
    return false;
}

bool KorvaneLabel::restoreLegacyState(SaveBuffer& buffer, int version, const char* file_name) {
    LegacySavedGame g;
    std::vector<ScriptPosition> positions;
    bool ok = readLegacySavedGame(buffer, version, g);
    for (const LegacyPosition& p : g.positions) {
        ScriptPosition at = 0;
        // After a failed parse the positions are not looked up at all, and one unknown label
        // rejects the whole file.
        if (!ok || !legacyScriptPosition(p, &at)) {
            ok = false;
            break;
        }
        positions.push_back(at);
    }
    if (!ok) {
        std::fprintf(stderr, DAMAGED, file_name);
        return false;
    }

    // Text direction, font and window, as the current layout applies them.
    clearCallStack();
    TextFont& f = sentence_font;
    f.setVertical(g.direction);
    f.is_bold = g.bold != 0;
    f.is_shadow = g.shadow != 0;
    f.ttf_font = nullptr;
    // Only a carrier for applyTextWindow: the fields that function reads are the ones filled in
    // here, so a field it starts to read later must be added here too.
    SavedGame w;
    w.text_left = g.text_left;
    w.text_top = g.text_top;
    w.columns = g.columns;
    w.lines = g.lines;
    w.font_size_x = g.font_size_x;
    w.font_size_y = g.font_size_y;
    w.pitch_x = g.pitch_x;
    w.pitch_y = g.pitch_y;
    w.wait_time = g.wait_time;
    w.window_red = uint8_t(g.window_red);
    w.window_green = uint8_t(g.window_green);
    w.window_blue = uint8_t(g.window_blue);
    w.window_is_image = g.shaded ? 0x00 : 0xFF;
    w.window_tag = g.window_tag;
    w.window_left = g.window_left;
    w.window_top = g.window_top;
    // Right and bottom are inclusive. A left of 20 and a width of 600 give 619, from which
    // applyTextWindow gets 619 - 20 + 1 = 600 back.
    w.window_right = g.window_left + g.window_width - 1;
    w.window_bottom = g.window_top + g.window_height - 1;
    applyTextWindow(w);
    // pos_x and pos_y count in half the file's unit, so a stored cursor of 7 is passed on as 14.
    f.pos_x = heldTextGeometry(2 * g.cursor_x);
    f.pos_y = heldTextGeometry(2 * g.cursor_y);
    text_state.erase_text_window = g.erase_text_window;

    // The pages: the first read is the one being written, cut at the cursor.
    std::vector<SavedPage> older;
    // Older pages carry no tag in this layout. With one page or none the loop does not run.
    for (size_t i = 1; i < g.pages.size(); i++) older.push_back(SavedPage{g.pages[i], std::nullopt});
    applyHistory(older, g.pages.empty() ? std::string() : cutAtCursor(g.pages[0], g.cursor_x, g.cursor_y));

    // The script: subroutine returns, then the current position.
    for (size_t i = 0; i + 1 < positions.size(); i++) pushLabelFrame(positions[i], false);
    moveTo(positions.back());
    script_source.setPosition(positions.back());
    event_mode = legacyEventMode(g.event_flags);
    VariableStore& vars = script_source.variables();
    for (int i = 0; i < LEGACY_VARIABLES; i++) {
        VariableSlot& slot = vars.at(i);
        slot.number = g.variables[static_cast<size_t>(i)].number;
        // A slot without text in the file is cleared, or the text of the game running before the
        // load would remain.
        if (g.variables[static_cast<size_t>(i)].text) slot.setText(g.variables[static_cast<size_t>(i)].text->c_str());
        else slot.clearText();
    }
    graphics.monochrome_on = g.monochrome != 0;
    graphics.monochrome_color = Rgb{g.monochrome_red, g.monochrome_green, g.monochrome_blue};
    makeMonochromeTable(graphics.monochrome_color, graphics.monochrome_table);
    graphics.negative_mode = g.negative_mode;

    // Pictures.
    graphics.background.release();
    if (g.background_is_picture == 0) {
        // Seven characters and the NUL: 255, 128, 0 becomes "#ff8000". Stored as the image name, a
        // plain colour goes through buildBackground just as a picture does.
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", g.background_red, g.background_green, g.background_blue);
        graphics.background.image_file = std::string(colour);
    } else {
        graphics.background.image_file = g.background.value_or(std::string());
    }
    buildBackground();
    for (int i = 0; i < 3; i++) {
        SpriteInfo& figure = graphics.figures[i];
        loadSavedPicture(figure, g.figure_tags[i]);
        figure.shown = figure.image != nullptr;
        // The centres lie at one, two and three quarters of the screen: at a width of 640 a first
        // figure 200 wide starts at 160 - 100 = 60. This needs the picture's width, so it follows
        // the loading.
        figure.rect.x = int16_t(geometry.device_width * (i + 1) / 4 - figure.rect.w / 2);
        // The bottom row lands on the underline: with the line at 400 and a height of 300, y is
        // 101.
        figure.rect.y = int16_t(settings.underline_position - figure.rect.h + 1);
    }
    for (int i = 0; i < SAVED_SPRITES; i++) {
        SpriteInfo& sp = graphics.sprites[i];
        const SavedSprite& s = g.sprites[static_cast<size_t>(i)];
        loadSavedPicture(sp, s.tag);
        sp.rect.x = int16_t(std::max(-32768, std::min(32767, deviceCoordinate(s.x))));
        sp.rect.y = int16_t(std::max(-32768, std::min(32767, deviceCoordinate(s.y))));
        sp.shown = s.visible != 0;
    }

    // Sound: stopped, then the music byte says which music the name is.
    resetSoundState();
    const bool loops = g.play_once == 0;
    const std::string name = g.music_name.value_or(std::string());
    if (g.cd_track == CD_TRACK_MIXER_MUSIC) {
        sound.midi_name = name;
        sound.midi_loop = loops;
        sound.music_name.clear();
    } else {
        sound.midi_name.clear();
        sound.music_name = name;
        sound.music_loop = loops;
        // Without a music name the loop flag belongs to the CD track.
        if (name.empty()) sound.cd_loop = loops;
    }
    sound.cd_track = g.cd_track;
    // A negative track means no CD. Music is then started again only if it loops; a piece played
    // once keeps its name but stays silent.
    if (g.cd_track < 0) {
        if (g.cd_track == CD_TRACK_MIXER_MUSIC && sound.midi_loop && !sound.midi_name.empty())
            playSoundResource(sound.midi_name.c_str(), PLAY_AS_MIDI, true, VOICE_CHANNEL);
        else if (g.cd_track != CD_TRACK_MIXER_MUSIC && sound.music_loop && !sound.music_name.empty())
            playSoundResource(sound.music_name.c_str(), PLAY_AS_WAVE | PLAY_AS_OGG_STREAM | PLAY_AS_MP3, true,
                              WAV_MUSIC_CHANNEL);
    } else {
        playCdTrack();
    }

    rmode = g.rmode != 0;
    graphics.display_state = g.text_shown ? TEXT_SHOWN : 0;
    text_wait_kind = g.text_wait_kind;
    // The page as it stood, and the cursor of the wait the file was made in.
    redrawSavedPage();
    // Needed only for a file made during a wait, whose cursor has to be on the screen again.
    if (text_wait_kind != 0) graphics.presentDirty(graphics.currentRefreshMode() | REFRESH_CURSOR, nullptr, true, false);
    return true;
}
