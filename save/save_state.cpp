// The running game into the records of a save file (captureState) and those
// records back into the running game (applySavedGame, in the order the
// layers depend on each other: fonts before the window, pictures before their
// positions, the stopped sound before the new one, the script position last).
#include <algorithm>
#include <cstring>

#include "graphics/draw_pixels.h"
#include "graphics/tag_syntax.h"
#include "save/held_text.h"
#include "script/tokenizer.h"
#include "startup/korvane_label.h"

namespace {

// Converts between the live engine state and a SavedGame. captureState reads fonts, sprites,
// sound, variables, call stack and history, with fileCoordinate turning device pixels into script
// coordinates; applySavedGame goes the other way through deviceCoordinate and hands the larger
// parts to the apply and restore helpers. Both directions work on the same members (sentence_font,
// graphics, sound, settings, text_state, script_source), so a change to how one side encodes a
// field needs its counterpart on the other. An empty string and a missing text are one and the
// same for the fields that pass through textOrNone.
SavedText textOrNone(const std::string& s) {
    if (s.empty()) return std::nullopt;
    return s;
}

std::string textOrEmpty(const SavedText& t) { return t.value_or(std::string()); }

// Saturates instead of wrapping: 40000 becomes 32767, where a bare cast would give -25536 and
// throw the sprite to the other side of the screen.
int16_t held16(int v) { return static_cast<int16_t>(std::max(-32768, std::min(32767, v))); }
// The same for widths and heights, which are unsigned: -5 becomes 0 and 70000 becomes 65535.
uint16_t heldSize(int v) { return static_cast<uint16_t>(std::max(0, std::min(65535, v))); }

}  // namespace

int32_t KorvaneLabel::fileCoordinate(int device) const {
    // The plain division can give a script value one pixel short of the
    // device value; the neighbour that converts back exactly is stored.
    int32_t s = geometry.toScript(device);
    // With a scale of 3/2 that rounds down, device 100 gives 66, which converts back to 99; one
    // step up gives 67, which converts to 100. Four steps bound the search when no value fits.
    for (int k = 0; k < 4 && geometry.toDevice(s) < device; k++) s++;
    // Where several script values share one device pixel, this moves towards the lowest of them,
    // so the result does not depend on where the division landed.
    for (int k = 0; k < 4 && geometry.toDevice(s - 1) == device; k++) s--;
    return s;
}

