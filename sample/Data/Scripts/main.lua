-- The sample's main script: the career. The game opens on the menu over a fly-over of level2.
--
-- A career lives in one save slot. Enter (or "New career") starts one under the name typed into
-- the menu's box (trimmed; "PLAYER" when empty): the profile is reset and named and the first
-- race starts. Nothing is written until the player saves on the results screen: into the
-- career's own slot, else into the first free one; when every slot holds another career (or a
-- damaged save) the saves screen asks which one to replace (nothing is replaced without that
-- click). Loading a career from the saves screen makes its slot the career's; a damaged save
-- cannot be loaded, which the screen says, and the career on stays. "Continue" (or Enter with
-- the name box empty) goes on at the race the career has reached; once the career is complete,
-- Enter with the box empty says so instead. The saves screen shows each slot's career, the race
-- it goes on at and when it was saved, read from the save file itself, or that it is damaged,
-- or not a file at all (a folder: passed by, never written). A save not written is told with
-- the game's reason.
--
-- The races, in order: a race on level1 against the level's two computer cars, then a time run
-- on level2. Each starts with the level's start shot, then 3, 2, 1 and "GO!" on the screen (with
-- voice cues when there is sound): every car, the player's and the computer's, is held until
-- "GO!". The clock in the display's upper right is the limit: in the race it counts down the
-- race's time, and the race ends when it reaches 00:00 (a driver still out is then classed by
-- the standing, without a medal); in the time run it is the level's checkpoint clock, which
-- starts at the first checkpoint, grows at each and loses the run at 00:00. Otherwise a race
-- ends when the level decides it (the in-race display passes on the place, the medal and
-- "finish!" or "lost!"). The results show the place, the medal and the lap (the best lap, or the
-- unfinished lap's time); a race finished (placed, or a time run driven to its end) opens the
-- next race, and the last one completes the career, which the results and the menu then say.
--
-- Bad data is told on the menu and the game stays usable: key bindings that Actions.cfg could
-- not give (missing, empty, unreadable, binding no key) are replaced by the sample's own
-- (Data\keys.cfg, a copy of the sample's Actions.cfg in the pack), a level that does not
-- load leaves the race unstarted, and a config.cfg that gave no setting or a weapon table that
-- gives no weapon (the game sends word of each at the start) is said. Each notice is said once.
-- Escape leaves a race or a screen for the menu, and the menu (as its Exit button) for the
-- desktop; with a career not saved (a new one, or one that passed a race since its save) it asks
-- first: save and leave (the game ends once the career is written; a save not written is told,
-- and the question stays), leave without saving, or stay (Escape on the question stays too).
-- Loading a career, or starting a new one, over a career not saved asks the same question first,
-- saying what was asked: save it first (then the career is loaded or started; choosing the slot
-- to replace, the one to load is refused), go on without saving, or back (to the saves screen, or
-- the menu). A screen just shown takes no click and no key for CLICK_GUARD seconds: the second
-- click of the double-click that brought it up would land on whatever lies under the pointer.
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

-- The career's races in order: the level, whether it is a time run, its laps, the seconds the
-- race's clock gives (none in a time run: its clock is the level's checkpoint clock), its mission
-- file and the results' title.
local RACES = {
    {level = "level1", number = 1, isTimeRun = false, rounds = 1, limit = 120, mission = "level1.mis",
     title = "level1_name"},
    {level = "level2", number = 2, isTimeRun = true, rounds = 1, mission = "level2.mis", title = "level2_name"},
}
-- The tests shorten the race's clock to the seconds QUELLRUN_RACE_LIMIT gives.
local TEST_LIMIT = tonumber(os.getenv("QUELLRUN_RACE_LIMIT") or "")
local CAR = "jeep"
local DEFAULT_NAME = "PLAYER"
local SLOTS = 3
-- The sample's own key bindings, in the pack, for when Actions.cfg gives none.
local KEYS_FILE = "Data\\keys.cfg"
-- Where the game keeps the save files (it names them "DATA\Saves\save<n>.sav" and finds the
-- folder in any letter case; these are the spellings looked for here).
local SAVE_FOLDERS = {"Data/Saves/", "DATA/Saves/", "data/saves/", "Data/saves/", "DATA/SAVES/"}
-- The level's medal words and the results screen's voice cues.
local MEDAL_CUES = {gold = "voice_gold", silver = "voice_silver", bronze = "voice_bronze"}
local ORDINALS = {"1st", "2nd", "3rd", "4th", "5th", "6th"}
-- The countdown after the start shot: what shows, its voice cue, one step a second.
local COUNTDOWN = {{"3", "voice_3"}, {"2", "voice_2"}, {"1", "voice_1"}, {"go", "voice_go"}}
local COUNT_STEP = 1.0
-- The countdown begins when the start shot ends (the display says so); this long after the
-- start it begins anyway.
local SHOT_WAIT = 4.0
-- How long "GO!" stays, and "finish!" or "lost!", before the results.
local GO_SHOWN = 1.0
local OUTCOME_PAUSE = 3.0
-- The race's times (the start shot's wait, the countdown, the clock, the pause) count the time
-- the world moved: the physics takes at most this much of a frame, so that on a slow machine
-- the race and its clock slow down together.
local WORLD_FRAME = 0.05
-- The countdown's text is centred on its place in the display's file; the big font's glyphs
-- are about this wide.
local BIG_GLYPH = 40
-- The notices' backing on the menu grows with their lines (of the menu's font).
local NOTICE_WIDTH, NOTICE_MARGIN, NOTICE_LINE, NOTICE_CHARACTERS = 600, 16, 20, 66
-- The menu's panel is centred and not scaled. Where the band above it has no room for the
-- notices (a small window), they stand in a column left of it, NOTICE_GAP from the panel and
-- from the window's edges, wrapped at NOTICE_GLYPH pixels a character (no line of a notice is
-- wider in the menu's font) with NOTICE_INSET of the backing left on either side of the text.
-- At 640 x 480 that gives 16 characters a line and room for 22 lines: the three longest notices.
local PANEL_WIDTH, PANEL_HEIGHT = 320, 440
local NOTICE_GAP, NOTICE_INSET, NOTICE_GLYPH = 6, 10, 8
-- The keys stand below the menu's panel, where the file puts them, in a window with room for
-- their backing (KEYS_HEIGHT) there. In a smaller one they stand in a column right of the panel,
-- from its top, KEYS_GAP from it and from the window's edge, wrapped at KEYS_GLYPH pixels a
-- character of their font (no line of the keys is wider), KEYS_LINE pixels a line, with
-- KEYS_BOTTOM of the backing below the last. Without the menu's panel they need a screen
-- KEYS_SCREEN_WIDTH wide.
local KEYS_HEIGHT, KEYS_GAP, KEYS_GLYPH, KEYS_LINE, KEYS_BOTTOM = 84, 6, 7, 13, 8
local KEYS_SCREEN_WIDTH = 1024
-- The status lines of the saves screen and of the question on leaving, and the characters a
-- line holds in their font.
local SAVES_LINES, EXIT_LINES, STATUS_CHARACTERS = 4, 4, 48
-- A screen takes no click and no key for this long after it came up, in real seconds (as the
-- player feels them): a click then is the second of the double-click that brought it up, and
-- would land on whatever button lies under the pointer on the new screen.
local CLICK_GUARD = 0.4

