-- Plays the pad's automation through QUAVIR in Ardour, headless, with the four
-- macro lanes in one automation mode, then stops, saves and closes. Run by
-- scripts/check-in-ardour with ardour7-lua; the environment names the session
-- folder (SESSION), the macros' mode (MACRO_STATE: Off, Play, Write, Touch or
-- Latch) and the file (SHOWN) that gets what Ardour shows of the first seven
-- parameters every 100 ms while the transport rolls.
local sessionDir = assert (os.getenv ("SESSION"))
local macroState = os.getenv ("MACRO_STATE") or "Write"
local shownFile = assert (os.getenv ("SHOWN"))
local moves = 80

AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_sample_rate (48000)
AudioEngine:set_buffer_size (512)
assert (create_session (sessionDir, "quavir", 48000))

local track = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
                                      ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), false,
                                      ARDOUR.PluginInfo (), nil, nil, 1, "quavir",
                                      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front ()
local processor = ARDOUR.LuaAPI.new_plugin (Session, "QUAVIR", ARDOUR.PluginType.VST3, "")
assert (not processor:isnil (), "Ardour does not list QUAVIR")
track:add_processor_by_index (processor, 0, nil, true)
local insert = processor:to_insert ()

local function lane (param)
  return insert:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, param), false)
end

-- MatterX (5) and MatterY (6) move every 100 ms, played back.
local step = math.floor (Session:nominal_sample_rate () / 10)
math.randomseed (7)
for _, param in ipairs ({ 5, 6 }) do
  local _, points = ARDOUR.LuaAPI.plugin_automation (processor, param)
  for i = 0, moves do
    points:add (Temporal.timepos_t (i * step), math.random (), false, true)
  end
  lane (param):set_automation_state (ARDOUR.AutoState.Play)
end
-- Fluid, Stress, Bleed and Spike, which the pad moves.
for param = 0, 3 do
  lane (param):set_automation_state (ARDOUR.AutoState[macroState])
end

local function shown ()
  local line = ""
  for param = 0, 6 do
    line = line .. string.format (" %.7f", ARDOUR.LuaAPI.get_plugin_insert_param (insert, param, true))
  end
  return line
end

Session:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (200000)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
local out = io.open (shownFile, "w")
for _ = 1, moves + 10 do
  ARDOUR.LuaAPI.usleep (100000)
  out:write (shown () .. "\n")
end
out:close ()
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (500000)

print ("rolled", Session:transport_sample (), moves * step)
print ("shown after the stop:" .. shown ())
Session:save_state ("", false, false, false, false, false)
print ("shown after the save:" .. shown ())
close_session ()
print ("closed")
