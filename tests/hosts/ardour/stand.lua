-- Writes the pad (MatterX and MatterY) through the controls Ardour's generic
-- plug-in controls write, with the transport standing, the editor never open
-- and the macro lanes Off, and follows what Ardour shows of the four macros
-- while the engine runs its stopped blocks. After each write: how many samples
-- of the engine's until the macros it shows first and last changed, then a
-- snapshot saved as write-N with what it shows before and after the save.
-- Run by scripts/check-in-ardour with ardour7-lua; SESSION names the session
-- folder.
local here = debug.getinfo (1, "S").source:match ("^@(.*/)") or "./"
local ardour = dofile (here .. "session.lua")
local macros = { 0, 1, 2, 3 }
-- Far enough apart that each moves the macros.
local pads = { { 0.1, 0.9 }, { 0.85, 0.2 }, { 0.3, 0.35 }, { 0.7, 0.75 }, { 0.5, 0.1 }, { 0.15, 0.6 } }
-- How long a write is given to show (2 s of blocks), and how long the macros
-- must then keep still to count as settled (30 blocks).
local patience, settle = 2 * ardour.rate, 30 * ardour.block

ardour.open (assert (os.getenv ("SESSION")))
for param = 0, 6 do
  ardour.lane (param):set_automation_state (ARDOUR.AutoState.Off)
end
assert (Session:transport_stopped ())
ardour.blocks (50)

for i, pad in ipairs (pads) do
  local shown = ardour.shown (macros)
  local from = AudioEngine:processed_samples ()
  ardour.lane (5):set_value (pad[1], PBD.GroupControlDisposition.NoGroup)
  ardour.lane (6):set_value (pad[2], PBD.GroupControlDisposition.NoGroup)
  local first, last, now
  repeat
    ARDOUR.LuaAPI.usleep (2000)
    now = AudioEngine:processed_samples ()
    local s = ardour.shown (macros)
    if s ~= shown then
      shown, last = s, now
      first = first or now
    end
  until (last and now - last >= settle) or (not last and now - from >= patience) or ardour.hung ()
  ardour.say (string.format ("write %d: first %d last %d", i, first and first - from or -1, last and last - from or -1))
  ardour.say (string.format ("write %d shown before the save:%s", i, shown))
  ardour.save ("write-" .. i)
  ardour.say (string.format ("write %d shown after the save:%s", i, ardour.shown (macros)))
end
assert (Session:transport_stopped ())
ardour.close ()
