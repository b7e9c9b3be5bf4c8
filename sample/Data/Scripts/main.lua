-- The sample's main script: the career. The game opens on the menu over a fly-over of level2.
-- Enter (or "New career") starts a career under the name typed into the menu's box: the
-- profile is reset and named, the player's car is named and the new profile written to the
-- first save ("NewPlayer"), and its set-up and difficulty are read. The career's races follow
-- one another: a race on level1 against the level's two computer cars, then a time run on
-- level2. After each race the results screen shows the place, the medal and the best lap; it
-- saves the career (the save slot is the game's choice: the career's own, else the first free
-- one), goes on to the next race or back to the menu. The menu also loads a saved career (the
-- saves screen) and opens the options (volumes, the nitro key). Escape leaves a race or a screen
-- for the menu, and the menu for the desktop.
--
-- A race ends when the level decides it (the in-race display passes on the place, the medal and
-- "finish!" or "lost!"), or when its time limit has run out: a driver still out on the track is
-- then classed by the standing, without a medal.
--
-- Every command it takes, and what it checks, goes to a trace file when QUELLRUN_TRACE names one
-- (for the tests). Game functions are called through `call`, which traces a function that the
-- program does not offer instead of failing.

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

-- The career's races in order: the level, whether it is a time run, its laps, the seconds
-- after the start by which it must be driven, its mission file and the results' title.
local RACES = {
    {level = "level1", number = 1, isTimeRun = false, rounds = 1, limit = 45, mission = "level1.mis",
     title = "level1_name"},
    {level = "level2", number = 2, isTimeRun = true, rounds = 1, limit = 90, mission = "level2.mis",
     title = "level2_name"},
}
local CAR = "jeep"
local DEFAULT_NAME = "PLAYER"
-- The level's medal words and the results screen's voice cues.
local MEDAL_CUES = {gold = "voice_gold", silver = "voice_silver", bronze = "voice_bronze"}
local ORDINALS = {"1st", "2nd", "3rd", "4th", "5th", "6th"}
local COUNTDOWN = {{0.5, "voice_3"}, {1.0, "voice_2"}, {1.5, "voice_1"}, {2.0, "voice_go"}}
-- How long "finish!" or "lost!" stays on the race's screen before the results.
local OUTCOME_PAUSE = 3.0

local screens = {}
for _, name in ipairs({"menu", "saves", "options", "results"}) do
    screens[name] = call("CreateInterface", 2, name, 0)
end
-- The screen of "gamemenu", which takes the level's money and set-up notices, runs throughout.
local gamemenu = call("CreateInterface", 2, "gamemenu", 1)
if gamemenu then call("SilentActivateInterface", 1, gamemenu) end
local display, stripes
local shown              -- the name of the screen on show, nil during a race
local flying = false     -- the menu's fly-over level is loaded
local racing = false
local careerLoaded = false
local race, raceIndex
local raceTime, nextCue, goTime = 0, 1, nil
local outcome            -- what the level said of the race: place, medal, ended (finish! or lost!)
local endAt
local pickups = {}
local menuFrames = {}     -- the frame times while the menu is on show over the fly-over

local function setText(screen, name, text)
    if screens[screen] then call("SetText", 3, screens[screen], name, text) end
end

local function str(key)
    return call("GetString", 1, key) or key
end

-- The median frame time of the menu over the fly-over since the last report, for the trace.
local function reportMenuFrames()
    local count = table.getn(menuFrames)
    if count == 0 then return end
    table.sort(menuFrames)
    trace(string.format("menu frames %d median %.1f ms", count, menuFrames[math.floor((count + 1) / 2)] * 1000))
    menuFrames = {}
end

local function show(name)
    if shown == "menu" then reportMenuFrames() end
    if shown and screens[shown] then call("DeactivateInterface", 1, screens[shown]) end
    shown = name
    local screen = screens[name]
    if screen then
        call("ActivateInterface", 1, screen)
        call("SendCommandByName", 3, name, "set_screen", PointerToString(screen))
    end
    trace("screen " .. name)
end

local function startFlyOver()
    if flying then return end
    call("InitLevelNoPlayer", 1, "level2")
    call("StartLevel", 0)
    call("PlayMusic", 1, "menu.ogg")
    flying = true
    trace("fly-over level2")
end

local function deleteLevel()
    call("StopLevel", 0)
    call("DeleteLevel", 0)
end

local function stopFlyOver()
    if not flying then return end
    call("StopPlayingMusic", 0)
    flying = false
    deleteLevel()
end

local function showMenu()
    if careerLoaded then
        local next = call("GetNumRacesPassed", 0) or 1
        setText("menu", "profile", str("profile_loaded") .. " " .. (call("GetProfileName", 0) or "") ..
                ", race " .. math.min(next, table.getn(RACES)))
    else
        setText("menu", "profile", str("profile_none"))
    end
    show("menu")
