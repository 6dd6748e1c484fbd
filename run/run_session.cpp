/*
 * Runs one game unattended: it sets up the folder the game plays in, answers the engine's waits
 * and records what happens. The observer callbacks keep the current choices, buttons and wait
 * number; answerWait, the clock's starved hook, reads them to inject the next input. prepare has
 * to come before the game runs, since it sets root_ and shots_dir_, while attachAfterInit works on
 * the engine's screen and display callback. stopRun records an outcome and asks the engine to
 * exit; finish, registered as a stop observer, settles the status and writes the outputs once.
 */
#include "run/run_session.h"

#include <chrono>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "run/image_files.h"
#include "run/run_files.h"
#include "startup/korvane_label.h"

namespace {

uint64_t realMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string numbered(const char* kind, int64_t n, int digits, ShotFormat format) {
    char buf[64];
    // The width comes from digits: 'wait', 12 and 5 give wait-00012.png. Zero padding makes names
    // sort in number order until a number outgrows the width, which then is exceeded rather than
    // cut.
    std::snprintf(buf, sizeof buf, "%s-%0*" PRId64 ".%s", kind, digits, n, format == ShotFormat::Png ? "png" : "bmp");
    return buf;
}

bool writeText(const std::string& path, const std::string& text) {
    return platformWriteHostFileAtomic(path, text.data(), text.size());
}

}  // namespace

RunSession::RunSession(KorvaneLabel& engine, const RunOptions& options, std::vector<RunAction> actions)
    : engine_(engine), options_(options), actions_(std::move(actions)) {
    random_state_ = options_.seed * 2654435761u + 0x9E3779B9u;
    // nextRandom would return 0 for ever from a zero state.
    if (random_state_ == 0) random_state_ = 1;
    real_start_ms_ = realMs();
}

RunSession::~RunSession() {
    // The global observer pointer must not outlive this object.
    setRunObserver(nullptr);
    // temp_root_ is set only when a run has neither --in-place nor an output folder. Removing it
    // deletes links, not the game's files.
    if (!temp_root_.empty()) removeTree(temp_root_);
}

