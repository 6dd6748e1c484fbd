/*
 * Runs the first dispatch stage: it takes the token in the script source's buffer, finds a user
 * command or a row of command table 0 for it, and runs that or answers NoMatch. A note keeps what
 * a name led to, so the search is skipped while the reading generation is unchanged. Jumps look a
 * label up and enter its body, which sets the current label, line and reading position; subroutine
 * calls push a frame first.
 */
#include "commands/script_parser.h"

#include <cstring>

#include "commands/command_messages.h"

namespace {
const LabelEntry NO_LABEL;  // current until the first jump
}  // namespace

// The stack starts with one frame, the root, which callDepth leaves out of its count. The hooks
// capture this, so the object must stay at its address; the header deletes copying.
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
    script_source.invalidateReadings();  // the names of user commands are gone
    script_source.forgetReportedLabels();
    textgosub_label.clear();
    pretextgosub_label.clear();
    loadgosub_label.clear();
    clearCallStack();
    // The log and its flags are cleared together: a label whose flag stayed set would not be
    // logged again.
    label_log.clear();
    label_logged.clear();
    tilde_mark = NO_POSITION;
    break_pending = false;
    exec_phase = ExecPhase::Define;
}

void ScriptParser::parseError(const char* message, const char* detail) {
    script_source.parseError(message, detail);
}

void ScriptParser::jumpToLabel(const char* name) {
    enterLabelBody(script_source.lookupLabel(name));
}

void ScriptParser::callSubroutine(const char* name, ScriptPosition return_position, bool hold_text) {
    pushLabelFrame(return_position, hold_text);
    jumpToLabel(name);
}

void ScriptParser::callStackTooDeep() { script_source.scriptError(command_messages::CALL_STACK_TOO_DEEP); }

CallFrame& ScriptParser::pushFrame(const CallFrame& frame) {
    // The size includes the root, so MAX_CALL_DEPTH frames above it are accepted and the next one
    // is refused.
    if (call_stack.size() > MAX_CALL_DEPTH) callStackTooDeep();
    call_stack.push_back(frame);
    return call_stack.back();
}

const char* ScriptParser::readLabel() {
    const char* operand = script_source.readStr();
    // The '*' is dropped unchecked; an empty operand must not step past its NUL.
    return operand[0] ? operand + 1 : operand;
}

void ScriptParser::appendLinePageWait() {
    // The callback may be unset, so it is tested before the call. With page_per_line at 2 and
    // clickstr_lines at 2, 2 lines left give '\' and 3 give '@'.
    const bool page = settings.page_per_line == 1 ||
                      (remaining_text_lines && remaining_text_lines() <= settings.clickstr_lines);
    script_source.appendPageWait(page ? '\\' : '@');
}

HandlerResult ScriptParser::parselineAnyToken(NameDispatch* note) {
    const char* token = script_source.tokenBuffer();
    if (note && note->generation == script_source.readingGeneration()) return runFirstStage(*note);

    char c = token[text_offset];
    // stage 1 -> label | ':' | ';' comment: nothing to do
    if (c == '*' || c == ':' || c == ';') return Continue;
    if (script_source.isTextToken()) return NoMatch;

    const char* name = token;
    int length = script_source.tokenLength();
    bool built_in_only = name[0] == '_';
    // Only the name looked up loses its '_'; the token buffer keeps it.
    if (built_in_only) ++name, --length;
    if (!isLowerLetter(name[0])) return NoMatch;
    NameDispatch found;
    findFirstStage(name, length, built_in_only, &found);
    if (note) {
        *note = found;
        // Set after the copy, which would overwrite it. A name that led nowhere is noted too and
        // gives NoMatch without a search next time.
        note->generation = script_source.readingGeneration();
    }
    return runFirstStage(found);
}

HandlerResult ScriptParser::runFirstStage(const NameDispatch& found) {
    if (found.user >= 0) {
        // A name found as a user command was written without '_', so the token's first byte is the
        // letter that picks its list.
        const char* name = script_source.tokenBuffer();
        // A luasub command has no script behind it: its arguments are passed over.
        if (user_commands[name[0] - 'a'][static_cast<size_t>(found.user)].ignore) return skipArguments();
        callSubroutine(name, script_source.readPosition(), false);
        return Continue;
    }
    if (found.first >= 0) return runTable0Row(found.first);
    return NoMatch;
}

// User commands come first, in definition order, unless the name was written
// with the '_' that asks for the built-in one.
void ScriptParser::findFirstStage(const char* name, int length, bool built_in_only, NameDispatch* found) const {
    const std::vector<UserCommand>& users = user_commands[name[0] - 'a'];
    if (!built_in_only) {
        for (size_t i = 0; i < users.size(); ++i) {
            if (users[i].name == name) {
                found->user = static_cast<int32_t>(i);
                return;
            }
        }
    }
    // The row is kept as an index into the table; when nothing matches, both fields stay as they
    // were and runFirstStage answers NoMatch.
    const CommandRow<ScriptParser>* row = findCommandInToken(COMMAND_TABLE_0, COMMAND_TABLE_0_INDEX, name, length);
    if (row) found->first = static_cast<int32_t>(row - COMMAND_TABLE_0);
}

HandlerResult ScriptParser::skipArguments() {
    return script_source.skipCommandRest() ? (Continue | EndOfLine) : Continue;
}
