// Selections: select, selgosub, selnum, csel and the commands on the
// choices that csel keeps (getcselnum, getcselstr, cselbtn, cselgoto).
#include <cstdio>

#include "input/button_messages.h"
#include "run/run_observer.h"
#include "startup/korvane_label.h"

using namespace button_messages;

const ChoiceEntry* KorvaneLabel::choiceAt(int32_t n) const {
    if (n < 0 || size_t(n) >= buttons.choice_list.size()) return nullptr;
    return &buttons.choice_list[size_t(n)];
}

void KorvaneLabel::freeChoices() { buttons.choice_list.clear(); }

// After an argument: true when another one follows, with the read position at
// it. A line that ends after a comma goes on on the next line; a line that
// begins with a comma goes on with the line before.
bool KorvaneLabel::continueChoiceArguments(bool comma_read) {
    const char* s = script_source.scriptText();
    ScriptPosition p = script_source.readPosition();
    auto blanks = [&] {
        while (s[p] == ' ' || s[p] == '\t') ++p;
    };
    blanks();
    if (!comma_read) {
        if (s[p] != '\n') return false;
        ScriptPosition q = p + 1;
        while (s[q] == ' ' || s[q] == '\t') ++q;
        if (s[q] != ',') return false;
        p = q + 1;
        blanks();
    }
    while (s[p] == '\n') {
        ++p;
        blanks();
    }
    if (s[p] == ',') parseError(SELECT_DOUBLE_COMMA);
    script_source.setPosition(p);
    return true;
}

// text, label, text, label, ... (with_labels) or text, text, ...
void KorvaneLabel::readChoices(bool with_labels) {
    freeChoices();
    for (;;) {
        ChoiceEntry choice;
        choice.text = script_source.readStr();
        if (with_labels) {
            if (!continueChoiceArguments(script_source.commaFollows())) parseError(SELECT_COMMA_NEEDED);
            choice.label = readLabel();
        }
        buttons.choice_list.push_back(std::move(choice));
        if (!continueChoiceArguments(script_source.commaFollows())) break;
    }
    buttons.after_select = script_source.readPosition();
}

// Step 4: a text button for each choice with a text, one under the other
// from the sentence font's position; the font itself does not move.
bool KorvaneLabel::makeChoiceButtons() {
    TextFont font = sentence_font;
    bool made = false;
    runObserver().buttonWaitBegins();
    runObserver().choicesOffered({});
    for (size_t i = 0; i < buttons.choice_list.size(); i++) {
        const ChoiceEntry& choice = buttons.choice_list[i];
        runObserver().choiceOffered(choice.text);
        if (choice.text.empty()) continue;  // no button, but the number is kept
        auto entry = std::make_unique<ButtonEntry>();
        entry->kind = TEXT_BUTTON;
        entry->number = int(i) + 1;
        const int column = font.pos_x;
        drawTextButton(*entry, choice.text, font);
        font.newLine();
        font.pos_x = column;
        entry->show = SHOW_PICTURE;
        markClipped(graphics.dirty, entry->image_rect, screenArea());
        const ClipRect hit = entry->select_rect;
        runObserver().buttonShown(entry->number, RunRect{hit.x, hit.y, hit.w, hit.h});
        addButton(std::move(entry));
        made = true;
    }
    return made;
}

// Step 5. Only a click on one of the choices ends the selection; after the
// system menu it goes on waiting, unless the menu took the choices away (a
// load or a reset): then 0.
int KorvaneLabel::waitForChoice() {
    skip_flags &= ~SKIP_ON;
    automode_on = false;
    refreshDirty();
    updateHoveredButton(mouse_x, mouse_y);
    const ButtonEntry* own = buttons.button_list.empty() ? nullptr : &buttons.button_list.at(0);
    for (;;) {
        event_mode = MENU_ALLOWED | ANIMATE | BUTTON_WAIT;
        const bool menu_action = waitEvent(-1);
        if (menu_action && buttons.button_list.indexOf(own) < 0) return 0;
        if (menu_action) continue;
        const ChoiceEntry* choice = choiceAt(current_button - 1);
        if (current_button > 0 && choice && !choice->text.empty()) return current_button;
    }
}

