#!/usr/bin/env bash
# Fresh Debian 12 machine to a rendered demo: installs the packages, builds everything,
# installs the plug-ins into ~/.vst3, ~/.clap and ~/.lv2, then renders a drum loop through
# a factory preset to out/demo.wav (with a picture of the motion in out/demo.png).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"

bash "$here/scripts/build.sh"
bash "$here/scripts/install-plugins.sh"

mkdir -p "$here/out"
"$build_dir/tools/tavi-render" --generate drums --seconds 8 --bpm 120 --playing \
    --preset "Celestial 360 Orbit" --plot "$here/out/demo.png" "$here/out/demo.wav"
echo "rendered $here/out/demo.wav and $here/out/demo.png"
