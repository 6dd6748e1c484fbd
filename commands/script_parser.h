// ScriptParser: the first dispatch stage and the commands that need nothing but
// the script source: control flow, computing, the definition-section
// declarations. It owns the ScriptSource; the engine (KorvaneLabel) derives
// from it and adds the second stage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <functional>
#include <memory>

#include "archive/archive_reader.h"
#include "commands/define_settings.h"
#include "commands/global_files.h"
#include "commands/name_log.h"
#include "save/save_buffer.h"
#include "platform/device_scale.h"
#include "platform/startup_settings.h"
#include "dispatch/command_table.h"
#include "dispatch/handler_result.h"
#include "script/script_source.h"

enum class ExecPhase { Game = 0, Define = 1 };

// One entry of the call stack: a subroutine call or a counted loop.
enum class FrameKind { Label = 0, For = 1 };
struct CallFrame;
// Frames the call stack may hold above its root: 40 bytes each, so at most
// 160 MB, far deeper than any game nests its calls and loops.
constexpr size_t MAX_CALL_DEPTH = size_t(1) << 22;
struct CallFrame {
    FrameKind kind = FrameKind::Label;
    ScriptPosition return_position = 0;  // Label: where the caller goes on; For: start of the body
    int32_t loop_variable = 0;           // For: the number variable counted
    int32_t limit = 0;                   // For: the "to" value
    int32_t step = 1;                    // For: the "step" value
    bool holds_text = false;             // Label: called from inside a text line (held with holdText)
    // For: label and line of the return position, found once when the loop
    // starts (null when not known, as for frames read from a saved game).
    const LabelEntry* return_label = nullptr;
    int return_line = 0;
};

// A command declared by the script: defsub (runs the label of that name) or
// luasub (accepted and ignored).
struct UserCommand {
    std::string name;
    bool ignore = false;
};

class ScriptParser {
public:
    ScriptParser();
    ScriptParser(const ScriptParser&) = delete;
    ScriptParser& operator=(const ScriptParser&) = delete;

    ScriptSource& scriptSource() { return script_source; }
    const LabelEntry& currentLabel() const { return *current_label; }
    int currentLine() const { return current_line; }
    ExecPhase execPhase() const { return exec_phase; }
    size_t callDepth() const { return call_stack.size() - 1; }  // frames above the root
    const std::vector<CallFrame>& callStack() const { return call_stack; }
    const std::string* textgosubLabel() const { return textgosub_label.empty() ? nullptr : &textgosub_label; }
    const std::string* pretextgosubLabel() const { return pretextgosub_label.empty() ? nullptr : &pretextgosub_label; }
    const std::string* loadgosubLabel() const { return loadgosub_label.empty() ? nullptr : &loadgosub_label; }
    NameLog& labelLog() { return label_log; }
    NameLog& fileLog() { return file_log; }

    // First dispatch stage: separators, user commands, command table 0.
    HandlerResult Parseline();
    // The note of the command name in the token buffer when it names a row of
    // table 0 (and the user commands have not changed since it was made).
    inline const NameDispatch* knownTable0Name();
    // Parseline for a token without a note that names a row of table 0.
    HandlerResult parselineFirstTime();
    // parselineFirstTime for every token: separators, text, '_', user commands, notes.
    [[gnu::noinline]] HandlerResult parselineAnyToken(NameDispatch* note);
    [[gnu::always_inline]] inline HandlerResult runFirstStage(const NameDispatch& found);
    // Passes over the current command's arguments; the line counts when its
    // line feed went with them.
    HandlerResult skipArguments();
    // readToken, then text processing starts again at the token's first byte.
    void nextToken() { nextTokenNote(); }
    // nextToken, giving the dispatch note of a command name read at its
    // position before (null for any other token).
    const NameDispatch* nextTokenNote() {
        text_offset = 0;
        if (const NameDispatch* note = script_source.readKnownName()) return note;  // a command name: no page wait
        script_source.readNewToken();
        if (settings.page_per_line != 0 && script_source.isTextToken()) appendLinePageWait();
        return nullptr;
    }
    // linepage and linepage2: the wait character that ends a text line ('\' a
    // page wait, '@' a click wait), by the lines left in the text window.
    void appendLinePageWait();
    // The lines left on the text window's page (the text display tells).
    std::function<int()> remaining_text_lines;
    // Makes the named label current and moves to its body.
    void jumpToLabel(const char* name);
    // Pushes a Label frame (holding the current text when asked) and jumps.
    void callSubroutine(const char* name, ScriptPosition return_position, bool hold_text);
    void pushLabelFrame(ScriptPosition return_position, bool hold_text) {
        if (call_stack.size() > MAX_CALL_DEPTH) callStackTooDeep();
        CallFrame& frame = call_stack.emplace_back();
        frame.return_position = return_position;
        if (hold_text) {
            script_source.holdText(text_offset);
            frame.holds_text = true;
        }
    }
    [[noreturn, gnu::noinline]] void callStackTooDeep();
    // " *** Parse error at label:line [message] ***"; ends the process with -1.
    [[noreturn]] void parseError(const char* message, const char* detail = nullptr);
    // A configuring command's refusal once the definition section is over.
    void refuseUnlessDefine(const char* refusal) {
        if (exec_phase != ExecPhase::Define) refuseOutsideDefine(refusal);
    }

