-- Plays lanes that ramp between the steps of QUAVIR's stepped parameters,
-- Bend (4: 13 steps) and Instability (7: 101 steps), with the pad still, then
-- stops, saves and closes. Run by scripts/check-in-ardour with ardour7-lua;
-- the environment names the session folder (SESSION) and the file (SHOWN)
-- that gets what Ardour shows of Bend and Instability every 100 ms while the
-- transport rolls.
local here = debug.getinfo (1, "S").source:match ("^@(.*/)") or "./"
local ardour = dofile (here .. "session.lua")
local shownFile = assert (os.getenv ("SHOWN"))
local seconds = 30
local stepped = { 4, 7 }

ardour.open (assert (os.getenv ("SESSION")))

-- Two points each: Ardour interpolates every value in between.
local last = seconds * ardour.rate
for _, param in ipairs (stepped) do
  ardour.automate (param, { { 0, 0.03 }, { last, 0.97 } })
  ardour.lane (param):set_automation_state (ARDOUR.AutoState.Play)
end

local out = io.open (shownFile, "w")
ardour.roll (last, function () out:write (ardour.shown (stepped) .. "\n") end)
out:close ()

ardour.say ("shown after the stop:" .. ardour.shown (stepped))
ardour.save ()
ardour.say ("shown after the save:" .. ardour.shown (stepped))
ardour.close ()
