-- A computer car's script (its .rdf names it). The game changes no car's health for a hit: it
-- tells the car's script, "shot" (the car, the part hit, the damage) for a rocket and "damage"
-- (the amount) for a tracer or an explosion, and the script answers with DamagePlayer. A
-- "damage" does not say which car was hit, so every computer car has its own copy of this
-- script ("enemy1", "enemy2": the build copies this file once for each), which knows its car
-- from "add_object". The drivers drive the car. A car left on its side or roof does not stay
-- still (its wheels off the ground, it slides a few units a second), so the level's stuck rule,
-- which wants it still, would leave it there: the script puts it back on the track (Spawn) once
-- it has lain so for a few seconds, as the player's car's script does. The player's super weapon
-- ("super_blast": where the player's car is, the reach, the blast's weapon) reaches every
-- computer car within its reach: the script fires the blast under its own car, which damages the
-- car and throws it. Every hit, its answer, every blast and every put-back go to the trace file
-- named by QUELLRUN_TRACE.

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
-- How far the car has tipped shows in the machine gun mounted on top ("mgun"), as in the
-- player's car's script: the top of the gun's box (GetBBoxInfo, in the world) stands some 1.4
-- over the car's position while the car is upright, 1.1 when it leans 45 degrees, 0.25 on either
-- side and below it on its roof. The car's own box will not do: its middle is ruled by the odd
-- box of the parts without a mesh and stays above the car on its left side. The car's
-- description keeps the gun and its flares out of the shadow that a part's box would take in
-- (the plane z = 0.5), so their box is where the gun is, whatever the ground's height. With the
-- gun's top less than LYING over the car (tipped some 70 degrees or more) the car lies.
local LYING, LYING_SECONDS = 0.7, 3
local lying = 0
-- Lying is timed in the time the world moved, as the race's times are: the physics takes at most
-- this much of a frame.
local WORLD_FRAME = 0.05

-- The blast goes off this far under the car's middle, so that it throws the car up.
local BLAST_BELOW = 1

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
        elseif command == "super_blast" and car then
            local x, y, reach = tonumber(p[1]), tonumber(p[2]), tonumber(p[3])
            local cx, cy, cz = GetPosition(car)
            if x and y and reach and cx and (cx - x) * (cx - x) + (cy - y) * (cy - y) <= reach * reach then
                Explosion(p[4] or "", cx, cy, cz - BLAST_BELOW)
                trace("super blast " .. string.format("%.1f,%.1f", cx, cy))
            end
        end
    end
    local dt = math.min(WORLD_FRAME, math.max(0, GetDeltaTime()))
    if car then
        local _, _, _, _, _, _, _, _, top = GetBBoxInfo(FindObject(car, "mgun"))
        local _, _, height = GetPosition(car)
        if top and height and top - height < LYING then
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
