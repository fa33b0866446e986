#!/usr/bin/env bash
# Loads two factory presets into the built plug-in in a headless Ardour session (ardour7-lua on
# Ardour's dummy back end) and prints "loaded NAME: true|false" for each, then "done". A preset
# load that never returns shows as a missing "done". Exits 77 when Ardour is not installed.
# Usage: ardour-load-presets.sh lv2|vst3   (LV2_PATH / VST3_PATH name the built bundles' folders)
set -u
kind="$1"
script_name=ardour-load-presets
ARDOUR_TOOLS="ardour7-lua"
source "$(dirname "${BASH_SOURCE[0]}")/ardour-session.sh"

cat >"$scratch/load.lua" <<'LUA'
local dir, kind = arg[1], arg[2]
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)
local s = create_session (dir, "tavi", 48000)
assert (s, "no session")
local t = s:new_audio_track (2, 2, nil, 1, "Tavi", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local p
if kind == "lv2" then
  p = ARDOUR.LuaAPI.new_plugin (s, "https://tobrel.audio/plugins/tavi", ARDOUR.PluginType.LV2, "")
else
  p = ARDOUR.LuaAPI.new_plugin (s, "Tavi", ARDOUR.PluginType.VST3, "")
end
assert (not p:isnil (), "Tavi not found")
t:add_processor_by_index (p, 0, nil, true)
local plugin = p:to_insert ():plugin (0)
for _, name in ipairs ({ "Behind the Listener", "Celestial 360 Orbit" }) do
  local preset = plugin:preset_by_label (name)
  io.write ("loaded " .. name .. ": " .. tostring (preset ~= nil and plugin:load_preset (preset)) .. "\n")
  io.flush ()
end
io.write ("done\n")
io.flush ()
close_session ()
LUA

timeout 60 ardour7-lua "$scratch/load.lua" "$scratch/session" "$kind" 2>&1 | grep -E "^(loaded|done)"
