#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tools and the tests need.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git ccache
  juce-modules-source dpf-source
  libasound2-dev libjack-jackd2-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libfreetype-dev libfontconfig1-dev libgl-dev
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
  libgtest-dev libgmock-dev
  lv2-dev liblilv-dev lilv-utils jalv jackd2 libsndfile1-dev
  xvfb xauth fonts-dejavu-core
  sox
  ardour
  calf-plugins zam-plugins
  libmysofa-dev libmysofa1
  gstreamer1.0-tools gstreamer1.0-plugins-bad
  qtractor
  clang libclang-rt-14-dev llvm
  qemu-user
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  # sudo drops the environment: pass the non-interactive front end through it explicitly, so
  # no package (jackd2's realtime question) stops at a prompt.
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
