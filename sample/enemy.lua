-- A computer car's script (its .rdf names it). The game changes no car's health for a hit: it
-- tells the car's script, "shot" (the car, the part hit, the damage) for a rocket and "damage"
-- (the amount) for a tracer or an explosion, and the script answers with DamagePlayer. A
-- "damage" does not say which car was hit, so every computer car has its own copy of this
-- script ("enemy1", "enemy2": the build copies this file once for each), which knows its car
-- from "add_object". The drivers drive the car; the script does nothing else. Every hit and
-- its answer go to the trace file named by QUELLRUN_TRACE.

local TRACE = os.getenv("QUELLRUN_TRACE")
local NAME = "enemy"
local function trace(line)
    if TRACE then
        local file = io.open(TRACE, "a")
        if file then
            file:write(NAME .. ": " .. line .. "\n")
            file:close()
        end
    end
end

local car

local function damage(amount)
    local alive = DamagePlayer(car, tonumber(amount) or 0)
    trace("damage " .. tostring(amount) .. (alive and "" or " wrecked"))
end

while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local p = {GetCurrentParams(globalObject)}
        trace("got " .. command .. " " .. table.concat(p, ","))
        if command == "add_object" then
            car = StringToPointer(p[1])
        elseif command == "delete_object" then
            car = nil
        elseif command == "shot" and car then
            damage(p[3])
        elseif command == "damage" and car then
            damage(p[1])
        end
    end
    Update()
end
