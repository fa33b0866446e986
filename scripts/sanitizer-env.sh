# Sourced by sanitize.sh and fuzz.sh: run-time options of the sanitizers. Every report fails
# the run; leaks are checked at exit; third-party reports are suppressed by the files in
# tests/sanitizers/, each line with its reason.
supp="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export TSAN_OPTIONS="suppressions=$supp/tsan.supp:second_deadlock_stack=1:print_suppressions=0${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
# Stacks must be symbolised: the suppressions match function names. Debian's llvm installs the
# symbolizer as llvm-symbolizer (and llvm-symbolizer-14 beside clang 14).
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ]; then
    for symbolizer in llvm-symbolizer llvm-symbolizer-14 /usr/lib/llvm-14/bin/llvm-symbolizer; do
        if command -v "$symbolizer" >/dev/null 2>&1; then
            ASAN_SYMBOLIZER_PATH="$(command -v "$symbolizer")"
            export ASAN_SYMBOLIZER_PATH
            break
        fi
    done
fi
unset supp symbolizer
