-- The letterbox's script: main hands it its screen; the cinema camera switches it on and off
-- ("set_active") and sends the shot's caption ("set_text", a key of the strings table). The
-- start shot's caption, "controls", becomes the keys the game answers to, read from the key
-- bindings. While active it draws the screen every frame. Commands go to the trace file named by
-- QUELLRUN_TRACE.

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

-- The key bindings as "key: what it does" items in lines of at most `width` characters,
-- separated by "^" (a new line in a screen's text).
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
            local text = caption == "controls" and keysText(75) or call("GetString", 1, caption) or caption
            if screen then call("SetText", 3, screen, "caption", text) end
        end
    end
    if screen and active then UpdateInterface(screen) end
    Update()
end
