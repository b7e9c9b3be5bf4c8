-- The in-race display's script. main hands it its screen ("set_screen") and starts every race
-- with "race_start" (the kind of race and its laps), which clears what the last race left (its
-- place, medal and messages); main also keeps the clock and the countdown on the screen itself.
-- The level and the cars send the race's messages, gamemenu forwards the set-up notices. It
-- keeps the lap, the standing, heat, life, weapons (with their names), mines and nitro up to
-- date with the display functions, shows the race's messages in the middle for a few seconds
-- and draws the screen every frame while it is active. The start shot's end (the first
-- "set_active" "true" of a race) goes to main as "race_shown", the outcome's messages as
-- "race_<command>". Commands, the positions of the cars once a second, and the place and
-- message a race is first shown with go to the trace file named by QUELLRUN_TRACE.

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

-- How long a message stays; the big font's glyphs are about this wide (messages are centred
-- on the place the screen's file gives them).
local MESSAGE_SECONDS = 3
local BIG_GLYPH = 40
local NITRO_CELLS = 10
-- The panel stands in the lower left at its size, where the file anchors it. The chase camera
-- shows the player's car from CAR_LEFT of the window's width on: in a window so narrow that the
-- panel would reach it (below 1024 pixels wide), the panel's right column (health to kills)
-- moves into the lower right, onto "panel2" (anchored there by the file), its rows keeping their
-- distances from their backdrop's corner; the bars close up to their labels by BAR_SHIFT, and the
-- panel narrows to NARROW_WIDTH. The column stands COLUMN_LEFT right of the panel's corner in
-- the file.
local CAR_LEFT = 0.42
local PANEL_WIDTH, PANEL_HEIGHT, NARROW_WIDTH = 352, 200, 252
local COLUMN_LEFT = 146
local BAR_SHIFT = -12
-- Each group's windows and texts; a text moved is drawn again from the text it was last given,
-- and a label the file gave by its string's key has none: it is given its string again.
local COLUMN = {
    windows = {"no_mina", "mines", "contact", "emcontact", "nocontact", "emnocontact", "cassette", "super1",
               "nosuper1", "super2", "nosuper2", "super3", "nosuper3"},
    texts = {"life", "mines", "kills"},
    labels = {life_label = "hud_health", mines_label = "hud_mines", super_label = "hud_super", kills_label = "hud_kills"},
}
local BARS = {windows = {"ammo_back", "heat_back", "nitro_back"}, texts = {"nitro_state"}, labels = {}}
for i = 1, 17 do table.insert(BARS.windows, "bullet" .. i) end
for i = 1, 12 do table.insert(BARS.windows, "overheat" .. i) end
for i = 1, NITRO_CELLS do table.insert(BARS.windows, "nitro" .. i) end

local screen
local active = true
local hasShown = true      -- the start shot's end was passed on for this race
local isFinal = false      -- the level placed the player: the standing no longer changes
local messageTime = 0
local since = 0
local messageBase
local nitroLit = -1
local lines = {}           -- this frame's messages, shown together
local texts = {}           -- what the display shows, for the trace when a race is first shown

local function setText(name, text)
    if screen then
        texts[name] = text
        call("SetText", 3, screen, name, text)
    end
end

local function str(key)
    return call("GetString", 1, key) or key
end

local function showMessage(text)
    if not screen then return end
    if not messageBase then
        local x, y = call("GetTextPosition", 2, screen, "message")
        if x then messageBase = {x, y} end
    end
    setText("message", text)
    if messageBase then
        local widest = 0
        for line in string.gmatch(text .. "^", "([^%^]*)%^") do widest = math.max(widest, string.len(line)) end
        call("SetTextPosition", 4, screen, "message", messageBase[1] - widest * BIG_GLYPH / 2, messageBase[2])
    end
end

-- Moves the windows, texts and labels of the group by (dx, dy).
local function moveGroup(group, dx, dy)
    for _, name in ipairs(group.windows) do
        local x, y = call("GetWindowPosition", 2, screen, name)
        if x and x ~= -1 then call("SetWindowPosition", 4, screen, name, x + dx, y + dy) end
    end
    local function moveText(name)
        local x, y = call("GetTextPosition", 2, screen, name)
        if x and x ~= -1 then call("SetTextPosition", 4, screen, name, x + dx, y + dy) end
    end
    for _, name in ipairs(group.texts) do moveText(name) end
    for name, key in pairs(group.labels) do
        moveText(name)
        setText(name, str(key))
    end
end

