#!/usr/bin/env bash
# Configures and builds everything (plug-ins, tools, benchmark, tests) in BUILD_DIR.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
jobs="${JOBS:-$(nproc)}"
# Paths below the checkout enter the compiler cache relative to the build folder, so another
# checkout or a clean copy of the tree (scripts/check-clean-build.sh) reuses it.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"

bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" "$@"
cmake --build "$build_dir" --parallel "$jobs"
