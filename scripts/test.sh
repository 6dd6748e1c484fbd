#!/usr/bin/env bash
# Installs the dependencies, builds Korvane with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the whole test suite, then short bounded runs
# of the fuzz targets (a fixed seed, so a run can be repeated). Exits non-zero on
# any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
build=${KORVANE_TEST_BUILD:-build-test}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON -DKORVANE_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 300)

if command -v clang++ >/dev/null && ls fuzz/*.cpp >/dev/null 2>&1; then
  fuzz_build=${KORVANE_FUZZ_BUILD:-build-fuzz}
  CC=clang CXX=clang++ cmake -S . -B "$fuzz_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVANE_FUZZ=ON -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF >/dev/null
  cmake --build "$fuzz_build" -j "$jobs"
  for target in "$fuzz_build"/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="fuzz/corpus/${name#fuzz_}"
    mkdir -p "$fuzz_build/corpus/$name"
    echo "fuzz: $name (30 s)"
    "$target" -seed=1 -max_total_time=30 -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$fuzz_build/$name-" \
      "$fuzz_build/corpus/$name" $( [ -d "$corpus" ] && echo "$corpus" ) >"$fuzz_build/$name.log" 2>&1 \
      || { tail -50 "$fuzz_build/$name.log"; exit 1; }
  done
fi