// The record starts with the defaults of SavedGame, so whatever is not filled in below, such as a
// bar that does not exist, is stored as absent. The script position comes from
// save_state.snapshot_position, while the other fields are read from the live state at the time of
// the call.
SavedGame KorvaneLabel::captureState() {
    SavedGame g;
    const TextFont& f = sentence_font;
    g.bold = f.is_bold;
    g.shadow = f.is_shadow;
    g.rmode = rmode;
    g.text_red = f.color.r;
    g.text_green = f.color.g;
    g.text_blue = f.color.b;
    for (int i = 0; i < 2; i++) g.cursor_tags[i] = graphics.cursors[i].tag;
    g.window_effect_number = settings.window_effect.kind;
    g.window_effect_duration = settings.window_effect.duration;
    g.window_effect_image = textOrNone(settings.window_effect.image);
    g.text_left = f.top_x;
    g.text_top = f.top_y;
    g.columns = f.columns;
    g.lines = f.lines;
    g.font_size_x = f.font_size_x;
    g.font_size_y = f.font_size_y;
    g.pitch_x = f.pitch_x;
    g.pitch_y = f.pitch_y;
    g.window_blue = f.window_color.b;
    g.window_green = f.window_color.g;
    g.window_red = f.window_color.r;
    // Despite the field's name, a transparent shade is 0x00 and a picture 0xFF; applyTextWindow
    // tests for 0.
    g.window_is_image = f.window_transparent ? 0x00 : 0xFF;
    g.wait_time = f.wait_time;
    const SpriteInfo& window = graphics.window_layer;
    g.window_left = fileCoordinate(window.rect.x);
    g.window_top = fileCoordinate(window.rect.y);
    // The width is converted, not the right edge, and the edge is inclusive. At a scale of 2, x 20
    // and width 600 give left 10 and right 10 + 300 - 1 = 309.
    g.window_right = g.window_left + fileCoordinate(window.rect.w) - 1;
    g.window_bottom = g.window_top + fileCoordinate(window.rect.h) - 1;
    g.window_tag = window.tag;
    for (int i = 0; i < 2; i++) {
        const SpriteInfo& cursor = graphics.cursors[i];
        g.cursor_after_text[i] = cursor.absolute ? 0 : 1;
        g.cursor_x[i] = fileCoordinate(cursor.rect.x);
        g.cursor_y[i] = fileCoordinate(cursor.rect.y);
    }
    g.background = graphics.background.image_file;
    for (int i = 0; i < 3; i++) {
        const SpriteInfo& figure = graphics.figures[i];
        g.figure_tags[i] = figure.tag;
        g.figure_x[i] = fileCoordinate(figure.rect.x);
        g.figure_y[i] = fileCoordinate(figure.rect.y);
    }
    for (int i = 0; i < SAVED_SPRITES; i++) {
        const SpriteInfo& sp = graphics.sprites[i];
        SavedSprite& s = g.sprites[static_cast<size_t>(i)];
        s.tag = sp.tag;
        s.x = fileCoordinate(sp.rect.x);
        s.y = fileCoordinate(sp.rect.y);
        s.visible = sp.shown;
        s.cell = sp.cell;
    }
    VariableStore& vars = script_source.variables();
    // Only variables below the border go into the file. The reader must size its vector with the
    // same border, or the fields after it would be read from the wrong place.
    const int32_t border = std::max<int32_t>(0, script_source.globalBorder());
    g.variables.resize(static_cast<size_t>(border));
    for (int32_t i = 0; i < border; i++) {
        const VariableSlot& slot = vars.at(i);
        g.variables[static_cast<size_t>(i)].number = slot.number;
        if (slot.has_text) g.variables[static_cast<size_t>(i)].text = textOrNone(slot.text);
    }
    // Only the newest call made from inside a text line has its text held.
    size_t holding = 0;
    // Entry 0 of the stack is not saved. A later match overwrites an earlier one, and if there is
    // none, holding stays 0, an index the next loop does not visit.
    for (size_t i = 1; i < call_stack.size(); i++)
        if (call_stack[i].kind == FrameKind::Label && call_stack[i].holds_text) holding = i;
    for (size_t i = 1; i < call_stack.size(); i++) {
        const CallFrame& frame = call_stack[i];
        SavedFrame s;
        s.loop = frame.kind == FrameKind::For;
        s.return_offset = i == holding ? heldTextReturnOffset(frame) : frame.return_position;
        // The return position is filled in for both kinds of frame; restoreSavedFrames takes
        // body_offset for a loop and return_offset for a subroutine.
        s.body_offset = frame.return_position;
        s.variable = frame.loop_variable;
        s.end = frame.limit;
        s.step = frame.step;
        g.frames.push_back(s);
    }
    g.monochrome = graphics.monochrome_on;
    g.monochrome_blue = graphics.monochrome_color.b;
    g.monochrome_green = graphics.monochrome_color.g;
    g.monochrome_red = graphics.monochrome_color.r;
    g.negative_mode = graphics.negative_mode;
    g.midi_name = textOrNone(sound.midi_name);
    g.wave_name = textOrNone(sound.wave_name);
    // The negative markers are folded into -1. That the mixer was playing MIDI is not lost when it
    // loops: applySound sets the marker again from midi_loop.
    g.cd_track = sound.cd_track < 0 ? -1 : sound.cd_track;
    g.midi_loop = sound.midi_loop;
    g.wave_loop = sound.wave_loop;
    g.cd_loop = sound.cd_loop;
    g.music_loop = sound.music_loop;
    g.music_in_save = sound.music_in_save;
    // Without music_in_save the name is left out, and applySound then has no music to start.
    if (sound.music_in_save) g.music_name = textOrNone(sound.music_name);
    // Mode 2 is flattened to 1 here and told apart by erase_text_window_always: modes 0, 1 and 2
    // are stored as 0/0, 1/0 and 1/1.
    g.erase_text_window = text_state.erase_text_window > 0;
    for (int i = 0; i < SAVED_BARS; i++) {
        const SpriteInfo* bar = graphics.bars[i].get();
        if (!bar) continue;
        SavedBar& s = g.bars[static_cast<size_t>(i)];
        s.present = true;
        s.value = bar->value;
        s.x = fileCoordinate(bar->rect.x);
        s.y = fileCoordinate(bar->rect.y);
        // The full width is stored, not the drawn one, which applyBars works out again from value
        // and max_value.
        s.max_width = fileCoordinate(bar->full_width);
        s.height = fileCoordinate(bar->rect.h);
        s.max_value = bar->max_value;
        s.blue = bar->fill_color.b;
        s.green = bar->fill_color.g;
        s.red = bar->fill_color.r;
    }
    for (int i = 0; i < SAVED_NUMBER_DISPLAYS; i++) {
        const SpriteInfo* d = graphics.number_displays[i].get();
        if (!d) continue;
        SavedNumberDisplay& s = g.number_displays[static_cast<size_t>(i)];
        s.present = true;
        s.value = d->value;
        s.x = fileCoordinate(d->rect.x);
        s.y = fileCoordinate(d->rect.y);
        // Glyph sizes are stored as they are, without the conversion the position gets;
        // applyNumberDisplays reads them back the same way.
        s.size_x = d->glyph_width;
        s.size_y = d->glyph_height;
        // One colour is kept, that of the first cell; a display without colours stores the default
        // Rgb.
        const Rgb c = d->cell_colors.empty() ? Rgb{} : d->cell_colors[0];
        s.blue = c.b;
        s.green = c.g;
        s.red = c.r;
    }
    g.btndef = graphics.btndef_picture.tag;
    // Stored in declaration order without names, so a file fits only a script that declares the
    // same arrays in the same order.
    for (const ArrayDecl& a : script_source.arrays()) g.arrays.push_back(a.elements);
    g.erase_text_window_always = text_state.erase_text_window == 2;
    g.loop_bgm[0] = textOrNone(sound.loop_bgm_names[0]);
    g.loop_bgm[1] = textOrNone(sound.loop_bgm_names[1]);
    g.ruby_on = settings.ruby_enabled;
    g.ruby_size_x = settings.ruby_size_x;
    g.ruby_size_y = settings.ruby_size_y;
    g.ruby_font = settings.ruby_font_name;
    for (int i = 0; i < SAVED_TRANSFORMED_SPRITES; i++) {
        const SpriteInfo& sp = graphics.transformed_sprites[i];
        SavedTransformedSprite& s = g.transformed_sprites[static_cast<size_t>(i)];
        s.tag = sp.tag;
        s.x = fileCoordinate(sp.rect.x);
        s.y = fileCoordinate(sp.rect.y);
        s.scale_x = sp.zoom_x;
        s.scale_y = sp.zoom_y;
        s.rotation = sp.angle;
        s.visible = sp.shown;
        // 256 and above mean opaque and become -1; 255 stays 255. applySavedGame turns -1 back
        // into 256.
        s.transparency = sp.opacity >= 256 ? -1 : sp.opacity;
        s.blend_mode = sp.blend_kind;
    }
    const TextHistory& history = text_state.history;
    for (int p = history.startIndex(); p != history.currentIndex(); p = history.page(p).next) {
        const TextPage& page = history.page(p);
        g.pages.push_back(SavedPage{textOrNone(page.contents()), page.tag});
        // Ends the walk if the chain of pages does not lead back to the current one, so a bad link
        // cannot make it endless.
        if (g.pages.size() > static_cast<size_t>(history.pageCount())) break;
    }
    positionOfSnapshot(&g.line, &g.colons);
    return g;
}