    // What definereset does to the parser: user commands, hooks and the call
    // stack cleared, labels logged anew, the Define phase.
    void resetParser();
    // The call stack back down to its root (reset, definereset, loading a game).
    void clearCallStack() { call_stack.resize(1); }
    // Appends a frame; past MAX_CALL_DEPTH it is a script error.
    CallFrame& pushFrame(const CallFrame& frame);

    // Command table 0 handlers (names as in the script).
    HandlerResult addCommand();
    HandlerResult atoiCommand();
    HandlerResult breakCommand();
    HandlerResult cmpCommand();
    HandlerResult cosCommand();
    HandlerResult dateCommand();
    HandlerResult decCommand();
    HandlerResult defsubCommand();
    HandlerResult dimCommand();
    HandlerResult divCommand();
    HandlerResult forCommand();
    HandlerResult getparamCommand();
    HandlerResult gosubCommand();
    HandlerResult gotoCommand();
    HandlerResult ifCommand();
    HandlerResult incCommand();
    HandlerResult intlimitCommand();
    HandlerResult itoaCommand();
    HandlerResult itoa2Command();
    HandlerResult lenCommand();
    HandlerResult loadgosubCommand();
    HandlerResult luacallCommand();
    HandlerResult luasubCommand();
    HandlerResult midCommand();
    HandlerResult modCommand();
    HandlerResult movCommand();
    HandlerResult mov3Command();
    HandlerResult mov4Command();
    HandlerResult mov5Command();
    HandlerResult mov6Command();
    HandlerResult mov7Command();
    HandlerResult mov8Command();
    HandlerResult mov9Command();
    HandlerResult mov10Command();
    HandlerResult movlCommand();
    HandlerResult mulCommand();
    HandlerResult nextCommand();
    HandlerResult notifCommand();
    HandlerResult numaliasCommand();
    HandlerResult pretextgosubCommand();
    HandlerResult returnCommand();
    HandlerResult sinCommand();
    HandlerResult skipCommand();
    HandlerResult straliasCommand();
    HandlerResult subCommand();
    HandlerResult tanCommand();
    HandlerResult textgosubCommand();
    HandlerResult timeCommand();

    // ---- Definition-section settings (commands/define_*.cpp) ----------------
    const DefineSettings& defineSettings() const { return settings; }
    const EnvironmentData& environmentData() const { return environment; }
    const DeviceGeometry& deviceGeometry() const { return geometry; }
    ArchiveReader* archiveReader() { return archive_reader.get(); }
    // Told of every new resource reader, so the loaders that keep a pointer
    // to the current one follow it.
    std::function<void(ArchiveReader*)> reader_changed;
    // The effect a display command asks for: kind [, duration [, image]].
    // Only a kind of 2 or more names a user effect; one that was never
    // defined ends the process.
    const EffectEntry& readEffectArgs();
    // The first resource reader and the script (start-up).
    int openGame();
    // Loose files of the game directory as the only resources (the reader
    // the archive commands start from).
    void openPlainReader();
    // Makes reader the current resource reader.
    void installReader(std::unique_ptr<ArchiveReader> reader);
    // The key table from the --key-exe file, installed into the script source.
    void createKeyTable(const std::string& path);

