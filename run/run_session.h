// One unattended run: the engine on the virtual clock, answered at every wait
// for input from the input actions (or the defaults), watched through the
// run observer, with its outputs written when the game stops.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "check/script_files.h"
#include "run/input_script.h"
#include "run/run_observer.h"
#include "run/run_options.h"
#include "run/transcript.h"

class KorvaneLabel;

class RunSession : public RunObserver {
public:
    RunSession(KorvaneLabel& engine, const RunOptions& options, std::vector<RunAction> actions);
    ~RunSession() override;
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

    // Prepares the output folder and the directory the game runs in; false
    // (with a message on standard error) when that cannot be done.
    bool prepare();
    // The engine's root directory for the run.
    const std::string& gameRoot() const { return root_; }
    // Hooks the run into the engine before initEngine: the virtual clock, its
    // starved hook, the observer, a stop observer that writes the outputs.
    // The process's status is finish()'s, which the host applies.
    void attachBeforeInit();
    // After initEngine: frames presented are watched.
    void attachAfterInit();
    // Writes the outputs (once) and gives the status the process ends with,
    // for the engine's status.
    int finish(int engine_status);
    int status() const { return status_; }
    std::string transcriptText() const { return transcript_.finished(); }

    // RunObserver
    void step(const std::string& label, int line) override;
    void textLine(const char* token, int offset, bool name_tags, bool zenkakko, bool stops_at_wait) override;
    void choicesOffered(const std::vector<std::string>& texts) override;
    void choiceOffered(const std::string& text) override;
    void choiceTaken(int number) override;
    void buttonWaitBegins() override;
    void buttonShown(int number, const RunRect& rect) override;
    void menuOpened() override;
    void menuClosed(bool game_wait_back) override;
    void soundRequested(const char* kind, const char* name, int channel, bool loop) override;
    void resourceMissing(const char* kind, const char* name) override;
    void waitStarted(int event_mode, int timeout) override;

private:
    enum class Outcome { Running, End, StopCondition, ScriptError, LimitPassed, InputMisfit };

    bool answerWait();              // the clock's starved hook
    void perform(const RunAction& action);
    void click(int button);
    bool clickButton(int number, const char* what, const RunAction& action);
    void stopRun(Outcome outcome, const std::string& reason, int status);
    void checkLimits();
    std::string position() const;
    void shot(const std::string& name);
    void writeOutputs();
    std::string summaryText() const;
    uint32_t nextRandom();

    KorvaneLabel& engine_;
    RunOptions options_;
    std::vector<RunAction> actions_;
    size_t next_action_ = 0;
    bool keep_clicking_ = false;

    std::string root_;        // where the engine runs (engine path)
    std::string temp_root_;   // a temporary game directory, removed at the end
    std::string shots_dir_;
    ScriptLineMap line_map_;
    bool line_map_ready_ = false;

    // What the run saw.
    Transcript transcript_;
    std::string sounds_;
    std::vector<std::string> missing_;
    std::vector<std::string> choices_;
    bool choices_open_ = false;
    int64_t choices_taken_ = 0;
    std::map<int, RunRect> buttons_;
    std::map<int, RunRect> game_buttons_;  // the game's, while a system menu shows its own
    int64_t steps_ = 0;
    int64_t lines_ = 0;
    const std::string* last_label_ = nullptr;
    int last_line_ = -1;
    std::vector<std::string> label_order_;
    std::map<std::string, int64_t> label_visits_;
    int64_t waits_ = 0;         // every wait
    int64_t input_waits_ = 0;   // waits answered with input
    int64_t wait_serial_ = 0;
    int64_t answered_serial_ = -1;
    int actions_this_wait_ = 0;
    int default_waits_in_place_ = 0;  // waits answered by the defaults since the script last moved
    int64_t shots_ = 0;         // shot actions
    int64_t shots_written_ = 0;
    int64_t frames_ = 0;
    bool frame_pending_ = false;
    int pointer_x_ = 0, pointer_y_ = 0;
    uint32_t random_state_ = 1;

    Outcome outcome_ = Outcome::Running;
    std::string stop_reason_;
    int status_ = RUN_OK;
    bool finished_ = false;
    uint64_t real_start_ms_ = 0;
};