int32_t KorvaneLabel::heldTextReturnOffset(const CallFrame& frame) const {
    // A call at a click or page wait: the return goes on after the wait mark
    // ('@', '\\' or a clickstr character).
    const char* held = script_source.heldText();
    const int offset = script_source.heldOffset();
    const size_t held_length = std::strlen(held);
    // The offset tells how much of the held text is already used up. At 0 or beyond the end there
    // is no rest to find, and the frame's own return position is stored. An offset equal to the
    // length is accepted: the rest is then the empty string.
    if (offset <= 0 || static_cast<size_t>(offset) > held_length) return frame.return_position;
    const int32_t at = heldTextResumeOffset(script_source.scriptText(), script_source.scriptLength(),
                                            frame.return_position, held + offset);
    return at > 0 ? at : frame.return_position;
}

// Handed to resumesInterruptedText as a plain function, so the object arrives as the engine
// pointer, which must be a KorvaneLabel. The two bytes are copied because clickstrMatch gets a
// NUL-terminated string, and only a result of 2 counts as a wait.
bool KorvaneLabel::waitsAfterCharacter(const char* two_bytes, const void* engine) {
    const char c[3] = {two_bytes[0], two_bytes[1], '\0'};
    return static_cast<const KorvaneLabel*>(engine)->script_source.clickstrMatch(c, true) == 2;
}

