#!/usr/bin/env bash
# Runs one command on an X server of its own, so GUI tests running side by side never share
# keyboard focus or windows. Xvfb picks a free display itself (-displayfd): no races.
set -u
dir="$(mktemp -d /tmp/tavi-xvfb-XXXXXX)"
fifo="$dir/display"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 2048x1600x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 display <"$fifo"
rm -rf "$dir"
if [ -z "${display:-}" ]; then
    kill "$xvfb_pid" 2>/dev/null
    echo "with-xvfb: Xvfb did not start" >&2
    exit 1
fi
DISPLAY=":$display" "$@"
status=$?
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit $status
