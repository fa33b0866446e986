#!/usr/bin/env bash
# Copies the built plug-ins into the user's plug-in folders: ~/.vst3, ~/.clap, ~/.lv2.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
artefacts="$build_dir/Tavi_artefacts/${BUILD_TYPE:-Release}"

install_bundle() { # source destination-folder
    local src="$1" dest_dir="$2"
    [ -e "$src" ] || { echo "missing $src (build first)" >&2; exit 1; }
    mkdir -p "$dest_dir"
    rm -rf "$dest_dir/$(basename "$src")"
    cp -R "$src" "$dest_dir/"
    echo "installed $dest_dir/$(basename "$src")"
}

install_bundle "$artefacts/VST3/Tavi.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/Tavi.lv2" "$HOME/.lv2"
install_bundle "$artefacts/CLAP/Tavi.clap" "$HOME/.clap"