// Works in two passes: the first finds the newest subroutine call whose return lies inside a text
// line, the second pushes the frames oldest first. There is one token buffer, so only one call can
// have its text held; older ones get a plain return. Expects the stack to have been cleared.
// holding equal to frames.size() means that no call qualifies.
void KorvaneLabel::restoreSavedFrames(const std::vector<SavedFrame>& frames) {
    size_t holding = frames.size();
    int32_t line_end = 0;
    const char* text = script_source.scriptText();
    const int32_t length = script_source.scriptLength();
    // A rest longer than a text token holds (only a damaged file names one)
    // stays a plain return.
    for (size_t i = 0; i < frames.size(); i++)
        if (!frames[i].loop &&
            resumesInterruptedText(text, length, frames[i].return_offset, &line_end, waitsAfterCharacter, this) &&
            line_end - frames[i].return_offset < TOKEN_BUFFER_SIZE)
            holding = i;
    for (size_t i = 0; i < frames.size(); i++) {
        const SavedFrame& s = frames[i];
        CallFrame frame;
        frame.kind = s.loop ? FrameKind::For : FrameKind::Label;
        frame.return_position = s.loop ? s.body_offset : s.return_offset;
        frame.loop_variable = s.variable;
        frame.limit = s.end;
        frame.step = s.step;
        // line_end is computed again because the first pass leaves it at the value of whichever
        // frame it tested last, not necessarily this one.
        if (i == holding) {
            // The rest of the interrupted line is held again; the return goes on with it.
            resumesInterruptedText(text, length, s.return_offset, &line_end, waitsAfterCharacter, this);
            // The first pass has checked that this length is below TOKEN_BUFFER_SIZE, so the rest
            // fits the token buffer.
            const std::string rest(text + s.return_offset, static_cast<size_t>(line_end - s.return_offset));
            script_source.setTokenBuffer(rest.c_str());
            script_source.holdText(0);
            // The held rest runs up to line_end, so the script must go on from there; returning to
            // return_offset would show the rest of the line twice.
            frame.return_position = line_end;
            frame.holds_text = true;
            // The byte before the rest is the mark the call was made at: a backslash means the
            // page wait, kind 2, and anything else a click wait, kind 1.
            text_state.textgosub_kind = text[s.return_offset - 1] == '\\' ? 2 : 1;
        }
        pushFrame(frame);
    }
}

// Stores the position as a line and a count of colons instead of a byte offset. For "mov %0,1:add
// %0,2" with the position at "add", colons is 1, and applyPosition finds the same place by
// skipping one colon.
void KorvaneLabel::positionOfSnapshot(int32_t* line, int32_t* colons) {
    const ScriptPosition pos = save_state.snapshot_position;
    int label_index = 0, line_in_label = 0;
    script_source.locate(pos, &label_index, &line_in_label);
    *line = script_source.labelAt(label_index).first_line + line_in_label;
    *colons = 0;
    // In a text line a ':' is part of the text and separates no commands, so the position is the
    // line alone.
    if (save_state.position_in_text) return;
    const char* text = script_source.scriptText();
    // Colons inside quotes are counted as well. applyPosition counts in the same way, so the two
    // agree; changing one alone would move the position on loading.
    for (ScriptPosition p = script_source.addressOfLine(*line); p < pos && p < script_source.scriptLength(); p++)
        if (text[p] == ':') ++*colons;
}

// ---- Back into the game ------------------------------------------------------

void KorvaneLabel::loadSavedPicture(SpriteInfo& sprite, const SavedText& tag) {
    // Removed whole: what the file does not hold (opacity, transform) starts afresh.
    sprite.resetSprite();
    // Without a tag the sprite stays empty. Callers set position, visibility and cell after this
    // call, since the reset would undo them.
    if (!tag) return;
    sprite.setTag(*tag);
    loadPicture(sprite);
}

