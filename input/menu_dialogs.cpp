// The yes/no dialog and the save and load lists of the system menu.
#include "input/menu_layout.h"
#include "input/menu_messages.h"
#include "startup/korvane_label.h"

using namespace menu_messages;

namespace {

enum : int { VOICE_YES = 5, VOICE_NO = 6 };

}  // namespace

// Only button 1 counts as yes; any other answer, a cancel included, is a no. The question replaces
// whatever the text layer showed, so a caller that wants its list back must draw it again.
bool KorvaneLabel::confirm(int kind, int slot) {
    text_state.current_font = CurrentFont::Menu;
    clearTextLayer();
    graphics.dirty.fillAll(geometry.device_width, geometry.device_height);
    SaveSlotInfo info{};
    formatSlotNumber(info, slot, settings.save_slot_count);
    const std::string message = confirmMessage(kind, settings.save_slot_text, info.number_text);
    const int length = static_cast<int>(message.size());

    // The length is in bytes, counted two to a column: a message of 20 bytes gets 10 columns. The
    // question goes in row 0 and the answers in row 2, hence 3 rows.
    layOutMenu(menu_font, gameScreenWidth(), gameScreenHeight(), length / 2, 3);
    menu_font.moveTo(0, 0);
    drawMenuText(message.c_str());
    refreshDirty();
    menu_font.moveTo(yesColumn(length), 2);
    addMenuButton(1, YES_TEXT, false);
    menu_font.moveTo(noColumn(length), 2);
    addMenuButton(2, NO_TEXT, false);
    // Done once the buttons exist, so a pointer already resting on one is noticed without a motion
    // event.
    updateHoveredButton(mouse_x, mouse_y);
    const int answer = waitForMenuButton();
    deleteAllButtons();
    if (answer == 1) {
        playMenuVoice(VOICE_YES);
        return true;
    }
    playMenuVoice(VOICE_NO);
    return false;
}

// Each button carries its slot number, so the callers use the result of waitForMenuButton as the
// slot directly. The buttons are left in place, and the caller must delete them.
void KorvaneLabel::showSlotList(const std::string& title) {
    const std::string& word = settings.save_slot_text;
    const int width = slotListWidth(word);
    const int slots = listedSlotCount(settings.save_slot_count);
    useMenuFont(width, slots + 2);
    menu_font.moveTo(slotListTitleColumn(width, title), 0);
    drawMenuText(title.c_str());
    menu_font.newLine();
    menu_font.newLine();
    refreshDirty();
    for (int i = 1; i <= slots; i++) {
        const SaveSlotInfo info = readSaveSlotTime(i);
        menu_font.moveTo(slotListEntryColumn(width, word), -1);
        addMenuButton(i, slotEntryText(word, info), !info.exists);
    }
    updateHoveredButton(mouse_x, mouse_y);
}

void KorvaneLabel::showSaveList() {
    showSlotList(settings.save_menu_text);
    const int slot = waitForMenuButton();
    deleteAllButtons();
    if (slot <= 0) {
        leaveSystemMenu(true);
        return;
    }
    // Declined: the request stays, and the list opens again.
    if (!confirm(CONFIRM_SAVE, slot)) return;
    writeSaveSlot(slot, nullptr);
    leaveSystemMenu(true);
}

// Returns true only after a slot has been loaded. A cancel leaves the system menu, while a
// declined or failed load returns false without leaving it.
bool KorvaneLabel::showLoadList() {
    showSlotList(settings.load_menu_text);
    int slot;
    for (;;) {
        slot = waitForMenuButton();
        if (slot <= 0) {
            deleteAllButtons();
            leaveSystemMenu(true);
            return false;
        }
        if (readSaveSlotTime(slot).exists) break;
        // A slot without a file: the list stays.
        updateHoveredButton(mouse_x, mouse_y);
    }
    // The list's buttons go first, because confirm adds its own numbered 1 and 2.
    deleteAllButtons();
    if (!confirm(CONFIRM_LOAD, slot)) return false;
    text_state.current_font = CurrentFont::Sentence;
    // A load that fails keeps the list open.
    if (readSaveSlot(slot) != 0) return false;
    // Leaving puts back the loaded game's window state, not the one before the menu.
    menu_state.display_state = graphics.display_state;
    // The order matters: the display state is stored before this call, and the loadgosub is called
    // last, once the menu is left and the loaded game settled.
    leaveSystemMenu(false);
    settleLoadedGame();
    callLoadgosub();
    return true;
}
