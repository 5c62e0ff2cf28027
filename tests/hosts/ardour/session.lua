-- What the Ardour runs share: a session on the dummy backend (48 kHz, blocks
-- of 512) with one MIDI track holding QUAVIR, its automation lanes, what
-- Ardour shows of its parameters, and waits that end on what the engine or the
-- transport has done rather than on the clock. The wall clock only guards
-- against a hang, and generously: a loaded machine may run the dummy backend
-- far slower than real time.
local M = { block = 512, rate = 48000, guard = 300 }

-- Flushed at once: Ardour may crash as it tears down after a VST3 plug-in,
-- which would lose what a buffer still held.
function M.say (...)
  io.stdout:write (table.concat ({ ... }, " "), "\n")
  io.stdout:flush ()
end

function M.open (sessionDir)
  AudioEngine:set_backend ("None (Dummy)", "", "")
  AudioEngine:set_sample_rate (M.rate)
  AudioEngine:set_buffer_size (M.block)
  assert (create_session (sessionDir, "quavir", M.rate))
  local track = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
                                        ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), false,
                                        ARDOUR.PluginInfo (), nil, nil, 1, "quavir",
                                        ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front ()
  M.processor = ARDOUR.LuaAPI.new_plugin (Session, "QUAVIR", ARDOUR.PluginType.VST3, "")
  assert (not M.processor:isnil (), "Ardour does not list QUAVIR")
  track:add_processor_by_index (M.processor, 0, nil, true)
  M.insert = M.processor:to_insert ()
  M.started = os.time ()
end

function M.lane (param)
  return M.insert:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, param), false)
end

-- Points at whole samples; true on the last point keeps Ardour from thinning the list.
function M.automate (param, points)
  local _, list = ARDOUR.LuaAPI.plugin_automation (M.processor, param)
  for _, p in ipairs (points) do
    list:add (Temporal.timepos_t (p[1]), p[2], false, true)
  end
end

-- What Ardour shows of the given parameters, normalised, one line.
function M.shown (params)
  local line = ""
  for _, param in ipairs (params) do
    line = line .. string.format (" %.7f", ARDOUR.LuaAPI.get_plugin_insert_param (M.insert, param, true))
  end
  return line
end

function M.hung ()
  return os.difftime (os.time (), M.started) > M.guard
end

-- Until the engine has run n more blocks.
function M.blocks (n)
  local from = AudioEngine:processed_samples ()
  while AudioEngine:processed_samples () - from < n * M.block and not M.hung () do
    ARDOUR.LuaAPI.usleep (1000)
  end
end

-- Rolls from the start until the transport reaches endSample, calling each ()
-- about every 100 ms, then stops and lets a few stopped blocks run.
function M.roll (endSample, each)
  Session:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
  while (Session:transport_sample () ~= 0 or not Session:transport_stopped ()) and not M.hung () do
    ARDOUR.LuaAPI.usleep (10000)
  end
  M.blocks (4)
  Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
  while Session:transport_sample () < endSample and not M.hung () do
    ARDOUR.LuaAPI.usleep (100000)
    each ()
  end
  Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
  while not Session:transport_stopped () and not M.hung () do
    ARDOUR.LuaAPI.usleep (10000)
  end
  M.blocks (8)
  M.say ("rolled", Session:transport_sample (), endSample)
end

function M.save (snapshot)
  Session:save_state (snapshot or "", false, false, false, false, false)
end

function M.close ()
  close_session ()
  M.say ("closed")
end

return M
