// The commands of the definition section that only record settings. Each
// handler reads its arguments in script order and stores them; the subsystem
// that uses a setting reads it from DefineSettings.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "archive/nsa_reader.h"
#include "archive/sar_reader.h"
#include "commands/define_messages.h"
#include "commands/script_parser.h"
#include "archive/plain_reader.h"
#include "script/color.h"
#include "script/key_table.h"
#include "script/script_messages.h"

using namespace define_messages;

// Compares addresses, not characters: a caller that wants the command's name in the message has to
// pass the very pointer REFUSED_WITH_NAME. Another refusal is reported as it is.
void ScriptParser::refuseOutsideDefine(const char* refusal) {
    if (refusal == REFUSED_WITH_NAME) {
        std::string command = script_source.tokenBuffer();
        parseError(command.c_str(), NOT_IN_DEFINE);
    }
    parseError(refusal);
}

// Both failure cases rely on parseError not returning, so the channels are handed on only after
// Ok.
RgbColor ScriptParser::colorFromText(const char* text) {
    uint8_t rgb[3] = {0, 0, 0};
    switch (parseColor(text, rgb)) {
        case ColorStatus::Ok: break;
        case ColorStatus::NoHash: parseError(script_messages::COLOR_NO_HASH);
        case ColorStatus::BadDigit: parseError(script_messages::COLOR_BAD_DIGIT);
    }
    return RgbColor{rgb[0], rgb[1], rgb[2]};
}

RgbColor ScriptParser::readColorArgument() { return colorFromText(script_source.readStr()); }

// Takes no argument and only ever sets the flag, so repeating such a command changes nothing.
HandlerResult ScriptParser::flagCommand(bool& flag) {
    flag = true;
    return Continue;
}

// ---- Archives and plug-ins -------------------------------------------------

HandlerResult ScriptParser::arcCommand() {
    std::string name = script_source.readStr();
    // Only the part before the first bar names the archive. Without a bar find gives npos, and
    // substr then keeps the whole text.
    name = name.substr(0, name.find('|'));
    // The reader in place decides: with none, or a direct one, a SarReader is installed first; a
    // sar reader is kept and gets this archive as well; for another kind the argument is read and
    // dropped.
    const char* kind = archive_reader ? archive_reader->getReaderKind() : "direct";
    if (std::strcmp(kind, "direct") == 0) {
        installReader(std::make_unique<SarReader>(startup->resource_root.c_str(), keyTableOrNull()));
    } else if (std::strcmp(kind, "sar") != 0) {
        return Continue;  // an NSA reader takes no further archives
    }
    if (archive_reader->openArchive(name.c_str(), 0) != 0) fprintf(stderr, ARCHIVE_OPEN_FAILED_FORMAT, name.c_str());
    return Continue;
}

// Replaces whatever reader is in place. The variant and the directory are taken as they stand at
// this moment, so nsadir has to come earlier in the script to count. A failed open is reported on
// stderr and the script goes on.
HandlerResult ScriptParser::nsaFamily() {
    installReader(
        std::make_unique<NsaReader>(settings.nsa_variant, startup->resource_root.c_str(), keyTableOrNull()));
    const char* directory = settings.nsa_directory ? settings.nsa_directory->c_str() : nullptr;
    if (archive_reader->openArchive(directory, SOURCE_NSA) != 0) fputs(NSA_OPEN_FAILED, stderr);
    return Continue;
}

HandlerResult ScriptParser::nsaCommand() { return nsaFamily(); }
HandlerResult ScriptParser::sarCommand() { return nsaFamily(); }
HandlerResult ScriptParser::ns2Command() {
    // Must be set before nsaFamily, which passes it to the reader's constructor. It stays set, so
    // a later nsa or sar uses it too.
    settings.nsa_variant = 1;
    return nsaFamily();
}
HandlerResult ScriptParser::ns3Command() {
    settings.nsa_variant = 2;
    return nsaFamily();
}

HandlerResult ScriptParser::nsadirCommand() {
    settings.nsa_directory = std::string(script_source.readStr()) + '\\';
    return Continue;
}

HandlerResult ScriptParser::pluginCommand() {
    std::string text = script_source.readStr();
    // The first 12 bytes are compared in small letters, so NBZ_PLUGIN_NAME can match only if it is
    // written that way and is no longer than this. What follows, such as the part after the bar,
    // plays no role in the match.
    std::string plugin = text.substr(0, 12);
    for (char& c : plugin)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (plugin != NBZ_PLUGIN_NAME) {
        fprintf(stderr, PLUGIN_UNAVAILABLE_FORMAT, text.c_str());
        return Continue;
    }
    // The extension is registered with the reader in place at this moment. Without a bar or
    // without a reader nothing is registered, and no message is given.
    size_t bar = text.find('|');
    if (bar != std::string::npos && archive_reader)
        archive_reader->registerExtension(text.c_str() + bar + 1, COMPRESSION_NBZ);
    return Continue;
}

