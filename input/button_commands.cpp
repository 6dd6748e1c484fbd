// Where buttons come from: the btndef picture and its regions, numbered
// sprites, sprites with tag programs; the list operations the other
// subsystems use; the button-wait modifiers.
#include <algorithm>
#include <cctype>

#include "graphics/tag_syntax.h"
#include "input/button_tag_program.h"
#include "startup/korvane_label.h"

namespace {

// Rectangle fields are held within this, so no sum of two of them overflows.
constexpr int COORDINATE_LIMIT = 1 << 24;

// Limits v to lo..16777216: with lo = 0, 20000000 becomes 16777216 and -5 becomes 0.
int held(int64_t v, int lo) { return int(std::max<int64_t>(lo, std::min<int64_t>(COORDINATE_LIMIT, v))); }

// The bare word clear (not the start of a longer name).
bool isWordEnd(char c) { return !(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'); }

}  // namespace

// Positions may be negative down to the limit, but sizes stop at 0, so a negative width from a
// script gives an empty rectangle.
ClipRect KorvaneLabel::deviceRect(int x, int y, int w, int h) const {
    return ClipRect{held(geometry.toDevice(x), -COORDINATE_LIMIT), held(geometry.toDevice(y), -COORDINATE_LIMIT),
                    held(geometry.toDevice(w), 0), held(geometry.toDevice(h), 0)};
}

// The region may be null: the look functions then change the looks without marking anything for
// redraw.
LookTarget KorvaneLabel::lookTarget(UpdateRegion* region) {
    return LookTarget{graphics.sprites.get(), SPRITE_COUNT, region, screenArea()};
}

ButtonEntry& KorvaneLabel::addButton(std::unique_ptr<ButtonEntry> entry) {
    return buttons.button_list.add(std::move(entry));
}

// Index 0 is the newest button, so adding a button shifts the index of the older ones. An index
// outside the list gives a default IntPoint.
IntPoint KorvaneLabel::buttonCorner(int i) const {
    if (i < 0 || i >= buttons.button_list.count()) return IntPoint{};
    const ClipRect& r = buttons.button_list.at(i).select_rect;
    return IntPoint{r.x, r.y};
}

void KorvaneLabel::deleteButtonsOfSprite(int sprite_no) {
    if (sprite_no < 0 || sprite_no >= SPRITE_COUNT) return;
    // hovered_entry is only compared as a pointer while the entries are removed. The result tells
    // whether it was destroyed with them; if not, the hover stays as it is.
    if (buttons.button_list.removeSpriteButtons(sprite_no, buttons.hovered_entry)) {
        // A click must not report a button that is gone.
        buttons.hovered_entry = nullptr;
        // 0 is also the number updateHoveredButton uses for no button under the pointer.
        buttons.hovered_button = 0;
    }
}

void KorvaneLabel::deleteAllButtons() {
    // This destroys the entries, so hovered_entry has to be reset with it: the next hover change
    // would otherwise restore the look of a freed entry.
    buttons.button_list.clear();
    buttons.hovered_entry = nullptr;
    buttons.hovered_button = 0;
}

void KorvaneLabel::resetButtonState() {
    deleteAllButtons();
    buttons.exbtn_default_tag.reset();
    // runDefaultTag needs both this flag and the default tag, so the next exbtn_d has no effect
    // until an exbtn is added too.
    buttons.exbtn_used = false;
    buttons.button_time_limit = 0;
    buttons.button_voice_wait = false;
    buttons.choice_list.clear();
    graphics.btndef_picture.resetSprite();
}

// Returns null, adding nothing, when the sprite number is out of range or the sprite has fewer
// than min_cells cells. The list owns the entry behind the returned pointer.
ButtonEntry* KorvaneLabel::addSpriteButton(int kind, int sprite_no, int number, int min_cells) {
    if (sprite_no < 0 || sprite_no >= SPRITE_COUNT) return nullptr;
    SpriteInfo& sp = graphics.sprites[sprite_no];
    if (sp.cell_count < min_cells) return nullptr;
    auto entry = std::make_unique<ButtonEntry>();
    entry->kind = kind;
    entry->number = number;
    entry->sprite_no = sprite_no;
    if (sp.image || sp.transparency == TEXT) {
        // A copy of where the sprite is now: the hit rectangle does not follow a sprite that moves
        // later. A sprite with neither image nor text leaves both rectangles at their defaults.
        entry->select_rect = entry->image_rect = toClip(sp.rect);
        // Only a sprite that was hidden needs a redraw here; one already shown looks the same.
        if (!sp.shown) graphics.dirty.addRect(sp.rect);
        sp.shown = true;
    }
    return &addButton(std::move(entry));
}

// btndef tag | btndef clear
HandlerResult KorvaneLabel::btndefCommand() {
    std::string tag;
    const char* at = script_source.scriptText() + script_source.readPosition();
    while (*at == ' ' || *at == '\t') ++at;
    // The word has five letters, so at[5] is the character after it. In "clearpic" that is 'p',
    // and the argument is read as an ordinary string instead.
    if (script_source.nextWordIs("clear") && isWordEnd(at[5])) {
        script_source.readName();
    } else {
        tag = script_source.readStr();
    }
    SpriteInfo& picture = graphics.btndef_picture;
    picture.resetSprite();
    // The bare word leaves tag empty, while a string whose value is "clear" is caught by the
    // comparison. Both leave the picture reset.
    if (!tag.empty() && tag != "clear") {
        picture.setTag(tag);
        parseTaggedString(picture);
        // Set after the parse, which writes the transparency itself, and before the image is
        // built, so the tag's own mode does not count.
        picture.transparency = OPAQUE;
        graphics.pictures.buildImage(picture);
    }
    deleteAllButtons();
    clearOneShotKeyFlags();
    return Continue;
}

// btn number, x, y, w, h, src_x, src_y
HandlerResult KorvaneLabel::btnCommand() {
    auto entry = std::make_unique<ButtonEntry>();
    entry->kind = IMAGE_BUTTON;
    entry->number = script_source.readNumber();
    // Each read moves the script position on, so these stay separate statements in argument order;
    // as arguments of one call their order would be unspecified.
    const int x = script_source.readNumber();
    const int y = script_source.readNumber();
    const int w = script_source.readNumber();
    const int h = script_source.readNumber();
    const int src_x = script_source.readNumber();
    const int src_y = script_source.readNumber();
    entry->select_rect = entry->image_rect = deviceRect(x, y, w, h);
    const SpriteInfo& sheet = graphics.btndef_picture;
    if (sheet.image) {
        // Only the corner matters here. The size of the source area comes from the button's own
        // rectangle.
        const ClipRect src = deviceRect(src_x, src_y, 0, 0);
        const ImageButtonPlan plan =
            planImageButton(entry->select_rect, IntPoint{src.x, src.y}, sheet.image->w, sheet.image->h, screenArea());
        SpriteInfo& picture = entry->picture;
        picture.cell_count = 1;
        // Without a visible part of the picture the button is still added and can be clicked; it
        // just has nothing to draw.
        if (plan.has_picture && picture.allocateImage(plan.source.w, plan.source.h)) {
            const IntPoint origin{0, 0};
            // The button gets its own pixels, so drawing it does not need the btndef picture.
            picture.copyInto(*sheet.image, &plan.source, &origin);
            picture.rect.x = int16_t(plan.dest.x);  // on the screen, so within 16 bits
            picture.rect.y = int16_t(plan.dest.y);
        }
    }
    // The picture appears only under the pointer, when showHoveredLook switches to SHOW_PICTURE.
    entry->show = SHOW_NOTHING;
    addButton(std::move(entry));
    return Continue;
}

HandlerResult KorvaneLabel::spriteButtonCommand(int min_cells) {
    const int sprite_no = script_source.readNumber();
    const int number = script_source.readNumber();
    addSpriteButton(SPRITE_BUTTON, sprite_no, number, min_cells);
    return Continue;
}

// spbtn sprite_no, number (existspbtn is the same command)
HandlerResult KorvaneLabel::spbtnCommand() { return spriteButtonCommand(1); }
// A minimum of 1 refuses only sprites without cells.
HandlerResult KorvaneLabel::existspbtnCommand() { return spriteButtonCommand(1); }
// A minimum of 2 also refuses sprites that have no second cell to show when hovered.
HandlerResult KorvaneLabel::cellcheckspbtnCommand() { return spriteButtonCommand(2); }

HandlerResult KorvaneLabel::exbtnCommandFamily(int min_cells) {
    const int sprite_no = script_source.readNumber();
    const int number = script_source.readNumber();
    // All three arguments are read before any check, so the script position is past the command
    // even when no button is made.
    const std::string tag = script_source.readStr();
    ButtonEntry* entry = nullptr;
    if (sprite_no < 0 || sprite_no >= SPRITE_COUNT) {
        // No sprite: never hit, but its tag program makes the default tag run.
        auto made = std::make_unique<ButtonEntry>();
        made->kind = EXBTN_BUTTON;
        made->number = number;
        made->sprite_no = sprite_no;
        entry = &addButton(std::move(made));
    } else {
        entry = addSpriteButton(EXBTN_BUTTON, sprite_no, number, min_cells);
    }
    if (!entry) return Continue;
    entry->tag = tag;
    // Set only once an entry exists; a refused sprite does not enable the default tag.
    buttons.exbtn_used = true;
    return Continue;
}

// exbtn sprite_no, number, tag
HandlerResult KorvaneLabel::exbtnCommand() { return exbtnCommandFamily(1); }
HandlerResult KorvaneLabel::cellcheckexbtnCommand() { return exbtnCommandFamily(2); }

// exbtn_d tag
HandlerResult KorvaneLabel::exbtn_dCommand() {
    // Kept as text and run at each change of the hovered button, after the old button's normal
    // look and before the new one's hovered look.
    buttons.exbtn_default_tag = std::string(script_source.readStr());
    return Continue;
}

// spstr tag: the program runs now; what it changed shows at the next refresh.
HandlerResult KorvaneLabel::spstrCommand() {
    const std::string tag = script_source.readStr();
    runButtonTag(tag, graphics.dirty);
    return Continue;
}

// btntime ms
HandlerResult KorvaneLabel::btntimeCommand() {
    buttons.button_time_limit = script_source.readNumber();
    // Ends the voice wait that an earlier btntime2 may have left on.
    buttons.button_voice_wait = false;
    return Continue;
}

// btntime2 ms: the limited wait also lasts until the voice has finished.
HandlerResult KorvaneLabel::btntime2Command() {
    buttons.button_time_limit = script_source.readNumber();
    buttons.button_voice_wait = true;
    return Continue;
}

// btndown 1|0
HandlerResult KorvaneLabel::btndownCommand() {
    btndown_mode = script_source.readNumber() != 0;
    return Continue;
}

// getbtntimer var
HandlerResult KorvaneLabel::getbtntimerCommand() {
    // Must come first: it reads the variable that currentTarget then names.
    script_source.readVariableRef();
    script_source.setInt(script_source.currentTarget(), buttons.button_elapsed);
    return Continue;
}

void KorvaneLabel::setSpclclkFlag() { key_flags.spclclk = true; }

HandlerResult KorvaneLabel::spclclkCommand() {
    // With force_button_shortcuts on, the command leaves the flag alone.
    if (!force_button_shortcuts) setSpclclkFlag();
    return Continue;
}
