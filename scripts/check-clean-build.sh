#!/usr/bin/env bash
# Builds the committed tree (as a fresh clone has it) in a temporary folder with a home folder
# of its own that has no ~/.config, then checks that the build changed nothing outside its
# own folder: not the temporary home, not the real home (but for the compiler cache), not the
# checkout, and no file of ours in the system temporary folder. The product is built, not the
# test suite.
#
#   scripts/check-clean-build.sh [BUILD_DIR]
#
# The temporary folder lies inside BUILD_DIR (default build/) and is removed afterwards, so
# with CCACHE_BASEDIR at the checkout the compiler cache of an earlier build is reused.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-${BUILD_DIR:-$here/build}}"
jobs="${JOBS:-$(nproc)}"
real_home="$HOME"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
# The copy's files are seconds old: let the cache trust them anyway (they do not change while built).
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-include_file_mtime,include_file_ctime}"
export CCACHE_DIR="${CCACHE_DIR:-$(ccache -k cache_dir 2>/dev/null || echo "$real_home/.cache/ccache")}"

mkdir -p "$build_dir"
scratch="$(mktemp -d "$build_dir/clean-build-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/src" "$scratch/home"
git -C "$here" archive HEAD | tar -x -C "$scratch/src"

marker="$scratch/marker"
touch "$marker"
sleep 1

echo "check-clean-build: building the committed tree in $scratch/src"
start=$(date +%s)
if ! env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$scratch/home" \
        bash -c 'cmake -S "$1/src" -B "$1/src/build" -DCMAKE_BUILD_TYPE=Release -DTAVI_BUILD_TESTS=OFF >"$1/build.log" 2>&1 &&
                 cmake --build "$1/src/build" --parallel "$2" >>"$1/build.log" 2>&1' _ "$scratch" "$jobs"; then
    tail -n 30 "$scratch/build.log" >&2
    echo "check-clean-build: the build of a clean tree failed (log above)" >&2
    exit 1
fi
echo "check-clean-build: built in $(( $(date +%s) - start )) s"

# Anything newer than the marker outside the clean tree's build folder is a write the build made.
changed="$(
    {
        find "$scratch/home" -mindepth 1
        find "$scratch/src" -mindepth 1 -path "$scratch/src/build" -prune -o -newer "$marker" -print
        find "$real_home" -xdev \( -path "$CCACHE_DIR" -o -path "$here" -o -path "$build_dir" \) -prune -o -newer "$marker" -print
        find "$here" -xdev \( -path "$build_dir" -o -path "$here/build*" -o -path "$here/.git" \) -prune -o -newer "$marker" -print
        # Other programs of the machine write here too: only names of ours count.
        find /tmp "${TMPDIR:-/tmp}" -xdev -mindepth 1 -maxdepth 1 -newer "$marker" \( -iname '*tavi*' -o -iname '*juce*' \) -print
    } 2>/dev/null | grep -v -x -F -e "$real_home" -e "$here" || true
)"
if [ -n "$changed" ]; then
    echo "check-clean-build: building wrote outside its build folder:" >&2
    echo "$changed" | head -n 20 >&2
    exit 1
fi
echo "check-clean-build: nothing outside the build folder changed"
