-- The in-race display's script. main hands it its screen ("set_screen"); the level and the
-- cars send it the race's messages; gamemenu forwards the set-up notices. It keeps the time,
-- heat, life, weapons and the players panel up to date with the display functions and draws the
-- screen every frame while it is active. Commands, and the positions of the cars once a second,
-- go to the trace file named by QUELLRUN_TRACE.

local NAME = "game_interface"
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

local screen
local active = true
local messageTime = 0
local since = 0

local function say(key)
    if screen then call("SetText", 3, screen, "message", call("GetString", 1, key) or key) end
    messageTime = 3
end

while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local p = {GetCurrentParams(globalObject)}
        trace("got " .. command .. " " .. table.concat(p, ","))
        if command == "set_screen" then
            screen = StringToPointer(p[1])
        elseif command == "init_game_interface" and screen then
            call("InitGameInterface", 1, screen)
            call("UpdateGameInterface", 1, screen)
        elseif command == "update_game_interface" and screen then
            call("UpdateGameInterface", 1, screen)
        elseif command == "set_active" then
            active = p[1] == "true"
        elseif command == "show_message" then
            say(p[1])
        elseif command == "checkpoint" then
            say(p[1])
            if p[1] == "checkpoint!" then call("PlaySpecialSound", 1, "voice_checkpoint") end
        elseif command == "place" or command == "medals" then
            if screen then call("SetText", 3, screen, "place", call("GetString", 1, p[1]) or p[1]) end
        end
        -- The race's outcome is main's to act on.
        if command == "place" or command == "medals" or command == "show_message" then
            call("SendCommandByName", 3, "main", "race_" .. command, p[1] or "")
        end
        if command == "show_message" and p[1] == "posledniy_krug!" then
            call("PlaySpecialSound", 1, "voice_last_lap")
        elseif command == "show_message" and p[1] == "finish!" then
            call("PlaySpecialSound", 1, "voice_finish")
        end
    end
    local dt = GetDeltaTime()
    if messageTime > 0 then
        messageTime = messageTime - dt
        if messageTime <= 0 and screen then call("SetText", 3, screen, "message", "") end
    end
    since = since + dt
    -- A computer car's spline position is brought up to date only in the frames whose turn it
    -- is (the level takes the cars in turn, one a frame): asked every frame, each stays fresh.
    local enemies = {}
    for i = 0, (call("GetEnemiesCount", 0) or 0) - 1 do
        local ex, ey = call("GetEnemySplinePosition", 1, i)
        if ex then enemies[i + 1] = string.format("%.1f,%.1f", ex, ey) end
    end
    if screen and since >= 1 then
        since = 0
        local x, y = call("GetPlayerPosition", 0)
        if x then trace("player " .. string.format("%.1f,%.1f", x, y)) end
        for i = 1, table.getn(enemies) do
            trace("enemy" .. (i - 1) .. " " .. enemies[i])
        end
        local order = call("SetPlayersPanel", 0)
        if order then
            -- The list holds five computer keys whatever the level has; only real cars count.
            local cars = call("GetEnemiesCount", 0) or 0
            local place = 1
            for k = 1, table.getn(order) do
                if order[k] == "10" then break end
                if tonumber(order[k]) < cars then place = place + 1 end
            end
            trace("panel " .. table.concat(order, ",") .. " place " .. place)
            call("SetText", 3, screen, "panel1", "Place " .. place)
        end
        local round = call("GetCurrentRound", 0)
        local rounds = call("GetNumRounds", 0)
        if round and rounds then call("SetText", 3, screen, "lap", "Lap " .. round .. "/" .. rounds) end
    end
    if screen and active then
        call("UpdateTime", 1, screen)
        UpdateInterface(screen)
    end
    Update()
end
