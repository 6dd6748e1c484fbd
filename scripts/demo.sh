#!/usr/bin/env bash
# Installs the dependencies, builds Korvane and plays the bundled demo game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)" --target korvane --target korvane-run

game=examples/demo
font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  cat >&2 <<MSG
demo: no display found (DISPLAY and WAYLAND_DISPLAY are unset).
  Run it on a desktop session, or headless with the dummy drivers:
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy bash scripts/demo.sh
  or under a virtual X server:  xvfb-run -s "-screen 0 640x480x24" bash scripts/demo.sh
MSG
  exit 1
fi
exec build/korvane --root "$game" --font "$font" "$@"