HandlerResult ScriptParser::soundpressplginCommand() { return pluginCommand(); }
HandlerResult ScriptParser::spiCommand() { return pluginCommand(); }

// ---- Text and text window --------------------------------------------------

HandlerResult ScriptParser::defaultspeedCommand() {
    // The loop runs over references, so a number is read into each element and the size of
    // default_speed fixes how many arguments are needed.
    for (int& speed : settings.default_speed) speed = script_source.readNumber();
    return Continue;
}

HandlerResult ScriptParser::defaultfontCommand() {
    environment.font_name = script_source.readStr();
    return Continue;
}

HandlerResult ScriptParser::clickstrCommand() {
    std::string characters = script_source.readStr();
    script_source.setClickstr(characters.c_str());
    settings.clickstr_lines = script_source.readNumber();
    return Continue;
}

HandlerResult ScriptParser::linepageCommand() {
    settings.page_per_line = 1;
    return Continue;
}

HandlerResult ScriptParser::linepage2Command() {
    settings.page_per_line = 2;
    settings.clickstr_lines = script_source.readNumber();
    return Continue;
}

HandlerResult ScriptParser::selectcolorCommand() {
    settings.sentence_on_color = readColorArgument();
    settings.sentence_off_color = readColorArgument();
    return Continue;
}

HandlerResult ScriptParser::shadedistanceCommand() {
    // A shadow must stay visible: a distance that scales to nothing is one pixel.
    settings.shade_distance_x = geometry.toDevice(script_source.readNumber());
    if (settings.shade_distance_x == 0) settings.shade_distance_x = 1;
    settings.shade_distance_y = geometry.toDevice(script_source.readNumber());
    if (settings.shade_distance_y == 0) settings.shade_distance_y = 1;
    return Continue;
}

HandlerResult ScriptParser::underlineCommand() {
    settings.underline_position = geometry.toDevice(script_source.readNumber());
    return Continue;
}

HandlerResult ScriptParser::rubyonCommand() {
    settings.ruby_enabled = true;
    const char* text = script_source.scriptText();
    ScriptPosition p = script_source.readPosition();
    while (p < script_source.scriptLength() && (text[p] == ' ' || text[p] == '\t')) ++p;
    // The end of the script counts as a line end, so rubyon as the very last command is taken as
    // having no arguments.
    char next = p < script_source.scriptLength() ? text[p] : '\n';
    if (next == ':' || next == ';' || next == '\n') {
        // Here -1 stands for sizes that were not given, and a font name left by an earlier rubyon
        // is dropped.
        settings.ruby_size_x = settings.ruby_size_y = -1;
        settings.ruby_font_name.reset();
        return Continue;
    }
    settings.ruby_size_x = script_source.readNumber();
    settings.ruby_size_y = script_source.readNumber();
    if (script_source.commaFollows()) settings.ruby_font_name = std::string(script_source.readStr());
    else settings.ruby_font_name.reset();
    return Continue;
}

HandlerResult ScriptParser::rubyoffCommand() {
    settings.ruby_enabled = false;
    return Continue;
}

HandlerResult ScriptParser::zenkakkoCommand() {
    settings.zenkakko_mode = true;
    return Continue;
}

HandlerResult ScriptParser::pagetagCommand() { return flagCommand(settings.page_tag_mode); }

HandlerResult ScriptParser::windowbackCommand() {
    settings.window_under_sprites = true;
    return Continue;
}

HandlerResult ScriptParser::windowchipCommand() {
    settings.window_chip_sprite = script_source.readNumber();
    return Continue;
}

HandlerResult ScriptParser::humanzCommand() {
    settings.figure_z = script_source.readNumber();
    return Continue;
}

HandlerResult ScriptParser::transmodeCommand() {
    int mode = transmodeValue(script_source.readName());
    // A name that transmodeValue answers with a negative number leaves the default as it was.
    if (mode >= 0) settings.default_transparency = mode;
    return Continue;
}

// ---- Menus and input -------------------------------------------------------

