-- The letterbox's script: main hands it its screen; the cinema camera switches it on and off
-- ("set_active") and sends the shot's caption ("set_text", a key of the strings table). While
-- active it draws the screen every frame. Commands go to the trace file named by QUELLRUN_TRACE.

local NAME = "stripes"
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
local active = false
local caption

while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local p = {GetCurrentParams(globalObject)}
        trace("got " .. command .. " " .. table.concat(p, ","))
        if command == "set_screen" then
            screen = StringToPointer(p[1])
        elseif command == "set_active" then
            active = p[1] == "true"
        elseif command == "set_text" and p[1] ~= caption then
            caption = p[1]
            if screen then call("SetText", 3, screen, "caption", call("GetString", 1, caption) or caption) end
        end
    end
    if screen and active then UpdateInterface(screen) end
    Update()
end