end

-- Pick-ups the cars find by name or by their marker part, placed on the racing line.
local function placePickups()
    pickups = {}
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

local function startRace(index)
    race, raceIndex = RACES[index], index
    trace("start race " .. race.level .. (race.isTimeRun and " time run" or ""))
    if shown == "menu" then reportMenuFrames() end
    stopFlyOver()
    if shown and screens[shown] then call("DeactivateInterface", 1, screens[shown]) end
    shown = nil
    call("ClearGameData", 0)
    call("SetSingleRace", 1, 0)
    call("SetGameMode", 1, 1)
    call("SetNumRounds", 1, race.rounds)
    call("SetLevelStarted", 1, true)
    display = display or call("CreateInterface", 2, "game_interface", 2)
    stripes = stripes or call("CreateInterface", 2, "stripes", 3)
    -- The loading picture stays on the screen while the level loads.
    call("InitWarning", 1, 0)
    call("InitLevel", 3, race.level, false, race.isTimeRun)
    call("LoadMissionInfo", 1, race.mission)
    call("InitWarning", 1, 100)
    if display then
        call("SilentActivateInterface", 1, display)
        call("SendCommandByName", 3, "game_interface", "set_screen", PointerToString(display))
    end
    if stripes then
        call("SilentActivateInterface", 1, stripes)
        call("SendCommandByName", 3, "stripes", "set_screen", PointerToString(stripes))
    end
    call("StartLevel", 0)
    placePickups()
    call("PlayMusic", 1, "race.ogg")
    racing = true
    raceTime, nextCue, goTime, endAt = 0, 1, nil, nil
    outcome = {}
end

local function newCareer(name)
    if name == "" then name = DEFAULT_NAME end
    call("SetProfileName", 1, name)
    call("SetNumRacesPassed", 1, 1)
    call("SetCurrentMission", 1, 1)
    call("NewPlayer", 1, CAR)
    call("InitPlayer", 0)
    call("SetDifficult", 1, false)
    careerLoaded = true
    trace("new career " .. (call("GetProfileName", 0) or "?") .. " car " .. (call("GetPlayerName", 0) or "?"))
    startRace(1)
end

-- The standing while the race runs: 1 + the computer cars ahead of the player.
local function standing()
    local order = call("SetPlayersPanel", 0)
    local cars = call("GetEnemiesCount", 0) or 0
    if not order then return cars + 1 end
    local place = 1
    for k = 1, table.getn(order) do
        if order[k] == "10" then return place end
        local car = tonumber(order[k])
        if car and car < cars then place = place + 1 end
    end
    return place
end

local function leaveRace()
    call("StopPlayingMusic", 0)
    -- The display's script draws while it is active, screen or no screen.
    call("SendCommandByName", 3, "game_interface", "set_active", "false")
    if display then call("DeactivateInterface", 1, display) end
    if stripes then call("DeactivateInterface", 1, stripes) end
    racing = false
    deleteLevel()
end

local function endRace()
    local place, medal = outcome.place, outcome.medal
    local status = ""
    if not outcome.ended then
        -- Out of time: classed by the standing, without a medal; a time run has no standing.
        local cars = call("GetEnemiesCount", 0) or 0
        place = cars > 0 and ORDINALS[standing()] or nil
        medal = nil
        status = str("time_up")
    end
    local m, s, h = call("GetTimeBest", 0)
    trace("end race " .. race.level .. " place " .. (place or "none") .. " medal " .. (medal or "none"))
    leaveRace()
    -- A placed race, or a time run with its medal, opens the next race.
    if (place or medal) and raceIndex < table.getn(RACES) then
        call("SetNumRacesPassed", 1, raceIndex + 1)
    end
    startFlyOver()
    show("results")
    setText("results", "level", str(race.title))
    -- A time run has no places: its finish is the place.
    local placeText = place or (outcome.ended == "finish!" and "finish!" or "lost!")
    setText("results", "place", str(placeText))
    setText("results", "medal", medal and str(medal) or str("no_medal"))
    setText("results", "time", string.format("%d:%02d.%02d", m or 0, s or 0, h or 0))
    setText("results", "status", status)
    call("PlaySpecialSound", 1, MEDAL_CUES[medal] or "voice_no_medal")
    trace("results place " .. (place or "lost") .. " medal " .. (medal or "none") ..
          string.format(" best %d:%02d.%02d", m or 0, s or 0, h or 0))
end

local function listSaves()
    local count, names = call("GetSaves", 0)
    names = names or {}
    local listed = {}
    for i = 1, (count or 0) do
        listed[i] = names[i] or ""
        setText("saves", "slot" .. i .. "_label", listed[i] ~= "" and listed[i] or str("slot_free"))
    end
    trace("saves " .. table.concat(listed, "|"))
    return listed
