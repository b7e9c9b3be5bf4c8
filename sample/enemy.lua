-- A computer car's script (its .rdf names it). The game changes no car's health for a hit: it
-- tells the car's script, "shot" (the car, the part hit, the damage) for a rocket and "damage"
-- (the amount) for a tracer or an explosion, and the script answers with DamagePlayer. A
-- "damage" does not say which car was hit, so every computer car has its own copy of this
-- script ("enemy1", "enemy2": the build copies this file once for each), which knows its car
-- from "add_object". The drivers drive the car. A car left on its side or roof does not stay
-- still (its wheels off the ground, it slides a few units a second), so the level's stuck rule,
-- which wants it still, would leave it there: the script puts it back on the track (Spawn) once
-- it has lain so for a few seconds, as the player's car's script does. Every hit, its answer and
-- every put-back go to the trace file named by QUELLRUN_TRACE.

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
-- GetBBoxInfo reports the car's visibility box (its parts and their shadow), not its collision
-- box. The parts without a mesh (the exhaust "tube", the launcher's flares) keep the loader's odd
-- box, some 2250000 out along their own x and z, and that box rules the middle: it lies far above
-- the car's position while the car is upright, and far below it on its roof or on its right side
-- (w1, w3 down). On its left side the middle stays above: such a car is not taken for lying.
local LYING, LYING_SECONDS = 0.1, 3
local lying = 0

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
    local dt = GetDeltaTime()
    if car then
        local _, _, middle = GetBBoxInfo(car)
        local _, _, height = GetPosition(car)
        if middle and height and middle - height < LYING then
            lying = lying + dt
            if lying >= LYING_SECONDS then
                Spawn(car)
                trace("put back after lying " .. string.format("%.1f", lying) .. " s")
                lying = 0
            end
        else
            lying = 0
        end
    end
    Update()
end
