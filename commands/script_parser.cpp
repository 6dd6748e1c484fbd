#include "commands/script_parser.h"

#include <cstring>

#include "commands/command_messages.h"

namespace {
const LabelEntry NO_LABEL;  // current until the first jump
}  // namespace

ScriptParser::ScriptParser() : current_label(&NO_LABEL), call_stack(1) {
    script_source.setErrorPosition([this](std::string* label, int* line) {
        *label = current_label->name;
        *line = current_line;
    });
    script_source.setLabelLogHook([this](int label_index) { logLabel(label_index); });
    script_source.setFileLogQuery([this](const char* name) { return file_log.contains(name); });
}

void ScriptParser::logLabel(int label_index) {
    if (label_index < 0) return;
    size_t i = static_cast<size_t>(label_index);
    if (i >= label_logged.size()) label_logged.resize(i + 1, false);
    if (label_logged[i]) return;
    label_logged[i] = true;
    label_log.add(script_source.labelAt(label_index).name.c_str());
}

void ScriptParser::resetParser() {
    for (auto& commands : user_commands) commands.clear();
    first_stage_cache.clear();
    label_cache.clear();
    script_source.forgetReportedLabels();
    textgosub_label.clear();
    pretextgosub_label.clear();
    loadgosub_label.clear();
    clearCallStack();
    label_log.clear();
    label_logged.clear();
    tilde_mark = NO_POSITION;
    break_pending = false;
    exec_phase = ExecPhase::Define;
}

void ScriptParser::parseError(const char* message, const char* detail) {
    script_source.parseError(message, detail);
}

void ScriptParser::moveTo(ScriptPosition position) {
    int label_index;
    script_source.locate(position, &label_index, &current_line);
    current_label = &script_source.labelAt(label_index);
}

void ScriptParser::enterLabelBody(const LabelEntry& entry) {
    current_label = &entry;
    // The body is on the label line or at the start of the next one: line 0 or 1.
    const char* header = script_source.scriptText() + entry.header;
    current_line = memchr(header, '\n', static_cast<size_t>(entry.body - entry.header)) ? 1 : 0;
    script_source.setPosition(entry.body);
}

void ScriptParser::jumpToLabel(const char* name) {
    enterLabelBody(reachLabel(name, static_cast<int>(std::strlen(name))));
}

// Loops jump to the same labels from the same places: the index found for a
// name is kept by the position of the token just read.
const LabelEntry& ScriptParser::reachLabel(const char* name, int length) {
    if (label_cache_generation != script_source.loadGeneration()) {
        label_cache.clear();
        label_cache_generation = script_source.loadGeneration();
    }
    const ScriptPosition at = script_source.tokenStart();
    const uint64_t head = nameHead(name, length);
    const int* known = label_cache.find(at, name, length, head);
    if (known) return script_source.reachLabel(*known);
    const int index = script_source.findLabel(name);
    label_cache.store(at, name, length, head, index);
    return script_source.reachLabel(index);
}

void ScriptParser::callSubroutine(const char* name, ScriptPosition return_position, bool hold_text) {
    pushLabelFrame(return_position, hold_text);
    jumpToLabel(name);
}

void ScriptParser::pushLabelFrame(ScriptPosition return_position, bool hold_text) {
    CallFrame frame;
    frame.kind = FrameKind::Label;
    frame.return_position = return_position;
    if (hold_text) {
        script_source.holdText(text_offset);
        frame.holds_text = true;
    }
    call_stack.push_back(frame);
}

const char* ScriptParser::readLabel() {
    const char* operand = script_source.readStr();
    // The '*' is dropped unchecked; an empty operand must not step past its NUL.
    return operand[0] ? operand + 1 : operand;
}

const LabelEntry& ScriptParser::readLabelTarget() {
    const char* name = readLabel();
    const int length = script_source.tokenLength() - static_cast<int>(name - script_source.tokenBuffer());
    return reachLabel(name, length);
}

void ScriptParser::requireDefinePhase(const char* message) {
    if (exec_phase != ExecPhase::Define) parseError(message);
}

HandlerResult ScriptParser::Parseline() {
    const char* token = script_source.tokenBuffer();
    char c = token[text_offset];
    // stage 1 -> label | ':' | ';' comment: nothing to do
    if (c == '*' || c == ':' || c == ';') return Continue;
    if (script_source.isTextToken()) return NoMatch;

    const char* name = token;
    int length = script_source.tokenLength();
    bool built_in_only = name[0] == '_';
    if (built_in_only) ++name, --length;
    if (!isLowerLetter(name[0])) return NoMatch;
    const ScriptPosition at = script_source.tokenStart();
    const int token_length = script_source.tokenLength();
    FirstStageTarget target;
    const uint64_t head = tokenNameHead(token, token_length);
    if (const FirstStageTarget* known = first_stage_cache.find(at, token, token_length, head)) {
        target = *known;
    } else {
        target = findFirstStage(name, length, built_in_only);
        first_stage_cache.store(at, token, token_length, head, target);
    }
    if (target.user) {
        // A luasub command has no script behind it: its arguments are passed over.
        if (target.user->ignore) return skipArguments();
        callSubroutine(name, script_source.readPosition(), false);
        return Continue;
    }
    return target.row ? (this->*target.row->handler)() : NoMatch;
}

// User commands come first, in definition order, unless the name was written
// with the '_' that asks for the built-in one.
ScriptParser::FirstStageTarget ScriptParser::findFirstStage(const char* name, int length, bool built_in_only) const {
    if (!built_in_only) {
        for (const UserCommand& command : user_commands[name[0] - 'a'])
            if (command.name == name) return {&command, nullptr};
    }
    return {nullptr, findCommandInToken(COMMAND_TABLE_0, COMMAND_TABLE_0_INDEX, name, length)};
}

HandlerResult ScriptParser::skipArguments() {
    return script_source.skipCommandRest() ? (Continue | EndOfLine) : Continue;
}
