#!/usr/bin/env bash
# Names, in one line, every tool the test command needs that this machine lacks, and exits 1;
# silent when all are there. The sanitizer stage's tools are checked unless
# TAVI_SKIP_SANITIZERS=1.
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

tools=(cmake ctest c++ pkg-config patch git Xvfb jackd jack_wait jalv)
if [ "${TAVI_SKIP_SANITIZERS:-0}" != 1 ]; then
    tools+=(clang clang++)
fi

missing=()
for t in "${tools[@]}"; do
    command -v "$t" >/dev/null 2>&1 || missing+=("$t")
done
if [ "${TAVI_SKIP_SANITIZERS:-0}" != 1 ]; then
    # Without a symbolizer, sanitizer stacks stay bare addresses and no suppression matches.
    source "$here/scripts/sanitizer-env.sh"
    [ -n "${ASAN_SYMBOLIZER_PATH:-}" ] || missing+=("llvm-symbolizer")
fi

if [ "${#missing[@]}" -gt 0 ]; then
    echo "missing for the tests: ${missing[*]} (scripts/install-deps.sh installs them)" >&2
    exit 1
fi