local screens = {}
for _, name in ipairs({"menu", "saves", "options", "results", "exit"}) do
    screens[name] = call("CreateInterface", 2, name, 0)
end
-- Where the menu's file puts the panel, the keys' backing and the notices (in the band above
-- the panel) for this window's size, in the window's pixels; nil without the menu's panel.
local menuPlaces
if screens.menu then
    local function place(get, name)
        local x, y = call(get, 2, screens.menu, name)
        return {x = x or -1, y = y or -1}
    end
    local panel = place("GetWindowPosition", "panel")
    if panel.x >= 0 then
        menuPlaces = {panel = panel, keys = place("GetWindowPosition", "keys_panel"),
                      keysTitle = place("GetTextPosition", "keys_title"), keysText = place("GetTextPosition", "keys"),
                      backing = place("GetWindowPosition", "notice_panel"), text = place("GetTextPosition", "notice")}
    end
end
-- The screen of "gamemenu", which takes the level's money and set-up notices, runs throughout.
local gamemenu = call("CreateInterface", 2, "gamemenu", 1)
if gamemenu then call("SilentActivateInterface", 1, gamemenu) end
local display, stripes
local shown              -- the name of the screen on show, nil during a race
local flying = false     -- the menu's fly-over level is loaded
local flyOverBroken = false
local racing = false
-- The career: whether one is on, whether it was loaded (else started here), its save slot (1 to
-- 3) once it has one, whether every race is driven, whether its save holds it as it stands (a
-- new career has none; a race passed since the save is not in it), the race its save goes on
-- at, and, loaded over a career saved first, where that one went (`savedIn`, said on the menu
-- until a race starts).
local career = {isOn = false, isLoaded = false, slot = nil, isComplete = false, isSaved = true, savedRace = nil}
local race, raceIndex
local limit              -- the race's seconds, nil for a time run
-- The race: its clock (seconds of the world since the start), the phase ("shot", "countdown",
-- "racing"), when the start shot ended, the countdown's start and step, when it went, the
-- outcome the level sent (place, medal, ended: "finish!" or "lost!", and when: the race's clock
-- and lap stop there), when the results are due, whether the time run's clock has started.
local raceTime, phase, shotOver, countStart, countStep, goTime, goShown = 0, nil, false, 0, 0, nil, false
local outcome = {}
local endAt
local checkpointSeen = false
local shownClock
local countdownBase
local savesMode = "load"   -- "load" or "choose" (the slot to save a career without one into)
local savesFrom = "results" -- the screen that chose: "results", or "exit" (save and leave)
-- What the question on the exit screen is about: nil when it asks before leaving the game, else
-- what the player asked for over a career not saved, which its answers go on to:
-- {what = "load", slot = n, name = the slot's career} or {what = "new", name = the new career's}.
local asked
-- The real time the script has run (the frames' time, unscaled), when the screen on show came
-- up, and whether it takes clicks and keys yet (see CLICK_GUARD).
local realTime, shownAt, isTakingClicks = 0, 0, false
local notices = {}
local pickups = {}
local menuFrames = {}     -- the frame times while the menu is on show over the fly-over

local function setText(screen, name, text)
    if screens[screen] then call("SetText", 3, screens[screen], name, text) end
end

local function str(key)
    return call("GetString", 1, key) or key
end

local function fmt(key, ...)
    return string.format(str(key), ...)
end

local function trim(text)
    return (string.gsub(string.gsub(text or "", "^%s+", ""), "%s+$", ""))
end

-- A level's file as the player finds it in the game's folder (the screens write paths as the
-- player's system does; the game's own form has backslashes).
local function levelPath(level)
    return "Data/Levels/" .. level .. ".lvl"
end

-- A level that loaded has its track; one whose file was missing or damaged has none.
local function isLevelLoaded()
    return call("GetSplineLinePoint", 1, 0) ~= nil
end

-- The words of the text in lines of at most `width` characters. A longer word (a file's path)
-- is cut after its last slash within the width, else at the width.
local function wrap(text, width, lines)
    local line = ""
    local function add(word)
        if line ~= "" and string.len(line) + 1 + string.len(word) > width then
            table.insert(lines, line)
            line = word
        else
            line = line == "" and word or line .. " " .. word
        end
    end
    for word in string.gmatch(text, "%S+") do
        while string.len(word) > width do
            local cut = width
            for i = width - 1, 1, -1 do
                if string.sub(word, i, i) == "/" then
                    cut = i
                    break
                end
            end
            add(string.sub(word, 1, cut))
            word = string.sub(word, cut + 1)
        end
        add(word)
    end
    if line ~= "" then table.insert(lines, line) end
end

-- The latest three notices in lines of at most `width` characters, oldest first; with more
-- lines than `most` (if given), the latest notices that fit (the latest one's first lines at
-- least).
local function noticeLines(width, most)
    local lines = {}
    for i = table.getn(notices), math.max(1, table.getn(notices) - 2), -1 do
        local own = {}
        wrap(notices[i], width, own)
        if most and table.getn(lines) > 0 and table.getn(lines) + table.getn(own) > most then break end
        for j = table.getn(own), 1, -1 do table.insert(lines, 1, own[j]) end
    end
    while most and table.getn(lines) > most do table.remove(lines) end
    return lines
end

-- Whether the keys stand below the menu's panel, as the file has them (see KEYS_HEIGHT).
local function areKeysBelow()
    local at = menuPlaces
    if not at or at.keys.y == -1 then return (call("GetCurrentResolution", 0) or 0) >= KEYS_SCREEN_WIDTH end
    -- A window stands half a pixel up and left of the first pixel it covers; the panel is centred.
    local windowHeight = 2 * (at.panel.y + 0.5) + PANEL_HEIGHT
    return at.keys.x + 0.5 >= 0 and at.keys.y + 0.5 + KEYS_HEIGHT <= windowHeight
end

local function backingHeight(lines)
    return NOTICE_MARGIN + NOTICE_LINE * table.getn(lines)
end

-- The notices of the menu: what the game found wrong, the latest three. At the top of the
-- screen, where the file puts them, when they end above the menu's panel; else in the column
-- left of the panel, from the window's top down to the keys' backing (when it shows) or the
-- window's bottom.
local function showNotices()
    local screen = screens.menu
    if not screen then return end
    local lines = noticeLines(NOTICE_CHARACTERS)
    local width = NOTICE_WIDTH
    local at = menuPlaces
    if at and at.backing.y + backingHeight(lines) + NOTICE_GAP > at.panel.y then
        -- A window stands half a pixel up and left of the first pixel it covers.
        local panelLeft, panelTop = at.panel.x + 0.5, at.panel.y + 0.5
        local bottom = 2 * (panelTop + PANEL_HEIGHT / 2)
        if areKeysBelow() and at.keys.y >= 0 then bottom = at.keys.y + 0.5 end
        width = panelLeft - 2 * NOTICE_GAP
        lines = noticeLines(math.max(1, math.floor((width - 2 * NOTICE_INSET) / NOTICE_GLYPH)),
                            math.floor((bottom - 2 * NOTICE_GAP - NOTICE_MARGIN) / NOTICE_LINE))
        local corner = NOTICE_GAP - 0.5
        call("SetWindowPosition", 4, screen, "notice_panel", corner, corner)
        call("SetTextPosition", 4, screen, "notice", corner + at.text.x - at.backing.x, corner + at.text.y - at.backing.y)
    elseif at then
        call("SetWindowPosition", 4, screen, "notice_panel", at.backing.x, at.backing.y)
        call("SetTextPosition", 4, screen, "notice", at.text.x, at.text.y)
    end
    call("SetText", 3, screen, "notice", table.concat(lines, "^"))
    call("SetWindowVisible", 3, screen, "notice_panel", table.getn(lines) > 0)
    call("SetWindowSize", 4, screen, "notice_panel", width, backingHeight(lines))
    call("UpdateInterfaceBuffers", 1, screen)
end

-- A notice already on the menu is not added again (a race whose level does not load says so
-- once, however often it is tried); it moves to the end, among the latest shown.
local function addNotice(text)
    for i = table.getn(notices), 1, -1 do
        if notices[i] == text then
            table.remove(notices, i)
            table.insert(notices, text)
            showNotices()
            return
        end
    end
    table.insert(notices, text)
    trace("notice " .. text)
    showNotices()
end

-- The key bindings as "key: what it does" items, joined into lines of at most `width`
-- characters separated by "^" (a new line in a screen's text).
local function keysText(width)
    local count, keys, descriptions = call("GetActionNames", 0)
    local lines, line = {}, ""
    for i = 1, (count or 0) do
        local key = keys and keys[i] or ""
        if key ~= "" and key ~= "undefined key" then
            local item = key .. ": " .. ((descriptions and descriptions[i]) or "")
            if line ~= "" and string.len(line) + 3 + string.len(item) > width then
                table.insert(lines, line)
                line = item
            elseif line == "" then
                line = item
            else
                line = line .. "   " .. item
            end
        end
    end
    if line ~= "" then table.insert(lines, line) end
    return table.concat(lines, "^")
end

-- The keys the game answers to, on the menu: below its panel where the window has room there,
-- else in the column right of it (see KEYS_HEIGHT); none without the panel and a wide screen.
local function showKeys()
    local screen = screens.menu
    if not screen then return end
    local at = menuPlaces
    local title, text = str("keys_title"), keysText(110) .. "^" .. str("keys_menu")
    local isShown = areKeysBelow()
    if not isShown and at and at.keys.y ~= -1 then
        local left = at.panel.x + 0.5 + PANEL_WIDTH + KEYS_GAP
        local width = 2 * (at.panel.x + 0.5) + PANEL_WIDTH - KEYS_GAP - left
        local inset = at.keysText.x - at.keys.x
        local characters = math.max(1, math.floor((width - 2 * inset) / KEYS_GLYPH))
        local lines = {keysText(characters)}
        wrap(str("keys_menu"), characters, lines)
        text = table.concat(lines, "^")
        local _, breaks = string.gsub(text, "%^", "")
        local corner = {x = left - 0.5, y = at.panel.y}
        call("SetWindowPosition", 4, screen, "keys_panel", corner.x, corner.y)
        call("SetWindowSize", 4, screen, "keys_panel", width, at.keysText.y - at.keys.y + KEYS_LINE * (breaks + 1) + KEYS_BOTTOM)
        call("SetTextPosition", 4, screen, "keys_title", corner.x + at.keysTitle.x - at.keys.x, corner.y + at.keysTitle.y - at.keys.y)
        call("SetTextPosition", 4, screen, "keys", corner.x + inset, corner.y + at.keysText.y - at.keys.y)
        isShown = true
    end
    setText("menu", "keys_title", isShown and title or "")
    setText("menu", "keys", isShown and text or "")
    call("SetWindowVisible", 3, screen, "keys_panel", isShown)
end

-- Why Actions.cfg gave no binding: "missing", "unreadable", "empty" or "garbled".
local function actionsProblem()
    local file, message = io.open("Actions.cfg", "rb")
    if not file then
        if message and string.find(message, "No such file") then return "missing" end
        return "unreadable"
    end
    local size = file:seek("end")
    file:close()
    if not size then return "unreadable" end
    if size == 0 then return "empty" end
    return "garbled"
end

-- The game starts without bindings when Actions.cfg gives none; the sample's own take their
-- place. The player's file is not touched (the game writes the bindings in use at exit only
-- over a missing or empty file).
local function checkBindings()
    local count = call("GetActionNames", 0) or 0
    if count > 0 then return end
    local problem = actionsProblem()
    call("LoadActions", 1, KEYS_FILE)
    count = call("GetActionNames", 0) or 0
    trace("bindings " .. problem .. ", " .. count .. " from " .. KEYS_FILE)
    addNotice(str(count > 0 and ("actions_" .. problem) or "actions_none"))
end

-- Little-endian integers of a save file's bytes (i counts from 1); nil past the end.
local function uint16(bytes, i)
    local a, b = string.byte(bytes, i, i + 1)
    if not b then return nil end
    return a + b * 256
end

local function int32(bytes, i)
    local a, b, c, d = string.byte(bytes, i, i + 3)
    if not d then return nil end
    local value = a + b * 256 + c * 65536 + d * 16777216
    if value >= 2147483648 then value = value - 4294967296 end
    return value
end

-- The bytes of slot n's save file (n from 1), "" when it is empty, nil when it cannot be read.
local function slotBytes(n)
    for _, folder in ipairs(SAVE_FOLDERS) do
        local file = io.open(folder .. "save" .. (n - 1) .. ".sav", "rb")
        if file then
            local bytes = file:read("*a")
            file:close()
            return bytes
        end
    end
    return nil
end

-- What a save file holds at its start: the profile name, the saving time and the race it goes
-- on at; nil for a file too short for them (damaged).
local function readSave(bytes)
    local nameLength = int32(bytes, 1)
    if not nameLength or nameLength < 0 or nameLength > 1000 then return nil end
    local playerLength = int32(bytes, 5 + nameLength)
    if not playerLength or playerLength < 0 or playerLength > 1000 then return nil end
    local at = 9 + nameLength + playerLength
    local save = {name = string.sub(bytes, 5, 4 + nameLength), year = uint16(bytes, at), month = uint16(bytes, at + 2),
                  day = uint16(bytes, at + 6), hour = uint16(bytes, at + 8), minute = uint16(bytes, at + 10),
                  races = int32(bytes, at + 16)}
    if not save.races then return nil end
    return save
end

-- What stands in a blocked slot as the game tells it ("folder", "fifo", "socket", "device" or
-- "other"): the key of its words, "nonfile_" or "nonfiles_" (for several) followed by it.
local NON_FILES = {"folder", "fifo", "socket", "device", "other"}
local function nonFileKind(kind)
    for _, known in ipairs(NON_FILES) do
        if kind == known then return kind end
    end
    return "other"
end

-- The three slots as the saves screen shows them: each {state, isFree, name, kind}, the state as
-- the game tells it: "free" (the file is missing or empty), "saved", "damaged" (a file there
-- that cannot be read or is cut short) or "blocked" (a folder or something else that is not a
-- file, which the game neither reads nor writes; kind says what). The game saves a career
-- without a slot only into a free one, so a damaged save, the player's data as well, is
-- replaced only when the player chooses it.
local function listSaves()
    local count, names, states, kinds = call("GetSaves", 0)
    names, states, kinds = names or {}, states or {}, kinds or {}
    local slots, listed = {}, {}
    for n = 1, SLOTS do
        -- A slot the game does not tell of is taken: nothing is written over it unasked.
        local state = states[n] or "damaged"
        local slot = {state = state, isFree = state == "free", name = names[n] or "", kind = nonFileKind(kinds[n])}
        local label, info = str("slot_free"), ""
        if state == "damaged" then
            label, info = str("slot_damaged"), str("slot_info_damaged")
        elseif state == "blocked" then
            label, info = str("slot_blocked"), fmt("slot_info_blocked", n - 1, str("nonfile_" .. slot.kind))
        elseif not slot.isFree then
            local save = readSave(slotBytes(n) or "")
            label = slot.name ~= "" and slot.name or (save and save.name) or "?"
            if not save then
                info = str("slot_info_unknown")
            elseif save.races > table.getn(RACES) then
                info = fmt("slot_info_complete", save.day, save.month, save.year, save.hour, save.minute)
            else
                info = fmt("slot_info", math.max(save.races, 1), table.getn(RACES), save.day, save.month, save.year,
                           save.hour, save.minute)
            end
        end
        setText("saves", "slot" .. n .. "_label", fmt("slot_label", n, label))
        setText("saves", "slot" .. n .. "_info", info)
        slots[n] = slot
        listed[n] = slot.isFree and "" or label .. " (" .. info .. ")"
    end
    trace("saves " .. table.concat(listed, "|"))
    return slots
end

-- The median frame time of the menu over the fly-over since the last report, for the trace.
local function reportMenuFrames()
    local count = table.getn(menuFrames)
    if count == 0 then return end
    table.sort(menuFrames)
    trace(string.format("menu frames %d median %.1f ms", count, menuFrames[math.floor((count + 1) / 2)] * 1000))
    menuFrames = {}
end

local function hideShown()
    if shown == "menu" then reportMenuFrames() end
    if shown and screens[shown] then
        -- The screen's script keeps running; it must stop taking keys (the menu's name box)
        -- and clicks.
        call("SendCommandByName", 3, shown, "hide", "")
        -- A screen taken away keeps its hovered button, and the game hands that button every
        -- later click, wherever it lands: the hover goes with the screen, so that a click
        -- reaches only the screen the player sees. The button's normal look is drawn only once
        -- the screen's quads are rebuilt: rebuilt here, or the screen would come back with the
        -- button lit wherever the cursor is.
        call("DeselectCurrentButton", 1, screens[shown])
        call("UpdateInterfaceBuffers", 1, screens[shown])
        call("DeactivateInterface", 1, screens[shown])
    end
    shown = nil
end

local function show(name)
    hideShown()
    shown = name
    shownAt, isTakingClicks = realTime, false
    local screen = screens[name]
    if screen then
        call("ActivateInterface", 1, screen)
        call("SendCommandByName", 3, name, "set_screen", PointerToString(screen))
    end
    trace("screen " .. name)
end

-- The frame that begins: its time added to the real time. GetDeltaTime gives the time from the
-- last frame's start to this one's as the world runs it, scaled by the world's time scale (the
-- slow-motion pick-up sets it; a level's stop puts it back to 1): divided by the scale it is the
-- time as it passed. A world stopped outright (scale 0) passes none.
local function countRealTime()
    local frame = math.max(0, GetDeltaTime() or 0)
    local scale = call("GetTemp", 0) or 1
    if scale > 0 then frame = frame / scale end
    realTime = realTime + frame
end

-- The screen on show takes clicks and keys from the frame after the one in which CLICK_GUARD has
-- passed since it came up. Frames may be long, and what is read in one took place at any time
-- since the last one began: so the time counts from the start of the frame that showed the
-- screen (the click that brought it up came before that) to the start of this one, and only the
-- clicks and keys read after this frame are taken, each of which came after it began, so at
-- least CLICK_GUARD after that click, however long the frames took. A click reaches the screen's
-- script in the frame that reads it, after main has run: the script takes it once main has said
-- "takes_clicks", which it queues behind the clicks of this frame.
local function updateClickGuard()
    if not shown or isTakingClicks or realTime - shownAt < CLICK_GUARD then return end
    isTakingClicks = true
    if screens[shown] then call("SendCommandByName", 3, shown, "takes_clicks", "") end
    trace(string.format("%s takes clicks after %.2f s", shown, realTime - shownAt))
end

local function deleteLevel()
    call("StopLevel", 0)
    call("DeleteLevel", 0)
    -- A car put back on the road fades the picture to black and back as it is drawn: a level
    -- taken away within that half second would leave the next screen dimmed.
    call("SetFade", 1, 1)
end

local function startFlyOver()
    if flying then return end
    call("PlayMusic", 1, "menu.ogg")
    if flyOverBroken then return end
    call("InitLevelNoPlayer", 1, "level2")
    if not isLevelLoaded() then
        deleteLevel()
        flyOverBroken = true
        addNotice(fmt("level_bad_flyover", levelPath("level2")))
        return
    end
    call("StartLevel", 0)
    flying = true
    trace("fly-over level2")
end

local function stopFlyOver()
    call("StopPlayingMusic", 0)
    if not flying then return end
    flying = false
    deleteLevel()
end

-- The race the career goes on at (1 to the number of races).
local function nextRace()
    local next = call("GetNumRacesPassed", 0) or 1
    return math.max(1, math.min(next, table.getn(RACES)))
end

local function canContinue()
    return career.isOn and not career.isComplete
end

local function showMenu()
    local screen = screens.menu
    if career.isOn then
        local where = career.isComplete and str("profile_complete") or fmt("profile_race", nextRace(), table.getn(RACES))
        local slot = career.slot and fmt("profile_slot", career.slot) or str("profile_unsaved")
        local line = str("profile_loaded") .. " " .. (call("GetProfileName", 0) or "") .. ": " .. where .. ", " .. slot
        -- What the career passed since its save is not in it: said after the slot, on a line of
        -- its own when the panel's line has no room for it.
        if career.slot and not career.isSaved and career.savedRace then
            local since = fmt("profile_since", career.savedRace)
            line = line .. (string.len(line) + 1 + string.len(since) > STATUS_CHARACTERS and "^" or " ") .. since
        end
        -- Loaded after the career on before was saved first: where that one went.
        if career.savedIn then line = line .. "^" .. career.savedIn end
        setText("menu", "profile", line)
    else
        setText("menu", "profile", str("profile_none"))
    end
    local isContinue = canContinue()
    setText("menu", "continue_label", isContinue and str("continue_text") or "")
    local continueHint = career.isLoaded and "menu_hint_continue" or "menu_hint_continue_started"
    setText("menu", "hint", str(isContinue and continueHint or "menu_hint"))
    setText("menu", "hint2", str(isContinue and "menu_hint2_continue" or "menu_hint2"))
    showKeys()
    if screen then
        call("SetWindowVisible", 3, screen, "continue", isContinue)
        call("UpdateInterfaceBuffers", 1, screen)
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
    -- And the mission's random drops (time, money, armour) along the track.
    for node = 20, 140, 30 do
        local x, y = call("GetSplineLinePoint", 1, node)
        if x then call("SetBonus", 3, x, y, 0) end
    end
end

local function setDisplay(name, text)
    if display then call("SetText", 3, display, name, text) end
end

-- The countdown's text, centred on the place the display's file gives it.
local function showCount(text)
    if not display then return end
    if not countdownBase then
        local x, y = call("GetTextPosition", 2, display, "countdown")
        if x then countdownBase = {x, y} end
    end
    setDisplay("countdown", text)
    if countdownBase then
        call("SetTextPosition", 4, display, "countdown", countdownBase[1] - string.len(text) * BIG_GLYPH / 2,
             countdownBase[2])
    end
end

-- "mm:ss" of a time left, rounded up: 01:30 as the clock starts, 00:00 only once it has run out.
local function clockText(seconds)
    local whole = math.max(0, math.ceil(seconds - 0.0005))
    return string.format("%02d:%02d", math.floor(whole / 60), math.fmod(whole, 60))
end

-- The race's time left, nil for a time run; it stops when the race is decided.
local function timeLeft()
    if not limit then return nil end
    return limit - (goTime and (outcome.at or raceTime) - goTime or 0)
end

-- The clock in the display's upper right: the race's time left, or the time run's checkpoint
-- clock ("--:--" until the first checkpoint starts it).
local function updateClock()
    local text
    if limit then
        text = clockText(timeLeft())
    elseif outcome.ended then
        text = shownClock
    elseif checkpointSeen then
        local left = call("GetCheckpointTime2", 0)
        -- Exactly 0 reads as 100 there: the clock has run out.
        text = clockText((left == nil or left == 100) and 0 or left)
    else
        text = "--:--"
    end
    if text ~= shownClock then
        shownClock = text
        setDisplay("clock", text)
        trace("clock " .. text)
    end
end

-- The lap driven, as the results show it: the best whole lap, or the unfinished lap's time when
-- none was finished; and whether a lap was finished.
local function lapDriven()
    local isLapDone = (call("GetCurrentRound", 0) or 1) > 1
    local m, s, h
    if isLapDone then m, s, h = call("GetTimeBest", 0) else m, s, h = call("GetTime", 0) end
    return string.format("%d:%02d.%02d", m or 0, s or 0, h or 0), isLapDone
end

local function startRace(index)
    race, raceIndex = RACES[index], index
    career.savedIn = nil
    limit = race.limit and (TEST_LIMIT or race.limit)
    trace("start race " .. race.level .. (race.isTimeRun and " time run" or ""))
    hideShown()
    stopFlyOver()
    call("ClearGameData", 0)
    call("SetSingleRace", 1, 0)
    -- The time run counts its checkpoints (its clock and medal come from them); the race does
    -- not, so that no clock but the one on the screen can end it.
    call("SetGameMode", 1, race.isTimeRun and 1 or 0)
    call("SetNumRounds", 1, race.rounds)
    call("SetLevelStarted", 1, true)
    -- The car: its name, the set-up of a new profile (the career buys nothing) and the plain
    -- difficulty, for a new career and a loaded one alike.
    call("SetPlayerName", 1, CAR)
    call("InitPlayer", 0)
    call("SetDifficult", 1, false)
    display = display or call("CreateInterface", 2, "game_interface", 2)
    stripes = stripes or call("CreateInterface", 2, "stripes", 3)
    -- The loading picture stays on the screen while the level loads.
    call("InitWarning", 1, 0)
    call("InitLevel", 3, race.level, false, race.isTimeRun)
    if not isLevelLoaded() then
        trace("level " .. race.level .. " did not load")
        deleteLevel()
        addNotice(fmt("level_bad", levelPath(race.level), str(race.title)))
        startFlyOver()
        showMenu()
        return
    end
    call("LoadMissionInfo", 1, race.mission)
    call("InitWarning", 1, 100)
    raceTime, phase, shotOver, countStep, goTime, goShown, endAt = 0, "shot", false, 0, nil, false, nil
    outcome, checkpointSeen, shownClock = {}, false, nil
    if display then
        call("SilentActivateInterface", 1, display)
        call("SendCommandByName", 3, "game_interface", "set_screen", PointerToString(display))
        -- A clean display for every race, before the level's own notices reach it.
        call("SendCommandByName", 3, "game_interface", "race_start",
             (race.isTimeRun and "time" or "race") .. "," .. race.rounds)
        showCount("")
        setDisplay("clock_label", str(race.isTimeRun and "clock_run" or "clock_race"))
        updateClock()
    end
    if stripes then
        call("SilentActivateInterface", 1, stripes)
        call("SendCommandByName", 3, "stripes", "set_screen", PointerToString(stripes))
    end
    call("StartLevel", 0)
    -- Every car waits for "GO!".
    call("LockPlayers", 1, true)
    placePickups()
    call("PlayMusic", 1, "race.ogg")
    racing = true
end

local function newCareer(name)
    name = trim(name)
    if name == "" then name = DEFAULT_NAME end
    call("SetProfileName", 1, name)
    call("SetNumRacesPassed", 1, 1)
    call("SetCurrentMission", 1, 1)
    call("SetPlayerName", 1, CAR)
    career = {isOn = true, isLoaded = false, slot = nil, isComplete = false, isSaved = false}
    if screens.menu then call("SetEditBoxText", 3, screens.menu, "name", "") end
    trace("new career " .. (call("GetProfileName", 0) or "?") .. " car " .. (call("GetPlayerName", 0) or "?"))
    startRace(1)
end

local function continueCareer()
    trace("continue career " .. (call("GetProfileName", 0) or "?") .. " at race " .. nextRace())
    startRace(nextRace())
end

-- A complete career has no race to go on at: Enter with the name box empty says so, and that a
-- name typed starts a new career, instead of starting one under the default name.
local function tellCareerComplete()
    setText("menu", "hint", str("menu_hint_complete"))
    setText("menu", "hint2", str("menu_hint2_complete"))
    trace("career complete: a name starts a new one")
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
    -- The display's script draws while it is active, screen or no screen; so does the
    -- letterbox's, which the start shot's end would switch off: a race left during the shot
    -- would leave it over the menu.
    call("SendCommandByName", 3, "game_interface", "set_active", "false")
    call("SendCommandByName", 3, "stripes", "set_active", "false")
    if display then call("DeactivateInterface", 1, display) end
    if stripes then call("DeactivateInterface", 1, stripes) end
    racing = false
    phase = nil
    deleteLevel()
end

local function endRace()
    local place, medal = outcome.place, outcome.medal
    local status = ""
    if not outcome.ended then
        -- Out of time: classed by the standing, without a medal.
        local cars = call("GetEnemiesCount", 0) or 0
        place = cars > 0 and ORDINALS[standing()] or nil
        medal = nil
        status = str("time_up")
    end
    -- The lap as it stood when the race was decided, not after the pause that followed.
    local lap, isLapDone = outcome.lap, outcome.isLapDone
    if not lap then lap, isLapDone = lapDriven() end
    trace("end race " .. race.level .. " place " .. (place or "none") .. " medal " .. (medal or "none"))
    leaveRace()
    -- A race finished (placed, or a time run driven to its end) opens the next race; the last
    -- one completes the career. Out of time, the race is to be driven again.
    local isPassed = outcome.ended == "finish!"
    local passed = call("GetNumRacesPassed", 0) or 1
    if isPassed and passed <= raceIndex then
        call("SetNumRacesPassed", 1, raceIndex + 1)
    end
    -- A race passed (its medal and record too) is in no save until the career is saved again.
    if isPassed then career.isSaved = false end
    career.isComplete = (call("GetNumRacesPassed", 0) or 1) > table.getn(RACES)
    startFlyOver()
    local screen = screens.results
    local hasNext = not career.isComplete
    setText("results", "level", str(race.title))
    -- A time run has no places: it is finished or lost, and its lap is the run.
    local placeText = place or (outcome.ended == "finish!" and "finish!" or "lost!")
    setText("results", "place_label", str(race.isTimeRun and "place_label_run" or "place_label"))
    if race.isTimeRun then
        setText("results", "place", str(isPassed and "run_finished" or "run_lost"))
    else
        setText("results", "place", str(placeText))
    end
    setText("results", "medal", medal and str(medal) or str("no_medal"))
    local timeLabel = race.isTimeRun and "time_label_run" or "time_label"
    setText("results", "time_label", str(isLapDone and timeLabel or "time_label_unfinished"))
    setText("results", "time", lap)
    setText("results", "status", status)
    -- A race lost is to be driven again; the last one has no next race to open.
    local retry = raceIndex < table.getn(RACES) and "career_retry" or "career_retry_last"
    local progress = career.isComplete and str("career_done") or (isPassed and str("career_next") or str(retry))
    setText("results", "status2", progress)
    setText("results", "next_label", hasNext and str(isPassed and "next_text" or "retry_text") or "")
    if screen then
        call("SetWindowVisible", 3, screen, "next", hasNext)
        call("UpdateInterfaceBuffers", 1, screen)
    end
    show("results")
    call("PlaySpecialSound", 1, MEDAL_CUES[medal] or "voice_no_medal")
    trace("results place " .. string.gsub(placeText, "!", "") .. " medal " .. (medal or "none") .. " lap " .. lap ..
          (isLapDone and " finished" or " unfinished") .. (career.isComplete and " career complete" or ""))
end

-- Why a save was not written, as SaveGame tells it, and what the results say (given the slot,
-- its file's number and what stands there); any other reason (none given: the file did not hold
-- the career) is a write that failed.
local SAVE_FAILED = {folder = "save_failed", blocked = "save_blocked"}

-- Saves the career into slot n (its own, a free one, or the one the player chose to replace):
-- the game is told the slot and writes that one. Whether it worked is read from the file: the
-- slot's bytes must have changed and hold the career's name, whatever SaveGame answered. A slot
-- the game says is not a file is not read here (a fifo would hold the read for ever).
local function writeSave(n)
    local _, _, states, kinds = call("GetSaves", 0)
    local isFile = not states or states[n] ~= "blocked"
    local before, after
    if isFile then before = slotBytes(n) end
    local started = os.clock()
    local result, why = call("SaveGame", 1, string.format("save%d.sav", n - 1))
    local took = (os.clock() - started) * 1000
    if isFile then after = slotBytes(n) end
    local save = after and after ~= "" and readSave(after)
    local name = call("GetProfileName", 0) or ""
    local isSaved = result ~= false and after ~= nil and after ~= before and save and save.name == name
    if isSaved then
        career.slot = n
        career.isSaved = true
        career.savedRace = nextRace()
        trace("saved " .. name .. " in slot " .. n .. string.format(" in %.2f ms", took))
        return true, fmt("saved", n)
    end
    trace("save failed " .. name .. " slot " .. n .. " " .. (why or "unwritten"))
    return false, fmt(SAVE_FAILED[why] or "save_write_failed", n, n - 1, str("nonfile_" .. nonFileKind(kinds and kinds[n])))
end

local function quit()
    if shown == "menu" then reportMenuFrames() end
    if racing then leaveRace() end
    stopFlyOver()
    trace("quit")
    KillAllTasks()
end

-- The lines of a text on a screen that has `count` text lines named status, status2, ...
local function setLines(screen, text, count)
    local lines = {}
    wrap(text, STATUS_CHARACTERS, lines)
    for i = 1, count do
        setText(screen, i == 1 and "status" or "status" .. i, lines[i] or "")
    end
end

-- The question's heading, buttons and hint: those of leaving the game, or of going on to what
-- the player asked for (`asked`).
local function setQuestionTexts()
    local kind = asked and "ask_" .. asked.what or "exit"
    setText("exit", "heading", str(kind .. "_title"))
    setText("exit", "save_label", str(kind .. "_save_text"))
    setText("exit", "leave_label", str(kind .. "_leave_text"))
    setText("exit", "stay_label", str(asked and "ask_back_text" or "exit_stay_text"))
    setText("exit", "hint", str(asked and "ask_hint" or "exit_hint"))
end

-- The question asked when Escape would leave a career not saved (a new one, or one that passed
-- a race since its save): save and leave, leave, or stay; or, when the player asked to load a
-- career or start a new one over it (`asked`), save first, go on without saving, or back, with
-- what was asked said after whose career is not saved. Why a save just tried was not written
-- comes first.
local function askLeave(why)
    local name = call("GetProfileName", 0) or ""
    local what = career.slot and fmt("exit_changed", name, career.slot) or fmt("exit_unsaved", name)
    if asked then what = what .. " " .. fmt("ask_" .. asked.what, asked.name, asked.slot) end
    setQuestionTexts()
    setLines("exit", (why and why .. " " or "") .. what, EXIT_LINES)
    local before = "leaving"
    if asked then
        before = asked.what == "load" and "loading slot " .. asked.slot .. " " .. asked.name or "a new career " .. asked.name
    end
    trace("ask before " .. before .. ": " .. (why and "not saved, " or "") .. (career.slot and "changed" or "unsaved"))
    show("exit")
end

-- Asks before a career not saved is dropped: on leaving the game (no action), or before the
-- action the player asked for (see `asked`).
local function ask(action)
    asked = action
    askLeave()
end

-- The question answered: the career saved (or "leave" clicked), the game ends or what the player
-- asked for goes on; a career loaded then says where the one saved went (`savedIn`). Defined with
-- the loading below.
local goOn

-- What comes of a save made from the results (they say whether it was written) or from the
-- question on leaving (written: the game ends, or what the player asked for goes on; else the
-- question again, saying why).
local function tellSave(from, isSaved, text)
    if from == "exit" then
        if isSaved then
            goOn(fmt("career_saved_in", call("GetProfileName", 0) or "", career.slot))
        else
            askLeave(text)
        end
        return
    end
    setText("results", "status", text)
    if shown ~= "results" then show("results") end
end

-- The slot the player asked to load over a career not saved, while saving that career first
-- (from the question, `from` "exit"): its save is what was asked for, and is not written over.
local function slotToLoad(from)
    return from == "exit" and asked and asked.what == "load" and asked.slot or nil
end

-- "a, b and c"; "1, 2 or 3".
local function listing(parts, word)
    local text = parts[1] or ""
    for i = 2, table.getn(parts) do
        text = text .. (i == table.getn(parts) and " " .. str(word) .. " " or ", ") .. parts[i]
    end
    return text
end

-- The slots the chooser can replace: every slot but a blocked one (the game never writes it)
-- and, saving before a career is loaded, the slot to load.
local function replaceableSlots(slots)
    local replaceable = {}
    local toLoad = slotToLoad(savesFrom)
    for n = 1, SLOTS do
        if slots[n].state ~= "blocked" and n ~= toLoad then table.insert(replaceable, n) end
    end
    return replaceable
end

-- The saves screen, to load (from the menu) or to choose the slot a career without one replaces
-- (from the results or the question on leaving, where Back returns). Choosing, it says what the
-- slots hold.
local function openSaves(mode, from)
    savesMode, savesFrom = mode, from or savesFrom
    setText("saves", "heading", str(mode == "choose" and "saves_choose_title" or "saves_title"))
    local slots = listSaves()
    if mode == "choose" then
        -- What the slots hold (a blocked one by what stands there), each kind where its first slot
        -- stands, and which can be replaced.
        local held, kinds = {}, {}
        local replaceable = replaceableSlots(slots)
        for n = 1, SLOTS do
            local kind = slots[n].state == "blocked" and slots[n].kind or slots[n].state
            if not slots[n].isFree then
                if not held[kind] then table.insert(kinds, kind) end
                held[kind] = (held[kind] or 0) + 1
            end
        end
        local parts = {}
        for _, kind in ipairs(kinds) do
            local isFile = kind == "saved" or kind == "damaged"
            if held[kind] == 1 then
                table.insert(parts, str(isFile and "slots_" .. kind .. "1" or "nonfile_" .. kind))
            else
                table.insert(parts, fmt(isFile and "slots_" .. kind or "nonfiles_" .. kind, held[kind]))
            end
        end
        local which = fmt("choose_slots", listing(replaceable, "or_text"))
        local text
        if table.getn(replaceable) == 0 then
            text = fmt("saves_choose_hint_none", listing(parts, "and_text"))
        elseif held.saved == SLOTS then
            text = fmt("saves_choose_hint", which)
        else
            text = fmt("saves_choose_hint_held", listing(parts, "and_text"), which)
        end
        setLines("saves", text, SAVES_LINES)
    else
        setLines("saves", str("saves_hint"), SAVES_LINES)
    end
    show("saves")
end

-- Saves the career (from the results, or the question on leaving): into its own slot, else the
-- first free one; with none free the player chooses the one to replace.
local function saveCareer(from)
    local n = career.slot
    -- Saving first, to load the career's own slot afterwards (back to its save): written there,
    -- the save asked for would be gone. It goes elsewhere, as a career without a slot does.
    if n and n == slotToLoad(from) then
        trace("slot " .. n .. " is the one to load: saving elsewhere")
        n = nil
    end
    if not n then
        local slots = listSaves()
        for i = 1, SLOTS do
            if slots[i].isFree then
                n = i
                break
            end
        end
    end
    if not n then
        trace("every slot holds a career: choose")
        openSaves("choose", from)
        return
    end
    tellSave(from, writeSave(n))
end

-- The player chose slot n for a career without a slot: what it holds (a career or a damaged
-- save) goes, this career takes its place. It is written over in one piece, so a write that
-- fails leaves the old file whole.
local function replaceSlot(n)
    if n == slotToLoad(savesFrom) then
        -- Saving first, to load this very slot afterwards: replacing it would lose what was asked.
        setLines("saves", fmt("ask_slot_asked", n, asked.name), SAVES_LINES)
        trace("slot " .. n .. " is the one to load")
        return
    end
    local slots = listSaves()
    if slots[n].state == "blocked" then
        -- Not a file: the game never writes it, so the chooser does not take it.
        local what = str("nonfile_" .. slots[n].kind)
        local others = replaceableSlots(slots)
        if table.getn(others) == 0 then
            setLines("saves", fmt("choose_slot_blocked_none", n, n - 1, what), SAVES_LINES)
        else
            setLines("saves", fmt("choose_slot_blocked", n, n - 1, what, fmt("choose_slots", listing(others, "or_text"))),
                     SAVES_LINES)
        end
        trace("slot " .. n .. " is not a file: not replaced")
        return
    end
    trace("replacing slot " .. n)
    tellSave(savesFrom, writeSave(n))
end

-- Back (or Escape) from choosing a slot: to the screen that asked.
local function backFromChoosing()
    if savesFrom == "exit" then askLeave() else show("results") end
end

-- `savedIn`: where the career on before went, when it was saved first; the menu says it under
-- the loaded career.
local function loadSlot(n, savedIn)
    local slots = listSaves()
    if slots[n].isFree then
        trace("slot " .. n .. " is free")
        return
    end
    local started = os.clock()
    local result = call("LoadGame", 1, string.format("save%d.sav", n - 1))
    local took = (os.clock() - started) * 1000
    if result == false then
        -- Nothing was loaded: the career on (if any) stays, and the saves screen says why.
        setText("saves", "status", fmt("load_failed", n))
        setText("saves", "status2", slots[n].state == "blocked" and
                fmt("load_failed2_blocked", n - 1, str("nonfile_" .. slots[n].kind)) or str("load_failed2"))
        setText("saves", "status3", "")
        setText("saves", "status4", "")
        trace("load failed slot " .. n .. " " .. slots[n].state)
        return
    end
    career = {isOn = true, isLoaded = true, slot = n, isSaved = true, savedRace = nextRace(),
              isComplete = (call("GetNumRacesPassed", 0) or 1) > table.getn(RACES), savedIn = savedIn}
    if screens.menu then call("SetEditBoxText", 3, screens.menu, "name", "") end
    trace("loaded slot " .. n .. " profile " .. (call("GetProfileName", 0) or "?") .. " race " ..
          (call("GetNumRacesPassed", 0) or "?") .. string.format(" in %.2f ms", took))
    showMenu()
end

-- A career not saved is not dropped unasked: loading a career over it (a slot that holds one),
-- or starting a new one, asks first.
local function isUnsaved()
    return career.isOn and not career.isSaved
end

local function loadOrAsk(n)
    local slots = isUnsaved() and listSaves()
    if not slots or slots[n].state ~= "saved" then
        -- Nothing to ask about: the career on stays when a slot cannot be loaded.
        loadSlot(n)
        return
    end
    local name = slots[n].name
    if name == "" then
        local save = readSave(slotBytes(n) or "")
        name = save and save.name or "?"
    end
    ask({what = "load", slot = n, name = name})
end

local function newOrAsk(name)
    if not isUnsaved() then
        newCareer(name)
        return
    end
    name = trim(name)
    ask({what = "new", name = name ~= "" and name or DEFAULT_NAME})
end

-- Enter on the menu with the name typed: with none, the career on goes on (or the menu says it
-- is complete); a name starts a new career (asking first over one not saved).
local function enterName(typed)
    local name = trim(typed)
    if name == "" and canContinue() then
        continueCareer()
    elseif name == "" and career.isOn and career.isComplete then
        tellCareerComplete()
    else
        newOrAsk(name)
    end
end

function goOn(savedIn)
    local action = asked
    asked = nil
    if not action then
        quit()
    elseif action.what == "new" then
        newCareer(action.name)
    else
        -- From the saves screen, where a load that fails says why.
        openSaves("load")
        loadSlot(action.slot, savedIn)
    end
end

-- "Stay" (or Escape) on the question: back where the player asked from, the career kept.
local function goBack()
    local action = asked
    asked = nil
    trace("stay")
    if action and action.what == "load" then openSaves("load") else showMenu() end
end

-- The race's steps in this frame: the countdown, the clock, the end.
local function runRace(dt)
    raceTime = raceTime + dt
    if phase == "shot" and (shotOver or raceTime >= SHOT_WAIT) then
        phase, countStart, countStep = "countdown", raceTime, 0
    end
    if phase == "countdown" then
        local due = math.floor((raceTime - countStart) / COUNT_STEP) + 1
        while countStep < due and countStep < table.getn(COUNTDOWN) do
            countStep = countStep + 1
            local step = COUNTDOWN[countStep]
            showCount(step[1] == "go" and str("go") or step[1])
            call("PlaySpecialSound", 1, step[2])
            trace("count " .. step[1])
            trace("cue " .. step[2])
            if step[1] == "go" then
                -- The race's clocks run from here, and every car is let go.
                call("SetUpdateTime", 1, true)
                call("LockPlayers", 1, false)
                goTime, phase = raceTime, "racing"
            end
        end
    end
    if goTime and not goShown and raceTime - goTime >= GO_SHOWN then
        goShown = true
        showCount("")
        trace("count cleared")
    end
    updateClock()
    for i = 1, table.getn(pickups) do DrawDynamicObject(pickups[i]) end
    if endAt and raceTime >= endAt then
        endRace()
    elseif not outcome.ended and limit and goTime and timeLeft() <= 0 then
        trace("time limit " .. limit)
        endRace()
    end
end

checkBindings()
-- The key bindings the game drives with.
local count, keys = call("GetActionNames", 0)
if count then trace("keys " .. table.concat(keys, ",")) end
startFlyOver()
showMenu()

while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local p, text = params()
        trace("got " .. command .. " " .. text)
        -- Only the screen on show speaks for the player (a screen taken away loses its hover,
        -- see hideShown; a click it took before that is dropped here).
        local from = string.match(command, "^(%a+)_")
        if screens[from] and from ~= shown then
            trace("dropped " .. command .. ": " .. from .. " is not on show")
        elseif command == "standart_action" and p[2] == "1" and shown and not isTakingClicks then
            trace(string.format("dropped %s %s: %s shown %.2f s ago", command, text, shown, realTime - shownAt))
        elseif command == "standart_action" and p[2] == "1" then
            local key = p[1]
            if key == "enter" and shown == "menu" and screens.menu then
                -- The name is the one Enter ends: the menu's script answers once the letters typed
                -- before Enter are in its box ("menu_enter").
                call("SendCommandByName", 3, "menu", "enter", "")
            elseif key == "enter" and shown == "menu" then
                enterName("")
            elseif key == "escape" then
                if racing then
                    trace("end race " .. race.level .. " left")
                    leaveRace()
                    startFlyOver()
                    showMenu()
                elseif shown == "menu" and career.isOn and not career.isSaved then
                    ask()
                elseif shown == "menu" then
                    quit()
                elseif shown == "exit" then
                    -- Escape on the question stays.
                    goBack()
                elseif shown == "saves" and savesMode == "choose" then
                    backFromChoosing()
                else
                    showMenu()
                end
            end
        elseif command == "menu_enter" then
            enterName(p[1] or "")
        elseif command == "menu_continue" and canContinue() then
            continueCareer()
        elseif command == "menu_new" then
            newOrAsk(screens.menu and call("GetEditBoxText", 2, screens.menu, "name") or "")
        elseif command == "menu_load" then
            openSaves("load")
        elseif command == "menu_options" then
            show("options")
        elseif command == "menu_quit" then
            -- The Exit button leaves as Escape on the menu does, asking first for a career not saved.
            if career.isOn and not career.isSaved then ask() else quit() end
        elseif command == "saves_slot1" or command == "saves_slot2" or command == "saves_slot3" then
            local n = tonumber(string.sub(command, -1))
            if savesMode == "choose" then replaceSlot(n) else loadOrAsk(n) end
        elseif command == "saves_back" then
            if savesMode == "choose" then backFromChoosing() else showMenu() end
        elseif command == "exit_save" then
            saveCareer("exit")
        elseif command == "exit_leave" then
            trace(asked and "go on without saving" or "leave without saving")
            goOn()
        elseif command == "exit_stay" then
            goBack()
        elseif command == "options_back" or command == "results_menu" then
            showMenu()
        elseif command == "results_save" then
            saveCareer("results")
        elseif command == "results_next" and not career.isComplete then
            local next = call("GetNumRacesPassed", 0) or 1
            startRace(next > raceIndex and nextRace() or raceIndex)
        elseif command == "race_shown" and racing then
            shotOver = true
        elseif command == "race_place" and racing then
            outcome.place = p[1]
        elseif command == "race_medals" and racing then
            outcome.medal = p[1]
        elseif command == "race_checkpoint" and racing and p[1] == "checkpoint!" then
            checkpointSeen = true
        elseif command == "race_show_message" and racing and (p[1] == "finish!" or p[1] == "lost!") then
            if not outcome.ended then
                -- The race's clock and lap stop here.
                outcome.at = raceTime
                updateClock()
                outcome.ended = p[1]
                outcome.lap, outcome.isLapDone = lapDriven()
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
        elseif command == "config_unreadable" or command == "weapons_none" then
            -- The game's word at the start: config.cfg gave no setting, the weapon table no weapon.
            -- The file's name comes in the game's own form; the screen writes it as the system does.
            addNotice(fmt(command, (string.gsub(p[1] or "", "\\", "/"))))
        end
    end
    if racing then runRace(math.min(WORLD_FRAME, math.max(0, GetDeltaTime()))) end
    -- A screen is drawn only in the frames that ask for it.
    if shown and screens[shown] then UpdateInterface(screens[shown]) end
    if shown == "menu" and flying then table.insert(menuFrames, GetDeltaTime()) end
    updateClickGuard()
    Update()
    countRealTime()
end
