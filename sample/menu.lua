-- The career menu's script: the screen sends it the clicks on its buttons, which it hands to
-- "main" as "menu_<button>", each a click the screen took (the rules below, from
-- sample/screen_base.lua; main runs the career), and the typed characters ("key"), which go into
-- the name box while the menu is on show: main hands it its screen ("set_screen") when it shows
-- the menu and says "hide" when it takes it away (the typed characters reach every screen's
-- script, in a race too). Enter confirms the name typed, and presses no button: main hands on
-- each press of it it takes ("enter"), and this script answers with the name Enter ends
-- ("menu_enter" with the name). Commands, and the name as it is typed, go to the trace file named
-- by QUELLRUN_TRACE.

local NAME = "menu"

-- Enter's character; the game sends it for every press of the key, and again while it is held.
local ENTER = 13

local screen
local isShown = false

@SCREEN_BASE@

-- The name Enter confirms is the box as it stands at Enter's own character: the characters come
-- to the scripts one a frame, in the order they were typed, while main hears of the press as
-- soon as the key goes down, often before the letters typed just ahead of it are in the box.
-- Each press main took is paired with the first Enter character not yet paired, whichever of
-- the two comes first. One of this frame's characters comes before main's word of its press
-- (main runs first in the frame: its word is queued behind them): so the names at the Enter
-- characters of a frame wait for it until the frame's end; one left over is a held key's
-- repeat, or a press main did not take (the menu was not taking keys), and does nothing. A
-- press whose character does not come (Enter with Alt held gives none) waits while the menu is
-- on show; a second press does not add to it.
local isPressWaiting = false
local typedNames = {}

local function confirm(name)
    trace("enter " .. name)
    SendCommandByName("main", "menu_enter", name)
end

while true do
    for command, p in nextCommand do
        local clicked = clickedButton(command, p[1])
        if command == "set_screen" then
            screen = StringToPointer(p[1])
            isShown, isPressWaiting = true, false
        elseif command == "hide" then
            isShown, isPressWaiting = false, false
        elseif clicked then
            SendCommandByName("main", "menu_" .. clicked, "")
        elseif command == "enter" and isShown then
            -- Enter on the menu confirms the name, wherever the pointer rests: the game pressed
            -- the button under it as well (the focus follows the pointer). That button lets go
            -- of the hover, and with it of Enter's press (its "mouse_button_out" cancels it), so
            -- Enter's release reaches no button and the button is not drawn pressed; the pointer's
            -- next move lights it again.
            if screen then
                DeselectCurrentButton(screen)
                UpdateInterfaceBuffers(screen)
            end
            if table.getn(typedNames) > 0 then
                confirm(table.remove(typedNames, 1))
            else
                isPressWaiting = true
            end
        elseif command == "key" and screen and isShown then
            -- Letters, digits, the space and backspace edit the name; the box ignores the rest.
            local code = tonumber(p[1])
            if code == ENTER then
                local name = GetEditBoxText(screen, "name") or ""
                if isPressWaiting then
                    isPressWaiting = false
                    confirm(name)
                else
                    table.insert(typedNames, name)
                end
            elseif code then
                local before = GetEditBoxText(screen, "name")
                EditBoxProcessKey(screen, "name", code)
                local after = GetEditBoxText(screen, "name")
                if after ~= before then trace("name " .. after) end
            end
        end
    end
    typedNames = {}
    Update()
end
