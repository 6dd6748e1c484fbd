#include "tests/support/engine_session.h"

#include <cstdlib>

namespace korvane_test {

EngineSession::EngineSession() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

int EngineSession::start() {
    engine_ = std::make_unique<KorvaneLabel>();
    engine_->setResourceRoot(game.path());
    engine_->font_path = testFontPath();
    exit_status_ = -1000;
    engine_->setProcessExit([this](int status) { exit_status_ = status; });
    if (configure) configure(*engine_);
    return engine_->initEngine();
}

bool EngineSession::run() {
    if (start() != 0) return false;
    engine_->executeLabel();
    return true;
}

}  // namespace korvane_test
