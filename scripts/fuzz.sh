#!/usr/bin/env bash
# Runs libFuzzer targets (tests/fuzz/) on their seed corpora.
#
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]   one target for SECONDS
#   scripts/fuzz.sh all MINUTES                             every target for MINUTES each
#   scripts/fuzz.sh list                                    the targets
#
# Builds the ASan+UBSan tree (build-asan, or SANITIZE_BUILD_DIR) first when it is missing, else
# just the targets. Inputs that reach new code go to build-asan/fuzz/corpus/TARGET; the seeds in
# tests/fuzz/corpus/TARGET are only read. A crashing input is written to build-asan/fuzz/artifacts/:
# once the bug is fixed, copy it into tests/fuzz/corpus/TARGET/ so every later run replays it.
# One target ends with libFuzzer's statistics. "all" runs JOBS targets at a time (default: half
# the cores), logs each to build-asan/fuzz/logs/TARGET.log and ends with a table of runs,
# executions per second, coverage and the outcome of each; it fails when any target found a crash.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${SANITIZE_BUILD_DIR:-$here/build-asan}"
jobs="${JOBS:-$(( ($(nproc) + 1) / 2 ))}"
work="$build_dir/fuzz"

usage() { sed -n '2,14p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 2; }
targets() { ls "$here/tests/fuzz/corpus"; }

[ $# -ge 1 ] || usage
if [ "$1" = list ]; then
    targets
    exit 0
fi
[ $# -ge 2 ] && [[ "$2" =~ ^[0-9]+$ ]] || usage

ensure_built() {
    if [ ! -f "$build_dir/CMakeCache.txt" ]; then
        SANITIZE_BUILD_DIR="$build_dir" JOBS="${JOBS:-$(nproc)}" bash "$here/scripts/sanitize.sh" asan --build-only
    fi
    cmake --build "$build_dir" --parallel "${JOBS:-$(nproc)}" --target "$@"
}

# run_target TARGET SECONDS [options...]: the target on its work corpus and its seeds.
run_target() {
    local target="$1" seconds="$2"
    shift 2
    mkdir -p "$work/corpus/$target" "$work/artifacts"
    "$build_dir/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/artifacts/$target-" "$@" \
        "$work/corpus/$target" "$here/tests/fuzz/corpus/$target"
}

if [ "$1" != all ]; then
    target="$1"; seconds="$2"; shift 2
    [ -d "$here/tests/fuzz/corpus/$target" ] || { echo "unknown fuzz target: $target (see: scripts/fuzz.sh list)" >&2; exit 2; }
    ensure_built "$target"
    source "$here/scripts/sanitizer-env.sh"
    run_target "$target" "$seconds" "$@"
    exit 0
fi

minutes="$2"
mapfile -t all < <(targets)
ensure_built "${all[@]}"
source "$here/scripts/sanitizer-env.sh"
mkdir -p "$work/logs"
rm -f "$work/logs/"*.status
echo "fuzzing ${#all[@]} targets for $minutes min each, $jobs at a time; logs in $work/logs"

running=0
for target in "${all[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    ( status=0; run_target "$target" $((minutes * 60)) > "$work/logs/$target.log" 2>&1 || status=$?
      echo "$status" > "$work/logs/$target.status" ) &
    running=$((running + 1))
done
wait

failed=0
printf '%-18s %12s %8s %8s %8s  %s\n' target runs exec/s cov ft outcome
for target in "${all[@]}"; do
    log="$work/logs/$target.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    status=$(cat "$work/logs/$target.status" 2>/dev/null || echo 1)
    outcome=ok
    if [ "$status" != 0 ]; then
        outcome="FAILED (exit $status; see $log)"
        failed=1
    fi
    printf '%-18s %12s %8s %8s %8s  %s\n' "$target" "${runs:--}" "${rate:--}" "${cov:--}" "${ft:--}" "$outcome"
done
exit "$failed"
