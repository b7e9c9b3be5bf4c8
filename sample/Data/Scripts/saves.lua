-- The saves screen's script: the clicks on the three slots and on "back" go to "main" as
-- "saves_slot1" to "saves_slot3" and "saves_back" once the screen takes clicks (main lists the
-- slots and loads them). Commands go to the trace file named by QUELLRUN_TRACE.

local NAME = "saves"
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
local isTakingClicks = false

while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local p = {GetCurrentParams(globalObject)}
        trace("got " .. command .. " " .. table.concat(p, ","))
        if command == "set_screen" or command == "hide" then
            isTakingClicks = false
        elseif command == "takes_clicks" then
            isTakingClicks = true
        elseif command == "button" and not isTakingClicks then
            trace("dropped button " .. p[1] .. ": not taking clicks yet")
        elseif command == "button" then
            SendCommandByName("main", "saves_" .. p[1], "")
        end
    end
    Update()
end
