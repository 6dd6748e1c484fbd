// The global variables, the logs and the read history as the engine keeps
// them across runs.
#include <cstdio>
#include <cstdlib>

#include "commands/script_parser.h"
#include "script/read_history.h"

void ScriptParser::loadGlobals() {
    const std::string& root = startup->resource_root;
    // The second name is tried only when the first cannot be loaded; when neither can, the
    // variables keep their present values.
    if (!loadGameFileIntoBuffer(save_buffer, root, GLOBALS_FILE) &&
        !loadGameFileIntoBuffer(save_buffer, root, GLOBALS_FALLBACK_FILE))
        return;
    // The file holds neither a count nor variable numbers: values are matched by place alone, so
    // the border must already be set, and be the one the file was saved with. A border of 200
    // makes count 3896 and first 200.
    int count = globalValueCount(script_source.globalBorder());
    std::vector<GlobalValue> values = readGlobalValues(save_buffer, count);
    int first = GLOBAL_VARIABLE_END - count;
    for (int i = 0; i < count; i++) {
        // Straight into the slot: limits are not applied to stored values.
        VariableSlot& slot = script_source.variableAt(first + i);
        slot.number = values[i].number;
        if (values[i].text.empty()) slot.clearText();
        else slot.setText(values[i].text.c_str());
    }
}

void ScriptParser::saveGlobals() {
    if (!settings.globals_enabled) return;
    int count = globalValueCount(script_source.globalBorder());
    int first = GLOBAL_VARIABLE_END - count;
    std::vector<GlobalValue> values(count);
    for (int i = 0; i < count; i++) {
        VariableSlot& slot = script_source.variableAt(first + i);
        values[i].number = slot.number;
        // A slot without text and one with an empty text are both written as an empty text, which
        // loads as no text.
        if (slot.has_text) values[i].text = slot.text;
    }
    // The sizing pass comes first and must see the same values as the writing pass.
    save_buffer.beginSizing();
    writeGlobalValues(save_buffer, values);
    save_buffer.beginWriting();
    writeGlobalValues(save_buffer, values);
    if (!writeBufferToGameFile(save_buffer, startup->resource_root, GLOBALS_FILE)) {
        fputs(GLOBALS_WRITE_FAILED_MESSAGE, stderr);
        fflush(stdout);
        fflush(stderr);
        exit(-1);
    }
}

void ScriptParser::saveLogs() {
    const std::string& root = startup->resource_root;
    for (const NameLog* log : {settings.file_log_enabled ? &file_log : nullptr,
                               settings.label_log_enabled ? &label_log : nullptr}) {
        // A log whose command was not given is a null entry and is passed over. The file log goes
        // first, so if it fails the label log is not written.
        if (!log || writeLogFile(*log, root)) continue;
        fprintf(stderr, LOG_WRITE_FAILED_MESSAGE, log->fileName());
        fflush(stdout);
        fflush(stderr);
        exit(-1);
    }
}

void ScriptParser::loadReadHistory() {
    script_source.setReadHistoryOn(true);
    // Needs the script loaded already, since its length goes into reading the marks.
    script_source.readMarks() =
        loadReadMarks(startup->resource_root, static_cast<size_t>(script_source.scriptLength()));
}

void ScriptParser::saveReadHistory() {
    if (!settings.kidoku_skip) return;
    // A failed write is only reported here, where saveGlobals and saveLogs end the process.
    if (!writeReadMarks(startup->resource_root, script_source.readMarks(),
                        static_cast<size_t>(script_source.scriptLength())))
        fputs(READ_HISTORY_WRITE_FAILED_MESSAGE, stderr);
}