-- The panel laid out for the window, once for the screen (see CAR_LEFT). The trace gets the
-- backdrops' rectangles in the window's pixels.
local isLaidOut = false
local function layOut()
    if isLaidOut or not screen then return end
    isLaidOut = true
    local width = call("GetCurrentResolution", 0) or 0
    local x, y = call("GetWindowPosition", 2, screen, "panel")
    local x2, y2 = call("GetWindowPosition", 2, screen, "panel2")
    if not x or x == -1 or not x2 or x2 == -1 then return end
    local layout = string.format("panel %g,%g %dx%d", x + 0.5, y + 0.5, PANEL_WIDTH, PANEL_HEIGHT)
    if x + 0.5 + PANEL_WIDTH > CAR_LEFT * width then
        moveGroup(COLUMN, x2 - x - COLUMN_LEFT, y2 - y)
        moveGroup(BARS, BAR_SHIFT, 0)
        call("SetWindowSize", 4, screen, "panel", NARROW_WIDTH, PANEL_HEIGHT)
        call("SetWindowVisible", 3, screen, "panel2", true)
        call("UpdateInterfaceBuffers", 1, screen)
        layout = string.format("panel %g,%g %dx%d, column at %g,%g", x + 0.5, y + 0.5, NARROW_WIDTH, PANEL_HEIGHT,
                               x2 + 0.5, y2 + 0.5)
    end
    trace("layout " .. layout)
end

local function weaponNames()
    local names = {call("GetRealCarInfo", 0)}
    for k = 1, 3 do
        local weapon = names[k] or ""
        setText("weapon" .. k, weapon ~= "" and str("weapon_" .. weapon) or "")
    end
end

-- What the last race left goes: a clean display for the next.
local function startRace(rounds)
    active, hasShown, isFinal = true, false, false
    messageTime, since, nitroLit = 0, 1, -1
    lines = {}
    showMessage("")
    setText("lap", string.format(str("lap_text"), 1, rounds))
    setText("place", "")
    setText("nitro_state", "")
end

-- The key the player's nitro is bound to, by its description, as the options screen finds it.
local function nitroKey()
    local count, keys, descriptions = call("GetActionNames", 0)
    for i = 1, (count or 0) do
        if descriptions[i] == "Nitro" then return keys[i] end
    end
    return ""
end

-- The car's nitro: the key gives 1 while held, pick-ups add more; the bar shows it, full from 1
-- up, and beside it "on", or the key that gives it.
local function updateNitro()
    local amount = call("GetNitro", 0)
    if not amount then return end
    local lit = math.min(NITRO_CELLS, math.ceil(amount * NITRO_CELLS - 0.001))
    if lit ~= nitroLit then
        nitroLit = lit
        for i = 1, NITRO_CELLS do call("SetWindowVisible", 3, screen, "nitro" .. i, i <= lit) end
        setText("nitro_state", lit > 0 and str("nitro_on") or "(" .. nitroKey() .. ")")
    end
end

while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local p = {GetCurrentParams(globalObject)}
        trace("got " .. command .. " " .. table.concat(p, ","))
        if command == "set_screen" then
            screen = StringToPointer(p[1])
            layOut()
        elseif command == "race_start" then
            startRace(tonumber(p[2]) or 1)
        elseif command == "init_game_interface" and screen then
            call("InitGameInterface", 1, screen)
            call("UpdateGameInterface", 1, screen)
            weaponNames()
        elseif command == "update_game_interface" and screen then
            call("UpdateGameInterface", 1, screen)
        elseif command == "set_active" then
            active = p[1] == "true"
            if active and not hasShown then
                hasShown = true
                trace("race shown place " .. (texts.place or "") .. "|message " .. (texts.message or ""))
                call("SendCommandByName", 3, "main", "race_shown", "")
            end
        elseif command == "show_message" or command == "checkpoint" then
            table.insert(lines, str(p[1]))
            if command == "checkpoint" and p[1] == "checkpoint!" then call("PlaySpecialSound", 1, "voice_checkpoint") end
        elseif command == "medals" then
            table.insert(lines, str(p[1]))
        elseif command == "place" then
            isFinal = true
            setText("place", string.format(str("place_final"), str(p[1])))
        end
        -- The race's outcome is main's to act on.
        if command == "place" or command == "medals" or command == "show_message" or command == "checkpoint" then
            call("SendCommandByName", 3, "main", "race_" .. command, p[1] or "")
        end
        if command == "show_message" and p[1] == "posledniy_krug!" then
            call("PlaySpecialSound", 1, "voice_last_lap")
        elseif command == "show_message" and p[1] == "finish!" then
            call("PlaySpecialSound", 1, "voice_finish")
        end
    end
    if table.getn(lines) > 0 then
        showMessage(table.concat(lines, "^"))
        messageTime = MESSAGE_SECONDS
        lines = {}
    end
    local dt = GetDeltaTime()
    if messageTime > 0 then
        messageTime = messageTime - dt
        if messageTime <= 0 then showMessage("") end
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
            -- A time run has nobody to be placed against.
            if not isFinal and cars > 0 then
                setText("place", string.format(str("place_standing"), place, cars + 1))
            end
        end
        -- The life number: the engine refreshes the panel on weapon and pick-up events, but a
        -- hit or a crash sends the display nothing.
        if active then call("UpdateGameInterface", 1, screen) end
        local round = call("GetCurrentRound", 0)
        local rounds = call("GetNumRounds", 0)
        if round and rounds then setText("lap", string.format(str("lap_text"), math.min(round, rounds), rounds)) end
    end
    if screen and active then
        updateNitro()
        -- Heat and kills, then the windows' quads rebuilt (the nitro cells' included).
        call("UpdateTime", 1, screen)
        UpdateInterface(screen)
    end
    Update()
end
