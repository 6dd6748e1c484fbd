#include "tests/support/engine_run.h"

#include <cstdlib>

namespace korvane_test {

EngineRun::EngineRun() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

int EngineRun::start() {
    engine_ = std::make_unique<KorvaneLabel>();
    engine_->setResourceRoot(game.path());
    engine_->font_path = testFontPath();
    exit_status_ = -1000;
    engine_->setProcessExit([this](int status) { exit_status_ = status; });
    if (configure) configure(*engine_);
    return engine_->initEngine();
}

bool EngineRun::run() {
    if (start() != 0) return false;
    engine_->executeLabel();
    return true;
}

}  // namespace korvane_test
