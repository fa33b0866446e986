#!/usr/bin/env bash
# Runs one libFuzzer target for a given time on its seed corpus.
#
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
#       TARGET: fuzz_state, fuzz_preset_xml, fuzz_favourites or fuzz_midi (tests/fuzz/).
#
# Builds the ASan+UBSan tree (build-asan, or SANITIZE_BUILD_DIR) first when it is missing, else
# just the target. Inputs that reach new code go to build-asan/fuzz/corpus/TARGET; the seeds in
# tests/fuzz/corpus/TARGET are only read. A crashing input is written to build-asan/fuzz/artifacts/:
# once the bug is fixed, copy it into tests/fuzz/corpus/TARGET/ so every later run replays it.
# Ends with libFuzzer's statistics (executions, executions per second).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${SANITIZE_BUILD_DIR:-$here/build-asan}"
jobs="${JOBS:-$(nproc)}"

if [ $# -lt 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
    sed -n '2,12p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
    exit 2
fi
target="$1"; seconds="$2"; shift 2

seeds="$here/tests/fuzz/corpus/$target"
[ -d "$seeds" ] || { echo "unknown fuzz target: $target" >&2; exit 2; }

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    SANITIZE_BUILD_DIR="$build_dir" bash "$here/scripts/sanitize.sh" asan --build-only
fi
cmake --build "$build_dir" --parallel "$jobs" --target "$target"

source "$here/scripts/sanitizer-env.sh"
work="$build_dir/fuzz"
mkdir -p "$work/corpus/$target" "$work/artifacts"
"$build_dir/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/$target-" "$@" \
    "$work/corpus/$target" "$seeds"
