#!/usr/bin/env bash
# Installs the dependencies, builds the plug-in and the tests (Release, -O2) and runs the test suite,
# then the sanitizer and fuzzing stage (scripts/sanitizers.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

jobs=$(nproc)
build=build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"
(cd "$build" && ctest --output-on-failure -j "$jobs")
# Hosted editors are embedded in X11 windows, and the on-screen editor cases need real windows and the
# X pointer: those cases run on a virtual display.
(cd "$build" && xvfb-run -a ctest --output-on-failure -R HostEditor)
(cd "$build" && VEXLO_DRIVE_POINTER=1 xvfb-run -a ctest --output-on-failure -L display)

bash scripts/sanitizers.sh
