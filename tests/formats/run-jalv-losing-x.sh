#!/usr/bin/env bash
# Runs jalv (tests/formats/run-jalv.sh) with an X server of its own, stops that server two
# seconds in, and only then passes this script's standard input on to jalv: a plug-in that held
# an X connection without any editor would have taken jalv down with the server.
# Usage: run-jalv-losing-x.sh PLUGIN_URI < commands
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tavi-jalv-x-XXXXXX")"
Xvfb -displayfd 3 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 200); do [ -s "$scratch/display" ] && break; sleep 0.05; done
if [ ! -s "$scratch/display" ]; then
    echo "run-jalv-losing-x: the X server did not start" >&2
    kill "$xpid" 2>/dev/null
    rm -rf "$scratch"
    exit 3
fi
export DISPLAY=":$(cat "$scratch/display")"

(sleep 2; kill "$xpid"; wait "$xpid" 2>/dev/null; echo "x server stopped" >&2; sleep 1; cat) | "$here/run-jalv.sh" "$1"
status=$?
rm -rf "$scratch"
exit $status