HandlerResult KorvaneLabel::selectFamily(SelectKind kind) {
    if (kind == SelectKind::Selnum) {
        script_source.readVariableRef();
        script_source.holdTarget();
    }
    showTextWindow();
    readChoices(kind != SelectKind::Selnum);
    if (kind == SelectKind::Csel) {
        turnSavePointOff();
        jumpToLabel(CUSTOMSEL_LABEL);
        return Continue;
    }

    playButtonSound(settings.select_voices[0], SYSTEM_SOUND_CHANNEL);
    const bool offered = makeChoiceButtons();
    const int chosen = offered ? waitForChoice() : 0;
    runObserver().choiceTaken(chosen);
    event_mode = 0;
    if (chosen == 0) {
        // Nothing to click, or the game was loaded or reset during the wait.
        if (!offered) {
            fputs(SELECT_NOTHING_TO_CHOOSE, stderr);
            script_source.setPosition(buttons.after_select);
            moveTo(buttons.after_select);
        }
        deleteAllButtons();
        freeChoices();
        return Continue;
    }

    playButtonSound(settings.select_voices[2], SYSTEM_SOUND_CHANNEL);
    deleteAllButtons();
    const std::string label = buttons.choice_list[size_t(chosen - 1)].label;
    switch (kind) {
        case SelectKind::Select: jumpToLabel(label.c_str()); break;
        case SelectKind::Selgosub: callSubroutine(label.c_str(), buttons.after_select, false); break;
        default:
            script_source.setInt(script_source.heldTarget(), chosen - 1);
            script_source.setPosition(buttons.after_select);
            moveTo(buttons.after_select);
            break;
    }
    freeChoices();
    newPage(true);
    return Continue;
}

// select text, label, text, label, ...
HandlerResult KorvaneLabel::selectCommand() { return selectFamily(SelectKind::Select); }
// selgosub text, label, ...: the label is called, returning after the arguments.
HandlerResult KorvaneLabel::selgosubCommand() { return selectFamily(SelectKind::Selgosub); }
// selnum var, text, text, ...: var = the chosen index from 0.
HandlerResult KorvaneLabel::selnumCommand() { return selectFamily(SelectKind::Selnum); }
// csel text, label, ...: the choices are kept and the script draws them at "customsel".
HandlerResult KorvaneLabel::cselCommand() { return selectFamily(SelectKind::Csel); }

// getcselnum var
HandlerResult KorvaneLabel::getcselnumCommand() {
    script_source.readVariableRef();
    script_source.setInt(script_source.currentTarget(), int32_t(buttons.choice_list.size()));
    return Continue;
}

// getcselstr $var, n
HandlerResult KorvaneLabel::getcselstrCommand() {
    script_source.readVariableRef();
    script_source.holdTarget();
    const ChoiceEntry* choice = choiceAt(script_source.readNumber());
    if (!choice) parseError(GETCSELSTR_NO_LINK);
    const VariableRef& target = script_source.heldTarget();
    if (target.kind & VAR_STRING) script_source.variableAt(target.number).setText(choice->text.c_str());
    return Continue;
}

// cselbtn n, number, x, y: choice n as a text button with its text's top-left at (x, y).
HandlerResult KorvaneLabel::cselbtnCommand() {
    const int32_t n = script_source.readNumber();
    const int number = script_source.readNumber();
    const int x = script_source.readNumber();
    const int y = script_source.readNumber();
    const ChoiceEntry* choice = choiceAt(n);
    if (!choice || choice->text.empty()) return Continue;
    // A copy of the sentence font without ruby room: one line as long as the text, at (x, y).
    TextFont font = sentence_font;
    font.top_x = x;
    font.top_y = y;
    font.setRubyOn(false);
    font.setLineLength(static_cast<int>(choice->text.size() / 2 + 1));
    font.clearPage();
    auto entry = std::make_unique<ButtonEntry>();
    entry->kind = TEXT_BUTTON;
    entry->number = number;
    entry->sprite_no = n;
    drawTextButton(*entry, choice->text, font);
    entry->show = SHOW_PICTURE;
    markClipped(graphics.dirty, entry->image_rect, screenArea());
    addButton(std::move(entry));
    return Continue;
}

// cselgoto n
HandlerResult KorvaneLabel::cselgotoCommand() {
    const ChoiceEntry* choice = choiceAt(script_source.readNumber());
    if (!choice) parseError(CSELGOTO_NO_LINK);
    const std::string label = choice->label;
    freeChoices();
    newPage(true);
    jumpToLabel(label.c_str());
    return Continue;
}