// Used by both loaders, the older one with a SavedGame filled only in part. The sentence_font grid
// is set before the window layer, and applyHistory relies on it for the page capacity.
void KorvaneLabel::applyTextWindow(const SavedGame& g) {
    TextFont& f = sentence_font;
    f.top_x = g.text_left;
    f.top_y = g.text_top;
    f.columns = g.columns;
    f.lines = g.lines;
    f.font_size_x = g.font_size_x;
    f.font_size_y = g.font_size_y;
    f.pitch_x = g.pitch_x;
    f.pitch_y = g.pitch_y;
    f.window_color = Rgb{g.window_red, g.window_green, g.window_blue};
    f.window_transparent = g.window_is_image == 0;
    f.wait_time = g.wait_time;
    f.holdGeometry();
    SpriteInfo& window = graphics.window_layer;
    window.release();
    // The edges come from the file and their difference may not fit 32 bits. The defaults, left 0
    // and right -1, give a width of 0.
    const int64_t width = int64_t(g.window_right) - g.window_left + 1;
    const int64_t height = int64_t(g.window_bottom) - g.window_top + 1;
    window.rect.x = held16(deviceCoordinate(g.window_left));
    window.rect.y = held16(deviceCoordinate(g.window_top));
    // Limited twice: before the conversion so that the value fits an int, and after it because
    // scaling up can pass 65535 again.
    window.rect.w = heldSize(deviceCoordinate(static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(width, 65535)))));
    window.rect.h = heldSize(deviceCoordinate(static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(height, 65535)))));
    if (!f.window_transparent && g.window_tag) {
        window.setTag(*g.window_tag);
        TagContext context;
        context.default_transparency = settings.default_transparency;
        ::parseTaggedString(window, context);
        // Building the picture may move the window, so its position is put back. Width and height
        // are left as buildImage made them.
        const Rect16 kept = window.rect;
        graphics.pictures.buildImage(window);
        window.rect.x = kept.x;
        window.rect.y = kept.y;
    }
}

void KorvaneLabel::applySound(const SavedGame& g) {
    resetSoundState();  // stop, loopbgmstop and the effect channels freed
    sound.midi_name = textOrEmpty(g.midi_name);
    sound.wave_name = textOrEmpty(g.wave_name);
    sound.cd_track = g.cd_track >= 0 ? g.cd_track : CD_TRACK_NONE;
    // A looping MIDI takes the place of the CD: the track becomes the mixer marker, which is
    // negative, so playCdTrack is not called below. A MIDI that did not loop keeps its name but is
    // not started.
    if (g.midi_loop == 1) {
        sound.cd_track = CD_TRACK_MIXER_MUSIC;
        sound.midi_loop = true;
        playSoundResource(sound.midi_name.c_str(), PLAY_AS_MIDI, true, VOICE_CHANNEL);
    }
    sound.wave_loop = g.wave_loop == 1;
    // As with the MIDI, only a looping wave is heard again after loading.
    if (sound.wave_loop && !sound.wave_name.empty())
        playSoundResource(sound.wave_name.c_str(), PLAY_AS_WAVE | PLAY_AS_OGG, true, WAVE_CHANNEL);
    sound.cd_loop = g.cd_loop != 0;
    if (sound.cd_track >= 0) playCdTrack();
    sound.music_loop = g.music_loop != 0;
    sound.music_in_save = g.music_in_save != 0;
    sound.music_name = textOrEmpty(g.music_name);
    // Unlike the two above, music starts whenever it has a name, and music_loop only decides
    // whether it repeats.
    if (!sound.music_name.empty())
        playSoundResource(sound.music_name.c_str(), PLAY_AS_WAVE | PLAY_AS_OGG_STREAM | PLAY_AS_MP3 | PLAY_AS_MIDI,
                          sound.music_loop, WAV_MUSIC_CHANNEL);
}

