#!/usr/bin/env bash
# Builds the committed tree (as a fresh clone has it) in a temporary folder with a home folder
# of its own that has no ~/.config, then checks that the build left nothing new outside its own
# build folder: nothing in the temporary home, no new file in the real home's hidden folders
# (but the compiler cache), no change in the checkout's or the copy's tracked tree, and no file
# of ours in the system temporary folder. The product is built, not the test suite.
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
build_dir="$(cd "$build_dir" && pwd)"
scratch="$(mktemp -d "$build_dir/clean-build-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/src" "$scratch/home"
git -C "$here" archive HEAD | tar -x -C "$scratch/src"
git -C "$scratch/src" init -q && git -C "$scratch/src" add -A && git -C "$scratch/src" -c user.name=check -c user.email=check@localhost commit -qm copy

# What exists outside the build folders: the places a build could write to by mistake.
listing() {
    {
        find "$scratch/home" -mindepth 1
        find "$real_home" -mindepth 1 -maxdepth 1 -name '.*' -print0 2>/dev/null |
            xargs -0 -r -I{} find {} -xdev \( -path "$CCACHE_DIR" -o -path "$here" -o -path "$build_dir" \) -prune -o -print
        git -C "$here" status --porcelain --untracked-files=all | sed "s|^|checkout: |"
        git -C "$scratch/src" status --porcelain --untracked-files=all | sed "s|^|clean copy: |"
        find /tmp "${TMPDIR:-/tmp}" -xdev -mindepth 1 -maxdepth 1 \( -iname '*tavi*' -o -iname '*juce*' \)
    } 2>/dev/null | sort -u
}
listing >"$scratch/before.txt"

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

listing >"$scratch/after.txt"
changed="$(comm -13 "$scratch/before.txt" "$scratch/after.txt")"
if [ -n "$changed" ]; then
    echo "check-clean-build: building wrote outside its build folder:" >&2
    echo "$changed" | head -n 20 >&2
    exit 1
fi
echo "check-clean-build: nothing outside the build folder changed"
