// What the system menu shows and prints. Texts shown on screen are Shift_JIS.
#pragma once

namespace menu_messages {

// Standard output.
constexpr const char SYSTEMCALL_AUTOMODE_MESSAGE[] = "systemcall_automode: change to automode\n";
constexpr const char MENU_AUTOMODE_MESSAGE[] = "menu_automode: change to automode\n";

// The yes/no dialog. %s%s: the slot word and the slot's number text.
// "%s%sにセーブします。よろしいですか？"
constexpr const char SAVE_CONFIRM_FORMAT[] = "%s%s\x82\xC9\x83Z\x81[\x83u\x82\xB5\x82\xDC\x82\xB7\x81" "B\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x82\xA9\x81H";
// "%s%sをロードします。よろしいですか？"
constexpr const char LOAD_CONFIRM_FORMAT[] = "%s%s\x82\xF0\x83\x8D\x81[\x83h\x82\xB5\x82\xDC\x82\xB7\x81" "B\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x82\xA9\x81H";
// "リセットします。よろしいですか？"
constexpr const char RESET_CONFIRM[] = "\x83\x8A\x83Z\x83" "b\x83g\x82\xB5\x82\xDC\x82\xB7\x81" "B\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x82\xA9\x81H";
// "終了します。よろしいですか？"
constexpr const char END_CONFIRM[] = "\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x81" "B\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x82\xA9\x81H";
// "はい", "いいえ"
constexpr const char YES_TEXT[] = "\x82\xCD\x82\xA2";
constexpr const char NO_TEXT[] = "\x82\xA2\x82\xA2\x82\xA6";

// A save or load list entry: slot word, number text, then "　%s月%s日%s時%s分"
// (month, day, hour, minute texts) for a slot with a file, twelve full-width
// dashes for one without.
constexpr const char SLOT_ENTRY_FORMAT[] = "%s%s\x81@%s\x8C\x8E%s\x93\xFA%s\x8E\x9E%s\x95\xAA";
constexpr const char EMPTY_SLOT_ENTRY_FORMAT[] =
    "%s%s\x81@\x81|\x81|\x81|\x81|\x81|\x81|\x81|\x81|\x81|\x81|\x81|\x81|";

}  // namespace menu_messages
