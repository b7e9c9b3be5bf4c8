-- The script of a career screen whose buttons only pass their clicks on; the build makes one
-- copy for each such screen, named after it (this copy: "@NAME@"). The clicks go to "main" as
-- "@NAME@_<button>" once the screen takes clicks; main runs the career:
--   saves    the three slots ("saves_slot1" to "saves_slot3") and "back": main lists the slots,
--            loads one, or saves the career into the one chosen;
--   results  "save", "next" and "menu": main fills the screen and runs the career;
--   exit     the question asked before a career not saved is dropped (on leaving the game, or
--            loading or starting a career over it): "save", "leave" and "stay": main saves, and
--            ends the game or goes on to what was asked.
-- Commands go to the trace file named by QUELLRUN_TRACE.

local NAME = "@NAME@"
local TRACE = os.getenv("QUELLRUN_TRACE")
local function trace(line)
    if TRACE then
        local file = io.open(TRACE, "a")
        if file then
            file:write(NAME .. ": " .. line .. "\n")
            file:close()
        end
    end
end

-- main says when the screen takes clicks ("takes_clicks"): not in its first moments on show
-- ("set_screen"), where a click is the second of the double-click that brought it up and lands
-- on whatever lies under the pointer, nor once it is taken away ("hide"). Such a click is dropped.
-- A button acts on its release ("button"), which the game hands over whatever went before it:
-- a mouse button or Enter held since before the screen took clicks would act on whatever lies
-- under the pointer when let go. So a release acts only after a press the screen took
-- ("button_down", a click's or Enter's, made once it takes clicks).
local isTakingClicks = false
local isPressTaken = false

while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local p = {GetCurrentParams(globalObject)}
        trace("got " .. command .. " " .. table.concat(p, ","))
        if command == "set_screen" or command == "hide" then
            isTakingClicks, isPressTaken = false, false
        elseif command == "takes_clicks" then
            isTakingClicks = true
        elseif command == "button_down" then
            isPressTaken = isTakingClicks
        elseif command == "button" and not isTakingClicks then
            trace("dropped button " .. p[1] .. ": not taking clicks yet")
        elseif command == "button" and not isPressTaken then
            trace("dropped button " .. p[1] .. ": pressed before the screen took clicks")
        elseif command == "button" then
            isPressTaken = false
            SendCommandByName("main", NAME .. "_" .. p[1], "")
        end
    end
    Update()
end
