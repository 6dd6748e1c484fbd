// The execution loop and the engine's dispatch stage.
#include <cstdio>

#include "commands/command_messages.h"
#include "run/run_observer.h"
#include "startup/korvane_label.h"

using namespace command_messages;

void KorvaneLabel::executeLabel() {
    for (;;) {
        while (current_line < current_label->line_count) {
            if (RunObserver* observer = installedRunObserver()) observer->step(current_label->name, current_line);
            const char* token = script_source.tokenBuffer();
            HandlerResult r;
            const char first = token[0];
            const NameDispatch* known = knownTable0Name();
            if (known && !break_pending && !(settings.kidoku_skip && (skip_flags & SKIP_ON))) {
                // A command of table 0 read here before, most tokens of all,
                // with nothing skipping: what Parseline would run. Such commands
                // mostly follow one another line after line: while they do, and
                // nothing watches the run, each runs straight after the one
                // before (its line is known to be in the label).
                for (;;) {
                    r = runTable0Row(known->first);
                    if (r != Continue) break;
                    const bool more_lines = current_line + 1 < current_label->line_count;
                    if (more_lines && script_source.passLineFeed()) ++current_line;
                    const NameDispatch* note = nextTokenNote();
                    if (!note || !more_lines || installedRunObserver()) break;
                    if (note->first < 0 || break_pending || (settings.kidoku_skip && (skip_flags & SKIP_ON))) break;
                    known = note;
                }
                if (r == Continue) continue;
            } else if (first >= 'a' && first <= 'z' && !break_pending && !(settings.kidoku_skip && (skip_flags & SKIP_ON))) {
                // Any other command name with nothing skipping (Parseline without
                // the look at the note just taken).
                r = parselineFirstTime();
                if (r == NoMatch) r = dispatchEngineCommand();
                if (r == Continue) {
                    if (current_line + 1 < current_label->line_count && script_source.passLineFeed()) ++current_line;
                    nextToken();
                    continue;
                }
            } else if (first == '\n') {
                // The line feed token, most tokens of all: both stages, and the
                // skipping of a pending break, would only count its line.
                r = Continue | EndOfLine;
            } else {
                // Past the end of the script text a label's line count can still
                // be short of its end (a label line with commands after the name
                // counts one line more than it has): the script ends here, not in
                // an endless run of empty tokens.
                if (token[0] == '\0' && script_source.readPosition() >= script_source.scriptLength()) {
                    current_label = &script_source.labelAt(script_source.indexedLabelCount() - 1);
                    break;
                }
                if (token[0] == '~') {
                    tilde_mark = script_source.readPosition();
                    nextToken();
                    continue;
                }
                if (break_pending && !script_source.tokenStartsWith("next")) {
                    // Skipping to the loop's "next": nothing runs, lines still count.
                    // A text token already holds the rest of its line; skipping it
                    // again could step over the line feed and lose the line.
                    char c = token[text_offset];
                    if (c == '\n') ++current_line;
                    else if (c != ':' && c != ';' && !script_source.isTextToken() &&
                             script_source.skipCommandRest())
                        ++current_line;
                    nextToken();
                    continue;
                }
                if (settings.kidoku_skip && (skip_flags & SKIP_ON) && environment.kidokumode &&
                    !script_source.tokenWasRead()) {
                    skip_flags &= ~SKIP_ON;  // skipping stops at the first unread token
                }
                r = Parseline();
                if (r == NoMatch) r = dispatchEngineCommand();
            }

            if (r & (SkipLine | EndOfLine)) {
                if (r & SkipLine) script_source.skipLines(1);
                if (++current_line >= current_label->line_count) break;
            }
            if (r & EndOfText) endOfText();
            if (!(r & KeepToken)) {
                // The line feed after a command, the usual next token, is passed
                // over and its line counted here rather than on another round of
                // the loop; the last line of a label still ends the label there.
                if (current_line + 1 < current_label->line_count && script_source.passLineFeed()) ++current_line;
                nextToken();
            }
        }

        current_label = &script_source.nextLabel(current_label->name.c_str());
        current_line = 0;
        if (current_label->body == NO_POSITION) {
            fputs(END_OF_SCRIPT, stderr);
            endCommand();
        }
        // The label line runs as line 0: its '*' does nothing, its line feed counts.
        script_source.setPosition(current_label->header);
        nextToken();
    }
}

HandlerResult KorvaneLabel::dispatchEngineCommand() {
    if (script_source.tokenBuffer()[0] == '_') script_source.eraseTokenPrefix(1);
    if (script_source.isTextToken()) {
        if (exec_phase == ExecPhase::Define) parseError(TEXT_IN_DEFINE);
        return displayText();
    }
    const char* token = script_source.tokenBuffer();
    if (isLowerLetter(token[0])) {
        // The first stage noted this name just now when it was read as it stands.
        NameDispatch* note = text_offset == 0 ? script_source.tokenNameDispatch() : nullptr;
        const CommandRow<KorvaneLabel>* row;
        if (note && note->second >= 0) {
            row = &COMMAND_TABLE_1[note->second];
        } else {
            row = findCommandInToken(COMMAND_TABLE_1, COMMAND_TABLE_1_INDEX, token, script_source.tokenLength());
            if (note && row) note->second = static_cast<int32_t>(row - COMMAND_TABLE_1);
        }
        if (row && row->handler) return (this->*row->handler)();
    }
    if (token[0] == '\n' && token[1] == '\0') return Continue | EndOfLine;
    if (::voiceShortForm(token) != VoiceShortForm::None) return voiceShortForm();

    fprintf(stderr, NOT_SUPPORTED_FORMAT, token);
    return skipArguments();
}

void KorvaneLabel::exitProcess(int status) {
    for (ProcessExit& observer : stop_observers) observer(status);
    fflush(stdout);
    fflush(stderr);
    if (process_exit) process_exit(status);
    // A hook that returned would leave the game running on: the process ends here.
    exit(status);
}
