-- Plays the pad's automation through QUAVIR in Ardour, headless, with the four
-- macro lanes in one automation mode, then stops, saves and closes. Run by
-- scripts/check-in-ardour with ardour7-lua; the environment names the session
-- folder (SESSION), the macros' mode (MACRO_STATE: Off, Play, Write, Touch or
-- Latch) and the file (SHOWN) that gets what Ardour shows of the first seven
-- parameters every 100 ms while the transport rolls.
local here = debug.getinfo (1, "S").source:match ("^@(.*/)") or "./"
local ardour = dofile (here .. "session.lua")
local macroState = os.getenv ("MACRO_STATE") or "Write"
local shownFile = assert (os.getenv ("SHOWN"))
local moves = 80
local shownParams = { 0, 1, 2, 3, 4, 5, 6 }

ardour.open (assert (os.getenv ("SESSION")))

-- MatterX (5) and MatterY (6) move every 100 ms, played back.
local step = ardour.rate // 10
math.randomseed (7)
for _, param in ipairs ({ 5, 6 }) do
  local points = {}
  for i = 0, moves do
    points[#points + 1] = { i * step, math.random () }
  end
  ardour.automate (param, points)
  ardour.lane (param):set_automation_state (ARDOUR.AutoState.Play)
end
-- Fluid, Stress, Bleed and Spike, which the pad moves.
for param = 0, 3 do
  ardour.lane (param):set_automation_state (ARDOUR.AutoState[macroState])
end

-- Past the last point by one read, so that the reads see it played.
local out = io.open (shownFile, "w")
ardour.roll ((moves + 1) * step, function () out:write (ardour.shown (shownParams) .. "\n") end)
out:close ()

ardour.say ("shown after the stop:" .. ardour.shown (shownParams))
ardour.save ()
ardour.say ("shown after the save:" .. ardour.shown (shownParams))
ardour.close ()
