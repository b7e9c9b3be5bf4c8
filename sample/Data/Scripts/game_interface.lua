-- The in-race display's script. main hands it its screen ("set_screen") and starts every race
-- with "race_start" (the kind of race and its laps), which clears what the last race left (its
-- place, medal and messages); main also keeps the clock and the countdown on the screen itself.
-- The level and the cars send the race's messages, gamemenu forwards the set-up notices. It
-- keeps the lap, the standing, life, weapons (with their names), mines and nitro up to date with
-- the display functions, and the engine's heat from nitro by its own count (see HEAT_RISE),
-- warning before the engine burns out. The display functions light the mines, the super weapons
-- and the ammunition from what the engine's car carries, which the sample's car never spends: the
-- car's script tells what it has left ("supply"), and that is shown over them. It shows the
-- race's messages in the middle for a few seconds of the display being on: a message that comes
-- while a cinema shot has the display off (a wreck's) waits for its return, with any others
-- that come in the meantime. It draws the screen every frame while it is active. The start
-- shot's end (the first "set_active" "true" of a race) goes to main as "race_shown", the
-- outcome's messages as "race_<command>". Commands, the positions of the cars and the engine's
-- heat once a second, the heat warning's coming and going, and the place and message a race is
-- first shown with go to the trace file named by QUELLRUN_TRACE.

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
-- Messages that wait for the display to come back are shown together, the latest this many.
local HELD_LINES = 3
local BIG_GLYPH = 40
local NITRO_CELLS = 10
-- The engine's heat from nitro, which no function reads: the car counts it once a frame, while
-- it has nitro (IsNitro) up by HEAT_RISE a second of the world's time, at most HEAT_TOP, and
-- without it down as fast, to 0; at HEAT_BURN the engine burns out, the car is wrecked and its
-- heat is 0 again (so it is after every crash). The world moves a frame's time, at most
-- WORLD_FRAME; the car counts it only in a frame in which the physics took a step of
-- PHYSICS_STEP (it takes twice the world's time in such steps, so a frame shorter than half a
-- step may pass none), and only while the level is started. The heat row shows the count on
-- its HEAT_CELLS cells, full at the burn; from HEAT_WARN on, some seconds before the burn, the
-- lit cells blink and the warning stands in the middle of the screen, until the heat falls
-- below it again.
local WORLD_FRAME, PHYSICS_STEP = 0.05, 1 / 60
local HEAT_RISE, HEAT_TOP, HEAT_BURN = 10, 120, 119
local HEAT_WARN = 0.7 * HEAT_BURN
local HEAT_CELLS = 12
local BLINK_ON, BLINK_OFF = 0.3, 0.2
local GLYPH = 8.4           -- about the advance of the outlined font's glyphs
-- The panel stands in the lower left at its size, where the file anchors it. The chase camera
-- shows the player's car from CAR_LEFT of the window's width on: in a window so narrow that the
-- panel would reach it (below 1024 pixels wide), the panel splits in three, each group keeping
-- its rows' distances from its backdrop's corner. The right column (health to kills) moves into
-- the lower right, onto "panel2"; the bars (ammunition, heat and nitro, with their labels) move
-- into the upper left under the lap and the place, onto "panel3", closing up to their labels by
-- BAR_SHIFT; both backdrops are anchored there by the file. The weapons stay in the lower left
-- on the panel, cut to WEAPONS_WIDTH x WEAPONS_HEIGHT at its lower edge, so that the road of a
-- curve ahead and the car's side as it turns show beside and above them. In the file the column
-- stands COLUMN_LEFT right of the panel's corner and the bars' first row BARS_TOP below it, the
-- weapons' first row as far below the corner as the bars' in "panel3".
local CAR_LEFT = 0.42
local PANEL_WIDTH, PANEL_HEIGHT = 352, 200
local WEAPONS_WIDTH, WEAPONS_HEIGHT = 152, 110
local COLUMN_LEFT = 146
local BARS_TOP, ROW_TOP = 108, 8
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
local BAR_LABELS = {windows = {}, texts = {}, labels = {ammo_label = "hud_ammo", heat_label = "hud_heat", nitro_label = "hud_nitro"}}
local WEAPONS = {windows = {"slot1", "slot2", "slot3"}, texts = {"weapon1", "weapon2", "weapon3"},
                 labels = {weapons_label = "hud_weapons"}}

local screen
local active = true
local hasShown = true      -- the start shot's end was passed on for this race
local isFinal = false      -- the level placed the player: the standing no longer changes
local messageTime = 0
local since = 0
local messageBase
local nitroLit = -1
local heat = 0
local stepTime = 0         -- the world's time the physics has not taken in steps yet
local wasDead = true
local isHot = false        -- the heat warning stands
local blink = 0
local warningBase
local lines = {}           -- this frame's messages, shown together
local shownLines = {}      -- the message's lines, while it stands or waits for the display
local supply               -- what the car's script has left: mines, supers, ammo (nil: not told)
local panelDead            -- the car's dead flag as last seen (nil: not yet)
local isPanelDue = false   -- the dead flag changed since: the panel is due once the display is on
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

-- The heat warning's text, centred on the place the screen's file gives it.
local function showWarning(text)
    if not screen then return end
    if not warningBase then
        local x, y = call("GetTextPosition", 2, screen, "heat_warning")
        if x and x ~= -1 then warningBase = {x, y} end
    end
    setText("heat_warning", text)
    if warningBase then
        call("SetTextPosition", 4, screen, "heat_warning", warningBase[1] - string.len(text) * GLYPH / 2, warningBase[2])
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
    local x3, y3 = call("GetWindowPosition", 2, screen, "panel3")
    if not x or x == -1 or not x2 or x2 == -1 or not x3 or x3 == -1 then return end
    local layout = string.format("panel %g,%g %dx%d", x + 0.5, y + 0.5, PANEL_WIDTH, PANEL_HEIGHT)
    if x + 0.5 + PANEL_WIDTH > CAR_LEFT * width then
        local drop = PANEL_HEIGHT - WEAPONS_HEIGHT
        moveGroup(COLUMN, x2 - x - COLUMN_LEFT, y2 - y)
        moveGroup(BAR_LABELS, x3 - x, y3 - y - BARS_TOP + ROW_TOP)
        moveGroup(BARS, x3 - x + BAR_SHIFT, y3 - y - BARS_TOP + ROW_TOP)
        moveGroup(WEAPONS, 0, drop)
        call("SetWindowPosition", 4, screen, "panel", x, y + drop)
        call("SetWindowSize", 4, screen, "panel", WEAPONS_WIDTH, WEAPONS_HEIGHT)
        call("SetWindowVisible", 3, screen, "panel2", true)
        call("SetWindowVisible", 3, screen, "panel3", true)
        call("UpdateInterfaceBuffers", 1, screen)
        layout = string.format("panel %g,%g %dx%d, column at %g,%g, bars at %g,%g", x + 0.5, y + drop + 0.5,
                               WEAPONS_WIDTH, WEAPONS_HEIGHT, x2 + 0.5, y2 + 0.5, x3 + 0.5, y3 + 0.5)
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

-- The car's supply over what the display functions lit from the engine's car (see the top):
-- the super weapons' cells, the mine window and count, and the current weapon's ammunition
-- row, rounded as the display functions round it (a negative share leaves theirs).
local function showSupply()
    if not screen or not supply then return end
    for i = 1, 3 do
        call("SetWindowVisible", 3, screen, "super" .. i, supply.supers >= i)
        call("SetWindowVisible", 3, screen, "nosuper" .. i, supply.supers < i)
    end
    call("SetWindowVisible", 3, screen, "mines", supply.mines > 0)
    call("SetWindowVisible", 3, screen, "no_mina", supply.mines <= 0)
    setText("mines", string.format("%02d", supply.mines))
    if supply.ammo >= 0 then
        local lit = math.floor(supply.ammo * 17 + 0.5)
        for i = 1, 17 do call("SetWindowVisible", 3, screen, "bullet" .. i, i <= lit) end
    end
    call("UpdateInterfaceBuffers", 1, screen)
end

local function updatePanel()
    call("UpdateGameInterface", 1, screen)
    showSupply()
end

-- What the last race left goes: a clean display for the next. The supply stays: the car's
-- script tells the new race's when the car is added, which may come first.
local function startRace(rounds)
    active, hasShown, isFinal = true, false, false
    messageTime, since, nitroLit = 0, 1, -1
    heat, stepTime, isHot, blink = 0, 0, false, 0
    lines, shownLines = {}, {}
    showMessage("")
    showWarning("")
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

-- The engine's heat counted for this frame as the car counts it (see HEAT_RISE).
local function countHeat(frameTime)
    local dt = math.min(WORLD_FRAME, math.max(0, frameTime))
    stepTime = stepTime + 2 * dt
    local isStepped = stepTime >= PHYSICS_STEP
    while stepTime >= PHYSICS_STEP do stepTime = stepTime - PHYSICS_STEP end
    local isDead = call("IsDead", 0)
    if isDead and not wasDead then
        heat = 0
    elseif isStepped and call("IsLevelStarted", 0) then
        if call("IsNitro", 0) then
            heat = math.min(heat + HEAT_RISE * dt, HEAT_TOP)
        else
            heat = math.max(heat - HEAT_RISE * dt, 0)
        end
    end
    wasDead = isDead
    if (heat >= HEAT_WARN) ~= isHot then
        isHot = not isHot
        blink = 0
        trace(string.format("heat_warning %s at %.2f", isHot and "shown" or "cleared", heat))
        showWarning(isHot and str("heat_warning") or "")
    end
end

-- The heat row: the cells of the count, rounded as the display functions round, blinking while
-- the warning stands. Drawn after UpdateTime, which gives these cells to the engine's own
-- temperature (which stays 0 in this game); the quads are built again when a cell shows.
local function showHeat(frameTime)
    local cells = heat / HEAT_BURN * HEAT_CELLS
    local lit = math.min(HEAT_CELLS, math.floor(cells + 0.5))
    if isHot then
        blink = math.mod(blink + math.max(0, frameTime), BLINK_ON + BLINK_OFF)
        if blink >= BLINK_ON then lit = 0 end
    end
    if lit == 0 then return end
    for i = 1, HEAT_CELLS do call("SetWindowVisible", 3, screen, "overheat" .. i, i <= lit) end
    call("UpdateInterfaceBuffers", 1, screen)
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
            updatePanel()
            weaponNames()
        elseif command == "update_game_interface" and screen then
            updatePanel()
        elseif command == "supply" then
            supply = {mines = tonumber(p[1]) or 0, supers = tonumber(p[2]) or 0,
                      ammo = tonumber(p[3]) or -1}
            showSupply()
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
        -- A message not yet seen (the display is off) keeps its lines: the new ones join them.
        if active or messageTime <= 0 then shownLines = {} end
        for i = 1, table.getn(lines) do table.insert(shownLines, lines[i]) end
        while table.getn(shownLines) > HELD_LINES do table.remove(shownLines, 1) end
        showMessage(table.concat(shownLines, "^"))
        messageTime = MESSAGE_SECONDS
        lines = {}
    end
    local dt = GetDeltaTime()
    countHeat(dt)
    -- A message runs out only while it can be seen.
    if messageTime > 0 and active then
        messageTime = messageTime - dt
        if messageTime <= 0 then
            showMessage("")
            shownLines = {}
        end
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
        trace(string.format("heat %.2f", heat))
        for i = 1, table.getn(enemies) do
            trace("enemy" .. (i - 1) .. " " .. enemies[i])
        end
        local order = call("SetPlayersPanel", 0)
        if order then
            -- The list holds five computer keys whatever the level has; only real cars count.
            -- The keys of cars the level does not have keep the score of a car whose progress
            -- nobody has counted, and a car level with them is listed after them: a real car
            -- after one of them has not been counted yet. So it is for every car on the grid,
            -- through the countdown and into the first seconds after "GO!", and level they are
            -- listed with the player first: the standing shows once the race runs and every
            -- car has been counted.
            local cars = call("GetEnemiesCount", 0) or 0
            local place, isPlayerListed, isAbsentListed, isCounted = 1, false, false, true
            for k = 1, table.getn(order) do
                if order[k] == "10" then
                    isPlayerListed = true
                elseif (tonumber(order[k]) or cars) < cars then
                    if not isPlayerListed then place = place + 1 end
                    if isAbsentListed then isCounted = false end
                else
                    isAbsentListed = true
                end
            end
            trace("panel " .. table.concat(order, ",") .. " place " .. place)
            -- A time run has nobody to be placed against.
            if not isFinal and cars > 0 then
                local isStanding = isCounted and call("IsRaceStarted", 0)
                setText("place", isStanding and string.format(str("place_standing"), place, cars + 1) or "")
            end
        end
        -- The life number: the engine refreshes the panel on weapon and pick-up events, but a
        -- hit or a crash sends the display nothing (a wreck and its return are seen below).
        if active then updatePanel() end
        local round = call("GetCurrentRound", 0)
        local rounds = call("GetNumRounds", 0)
        if round and rounds then setText("lap", string.format(str("lap_text"), math.min(round, rounds), rounds)) end
    end
    -- The life number at once when the car is wrecked or put back, or, when the display is off
    -- then (a wreck's shot), as it comes back on: the once-a-second refresh above would leave the
    -- health of before the wreck standing over it, and the wreck's over the car put back, for up
    -- to a second.
    local isDead = call("IsDead", 0)
    if isDead ~= panelDead then panelDead, isPanelDue = isDead, true end
    if screen and active and isPanelDue then
        isPanelDue = false
        updatePanel()
    end
    if screen and active then
        updateNitro()
        -- Kills, then the windows' quads rebuilt (the nitro cells' included); the heat row.
        call("UpdateTime", 1, screen)
        showHeat(dt)
        UpdateInterface(screen)
    end
    Update()
end
