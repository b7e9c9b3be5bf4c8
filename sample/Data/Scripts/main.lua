-- The sample's main script: the title screen, and on Enter a single race on level1 against the
-- level's two computer cars; Escape leaves the race and the game.
--
-- Every command it takes, and what it checks, goes to a trace file when QUELLRUN_TRACE names one
-- (for the tests). Game functions are called through `call`, which traces a function that the
-- program does not offer instead of failing, so the title screen works whatever is built.

local TRACE = os.getenv("QUELLRUN_TRACE")
local function trace(line)
    if TRACE then
        local file = io.open(TRACE, "a")
        if file then
            file:write("main: " .. line .. "\n")
            file:close()
        end
    end
end

-- Calls the global function `name` with exactly n arguments (some functions count them).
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

local function params()
    local p = {GetCurrentParams(globalObject)}
    return p, table.concat(p, ",")
end

local title = CreateInterface("title", 0)
ActivateInterface(title)
local menu = call("CreateInterface", 2, "gamemenu", 1)
if menu then call("SilentActivateInterface", 1, menu) end

local racing = false
local display, stripes
local raceTime = 0
local countdown = {{0.5, "voice_3"}, {1.0, "voice_2"}, {1.5, "voice_1"}, {2.0, "voice_go"}}
local nextCue = 1
local pickups = {}

-- Pick-ups the cars find by name or by their marker part, placed on the racing line.
local function placePickups()
    local models = {{"bonus_remont.rdf", 40}, {"bonus_fast.rdf", 80}, {"bonus_slow.rdf", 120}}
    for i = 1, table.getn(models) do
        local object = call("LoadRenderObject", 2, models[i][1], 20)
        local x, y, z = call("GetSplineLinePoint", 1, models[i][2])
        if object and x then
            call("SetPosition", 4, object, x, y, z)
            call("AddBonus", 2, object, i)
            table.insert(pickups, object)
            trace("pickup " .. models[i][1] .. " at " .. x .. "," .. y)
        end
    end
    -- And the mission's random drops (time, money, armour, smart bomb) along the track.
    for node = 20, 140, 30 do
        local x, y = call("GetSplineLinePoint", 1, node)
        if x then call("SetBonus", 3, x, y, 0) end
    end
end

local function startRace()
    trace("start race level1")
    call("SetPlayerName", 1, "jeep")
    call("ClearGameData", 0)
    call("InitPlayer", 0)
    call("SetDifficult", 1, false)
    call("SetSingleRace", 1, 1)
    call("SetGameMode", 1, 1)
    call("SetNumRounds", 1, 3)
    call("SetLevelStarted", 1, true)
    display = call("CreateInterface", 2, "game_interface", 2)
    stripes = call("CreateInterface", 2, "stripes", 3)
    call("InitLevel", 2, "level1", true)
    call("LoadMissionInfo", 1, "level1.mis")
    if display then
        call("SilentActivateInterface", 1, display)
        call("SendCommandByName", 3, "game_interface", "set_screen", PointerToString(display))
    end
    if stripes then
        call("SilentActivateInterface", 1, stripes)
        call("SendCommandByName", 3, "stripes", "set_screen", PointerToString(stripes))
    end
    DeactivateObject(title)
    call("StartLevel", 0)
    placePickups()
    call("PlayMusic", 1, "race.ogg")
    racing = true
    raceTime = 0
    nextCue = 1
end

local function endRace()
    trace("end race")
    call("StopPlayingMusic", 0)
    call("StopLevel", 0)
    call("DeleteLevel", 0)
    racing = false
end

while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local p, text = params()
        trace("got " .. command .. " " .. text)
        if command == "standart_action" then
            local key, state = p[1], p[2]
            if key == "enter" and state == "1" and not racing then
                startRace()
            elseif key == "escape" and state == "1" then
                if racing then endRace() end
                trace("quit")
                KillAllTasks()
            end
        elseif command == "release_all" then
            -- The game ends with a race still on (the window was closed): the level goes first.
            if racing then endRace() end
        elseif command == "say_show" or command == "say_super" then
            trace("notice " .. command)
        elseif command == "defeat" or command == "player_exit" then
            trace("race over: " .. command)
        end
    end
    if racing then
        raceTime = raceTime + GetDeltaTime()
        -- The countdown over the start shot; the race's clocks run from "go".
        while nextCue <= table.getn(countdown) and raceTime >= countdown[nextCue][1] do
            call("PlaySpecialSound", 1, countdown[nextCue][2])
            trace("cue " .. countdown[nextCue][2])
            if countdown[nextCue][2] == "voice_go" then call("SetUpdateTime", 1, true) end
            nextCue = nextCue + 1
        end
        for i = 1, table.getn(pickups) do DrawDynamicObject(pickups[i]) end
    else
        -- A screen is drawn only in the frames that ask for it.
        UpdateInterface(title)
    end
    Update()
end