end

local function loadSlot(slot)
    local listed = listSaves()
    if (listed[slot] or "") == "" then
        trace("slot " .. slot .. " is free")
        return
    end
    local started = os.clock()
    call("LoadGame", 1, string.format("save%d.sav", slot - 1))
    local took = (os.clock() - started) * 1000
    careerLoaded = true
    trace("loaded slot " .. slot .. " profile " .. (call("GetProfileName", 0) or "?") .. " race " ..
          (call("GetNumRacesPassed", 0) or "?") .. string.format(" in %.2f ms", took))
    showMenu()
end

local function quit()
    if shown == "menu" then reportMenuFrames() end
    if racing then leaveRace() end
    stopFlyOver()
    trace("quit")
    KillAllTasks()
end

-- The key bindings as the game read them from Actions.cfg at the start.
local count, keys = call("GetActionNames", 0)
if count then trace("keys " .. table.concat(keys, ",")) end
startFlyOver()
showMenu()

while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local p, text = params()
        trace("got " .. command .. " " .. text)
        if command == "standart_action" and p[2] == "1" then
            local key = p[1]
            if key == "enter" and shown == "menu" then
                local name = screens.menu and call("GetEditBoxText", 2, screens.menu, "name") or ""
                if name == "" and careerLoaded then
                    startRace(math.min(call("GetNumRacesPassed", 0) or 1, table.getn(RACES)))
                else
                    newCareer(name)
                end
            elseif key == "escape" then
                if racing then
                    trace("end race " .. race.level .. " left")
                    leaveRace()
                    startFlyOver()
                    showMenu()
                elseif shown == "menu" then
                    quit()
                else
                    showMenu()
                end
            end
        elseif command == "menu_new" then
            newCareer(call("GetEditBoxText", 2, screens.menu, "name") or "")
        elseif command == "menu_load" then
            listSaves()
            show("saves")
        elseif command == "menu_options" then
            show("options")
        elseif command == "menu_quit" then
            quit()
        elseif command == "saves_slot1" or command == "saves_slot2" or command == "saves_slot3" then
            loadSlot(tonumber(string.sub(command, -1)))
        elseif command == "saves_back" or command == "options_back" or command == "results_menu" then
            showMenu()
        elseif command == "results_save" then
            local started = os.clock()
            -- false when the save could not be written; nothing when it was.
            local failed = call("SaveGame", 0) == false
            local took = (os.clock() - started) * 1000
            setText("results", "status", str(failed and "save_failed" or "saved"))
            trace((failed and "save failed " or "saved ") .. (call("GetProfileName", 0) or "?") ..
                  string.format(" in %.2f ms", took))
            listSaves()
        elseif command == "results_next" then
            local next = call("GetNumRacesPassed", 0) or 1
            if next > raceIndex then
                startRace(next)
            else
                showMenu()
            end
        elseif command == "race_place" and racing then
            outcome.place = p[1]
        elseif command == "race_medals" and racing then
            outcome.medal = p[1]
        elseif command == "race_show_message" and racing and (p[1] == "finish!" or p[1] == "lost!") then
            if not outcome.ended then
                outcome.ended = p[1]
                endAt = raceTime + OUTCOME_PAUSE
                trace("race decided " .. p[1])
            end
        elseif command == "release_all" then
            -- The game ends (the window was closed): its level goes first, race or fly-over.
            if racing then
                trace("end race " .. race.level .. " closed")
                call("StopPlayingMusic", 0)
                call("StopLevel", 0)
                call("DeleteLevel", 0)
                racing = false
            end
            stopFlyOver()
        elseif command == "say_show" or command == "say_super" then
            trace("notice " .. command)
        end
    end
    if racing then
        raceTime = raceTime + GetDeltaTime()
        -- The countdown over the start shot; the race's clocks run from "go".
        while nextCue <= table.getn(COUNTDOWN) and raceTime >= COUNTDOWN[nextCue][1] do
            call("PlaySpecialSound", 1, COUNTDOWN[nextCue][2])
            trace("cue " .. COUNTDOWN[nextCue][2])
            if COUNTDOWN[nextCue][2] == "voice_go" then
                call("SetUpdateTime", 1, true)
                goTime = raceTime
            end
            nextCue = nextCue + 1
        end
        for i = 1, table.getn(pickups) do DrawDynamicObject(pickups[i]) end
        if endAt and raceTime >= endAt then
            endRace()
        elseif not outcome.ended and goTime and raceTime - goTime >= race.limit then
            trace("time limit " .. race.limit)
            endRace()
        end
    end
    -- A screen is drawn only in the frames that ask for it.
    if shown and screens[shown] then UpdateInterface(screens[shown]) end
    if shown == "menu" and flying then table.insert(menuFrames, GetDeltaTime()) end
    Update()
end