    HandlerResult arcCommand();
    HandlerResult automodeCommand();
    HandlerResult clickstrCommand();
    HandlerResult clickvoiceCommand();
    HandlerResult defaultfontCommand();
    HandlerResult defaultspeedCommand();
    HandlerResult defmp3volCommand();
    HandlerResult defsevolCommand();
    HandlerResult defvoicevolCommand();
    HandlerResult effectCommand();
    HandlerResult effectblankCommand();
    HandlerResult effectcutCommand();
    HandlerResult filelogCommand();
    HandlerResult globalonCommand();
    HandlerResult humanzCommand();
    HandlerResult kidokumodeCommand();
    HandlerResult kidokuskipCommand();
    HandlerResult labellogCommand();
    HandlerResult linepageCommand();
    HandlerResult linepage2Command();
    HandlerResult lookbackcolorCommand();
    HandlerResult lookbackspCommand();
    HandlerResult maxkaisoupageCommand();
    HandlerResult menuselectcolorCommand();
    HandlerResult menuselectvoiceCommand();
    HandlerResult menusetwindowCommand();
    HandlerResult mode_extCommand();
    HandlerResult mode_sayaCommand();
    HandlerResult ns2Command();
    HandlerResult ns3Command();
    HandlerResult nsaCommand();
    HandlerResult nsadirCommand();
    HandlerResult pagetagCommand();
    HandlerResult rmenuCommand();
    HandlerResult roffCommand();
    HandlerResult rubyoffCommand();
    HandlerResult rubyonCommand();
    HandlerResult sarCommand();
    HandlerResult savenameCommand();
    HandlerResult savenumberCommand();
    HandlerResult selectcolorCommand();
    HandlerResult selectvoiceCommand();
    HandlerResult shadedistanceCommand();
    HandlerResult soundpressplginCommand();
    HandlerResult spiCommand();
    HandlerResult transmodeCommand();
    HandlerResult underlineCommand();
    HandlerResult usewheelCommand();
    HandlerResult useescspcCommand();
    HandlerResult versionstrCommand();
    HandlerResult windowbackCommand();
    HandlerResult windowchipCommand();
    HandlerResult windoweffectCommand();
    HandlerResult zenkakkoCommand();

    // ---- Files that outlive the run (commands/global_*.cpp) -----------------
    // The global variables from "gloval.sav" (or "global.sav"), when one reads.
    void loadGlobals();
    // "gloval.sav" when globalon was given; a failed write ends the process.
    void saveGlobals();
    // The log files and the read history, each when its command was given.
    void saveLogs();
    // Read history on, with the marks of "kidoku.dat".
    void loadReadHistory();
    void saveReadHistory();

protected:
    // A label operand: its text without the first character (the '*').
    const char* readLabel();
    // A label operand and the label it names, found as a jump finds it.
    const LabelEntry& readLabelTarget();
    // Makes the label and line of a script position current.
    void moveTo(ScriptPosition position);
    // Makes a label of the index current at its body.
    void enterLabelBody(const LabelEntry& entry);
    // Refuses a definition-section command in the Game phase.
    // The parse error of a configuring command outside the definition section.
    [[noreturn]] void refuseOutsideDefine(const char* refusal);
    // Runs a row of table 0, refusing it first when it only configures and
    // the definition section is over.
    HandlerResult runTable0Row(int row);
    bool inSubroutine() const { return call_stack.size() > 1 && call_stack.back().kind == FrameKind::Label; }
    bool inLoop() const { return call_stack.size() > 1 && call_stack.back().kind == FrameKind::For; }

    ScriptSource script_source;

    // Execution state of the loop. The label index never changes after loading,
    // so the current label is referred to, not copied.
    const LabelEntry* current_label;
    int current_line = 0;                    // label line = 0
    ScriptPosition tilde_mark = NO_POSITION; // right after the last '~'
    bool break_pending = false;              // a break skips tokens up to a "next"
    ExecPhase exec_phase = ExecPhase::Define;
    int text_offset = 0;                     // where text processing goes on inside token_buffer

    std::vector<UserCommand> user_commands[26];  // per initial letter, in definition order
    // What the first stage finds for a command name: a user command, a row of
    // table 0, or neither (both -1), as indexes a NameDispatch keeps.
    [[gnu::always_inline]] inline void findFirstStage(const char* name, int length, bool built_in_only, NameDispatch* found) const;
    // Notes on command names are valid while the script source's reading
    // generation is unchanged: every change of user_commands moves it on.
    std::vector<CallFrame> call_stack;           // [0] is the root, never removed

    // Hook labels, without their '*'; empty: none.
    std::string textgosub_label;
    std::string pretextgosub_label;
    std::string loadgosub_label;