HandlerResult ScriptParser::rmenuCommand() {
    // A repeated rmenu replaces the whole menu, so the width has to be measured afresh as well.
    settings.rmenu.clear();
    settings.rmenu_width = 0;
    do {
        std::string label = script_source.readStr();
        int number = systemCallNumber(script_source.readName());
        // Half the byte count plus one: a label of 8 bytes gives 5, one of 7 bytes gives 4. The
        // menu keeps the largest.
        int width = static_cast<int>(label.size()) / 2 + 1;
        if (width > settings.rmenu_width) settings.rmenu_width = width;
        settings.rmenu.push_back({label, number});
    } while (script_source.commaFollows());
    return Continue;
}

HandlerResult ScriptParser::roffCommand() {
    settings.rmenu_enabled = false;
    return Continue;
}

HandlerResult ScriptParser::savenameCommand() {
    settings.save_menu_text = script_source.readStr();
    settings.load_menu_text = script_source.readStr();
    settings.save_slot_text = script_source.readStr();
    return Continue;
}

HandlerResult ScriptParser::savenumberCommand() {
    settings.save_slot_count = script_source.readNumber();
    return Continue;
}

HandlerResult ScriptParser::menusetwindowCommand() {
    MenuWindowSettings& w = settings.menu_window;
    w.font_size_x = script_source.readNumber();
    w.font_size_y = script_source.readNumber();
    // The pitch is the number read plus the font size, so the sizes must be stored first. With a
    // size of 26 and an argument of 2 the pitch is 28.
    w.pitch_x = script_source.readNumber() + w.font_size_x;
    w.pitch_y = script_source.readNumber() + w.font_size_y;
    w.is_bold = script_source.readNumber() != 0;
    w.is_shadow = script_source.readNumber() != 0;
    // The colour may be left out or empty. Both give the grey with 0x99 in each channel, so
    // colorFromText is not asked to parse an empty text here.
    std::string colour = script_source.commaFollows() ? script_source.readStr() : "";
    w.window_color = colour.empty() ? RgbColor{0x99, 0x99, 0x99} : colorFromText(colour.c_str());
    return Continue;
}

HandlerResult ScriptParser::menuselectcolorCommand() {
    settings.menu_on_color = readColorArgument();
    settings.menu_off_color = readColorArgument();
    settings.menu_nofile_color = readColorArgument();
    return Continue;
}

namespace {

// Overwrites the names in place, so the vector must have its size beforehand: it decides how many
// arguments are read, and an empty vector reads none.
void readNames(ScriptSource& source, std::vector<std::string>& names) {
    for (std::string& name : names) name = source.readStr();
}

}  // namespace

HandlerResult ScriptParser::menuselectvoiceCommand() {
    readNames(script_source, settings.menu_select_voices);
    return Continue;
}

HandlerResult ScriptParser::selectvoiceCommand() {
    readNames(script_source, settings.select_voices);
    return Continue;
}

HandlerResult ScriptParser::clickvoiceCommand() {
    readNames(script_source, settings.click_voices);
    return Continue;
}

HandlerResult ScriptParser::lookbackspCommand() {
    settings.lookback_sprite_up = script_source.readNumber();
    settings.lookback_sprite_down = script_source.readNumber();
    // The cursor files are logged only if file logging is already on at this point, so a filelog
    // further down the script comes too late for them.
    if (settings.file_log_enabled)
        for (const char* name : LOOKBACK_CURSOR_FILES) file_log.add(name);
    return Continue;
}

HandlerResult ScriptParser::lookbackcolorCommand() {
    settings.lookback_color = readColorArgument();
    return Continue;
}

HandlerResult ScriptParser::maxkaisoupageCommand() {
    const int pages = script_source.readNumber();
    // One more than the argument is stored, so 10 becomes 11. INT_MAX is kept as it is, since
    // adding 1 would overflow.
    settings.max_kaisou_page = pages < INT_MAX ? pages + 1 : pages;
    return Continue;
}

HandlerResult ScriptParser::versionstrCommand() {
    std::string first = script_source.readStr();
    std::string second = script_source.readStr();
    settings.version_text = first + '\n' + second + '\n';
    return Continue;
}

HandlerResult ScriptParser::usewheelCommand() { return flagCommand(settings.wheel_enabled); }

HandlerResult ScriptParser::useescspcCommand() {
    // With force_button_shortcuts set at start-up the command leaves the setting alone.
    if (!startup->force_button_shortcuts) settings.esc_space_enabled = true;
    return Continue;
}

HandlerResult ScriptParser::automodeCommand() { return flagCommand(settings.automode_allowed); }
HandlerResult ScriptParser::mode_extCommand() { return flagCommand(settings.automode_allowed); }
HandlerResult ScriptParser::mode_sayaCommand() { return flagCommand(settings.mode_saya); }