void KorvaneLabel::applyBars(const SavedGame& g) {
    for (int i = 0; i < SAVED_BARS; i++) {
        std::unique_ptr<SpriteInfo>& slot = graphics.bars[i];
        // Emptied even when the file has no bar here, or bars of the game before the load would
        // stay on the screen.
        if (slot) {
            slot->resetSprite();
            slot.reset();
        }
        const SavedBar& s = g.bars[static_cast<size_t>(i)];
        if (!s.present) continue;
        slot.reset(new SpriteInfo);
        SpriteInfo& bar = *slot;
        bar.cell_count = 1;
        bar.transparency = OPAQUE;
        bar.selectCell(0);
        bar.value = s.value;
        bar.rect.x = held16(deviceCoordinate(s.x));
        bar.rect.y = held16(deviceCoordinate(s.y));
        bar.full_width = deviceCoordinate(s.max_width);
        bar.rect.h = heldSize(deviceCoordinate(s.height));
        bar.max_value = s.max_value;
        bar.fill_color = Rgb{s.red, s.green, s.blue};
        // Such a bar keeps its slot and values but gets no image; a max_value of 0 would also
        // divide by zero in the next step.
        if (bar.full_width <= 0 || bar.max_value == 0) continue;
        // A value of 50 out of 200 on a full width of 400 gives 100 pixels. The product is formed
        // in 64 bits, since both factors come from the file.
        int64_t w = int64_t(s.value) * bar.full_width / bar.max_value;
        // Made only as far as the screen reaches, as the bar command makes it.
        w = std::min<int64_t>(w, int64_t(geometry.device_width) - bar.rect.x);
        const int64_t h = std::min<int64_t>(bar.rect.h, int64_t(geometry.device_height) - bar.rect.y);
        // A negative value or a bar beyond the screen edge leaves nothing to draw, and an area
        // above 2^24 pixels is not allocated.
        if (w <= 0 || h <= 0 || w * h > (int64_t(1) << 24)) continue;
        const uint16_t given_height = bar.rect.h;
        if (!bar.allocateImage(int(w), int(h))) continue;
        // The image may be cut at the screen's lower edge, but the rectangle keeps the full
        // height, so the next save does not store the shortened one.
        bar.rect.h = given_height;
        bar.fillImage(bar.fill_color.r, bar.fill_color.g, bar.fill_color.b, 255);
    }
}

void KorvaneLabel::applyNumberDisplays(const SavedGame& g) {
    for (int i = 0; i < SAVED_NUMBER_DISPLAYS; i++) {
        std::unique_ptr<SpriteInfo>& slot = graphics.number_displays[i];
        if (slot) {
            slot->resetSprite();
            slot.reset();
        }
        const SavedNumberDisplay& s = g.number_displays[static_cast<size_t>(i)];
        if (!s.present) continue;
        slot.reset(new SpriteInfo);
        SpriteInfo& d = *slot;
        d.cell_count = 1;
        d.transparency = TEXT;
        d.selectCell(0);
        d.cell_colors.assign(1, Rgb{s.red, s.green, s.blue});
        d.value = s.value;
        d.rect.x = held16(deviceCoordinate(s.x));
        d.rect.y = held16(deviceCoordinate(s.y));
        d.glyph_width = s.size_x;
        d.glyph_height = s.size_y;
        char digits[WIDE_DIGITS_BUFFER];
        // The number is drawn as text: its full-width digits, padded to three places, become the
        // image name that buildImage renders in the one colour set above.
        formatWideDigits(s.value, 3, false, digits);
        d.image_file = std::string(digits);
        graphics.pictures.buildImage(d);
    }
}

// Refills the history oldest first, then opens the page being written with current_text. The
// capacity depends on the columns, lines and direction of sentence_font, so those must already be
// those of the save.
void KorvaneLabel::applyHistory(const std::vector<SavedPage>& pages, const std::string& current_text) {
    TextHistory& history = text_state.history;
    const int capacity = pageCapacity(sentence_font.columns, sentence_font.lines, sentence_font.vertical != 0);
    history.flush();
    for (const SavedPage& page : pages) {
        const std::string text = textOrEmpty(page.text);
        const int length = static_cast<int>(std::min<size_t>(text.size(), MAX_PAGE_CAPACITY));
        // A page may have been written under a larger window than the present one; it gets room
        // for its own text if that is longer than the grid's capacity.
        history.clearCurrent(std::max(capacity, length));
        history.append(text.data(), length);
        history.current().tag = page.tag;
        history.advance();
    }
    const int length = static_cast<int>(std::min<size_t>(current_text.size(), MAX_PAGE_CAPACITY));
    history.clearCurrent(std::max(capacity, length));
    history.append(current_text.data(), length);
    // Taken after the last advance, so it names the page being written; redrawSavedPage draws this
    // one.
    text_state.game_page = history.currentIndex();
}

