-- What every career screen's script shares: the trace, the reading of its commands, and the rules
-- of when a button acts. The build puts this text into each of them (menu.lua, options.lua and
-- screen.lua, where they name this file's placeholder), after their NAME.

-- Commands, and what the script does, go to the trace file named by QUELLRUN_TRACE.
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

-- The next command queued for the script, traced: its name and its parameters (a table); nil
-- when none is left. For `for command, p in nextCommand do`.
local function nextCommand()
    if not SetNextCommand(globalObject) then return nil end
    local command = GetCurrentCommand(globalObject)
    local p = {GetCurrentParams(globalObject)}
    trace("got " .. command .. " " .. table.concat(p, ","))
    return command, p
end

-- The game sends a screen's script the press of a button ("button_down", a click's or that of
-- Enter on the button under the pointer) and its release ("button"), each with the button's name,
-- and hands a release to whatever button lies under the pointer, whatever went before it. A
-- button acts only on a click the screen took:
-- - once the screen takes clicks: main says when ("takes_clicks"), not in its first moments on
--   show ("set_screen"), where a click is the second of the double-click that brought it up and
--   lands on whatever lies under the pointer, nor once it is taken away ("hide"); so the release
--   of a mouse button or Enter held since before then does nothing either;
-- - pressed and let go on the same button, as in every desktop toolkit: a press slid onto another
--   button and let go there does nothing, and a press slid off its button (the game says
--   "mouse_button_out") is cancelled, wherever it is let go.
local isTakingClicks = false
-- The press the screen took once it took clicks, until its release: the button's name, and
-- whether the pointer has stayed on it. Nil when there is none.
local press

-- Follows a command of the screen's script (the button's name as its parameter); the name of
-- the button that acts when it is a release that does, else nil. A release dropped is traced with
-- the reason.
local function clickedButton(command, name)
    if command == "set_screen" or command == "hide" then
        isTakingClicks, press = false, nil
    elseif command == "takes_clicks" then
        isTakingClicks = true
    elseif command == "button_down" then
        press = isTakingClicks and {name = name, isOn = true} or nil
    elseif command == "mouse_button_out" and press and press.name == name then
        press.isOn = false
    elseif command == "button" then
        local taken = press
        press = nil
        local why
        if not isTakingClicks then
            why = "not taking clicks yet"
        elseif not taken then
            why = "not pressed on it since the screen took clicks"
        elseif taken.name ~= name then
            why = "pressed on " .. taken.name
        elseif not taken.isOn then
            why = "the press slid off it"
        else
            return name
        end
        trace("dropped button " .. name .. ": " .. why)
    end
    return nil
end
