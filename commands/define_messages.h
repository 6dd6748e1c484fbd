// Texts the definition-section commands print, exactly as games and players
// expect them.
#pragma once

namespace define_messages {

// Constexpr arrays at namespace scope have internal linkage, so several sources can include this
// header without clashing definitions. This text names no command, while the refusals after it do.
constexpr const char NOT_IN_DEFINE[] = "not in the define section";  // second part of the two-part refusal
// From here to globalon each refusal starts with its command's script name and has neither a
// placeholder nor a line feed, so it can be passed whole, without a detail.
constexpr const char NSADIR_NOT_IN_DEFINE[] = "nsadir: not in the define section";
constexpr const char SOUNDPRESSPLGIN_NOT_IN_DEFINE[] = "soundpressplgin: not in the define section";
constexpr const char DEFAULTSPEED_NOT_IN_DEFINE[] = "defaultspeed: not in the define section";
constexpr const char DEFAULTFONT_NOT_IN_DEFINE[] = "defaultfont: not in the define section";
constexpr const char LINEPAGE_NOT_IN_DEFINE[] = "linepage: not in the define section";
constexpr const char SHADEDISTANCE_NOT_IN_DEFINE[] = "shadedistance: not in the define section";
constexpr const char UNDERLINE_NOT_IN_DEFINE[] = "underline: not in the define section";
constexpr const char PAGETAG_NOT_IN_DEFINE[] = "pagetag: not in the define section";
constexpr const char TRANSMODE_NOT_IN_DEFINE[] = "transmode: not in the define section";
constexpr const char ROFF_NOT_IN_DEFINE[] = "roff: not in the define section";
constexpr const char MENUSELECTVOICE_NOT_IN_DEFINE[] = "menuselectvoice: not in the define section";
constexpr const char SELECTVOICE_NOT_IN_DEFINE[] = "selectvoice: not in the define section";
constexpr const char CLICKVOICE_NOT_IN_DEFINE[] = "clickvoice: not in the define section";
constexpr const char LOOKBACKSP_NOT_IN_DEFINE[] = "lookbacksp: not in the define section";
constexpr const char MAXKAISOUPAGE_NOT_IN_DEFINE[] = "maxkaisoupage: not in the define section";
constexpr const char USEWHEEL_NOT_IN_DEFINE[] = "usewheel: not in the define section";
constexpr const char USEESCSPC_NOT_IN_DEFINE[] = "useescspc: not in the define section";
constexpr const char MODE_EXT_NOT_IN_DEFINE[] = "mode_ext: not in the define section";
constexpr const char MODE_SAYA_NOT_IN_DEFINE[] = "mode_saya: not in the define section";
constexpr const char EFFECT_NOT_IN_DEFINE[] = "effect: not in the define section";
constexpr const char EFFECTBLANK_NOT_IN_DEFINE[] = "effectblank: not in the define section";
// The full stop sets this text apart from the other refusals; making it match them would change
// what is printed.
constexpr const char EFFECTCUT_NOT_IN_DEFINE[] = "effectcut: not in the define section.";
constexpr const char LABELLOG_NOT_IN_DEFINE[] = "labellog: not in the define section";
constexpr const char FILELOG_NOT_IN_DEFINE[] = "filelog: not in the define section";
constexpr const char GLOBALON_NOT_IN_DEFINE[] = "globalon: not in the define section";

// Takes one string, the archive's name, and brings its own line feed. The two spaces before the
// closing stars belong to the text, as in the next message; the plugin message has one.
constexpr const char ARCHIVE_OPEN_FAILED_FORMAT[] = " *** failed to open archive %s, ignored.  ***\n";
constexpr const char NSA_OPEN_FAILED[] = " *** failed to open Nsa archive, ignored.  ***\n";
constexpr const char PLUGIN_UNAVAILABLE_FORMAT[] = " *** plugin %s is not available, ignored. ***\n";
constexpr const char NBZ_PLUGIN_NAME[] = "nbzplgin.dll";
// systemCallNumber prints this with the name it could not find, just before it returns -1.
constexpr const char UNSUPPORTED_SYSTEM_CALL_FORMAT[] = "Unsupported system call %s\n";
constexpr const char EFFECT_NUMBER_OUT_OF_RANGE[] = "Effect No. is out of range";
// Takes an int and ends its own line, unlike the text above, which has neither a placeholder nor a
// line feed.
constexpr const char EFFECT_SWITCHED_TO_ZERO_FORMAT[] = "Effect %d is out of range and is switched to 0.\n";
constexpr const char EFFECT_NOT_FOUND_FORMAT[] = "Effect No. %d is not found.\n";

// Menu names after a reset: "＜セーブ＞", "＜ロード＞", "しおり" in Shift_JIS.
constexpr const char DEFAULT_SAVE_MENU_TEXT[] = "\x81\x83\x83\x5a\x81\x5b\x83\x75\x81\x84";
// Two bytes make a character, so these ten bytes are five characters. A hex escape takes in every
// hex digit after it, so a plain digit or a letter from a to f typed next would become part of it.
constexpr const char DEFAULT_LOAD_MENU_TEXT[] = "\x81\x83\x83\x8d\x81\x5b\x83\x68\x81\x84";
constexpr const char DEFAULT_SAVE_SLOT_TEXT[] = "\x82\xb5\x82\xa8\x82\xe8";

// The file-log names lookbacksp adds.
constexpr const char* const LOOKBACK_CURSOR_FILES[4] = {"uoncur.bmp", "uoffcur.bmp", "doncur.bmp",
                                                        "doffcur.bmp"};

}  // namespace define_messages
