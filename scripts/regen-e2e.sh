#!/usr/bin/env bash
# Writes the expected outputs of the end-to-end games (tests/e2e/games/*/expected/)
# anew from what korvane-run makes of them now. Run it when a change of the
# transcripts, summaries or screenshots is intended, and review the diff.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
[ -d "$build" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKORVANE_BENCH=OFF
cmake --build "$build" -j"${JOBS:-6}" --target korvane-run test_e2e
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KORVANE_REGEN_E2E=1 "$build/tests/test_e2e"
git status --short tests/e2e