    NameLog label_log{"NScrllog.dat"};
    NameLog file_log{"NScrflog.dat"};
    // Labels already put into the label log, by label index: jumps run often,
    // and the log's own lookup compares names.
    std::vector<bool> label_logged;

    // Definition-section settings and the engine state they need.
    const StartupSettings* startup = &default_startup;  // the engine's own, once it exists
    StartupSettings default_startup;
    DefineSettings settings;
    EnvironmentData environment;  // preferences kept in "envdata"
    DeviceGeometry geometry;
    std::unique_ptr<ArchiveReader> archive_reader;
    EffectEntry command_effect;  // the effect read from a display command's arguments
    SaveBuffer save_buffer;      // save files and the files of global_files.h

    // Refusals of definition-section commands in the Game phase.
    RgbColor readColorArgument();
    RgbColor colorFromText(const char* text);
    // kind [, duration [, image]] into entry; true when a duration was given.
    bool readEffectEntry(EffectEntry& entry);
    const uint8_t* keyTableOrNull() const {
        return script_source.keyTablePresent() ? script_source.keyTable() : nullptr;
    }
    HandlerResult nsaFamily();
    HandlerResult pluginCommand();
    HandlerResult flagCommand(bool& flag);

private:
    HandlerResult movFamily(int count);
    [[gnu::always_inline]] inline HandlerResult conditionCommand(bool negated);
    [[gnu::noinline]] HandlerResult conditionChain(bool negated, bool first_value);
    [[gnu::always_inline]] inline bool readCondition(bool previous);
    enum class BinaryOp { Sub, Mul, Div, Mod };
    HandlerResult binaryCommand(BinaryOp op);
    HandlerResult stepCommand(int32_t delta);
    HandlerResult trigCommand(int function);
    HandlerResult hookCommand(std::string* label);
    HandlerResult userCommandDeclaration(bool ignore);
    void logLabel(int label_index);
};

extern const CommandRow<ScriptParser> COMMAND_TABLE_0[];
extern const int COMMAND_TABLE_0_SIZE;
extern const LetterIndex COMMAND_TABLE_0_INDEX;

// A command name as read at its position: the row of the first table found
// for it there before, unless the user commands have changed since.
inline HandlerResult ScriptParser::Parseline() {
    if (const NameDispatch* known = knownTable0Name()) return runTable0Row(known->first);
    return parselineFirstTime();
}

inline HandlerResult ScriptParser::parselineFirstTime() {
    // A short name of small letters read at its place for the first time,
    // with no user command of its letter: only table 0 can take it.
    const char* token = script_source.tokenBuffer();
    const char first = token[0];
    const int length = script_source.tokenLength();
    if (text_offset == 0 && !script_source.tokenNameKept() && isLowerLetter(first) && length <= HEAD_BYTES &&
        COMMAND_TABLE_0_INDEX.short_names_complete && !script_source.isTextToken() &&
        user_commands[first - 'a'].empty()) {
        const CommandRow<ScriptParser>* row =
            findShortCommand(COMMAND_TABLE_0, COMMAND_TABLE_0_INDEX, tokenNameHead(token, length));
        return row ? row->run(*this, *row) : NoMatch;
    }
    return parselineAnyToken(text_offset == 0 ? script_source.tokenNameDispatch() : nullptr);
}

inline const NameDispatch* ScriptParser::knownTable0Name() {
    const NameDispatch* note = text_offset == 0 ? script_source.tokenNameDispatch() : nullptr;
    // A note is reached only through its reading, which a change of the user
    // commands removes: one found is of the current generation.
    if (note && note->first >= 0) return note;
    return nullptr;
}

inline HandlerResult ScriptParser::runTable0Row(int row) {
    const CommandRow<ScriptParser>& command = COMMAND_TABLE_0[row];
    return command.run(*this, command);
}

inline void ScriptParser::moveTo(ScriptPosition position) {
    int label_index;
    script_source.locate(position, &label_index, &current_line);
    current_label = &script_source.labelAt(label_index);
}

inline void ScriptParser::enterLabelBody(const LabelEntry& entry) {
    current_label = &entry;
    current_line = entry.body_line;
    script_source.setPosition(entry.body);
}

inline const LabelEntry& ScriptParser::readLabelTarget() {
    return script_source.reachLabel(script_source.readLabelJump());
}
