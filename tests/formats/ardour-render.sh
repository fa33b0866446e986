#!/usr/bin/env bash
# Renders 20 s of a sine through the built plug-in in a headless Ardour session: ardour7-lua makes
# the session on Ardour's dummy back end (one track: Ardour's SinGen, then Tavi, at 60 BPM),
# ardour7-export renders its master bus. Exits 77 when Ardour is not installed.
# Usage: ardour-render.sh lv2|vst3 OUT.wav   (LV2_PATH / VST3_PATH name the built bundles' folders)
set -u
kind="$1"
out="$2"
script_name=ardour-render
ARDOUR_TOOLS="ardour7-lua ardour7-export"
source "$(dirname "${BASH_SOURCE[0]}")/ardour-session.sh"

cat >"$scratch/make.lua" <<'LUA'
local dir, kind = arg[1], arg[2]
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)
local s = create_session (dir, "tavi", 48000)
assert (s, "no session")
local tm = Temporal.TempoMap.fetch_writable ()
tm:set_tempo (Temporal.Tempo (60, 60, 4), Temporal.timepos_t (0))
Temporal.TempoMap.update (tm)
local t = s:new_audio_track (2, 2, nil, 1, "Tavi", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local gen = ARDOUR.LuaAPI.new_luaproc (s, "SinGen")
assert (not gen:isnil (), "no SinGen")
t:add_processor_by_index (gen, 0, nil, true)
local p
if kind == "lv2" then
  p = ARDOUR.LuaAPI.new_plugin (s, "https://tobrel.audio/plugins/tavi", ARDOUR.PluginType.LV2, "")
else
  p = ARDOUR.LuaAPI.new_plugin (s, "Tavi", ARDOUR.PluginType.VST3, "")
end
assert (not p:isnil (), "Tavi not found")
t:add_processor_by_index (p, 1, nil, true)
s:save_state ("", false, false, false, false, false)
print ("session made")
close_session ()
LUA

ardour7-lua "$scratch/make.lua" "$scratch/session" "$kind" >"$scratch/lua.log" 2>&1
if ! grep -q "session made" "$scratch/lua.log"; then
    echo "ardour-render: the session was not made:"; cat "$scratch/lua.log"; exit 1
fi

# The session range (0 to 20 s, in superclock ticks of 1/282240000 s), which export renders.
sed -i 's#<Locations/>#<Locations><Location id="90001" name="session" start="a0" end="a5644800000" flags="IsSessionRange" locked="0" timestamp="0" cue="0"/></Locations>#' \
    "$scratch/session/tavi.ardour"
# Ardour's export now and then never ends on a loaded machine (seen with other sessions running):
# one more try after two minutes.
for attempt in 1 2; do
    timeout 120 ardour7-export -b float -o "$out" "$scratch/session" tavi >"$scratch/export.log" 2>&1
    [ $? -eq 124 ] || break
    echo "ardour-render: ardour7-export did not finish in 120 s (attempt $attempt)"
done
[ -s "$out" ] || { echo "ardour-render: nothing exported:"; cat "$scratch/export.log"; exit 1; }
echo "ardour-render: $kind rendered"
