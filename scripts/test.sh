#!/usr/bin/env bash
# Builds everything and runs the whole test suite (GUI tests under a virtual X server).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
jobs="${JOBS:-$(nproc)}"

bash "$here/scripts/build.sh" "$@"
# Each test runs on an X server of its own (tests/with-xvfb.sh), so no outer one is needed.
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 900
