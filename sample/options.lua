-- The options screen's script: the music and sound volumes in steps of a tenth (kept in
-- config.cfg by the game), and the nitro key: "rebind" waits for the next key released
-- ("key_assign"), binds nitro to it and writes Actions.cfg. "back" goes to "main" as
-- "options_back". main hands it its screen ("set_screen") when it shows it; a button acts on a
-- click the screen took (the rules below, from sample/screen_base.lua). Commands, and what they
-- change, go to the trace file named by QUELLRUN_TRACE.

local NAME = "options"

-- The game finds the action to bind by its description (the second field of Actions.cfg).
local ACTION, DESCRIPTION = "nitro", "Nitro"
-- Keys the menus need for themselves.
local RESERVED = {Esc = true, Enter = true}

local screen
local waiting = false

@SCREEN_BASE@

-- The key bound to the action, found by its description (GetActionNames lists keys and
-- descriptions in the order of Actions.cfg).
local function boundKey()
    local count, keys, descriptions = GetActionNames()
    for i = 1, count do
        if descriptions[i] == DESCRIPTION then return keys[i] end
    end
    return ""
end

local function show()
    if not screen then return end
    SetText(screen, "music_value", string.format("%d%%", math.floor(GetMusicVolume() * 100 + 0.5)))
    SetText(screen, "sound_value", string.format("%d%%", math.floor(GetSoundVolume() * 100 + 0.5)))
    SetText(screen, "key_value", boundKey())
end

-- A volume moved by a tenth, kept within 0 and 1 and on whole tenths.
local function step(volume, delta)
    local tenths = math.floor(volume * 10 + 0.5) + delta
    return math.max(0, math.min(10, tenths)) / 10
end

while true do
    for command, p in nextCommand do
        local clicked = clickedButton(command, p[1])
        if command == "set_screen" then
            screen = StringToPointer(p[1])
            waiting = false
            show()
        elseif clicked then
            if clicked == "music_down" or clicked == "music_up" then
                SetMusicVolume(step(GetMusicVolume(), clicked == "music_up" and 1 or -1))
                trace("music volume " .. GetMusicVolume())
            elseif clicked == "sound_down" or clicked == "sound_up" then
                SetSoundVolume(step(GetSoundVolume(), clicked == "sound_up" and 1 or -1))
                PlaySpecialSound("click")
                trace("sound volume " .. GetSoundVolume())
            elseif clicked == "rebind" then
                waiting = true
                SetAssignKey()
                if screen then SetTextString(screen, "status", "press_key") end
                trace("waiting for a key")
            elseif clicked == "back" then
                SendCommandByName("main", "options_back", "")
            end
            show()
        elseif command == "key_assign" and waiting then
            local key = p[1]
            if RESERVED[key] then
                -- Not these: wait for another key.
                SetAssignKey()
                trace("refused " .. key)
            else
                waiting = false
                SetAction(DESCRIPTION, key, false)
                UpdateActions()
                trace("bound " .. ACTION .. " " .. boundKey())
                if screen then SetTextString(screen, "status", "options_hint") end
                show()
            end
        end
    end
    Update()
end