void KorvaneLabel::redrawSavedPage() {
    // The whole text window area changes with the layer.
    replayPage(text_state.game_page);
    graphics.dirty.fillAll(geometry.device_width, geometry.device_height);
}

void KorvaneLabel::applyPosition(int32_t line, int32_t colons) {
    // The label holding the line; a line past the script reads as its end.
    const int count = script_source.indexedLabelCount();
    int found = -1;
    for (int i = 0; i < count; i++) {
        const LabelEntry& e = script_source.labelAt(i);
        if (line >= e.first_line && line < e.first_line + e.line_count) found = i;
    }
    if (found < 0) {
        const LabelEntry& last = script_source.labelAt(count > 0 ? count - 1 : 0);
        current_label = &last;
        current_line = last.line_count;
        script_source.setPosition(script_source.scriptLength());
        return;
    }
    current_label = &script_source.labelAt(found);
    current_line = line - current_label->first_line;
    ScriptPosition p = script_source.addressOfLine(line);
    const char* text = script_source.scriptText();
    const ScriptPosition end = script_source.scriptLength();
    // Stops just behind the last counted colon: in "a:b:c" a count of 1 ends at "b". A count
    // larger than the line has stops at the line end and does not run into the next line.
    for (int32_t n = 0; n < colons && p < end && text[p] != '\n'; p++)
        if (text[p] == ':') n++;
    script_source.setPosition(p);
}

