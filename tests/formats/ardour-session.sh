# Sourced by the Ardour scripts: checks that the tools named by ARDOUR_TOOLS are installed (exit
# 77 when not), finds Ardour's library folder (libdir), makes a scratch folder removed on exit
# (scratch) and, for kind vst3, indexes the built VST3 with Ardour's scanner (headless Ardour
# lists only the VST3 plug-ins it has indexed). Needs kind, ARDOUR_TOOLS and script_name.
for tool in $ARDOUR_TOOLS; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$script_name: $tool is not installed"; exit 77; }
done
libdir="$(dirname "$(readlink -f "$(command -v ardour7-lua)")")"
[ -x "$libdir/ardour-vst3-scanner" ] || libdir=/usr/lib/ardour7

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tavi-ardour-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

if [ "$kind" = vst3 ]; then
    LD_LIBRARY_PATH="$libdir" "$libdir/ardour-vst3-scanner" -q -f "$VST3_PATH/Tavi.vst3" || exit 1
fi
