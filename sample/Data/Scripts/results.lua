-- The results screen's script: the clicks on "save", "next" and "menu" go to "main" as
-- "results_save", "results_next" and "results_menu" (main fills the screen and runs the
-- career). Commands go to the trace file named by QUELLRUN_TRACE.

local NAME = "results"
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
            SendCommandByName("main", "results_" .. p[1], "")
        end
    end
    Update()
end