// g must come from a read that succeeded, with variables and arrays sized for the running script.
// There is no way back from here: state is replaced step by step, so a bad file has to be refused
// before this call.
void KorvaneLabel::applySavedGame(const SavedGame& g) {
    TextFont& f = sentence_font;
    // 1.
    clearCallStack();
    f.is_bold = g.bold != 0;
    f.is_shadow = g.shadow != 0;
    rmode = g.rmode != 0;
    f.color = Rgb{uint8_t(g.text_red), uint8_t(g.text_green), uint8_t(g.text_blue)};
    // 2.
    for (int i = 0; i < 2; i++) {
        SpriteInfo& cursor = graphics.cursors[i];
        cursor.resetSprite();
        if (!g.cursor_tags[i]) continue;
        loadCursor(i, *g.cursor_tags[i], 0, 0, true);
        cursor.shown = cursor.image != nullptr;
    }
    // 3.
    settings.window_effect.kind = g.window_effect_number;
    settings.window_effect.duration = g.window_effect_duration;
    settings.window_effect.image = textOrEmpty(g.window_effect_image);
    f.clearPage();
    f.ttf_font = nullptr;
    // 4. The page start depends on the grid in vertical writing: taken again on the new one.
    applyTextWindow(g);
    f.clearPage();
    // 5.
    for (int i = 0; i < 2; i++) {
        // The cursors were loaded at 0, 0 in step 2; their real positions are set only now, after
        // the window is in place.
        SpriteInfo& cursor = graphics.cursors[i];
        cursor.absolute = g.cursor_after_text[i] == 0;
        cursor.rect.x = held16(deviceCoordinate(g.cursor_x[i]));
        cursor.rect.y = held16(deviceCoordinate(g.cursor_y[i]));
    }
    // 6.
    graphics.background.release();
    graphics.background.image_file = g.background.value_or(std::string());
    buildBackground();
    // 7.
    for (int i = 0; i < 3; i++) {
        SpriteInfo& figure = graphics.figures[i];
        loadSavedPicture(figure, g.figure_tags[i]);
        // The file has no visibility flag for figures, so one is shown exactly when its picture
        // was loaded.
        figure.shown = figure.image != nullptr;
        figure.rect.x = held16(deviceCoordinate(g.figure_x[i]));
        figure.rect.y = held16(deviceCoordinate(g.figure_y[i]));
    }
    // 8.
    for (int i = 0; i < SAVED_SPRITES; i++) {
        SpriteInfo& sp = graphics.sprites[i];
        const SavedSprite& s = g.sprites[static_cast<size_t>(i)];
        loadSavedPicture(sp, s.tag);
        sp.rect.x = held16(deviceCoordinate(s.x));
        sp.rect.y = held16(deviceCoordinate(s.y));
        sp.shown = s.visible != 0;
        // The picture may have fewer cells than when the file was made: a stored cell 7 of a
        // picture with 3 cells selects cell 2.
        if (sp.cell_count > 0) sp.selectCell(std::max(0, std::min(s.cell, sp.cell_count - 1)));
    }
    // 9.
    VariableStore& vars = script_source.variables();
    for (size_t i = 0; i < g.variables.size(); i++) {
        VariableSlot& slot = vars.at(static_cast<int32_t>(i));
        slot.number = g.variables[i].number;
        if (g.variables[i].text) slot.setText(g.variables[i].text->c_str());
        else slot.clearText();
    }
    restoreSavedFrames(g.frames);
    // 10.
    graphics.monochrome_on = g.monochrome != 0;
    graphics.monochrome_color = Rgb{uint8_t(g.monochrome_red), uint8_t(g.monochrome_green), uint8_t(g.monochrome_blue)};
    makeMonochromeTable(graphics.monochrome_color, graphics.monochrome_table);
    graphics.negative_mode = g.negative_mode;
    // 11.
    applySound(g);
    // 12.
    text_state.erase_text_window = g.erase_text_window > 0 ? 1 : 0;
    // 13., 14.
    applyBars(g);
    applyNumberDisplays(g);
    // 15.
    graphics.btndef_picture.release();
    if (g.btndef) {
        graphics.btndef_picture.setTag(*g.btndef);
        loadPicture(graphics.btndef_picture);
    }
    // 16.
    std::vector<ArrayDecl>& arrays = script_source.arrays();
    // An array whose size differs from the declared one is skipped and keeps its present contents.
    for (size_t i = 0; i < arrays.size() && i < g.arrays.size(); i++)
        if (g.arrays[i].size() == arrays[i].elements.size()) arrays[i].elements = g.arrays[i];
    if (g.erase_text_window_always == 1) text_state.erase_text_window = 2;
    // 17.
    sound.loop_bgm_names[0] = textOrEmpty(g.loop_bgm[0]);
    sound.loop_bgm_names[1] = textOrEmpty(g.loop_bgm[1]);
    // The loop part is preloaded before the intro starts, so that it is ready when the intro ends.
    // A loop name without an intro is remembered but starts nothing.
    if (g.loop_bgm[0]) {
        if (g.loop_bgm[1])
            playSoundResource(sound.loop_bgm_names[1].c_str(), PLAY_AS_WAVE | PLAY_AS_OGG | PLAY_PRELOAD_ONLY, false,
                              LOOP_BGM_LOOP_CHANNEL);
        playSoundResource(sound.loop_bgm_names[0].c_str(), PLAY_AS_WAVE | PLAY_AS_OGG, false, LOOP_BGM_INTRO_CHANNEL);
    }
    // 18.
    settings.ruby_enabled = g.ruby_on != 0;
    settings.ruby_size_x = g.ruby_size_x;
    settings.ruby_size_y = g.ruby_size_y;
    settings.ruby_font_name = g.ruby_font;
    f.setRubyOn(settings.ruby_enabled);
    // 19.
    for (int i = 0; i < SAVED_TRANSFORMED_SPRITES; i++) {
        SpriteInfo& sp = graphics.transformed_sprites[i];
        const SavedTransformedSprite& s = g.transformed_sprites[static_cast<size_t>(i)];
        loadSavedPicture(sp, s.tag);
        sp.rect.x = held16(deviceCoordinate(s.x));
        sp.rect.y = held16(deviceCoordinate(s.y));
        sp.zoom_x = s.scale_x;
        sp.zoom_y = s.scale_y;
        sp.angle = s.rotation;
        sp.shown = s.visible != 0;
        sp.opacity = s.transparency == -1 ? 256 : std::max(0, std::min(256, s.transparency));
        sp.blend_kind = s.blend_mode;
        // Must come after zoom and angle are set, since the transform is derived from them.
        sp.computeTransform();
    }
    // 20. The page being written starts empty: the text layer shows it so.
    applyHistory(g.pages);
    // Follows applyHistory, which sets the game_page that is drawn here.
    redrawSavedPage();
    // 21.
    applyPosition(g.line, g.colons);
    // 22.
    hideWaitCursor();
    graphics.display_state = TEXT_SHOWN;
    // This layout resumes with no wait pending, unlike the older one, which restores its wait kind
    // and draws the cursor.
    text_wait_kind = 0;
}
