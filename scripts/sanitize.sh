#!/usr/bin/env bash
# Builds everything (plug-ins, tools, tests) with sanitizers, in a build folder of its own, and
# runs the whole test suite.
#
#   scripts/sanitize.sh asan [--fuzz-seconds N] [--build-only]
#       clang++, AddressSanitizer + UndefinedBehaviorSanitizer (every UB report is fatal), in build-asan.
#       Also builds the libFuzzer targets of tests/fuzz; the test run includes each of them for
#       N seconds (default 20) on its committed seed corpus.
#   scripts/sanitize.sh tsan [--build-only]
#       clang++, ThreadSanitizer, in build-tsan. The thread stress test runs for
#       TAVI_STRESS_SECONDS (default 5 here) instead of its short default.
#
#   --build-only   configure and build, run nothing (scripts/fuzz.sh uses it).
#
# Environment: JOBS (parallel build and test jobs, default: all cores), SANITIZE_BUILD_DIR
# (build folder instead of build-asan / build-tsan). Reports from third-party libraries that
# we cannot fix are suppressed by the files in tests/sanitizers/, each line with its reason.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"

usage() { sed -n '2,17p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 2; }

[ $# -ge 1 ] || usage
variant="$1"; shift
fuzz_seconds=20
build_only=0
while [ $# -gt 0 ]; do
    case "$1" in
        --fuzz-seconds) [ $# -ge 2 ] || usage; fuzz_seconds="$2"; shift 2 ;;
        --build-only) build_only=1; shift ;;
        *) usage ;;
    esac
done
[[ "$fuzz_seconds" =~ ^[0-9]+$ ]] || usage

case "$variant" in
    asan)
        build_dir="${SANITIZE_BUILD_DIR:-$here/build-asan}"
        # fuzzer-no-link gives every file the coverage hooks libFuzzer steers by; only the fuzz
        # executables link the fuzzer runtime itself.
        sanitizers="address,undefined,fuzzer-no-link"
        extra_flags="-fno-sanitize-recover=undefined -fsanitize-ignorelist=$here/tests/sanitizers/ubsan-ignorelist.txt"
        extra_cmake=(-DTAVI_FUZZ=ON -DTAVI_FUZZ_SECONDS="$fuzz_seconds")
        ;;
    tsan)
        build_dir="${SANITIZE_BUILD_DIR:-$here/build-tsan}"
        sanitizers="thread"
        extra_flags=""
        extra_cmake=(-DTAVI_FUZZ=OFF)
        ;;
    *) usage ;;
esac

# ccache hashes the command line, not the files a flag names: make it hash the ignore list too.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
export CCACHE_EXTRAFILES="$here/tests/sanitizers/ubsan-ignorelist.txt"

command -v clang++ >/dev/null || { echo "clang++ is missing: run scripts/install-deps.sh" >&2; exit 1; }

cmake -S "$here" -B "$build_dir" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$extra_flags" -DCMAKE_CXX_FLAGS="$extra_flags" \
    -DTAVI_SANITIZE="$sanitizers" \
    "${extra_cmake[@]}"
cmake --build "$build_dir" --parallel "$jobs"

[ "$build_only" -eq 1 ] && exit 0

source "$here/scripts/sanitizer-env.sh"
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ]; then
    echo "llvm-symbolizer is missing (Debian package llvm): sanitizer reports cannot be matched against the suppressions" >&2
    exit 1
fi
if [ "$variant" = tsan ]; then
    export TAVI_STRESS_SECONDS="${TAVI_STRESS_SECONDS:-5}"
fi

# Each test runs on an X server of its own (tests/with-xvfb.sh). Debian's hosts (jalv, lilv's
# lv2apply and lv2bench, Ardour, GStreamer, Qtractor's scanner) are not built with the sanitizers, so they cannot load the
# sanitized modules, and Debian's plug-ins that the bench hosts are not built with them either:
# their tests are left to the plain build. So is the render on an emulated processor without
# AVX2: user-mode emulation cannot map the address sanitizer's shadow memory.
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 1800 --exclude-regex '^((Jalv|LilvTools|Ardour|GStreamer|QtractorScan|RenderToolOnABaselineProcessor)\.|BenchTool\.(FlagsSilentAndUnchangedHostedOutput|PicksOnePluginOfABundleByName|TimesTheInstalledPeers))'

