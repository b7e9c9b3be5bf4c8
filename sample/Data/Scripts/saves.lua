-- The saves screen's script: the clicks on the three slots and on "back" go to "main" as
-- "saves_slot1" to "saves_slot3" and "saves_back" (main lists the slots and loads them).
-- Commands go to the trace file named by QUELLRUN_TRACE.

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

while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local p = {GetCurrentParams(globalObject)}
        trace("got " .. command .. " " .. table.concat(p, ","))
        if command == "button" then
            SendCommandByName("main", "saves_" .. p[1], "")
        end
    end
    Update()
end
