-- The script of the question on leaving with a career not saved: the clicks on "save", "leave"
-- and "stay" go to "main" as "exit_save", "exit_leave" and "exit_stay" (main asks the question,
-- saves and ends the game). Commands go to the trace file named by QUELLRUN_TRACE.

local NAME = "exit"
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

while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local p = {GetCurrentParams(globalObject)}
        trace("got " .. command .. " " .. table.concat(p, ","))
        if command == "button" then
            SendCommandByName("main", "exit_" .. p[1], "")
        end
    end
    Update()
end
