#!/usr/bin/env bash
# Builds everything and runs the whole test suite (GUI tests under a virtual X server).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
jobs="${JOBS:-$(nproc)}"

# What the suite needs is installed first, then checked: a missing tool is named in one line
# before anything is built.
bash "$here/scripts/install-deps.sh"
bash "$here/scripts/check-prereqs.sh"

bash "$here/scripts/build.sh" "$@"
# Each test runs on an X server of its own (tests/with-xvfb.sh), so no outer one is needed.
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 900

# A clean copy of the committed tree builds and writes nothing outside its build folder.
if git -C "$here" rev-parse --verify -q HEAD >/dev/null; then
    JOBS="$jobs" bash "$here/scripts/check-clean-build.sh" "$build_dir"
else
    echo "check-clean-build: skipped (not a git checkout)"
fi

# The same suite under AddressSanitizer + UndefinedBehaviorSanitizer (clang, a build folder of
# its own), with a short libFuzzer run of each fuzz target. TAVI_SKIP_SANITIZERS=1 skips it.
if [ "${TAVI_SKIP_SANITIZERS:-0}" != 1 ]; then
    JOBS="$jobs" bash "$here/scripts/sanitize.sh" asan --fuzz-seconds "${TAVI_FUZZ_SECONDS:-10}"
fi
