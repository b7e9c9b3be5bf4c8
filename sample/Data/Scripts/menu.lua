-- The career menu's script: the screen sends it the clicks on its buttons, which it hands to
-- "main" as "menu_<button>" once the screen takes clicks (main runs the career), and the typed
-- characters ("key"), which go into the name box while the menu is on show: main hands it its
-- screen ("set_screen") when it shows the menu and says "hide" when it takes it away (the typed
-- characters reach every screen's script, in a race too). Commands, and the name as it is
-- typed, go to the trace file named by QUELLRUN_TRACE.

local NAME = "menu"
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

local screen
local isShown = false
-- main says when the screen takes clicks ("takes_clicks"): not in its first moments on show
-- ("set_screen"), where a click is the second of the double-click that brought it up and lands
-- on whatever lies under the pointer, nor once it is taken away ("hide"). Such a click is dropped.
local isTakingClicks = false

while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local p = {GetCurrentParams(globalObject)}
        trace("got " .. command .. " " .. table.concat(p, ","))
        if command == "set_screen" then
            screen = StringToPointer(p[1])
            isShown = true
            isTakingClicks = false
        elseif command == "hide" then
            isShown = false
            isTakingClicks = false
        elseif command == "takes_clicks" then
            isTakingClicks = true
        elseif command == "button" and not isTakingClicks then
            trace("dropped button " .. p[1] .. ": not taking clicks yet")
        elseif command == "button" then
            SendCommandByName("main", "menu_" .. p[1], "")
        elseif command == "key" and screen and isShown then
            -- Letters, digits, the space and backspace edit the name; the box ignores the rest
            -- (Enter, which main takes, too).
            local code = tonumber(p[1])
            if code then
                local before = GetEditBoxText(screen, "name")
                EditBoxProcessKey(screen, "name", code)
                local after = GetEditBoxText(screen, "name")
                if after ~= before then trace("name " .. after) end
            end
        end
    end
    Update()
end
