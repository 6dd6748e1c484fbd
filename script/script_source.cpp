// The script source as one whole: its parts connected, the hooks, the fatal
// errors, the label jumps that tell the label log.
#include "script/script_source.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "script/script_messages.h"

// Connects the parts of ScriptSource and holds the slower paths behind the header's inline
// readers. The constructor gives the variable store, evaluator, script text and tokenizer one
// failure record whose callbacks lead back here, then attaches the still empty text. Each load
// runs textReplaced before the new text is read and textLoaded after it. Label jumps go through
// findLabel and reportLabel, which shares reported_labels with the inline reachLabel.
ScriptSource::ScriptSource() {
    // The record keeps a raw this; it stays good because the class can be neither copied nor
    // moved.
    failure.context = this;
    failure.script_error = [](void* self, const char* message) { static_cast<ScriptSource*>(self)->scriptError(message); };
    failure.fatal_exit = [](void* self) { static_cast<ScriptSource*>(self)->fatalExit(); };
    vars.setFailure(failure);
    evaluator.setFailure(failure);
    script_text.setFailure(failure);
    tokens.setFailure(failure);
    evaluator.setJoined(tokens.token_buffer, &tokens.token_length);
    // A text line shows its variables through the grammar of the readers.
    TextExpansion expansion;
    expansion.context = this;
    expansion.number = [](void* self) { return static_cast<ScriptSource*>(self)->parseOperand(); };
    expansion.text = [](void* self) -> const std::string& {
        return static_cast<ScriptSource*>(self)->readStringVariable().text;
    };
    tokens.setTextExpansion(expansion);
    operand_buffer[0] = '\0';
    textLoaded();
}

void ScriptSource::setFatalExit(FatalExit exit_function) { fatal_exit = std::move(exit_function); }
void ScriptSource::setErrorPosition(ErrorPosition position) { error_position = std::move(position); }
void ScriptSource::setLabelLogHook(LabelLogHook hook) { label_log_hook = std::move(hook); }
void ScriptSource::setFileLogQuery(FileLogQuery query) { evaluator.setFileLogQuery(std::move(query)); }

// Flushes first, so the message is out before the hook takes over. The exit runs when no hook is
// set or when the hook returns, which keeps the noreturn promise.
void ScriptSource::fatalExit() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (fatal_exit) fatal_exit();
    std::exit(-1);
}

void ScriptSource::scriptError(const char* message) {
    std::fprintf(stderr, script_messages::SCRIPT_ERROR_FORMAT, message, tokens.token_buffer);
    fatalExit();
}

void ScriptSource::parseError(const char* message, const char* detail) {
    std::string label;
    int line = 0;
    if (error_position) error_position(&label, &line);
    if (detail)
        std::fprintf(stderr, script_messages::PARSE_ERROR_DETAIL_FORMAT, label.c_str(), line, message, detail);
    else
        std::fprintf(stderr, script_messages::PARSE_ERROR_FORMAT, label.c_str(), line, message);
    fatalExit();
}

// The marks go by label index, and in a new script the same index can be another label.
void ScriptSource::textReplaced() { reported_labels.clear(); }

// Attaching the text moves the reading store on: every reading is made again.
void ScriptSource::textLoaded() {
    tokens.attach(script_text.data(), script_text.length());
    evaluator.setScript(script_text.data());
}

// ---- Labels ------------------------------------------------------------------

int ScriptSource::findLabel(const char* name) {
    const int index = labels().find(name);
    if (index >= 0) return index;
    // Sized from the name, which has no fixed limit here.
    std::vector<char> message(std::strlen(name) + sizeof script_messages::LABEL_NOT_FOUND_FORMAT);
    std::snprintf(message.data(), message.size(), script_messages::LABEL_NOT_FOUND_FORMAT, name);
    scriptError(message.data());
}

// The hook hears of each label once until forgetReportedLabels.
void ScriptSource::reportLabel(int index) {
    const size_t i = static_cast<size_t>(index);
    // With 10 labels and index 3 this makes 11 marks, room for the sentinel too; resize zeroes
    // just the added ones.
    if (i >= reported_labels.size()) reported_labels.resize(std::max(static_cast<size_t>(labels().count()) + 1, i + 1), 0);
    if (reported_labels[i]) return;
    // Marked before the call, so a hook that reaches the same label again is not told twice.
    reported_labels[i] = 1;
    if (label_log_hook) label_log_hook(index);
}

const LabelEntry& ScriptSource::nextLabel(const char* name) {
    int index = findLabel(name) + 1;
    // With 5 labels, naming the last gives index 5, the sentinel: it is returned but not reported.
    if (index < indexedLabelCount()) reportLabel(index);
    return labelAt(index);
}

void ScriptSource::locateFirstTime(ScriptPosition pos, int* label_index, int* line) {
    *label_index = labelIndexContaining(pos);
    *line = lineInLabel(pos);
    Reading& r = claimReading(pos, ReadingKind::Place);
    r.place.label_index = *label_index;
    r.place.line = *line;
}
