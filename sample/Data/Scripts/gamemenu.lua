-- The menu script, whose screen stays active through the race: the level tells it the money
-- and to set up the in-race display, the cars tell it the engine's heat and when the weapons'
-- state changed; it passes the display's notices on to "game_interface". Commands go to the
-- trace file named by QUELLRUN_TRACE.

local NAME = "gamemenu"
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

local function call(name, n, a, b, c, d)
    local f = _G[name]
    if not f then
        trace("missing " .. name)
        return nil
    end
    if n == 0 then return f() end
    if n == 1 then return f(a) end
    if n == 2 then return f(a, b) end
    if n == 3 then return f(a, b, c) end
    return f(a, b, c, d)
end

while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local p = {GetCurrentParams(globalObject)}
        trace("got " .. command .. " " .. table.concat(p, ","))
        if command == "init_game_interface" or command == "update_game_interface" then
            call("SendCommandByName", 3, "game_interface", command, "")
        elseif command == "set_money" or command == "change_money" then
            trace("money " .. (p[1] or ""))
        end
    end
    Update()
end