bool RunSession::prepare() {
    std::string error;
    if (options_.in_place) {
        root_ = options_.game;
    } else {
        // Without --in-place the game runs in a shadow folder of links: DIR/game under an output
        // folder, otherwise a temporary folder that the destructor removes.
        std::string shadow;
        if (!options_.output_dir.empty()) {
            if (!claimOutputFolder(options_.output_dir, &error)) {
                std::fprintf(stderr, "korvane-run: %s\n", error.c_str());
                return false;
            }
            shadow = options_.output_dir + "/game";
            // The claim has just removed game/, so this makes it anew and empty, as linkGameFiles
            // needs.
            if (!makeDirectories(shadow, &error)) {
                std::fprintf(stderr, "korvane-run: %s\n", error.c_str());
                return false;
            }
        } else {
            temp_root_ = makeTemporaryFolder();
            if (temp_root_.empty()) {
                std::fprintf(stderr, "korvane-run: cannot create a temporary folder\n");
                return false;
            }
            shadow = temp_root_;
        }
        if (!linkGameFiles(options_.game, shadow, &error)) {
            std::fprintf(stderr, "korvane-run: %s\n", error.c_str());
            return false;
        }
        root_ = shadow;
    }
    // Kept to in-place runs because the other branch has already claimed the folder, and a second
    // claim would delete the game/ links just made.
    if (!options_.output_dir.empty() && options_.in_place && !claimOutputFolder(options_.output_dir, &error)) {
        std::fprintf(stderr, "korvane-run: %s\n", error.c_str());
        return false;
    }
    const bool any_shots =
        options_.shot_pages || options_.shot_frames || options_.shot_every_wait || !options_.shot_waits.empty();
    if (!options_.output_dir.empty()) {
        shots_dir_ = options_.output_dir + "/shots";
        bool uses_shot_action = false;
        for (const RunAction& a : actions_) uses_shot_action |= a.kind == RunActionKind::Shot;
        if ((any_shots || uses_shot_action) && !makeDirectories(shots_dir_, &error)) {
            std::fprintf(stderr, "korvane-run: %s\n", error.c_str());
            return false;
        }
    }

    // The script's parts, for positions given as file and line.
    const ScriptFiles files = findScriptFiles(root_ + "/");
    // A script that is not in plain form gets one part of 1 << 30 lines, so its positions name the
    // first file. Plain parts are entered with their loaded line counts; reading stops at the
    // first unreadable one, because the parts after it would start at unknown lines.
    if (files.form != ScriptForm::Plain && !files.names.empty()) {
        line_map_.addPart(files.names.front(), 1 << 30);
    } else {
        for (const std::string& name : files.names) {
            std::string bytes;
            if (platformReadHostFile(root_ + "/" + name, size_t(1) << 30, &bytes) != PlatformRead::Ok) break;
            line_map_.addPart(name, loadedLineCount(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        }
    }
    line_map_ready_ = !line_map_.empty();
    return true;
}

void RunSession::attachBeforeInit() {
    setRunObserver(this);
    engine_.useVirtualClock();
    // The hooks capture this, so the session has to live as long as the engine may call them.
    engine_.engineClock().setStarvedHook([this] { return answerWait(); });
    engine_.addStopObserver([this](int status) { finish(status); });
}

void RunSession::attachAfterInit() {
    GraphicsState& g = engine_.graphicsState();
    // SDL 1.2 hands out a black screen; the compatibility build's dummy driver
    // leaves the memory as it was allocated, and a screenshot taken before the
    // game first draws would show it.
    for (int y = 0; g.screen.pixels && y < g.screen.h; ++y)
        std::memset(g.screen.row(y), 0, static_cast<size_t>(g.screen.w) * sizeof(uint16_t));
    // The original callback is copied into the lambda before being replaced, so presenting still
    // works. The flag turns several updates before a wait into one frame.
    auto present = g.update_display;
    g.update_display = [this, present](const ClipRect& r) {
        if (present) present(r);
        frame_pending_ = true;
    };
}

// ---- What the engine does ---------------------------------------------------

void RunSession::step(const std::string& label, int line) {
    ++steps_;
    default_waits_in_place_ = 0;
    // Compares addresses, which avoids a string comparison and map lookup for each token. A label
    // is counted when control comes to it from another label, so a jump within the same label adds
    // no visit.
    if (&label != last_label_) {
        last_label_ = &label;
        // No line has number -1, so the first line of the new label is counted even if its number
        // equals the last one.
        last_line_ = -1;
        if (label_visits_[label]++ == 0) label_order_.push_back(label);
    }
    if (line != last_line_) {
        last_line_ = line;
        ++lines_;
    }
    // The step is counted before it runs, so --max-steps 5 lets five steps run and stops at the
    // sixth.
    if (options_.max_steps >= 0 && steps_ > options_.max_steps) {
        stopRun(options_.fail_at_limit ? Outcome::LimitPassed : Outcome::StopCondition,
                "--max-steps " + std::to_string(options_.max_steps),
                options_.fail_at_limit ? RUN_LIMIT_PASSED : RUN_OK);
    }
    if (options_.max_steps < 0 && steps_ > DEFAULT_STEP_LIMIT)
        stopRun(Outcome::LimitPassed, "the step limit of " + std::to_string(DEFAULT_STEP_LIMIT), RUN_LIMIT_PASSED);
    // Catches a script that loops without waiting; looking at the clock once in 1024 steps keeps
    // the cost per token low.
    if ((steps_ & 1023) == 0) checkLimits();
}

void RunSession::textLine(const char* token, int offset, bool name_tags, bool zenkakko, bool stops_at_wait) {
    readTextLine(token, offset, name_tags, zenkakko, stops_at_wait, &transcript_);
}

void RunSession::choicesOffered(const std::vector<std::string>& texts) {
    choices_ = texts;
    choices_open_ = true;
}

void RunSession::choiceOffered(const std::string& text) {
    // choices_ keeps its texts after a selection is taken, so the first choice of a new one has to
    // clear them.
    if (!choices_open_) choices_.clear();
    choices_.push_back(text);
    choices_open_ = true;
}

void RunSession::choiceTaken(int number) {
    transcript_.selection(choices_, number);
    choices_open_ = false;
    ++choices_taken_;
}

void RunSession::buttonWaitBegins() { buttons_.clear(); }

void RunSession::buttonShown(int number, const RunRect& rect) { buttons_[number] = rect; }

void RunSession::menuOpened() {
    game_buttons_ = std::move(buttons_);
    // A moved-from map holds unspecified contents, so it is cleared before the menu's entries
    // arrive.
    buttons_.clear();
}

void RunSession::menuClosed(bool game_wait_back) {
    // After a load or reset the saved buttons belong to a wait that is gone, so the map starts
    // empty.
    buttons_ = game_wait_back ? std::move(game_buttons_) : std::map<int, RunRect>();
    game_buttons_.clear();
}

void RunSession::soundRequested(const char* kind, const char* name, int channel, bool loop) {
    char head[96];
    std::snprintf(head, sizeof head, "%" PRIu32 " ms\t", engine_.engineClock().now());
    sounds_ += head + position() + "\t" + kind + "\t" + (channel >= 0 ? "channel " + std::to_string(channel) : "-") +
               "\t" + (loop ? "loop" : "once") + "\t" + transcriptUtf8(name ? name : "") + "\n";
}

void RunSession::resourceMissing(const char* kind, const char* name) {
    const std::string entry = std::string(kind) + " \"" + transcriptUtf8(name ? name : "") + "\" at " + position();
    std::fprintf(stderr, "korvane-run: missing %s\n", entry.c_str());
    missing_.push_back(entry);
}

void RunSession::waitStarted(int, int) {
    ++waits_;
    ++wait_serial_;
    if (frame_pending_ && options_.shot_frames) {
        frame_pending_ = false;
        shot(numbered("frame", ++frames_, 6, options_.format));
    }
    frame_pending_ = false;
    checkLimits();
}

// ---- Answering waits --------------------------------------------------------

bool RunSession::answerWait() {
    if (outcome_ != Outcome::Running) return false;
    checkLimits();
    // The hook can be called several times for one wait, since actions such as move, wait and shot
    // need not end it. The numbering, the screenshots and the reset of the input counter belong to
    // the first call.
    const bool new_wait = wait_serial_ != answered_serial_;
    if (new_wait) {
        answered_serial_ = wait_serial_;
        actions_this_wait_ = 0;
        // Tested before the count goes up: with --max-waits 2 the first two waits pass, and the
        // third stops the run while input_waits_ is 2.
        if (options_.max_waits >= 0 && input_waits_ >= options_.max_waits)
            stopRun(options_.fail_at_limit ? Outcome::LimitPassed : Outcome::StopCondition,
                    "--max-waits " + std::to_string(options_.max_waits),
                    options_.fail_at_limit ? RUN_LIMIT_PASSED : RUN_OK);
        ++input_waits_;
        const GraphicsState& g = engine_.graphicsState();
        const bool page = g.context && g.context->textWaitKind() == 2;
        bool chosen = options_.shot_every_wait;
        // The count was raised above, so the first wait is 1, as in --shot-waits. The pictures are
        // taken before this wait gets its input, and so show it as a player would meet it.
        for (int64_t n : options_.shot_waits) chosen |= n == input_waits_;
        if (chosen) shot(numbered("wait", input_waits_, 5, options_.format));
        if (page && options_.shot_pages) shot(numbered("page", input_waits_, 5, options_.format));
    }
    // Counts every call for this wait, shots and pauses included: the 1000th is still carried out,
    // the 1001st stops the run.
    if (++actions_this_wait_ > MAX_ACTIONS_PER_WAIT)
        stopRun(Outcome::InputMisfit,
                "wait " + std::to_string(input_waits_) + " at " + position() + " took " +
                    std::to_string(MAX_ACTIONS_PER_WAIT) + " inputs without ending",
                RUN_INPUT_MISFIT);

    if (!keep_clicking_ && next_action_ < actions_.size()) {
        const RunAction action = actions_[next_action_++];
        perform(action);
        return true;
    }
    // The defaults: a selection takes its first (or a random) choice, every other wait a click.
    // Waits that follow one another without a script step in between (a menu
    // that a left click never closes) would take them for ever.
    if (new_wait && ++default_waits_in_place_ > MAX_ACTIONS_PER_WAIT)
        stopRun(Outcome::InputMisfit,
                "the defaults answered " + std::to_string(MAX_ACTIONS_PER_WAIT) + " waits at " + position() +
                    " without the script moving on",
                RUN_INPUT_MISFIT);
    // Open choices alone are not enough: the engine must also be in a button wait, as the choice
    // is made by clicking its button.
    const bool selection = (engine_.eventMode() & BUTTON_WAIT) && choices_open_ && !choices_.empty();
    if (selection) {
        int n = 1;
        // Numbers start at 1: with 3 choices, a random value of 7 gives 1 + 7 % 3 = 2.
        if (options_.random_choices) n = 1 + static_cast<int>(nextRandom() % choices_.size());
        RunAction a;
        a.kind = RunActionKind::Choose;
        a.a = n;
        if (clickButton(n, "choice", a)) return true;
    }
    click(SDL_BUTTON_LEFT);
    return true;
}

void RunSession::perform(const RunAction& a) {
    EngineClock& clock = engine_.engineClock();
    switch (a.kind) {
        case RunActionKind::Click: click(SDL_BUTTON_LEFT); return;
        case RunActionKind::RightClick: click(SDL_BUTTON_RIGHT); return;
        case RunActionKind::WheelUp: click(SDL_BUTTON_WHEELUP); return;
        case RunActionKind::WheelDown: click(SDL_BUTTON_WHEELDOWN); return;
        case RunActionKind::Key:
            clock.inject(makeKeyEvent(true, static_cast<SDLKey>(a.a)));
            clock.inject(makeKeyEvent(false, static_cast<SDLKey>(a.a)));
            return;
        case RunActionKind::Move:
            pointer_x_ = a.a;
            pointer_y_ = a.b;
            clock.inject(makeMotionEvent(pointer_x_, pointer_y_));
            return;
        case RunActionKind::Choose:
            if (!choices_open_ || a.a > static_cast<int>(choices_.size())) {
                stopRun(Outcome::InputMisfit,
                        "input line " + std::to_string(a.line) + ": " + describeAction(a) + " at wait " +
                            std::to_string(input_waits_) + " (" + position() + "), which offers " +
                            (choices_open_ ? std::to_string(choices_.size()) + " choices" : "no selection"),
                        RUN_INPUT_MISFIT);
            }
            // Choice N is clicked as button N, so the selection must have shown its buttons;
            // otherwise clickButton stops the run.
            clickButton(a.a, "choice", a);
            return;
        case RunActionKind::Button: clickButton(a.a, "button", a); return;
        case RunActionKind::Wait: {
            // Something to wait for that no handler takes: only the time passes.
            SDL_Event nothing = makeUserEvent(SDL_NUMEVENTS - 1);
            clock.injectAt(clock.now() + static_cast<uint32_t>(a.a), nothing);
            return;
        }
        // Injects nothing, so the wait goes on and the next call takes the next action.
        case RunActionKind::Shot: shot(numbered("shot", ++shots_, 5, options_.format)); return;
        case RunActionKind::KeepClicking:
            // From the next call on, answerWait skips the remaining actions; this wait gets a
            // plain click, even if it is a selection.
            keep_clicking_ = true;
            click(SDL_BUTTON_LEFT);
            return;
        case RunActionKind::Stop:
            stopRun(Outcome::StopCondition, "stop at input line " + std::to_string(a.line), RUN_OK);
            return;
    }
}

void RunSession::click(int button) {
    EngineClock& clock = engine_.engineClock();
    clock.inject(makeMouseButtonEvent(true, button, pointer_x_, pointer_y_));
    clock.inject(makeMouseButtonEvent(false, button, pointer_x_, pointer_y_));
}

bool RunSession::clickButton(int number, const char* what, const RunAction& action) {
    auto it = buttons_.find(number);
    if (it == buttons_.end()) {
        stopRun(Outcome::InputMisfit,
                (action.line ? "input line " + std::to_string(action.line) + ": " : std::string()) +
                    describeAction(action) + ": no " + what + " " + std::to_string(number) + " at wait " +
                    std::to_string(input_waits_) + " (" + position() + ")",
                RUN_INPUT_MISFIT);
        return false;
    }
    // The centre of the hit area: x 100 and w 51 give 125. The motion event goes in before the
    // press so that the engine first sees the pointer over the button.
    pointer_x_ = it->second.x + it->second.w / 2;
    pointer_y_ = it->second.y + it->second.h / 2;
    engine_.engineClock().inject(makeMotionEvent(pointer_x_, pointer_y_));
    click(SDL_BUTTON_LEFT);
    return true;
}

uint32_t RunSession::nextRandom() {
    // xorshift32: the same sequence on every machine.
    uint32_t x = random_state_;
    // These shifts map a non-zero state to another non-zero one, so the constructor's check is
    // enough.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    random_state_ = x;
    return x;
}

// ---- Stopping ---------------------------------------------------------------

void RunSession::checkLimits() {
    const int64_t now = engine_.engineClock().now();
    // The limit itself is allowed: with 5000, a time of 5000 goes on and 5001 stops. A given limit
    // replaces the default one, even if it is larger.
    if (options_.max_virtual_ms >= 0 && now > options_.max_virtual_ms)
        stopRun(options_.fail_at_limit ? Outcome::LimitPassed : Outcome::StopCondition,
                "--max-virtual-ms " + std::to_string(options_.max_virtual_ms),
                options_.fail_at_limit ? RUN_LIMIT_PASSED : RUN_OK);
    if (options_.max_virtual_ms < 0 && now > DEFAULT_VIRTUAL_MS_LIMIT)
        stopRun(Outcome::LimitPassed, "the virtual time limit of " + std::to_string(DEFAULT_VIRTUAL_MS_LIMIT) + " ms",
                RUN_LIMIT_PASSED);
}

void RunSession::stopRun(Outcome outcome, const std::string& reason, int status) {
    if (outcome_ != Outcome::Running) return;
    // Set before exitProcess, because finish reads the outcome to tell a requested stop from a
    // script error.
    outcome_ = outcome;
    stop_reason_ = reason;
    status_ = status;
    if (outcome == Outcome::InputMisfit) std::fprintf(stderr, "korvane-run: %s\n", reason.c_str());
    engine_.exitProcess(status);
}

std::string RunSession::position() const {
    const LabelEntry& label = engine_.currentLabel();
    const int line = label.first_line + engine_.currentLine();
    std::string where = "*" + label.name + " line " + std::to_string(engine_.currentLine());
    if (!line_map_ready_) return where;
    const SourceLine s = line_map_.locate(line);
    return s.file + ":" + std::to_string(s.line) + " (" + where + ")";
}

int RunSession::finish(int engine_status) {
    if (finished_) return status_;
    finished_ = true;
    if (outcome_ == Outcome::Running) {
        if (engine_status == 0) {
            outcome_ = Outcome::End;
            status_ = RUN_OK;
        } else {
            outcome_ = Outcome::ScriptError;
            status_ = RUN_SCRIPT_ERROR;
            std::fprintf(stderr, "korvane-run: the game stopped on an error at %s\n", position().c_str());
        }
    }
    // Applies to a game that reached its end; a run stopped by a condition or an input action
    // keeps status 0 despite missing resources.
    if (status_ == RUN_OK && outcome_ == Outcome::End && !missing_.empty()) status_ = RUN_MISSING;
    // Drawing done after the last wait has no following wait to photograph it.
    if (frame_pending_ && options_.shot_frames) {
        frame_pending_ = false;
        shot(numbered("frame", ++frames_, 6, options_.format));
    }
    writeOutputs();
    const double real_s = static_cast<double>(realMs() - real_start_ms_) / 1000.0;
    std::fprintf(stdout, "korvane-run: %s; %" PRId64 " lines, %" PRId64 " waits (%" PRId64 " for input), %" PRIu32
                 " ms virtual time, %.3f s real time; status %d\n",
                 stop_reason_.empty() ? (outcome_ == Outcome::End ? "the game reached its end" : "the game stopped on an error")
                                      : ("stopped: " + stop_reason_).c_str(),
                 lines_, waits_, input_waits_, engine_.engineClock().now(), real_s, status_);
    std::fflush(stdout);
    return status_;
}

void RunSession::shot(const std::string& name) {
    if (shots_dir_.empty()) return;
    const Surface16& s = engine_.graphicsState().screen;
    std::string bytes;
    const bool ok = options_.format == ShotFormat::Png ? encodePng(s.pixels, s.w, s.h, s.pitch, &bytes)
                                                       : encodeBmp(s.pixels, s.w, s.h, s.pitch, &bytes);
    if (!ok || !platformWriteHostFileAtomic(shots_dir_ + "/" + name, bytes.data(), bytes.size()))
        std::fprintf(stderr, "korvane-run: cannot write the screenshot %s\n", name.c_str());
    else
        ++shots_written_;
}

std::string RunSession::summaryText() const {
    std::string s;
    const char* result = "";
    switch (outcome_) {
        // finish has replaced Running by the time the summary is written.
        case Outcome::Running:
        case Outcome::End: result = "the game reached its end"; break;
        case Outcome::StopCondition: result = "stopped"; break;
        case Outcome::ScriptError: result = "script error"; break;
        case Outcome::LimitPassed: result = "limit passed"; break;
        case Outcome::InputMisfit: result = "input did not fit"; break;
    }
    s += std::string("result: ") + result + (stop_reason_.empty() ? "" : ": " + stop_reason_) + "\n";
    s += "status: " + std::to_string(status_) + "\n";
    s += "stopped at: " + position() + "\n";
    s += "lines run: " + std::to_string(lines_) + "\n";
    s += "steps: " + std::to_string(steps_) + "\n";
    s += "waits passed: " + std::to_string(waits_) + "\n";
    s += "waits for input: " + std::to_string(input_waits_) + "\n";
    s += "virtual time: " + std::to_string(engine_.engineClock().now()) + " ms\n";
    s += "choices taken: " + std::to_string(choices_taken_) + "\n";
    s += "screenshots: " + std::to_string(shots_written_) + "\n";
    s += "labels reached: " + std::to_string(label_order_.size()) + "\n";
    for (const std::string& l : label_order_) s += "  *" + l + " x" + std::to_string(label_visits_.at(l)) + "\n";
    s += "missing resources: " + std::to_string(missing_.size()) + "\n";
    for (const std::string& m : missing_) s += "  " + m + "\n";
    return s;
}

void RunSession::writeOutputs() {
    if (options_.output_dir.empty()) return;
    const std::string& dir = options_.output_dir;
    bool ok = writeText(dir + "/transcript.txt", transcript_.finished());
    // &= is used because && would skip the remaining files after a failure.
    ok &= writeText(dir + "/sounds.txt", sounds_);
    ok &= writeText(dir + "/summary.txt", summaryText());
    if (!ok) std::fprintf(stderr, "korvane-run: cannot write the outputs into %s\n", dir.c_str());
}