// ---- Sound defaults (kept in the environment file) --------------------------

HandlerResult ScriptParser::defmp3volCommand() {
    environment.music_level = script_source.readNumber();
    return Continue;
}

HandlerResult ScriptParser::defsevolCommand() {
    environment.effect_level = script_source.readNumber();
    return Continue;
}

HandlerResult ScriptParser::defvoicevolCommand() {
    environment.voice_level = script_source.readNumber();
    return Continue;
}

// ---- Effects -----------------------------------------------------------------

bool ScriptParser::readEffectEntry(EffectEntry& entry) {
    entry.kind = script_source.readNumber();
    entry.image.clear();
    if (!script_source.commaFollows()) return false;
    entry.duration = script_source.readNumber();
    if (script_source.commaFollows()) entry.image = script_source.readStr();
    return true;
}

// The reference may be to command_effect, which the next call overwrites, so the caller should use
// it or copy it before reading another effect.
const EffectEntry& ScriptParser::readEffectArgs() {
    if (readEffectEntry(command_effect)) return command_effect;
    // Reached with a bare number. 300 is reported and becomes 0; 0 and 1 are used as they stand,
    // with the duration left from an earlier read; 10 is looked up with findEffect.
    if (command_effect.kind < 0 || command_effect.kind > 255) {
        fprintf(stderr, EFFECT_SWITCHED_TO_ZERO_FORMAT, command_effect.kind);
        command_effect.kind = 0;
    }
    if (command_effect.kind < 2) return command_effect;
    const EffectEntry* user = settings.findEffect(command_effect.kind);
    if (!user) {
        fprintf(stderr, EFFECT_NOT_FOUND_FORMAT, command_effect.kind);
        // The return below dereferences user, so this relies on fatalExit not coming back.
        script_source.fatalExit();
    }
    return *user;
}

HandlerResult ScriptParser::effectCommand() {
    EffectEntry entry;
    entry.id = script_source.readNumber();
    // The range matches the lookup in readEffectArgs, which takes 0 and 1 without a search, so an
    // entry under those numbers would not be reached from there.
    if (entry.id < 2 || entry.id > 255) parseError(EFFECT_NUMBER_OUT_OF_RANGE);
    readEffectEntry(entry);
    settings.effect_list.push_back(entry);
    return Continue;
}

HandlerResult ScriptParser::windoweffectCommand() {
    readEffectEntry(settings.window_effect);
    return Continue;
}

HandlerResult ScriptParser::effectblankCommand() {
    settings.effect_blank = script_source.readNumber();
    return Continue;
}

HandlerResult ScriptParser::effectcutCommand() { return flagCommand(settings.effect_cut); }

// ---- Logs, global variables, read history -------------------------------------

HandlerResult ScriptParser::labellogCommand() { return flagCommand(settings.label_log_enabled); }

HandlerResult ScriptParser::filelogCommand() {
    settings.file_log_enabled = true;
    // The log is read at once, so the names it holds are there for a following fchk condition.
    readLogFile(file_log, startup->resource_root);
    return Continue;
}

HandlerResult ScriptParser::globalonCommand() { return flagCommand(settings.globals_enabled); }

HandlerResult ScriptParser::kidokuskipCommand() {
    settings.kidoku_skip = true;
    // The mode is switched on together with the skip setting. A later kidokumode with a number
    // other than 1 turns only the mode off again.
    environment.kidokumode = true;
    loadReadHistory();
    return Continue;
}

HandlerResult ScriptParser::kidokumodeCommand() {
    environment.kidokumode = script_source.readNumber() == 1;
    return Continue;
}

// ---- Start-up ------------------------------------------------------------------

void ScriptParser::openPlainReader() {
    installReader(std::make_unique<PlainReader>(startup->resource_root.c_str(), keyTableOrNull()));
    archive_reader->openArchive(nullptr, 0);
}

void ScriptParser::installReader(std::unique_ptr<ArchiveReader> reader) {
    // The assignment destroys the old reader, so a pointer to it is no longer valid. The callback
    // passes on the new one as a plain pointer, while ownership stays with archive_reader.
    archive_reader = std::move(reader);
    if (reader_changed) reader_changed(archive_reader.get());
}

int ScriptParser::openGame() {
    // The reader is installed before the script is loaded, so one exists by the time a command
    // asks for it. The result of loadScript is passed on unchanged.
    openPlainReader();
    return script_source.loadScript(startup->resource_root);
}

void ScriptParser::createKeyTable(const std::string& path) { createKeyTableFor(script_source, path); }
