#!/usr/bin/env bash
# Runs Debian's jalv headless on a JACK server of its own (dummy back end, no sound card):
# starts the server, waits until clients can connect, feeds jalv the commands given on this
# script's standard input, then stops the server cleanly so it leaves no registry entry behind.
# Usage: run-jalv.sh PLUGIN_URI < commands
set -u
uri="$1"
name="tavi-test-$$"
export JACK_DEFAULT_SERVER="$name" JACK_NO_AUDIO_RESERVATION=1

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tavi-jalv-XXXXXX")"
log="$scratch/jackd.log"
jackd --no-realtime --name "$name" -d dummy -r 48000 -p 512 >"$log" 2>&1 &
jack_pid=$!
stop_server() {
    kill -TERM "$jack_pid" 2>/dev/null
    wait "$jack_pid" 2>/dev/null
    rm -rf "$scratch"
}

if ! jack_wait --server "$name" --wait --timeout 20 >/dev/null 2>&1; then
    echo "run-jalv: the JACK server did not start:" >&2
    cat "$log" >&2
    stop_server
    exit 3
fi

jalv -n tavi-jalv "$uri"
status=$?
stop_server
exit $status
