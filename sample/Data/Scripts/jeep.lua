-- The player car's script (its .rdf names it): it takes the car from "add_object", reads the
-- steering limit from "set_car_params" and drives the car from the keys with SetCarParams. A
-- steering key turns the wheels over a fraction of a second, as a driver turns a wheel, and
-- they come back when it is let go. The start shot and a crash's shots lock the car;
-- "reset_controls" at their end unlocks it with LockPlayer(false) (a number, even 0, would lock
-- it: only false and nil are false to the game's functions), once the race has started: before
-- that the main script holds every car until its countdown says "GO!". The reset key puts the
-- car back on the track (Spawn), and so does the script itself when the car has lain on its
-- side or roof for a few seconds. A burnt-out car is stopped where it burnt (StopPlayerCar).
-- The car fires its own weapon (SetShot) when the game data's weapon catalogue describes it;
-- the sample ships no catalogue, so while "fire" is held the script fires the weapon's shot
-- itself from the car's nose, at the weapon's rate, from a supply of rounds per race for each
-- slot; an empty slot fires nothing. Once the race has started ("GO!") and while the car is not
-- wrecked, "mine" lays a mine of the set-up (the weapon table's mine, which goes off by its
-- timer) behind the car, and "fire2" fires the set-up's super weapon: the weapon table's
-- full-screen flash, and every computer car near the player's takes a blast, which its own
-- script fires ("super_blast" to the scripts of the category "opponents"). The supplies
-- (MINES_PER_RACE mines, the set-up's super-weapon count, the rounds) are filled when the car is
-- added for a race (not when a wreck's return adds it again); the in-race display is told what
-- is left ("supply": mines, super weapons, the current slot's share of its rounds), which the
-- display functions cannot read.
-- Every command and what it sets go to the trace file named by QUELLRUN_TRACE.

local TRACE = os.getenv("QUELLRUN_TRACE")
local function trace(line)
    if TRACE then
        local file = io.open(TRACE, "a")
        if file then
            file:write("jeep: " .. line .. "\n")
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

local car
local limit = 0.5           -- steering in radians, from the description's speed angle
local keys = {accelerate = 0, brake = 0, left = 0, right = 0}
local lastThrottle, lastDirection
-- Seconds from straight ahead to the full limit while a key is held, and back when let go.
local STEER_IN, STEER_OUT = 0.3, 0.15
-- The limit narrows with the speed: a lock that turns the car round at a crawl would throw it
-- sideways at speed. GRIP / speed^2 is about the lock whose turn takes all the sideways pull the
-- tyres give (the wheelbase 2.7 times 12, jeep.xml), with room for their slip.
local GRIP = 45
local steering = 0
-- How far the car has tipped shows in the machine gun mounted on top ("mgun"): the top of the
-- gun's box (GetBBoxInfo, in the world) stands some 1.4 over the car's position while the car is
-- upright, 1.1 when it leans 45 degrees, 0.25 on either side and below it on its roof. The
-- car's own box will not do: the parts without a mesh (the exhaust "tube", the launcher's
-- flares) keep the loader's odd box, some 2250000 out along their own x and z, which rules its
-- middle, and that middle stays above the car on its left side. A part's box would also take in
-- its shadow on the plane z = 0.5, and so stand no lower than that plane on low ground: the
-- car's description keeps the gun and its flares out of the shadow (jeep.rdf), so their box is
-- where the gun is, whatever the ground's height. With the gun's top less than LYING over the
-- car (tipped some 70 degrees or more) the car lies; after LYING_SECONDS of that it is put
-- back.
local LYING, LYING_SECONDS = 0.7, 3
local lying = 0
-- A burnt-out car stops where it burnt. The game leaves a wreck to roll on freely and puts it
-- back only at its return, seconds later, while the ground ends 30 units beside the road (the
-- land plane beyond is drawn, but holds nothing up: a car that drives onto it is put back at
-- once). A wreck at speed would run over that edge and fall through the land, and the cameras
-- that follow it would show the world from below until the return. StopPlayerCar's impulse,
-- four times the car's velocity against it, is the whole momentum of the sample's car (its mass
-- is 4).
local wasDead = false
local sinceAt = 0
-- The car's times (the steering's turn, lying, the weapon's rate, the trace) count the time the
-- world moved, as the race's do: the physics takes at most this much of a frame, so that on a
-- slow machine the car's script slows down with the car.
local WORLD_FRAME = 0.05
-- The game puts the car back on the track (over the ground's edge, after a wreck, the reset
-- key) at the path's node nearest to it, searching from the car's place on the path as
-- GetPlayerSplinePosition last stored it. Never stored, that place is the path's start, and
-- from there the search keeps to the stretch of the path within reach of the start: a car on
-- the far straight would be put back on the near one, beside the start line. So the script keeps
-- the place, PLACE_SECONDS apart (each call walks the whole path).
local PLACE_SECONDS = 0.2
local sincePlace = PLACE_SECONDS

-- The shot, rate (shots a second), climb and rounds for a race of each weapon the script fires
-- itself; the rocket launcher lobs its rockets as the car would at 60 units. A gun's rounds last
-- half a minute of fire.
local SHOTS = {
    lgun = {"trasser11", 8, 0, 240}, lgun2x = {"trasser11", 12, 0, 360},
    mgun = {"trasser11", 10, 0, 300}, mgun2x = {"trasser11", 14, 0, 420},
    hmgun = {"trasser12", 16, 0, 480}, ssrlauncher = {"srocket1", 3, 0, 30},
    rlauncher = {"rocket1", 2, 0.785, 20}, plasma = {"plazma", 4, 0, 40}, gauss = {"gauss1", 1, 0, 15},
}
-- Mines for a race (the set-up names the mine, not how many), laid MINE_BEHIND units behind the
-- car's middle, clear of its tail. The super weapon's flash is the weapon table's "super"; every
-- computer car within SUPER_RANGE of the player's car takes a SUPER_BLAST.
local MINES_PER_RACE = 3
local MINE_BEHIND = 5
local SUPER_SHOT = "super"
local SUPER_RANGE, SUPER_BLAST = 60, "rocket_exp4"
local weapons = {}          -- the bought set-up's three slots ("" for none)
local slot = 1              -- the car's current slot (a new car holds the first)
local firing = false
local reload = 0
local rounds = {0, 0, 0}    -- each slot's rounds left in this race
local mine = ""             -- the set-up's mine ("" for none)
local mines, supers = 0, 0  -- left in this race
local told                  -- the supply the display was last told

-- What is left, for the display: the mines, the super weapons and the current slot's share of
-- its rounds (-1 for a weapon the car fires itself, whose ammunition the display reads).
local function tellSupply()
    local share = 0
    local weapon = weapons[slot] or ""
    if call("IsValidGameDataName", 1, weapon) then
        share = -1
    elseif SHOTS[weapon] then
        share = rounds[slot] / SHOTS[weapon][4]
    end
    local supply = string.format("%d,%d,%.4f", mines, supers, share)
    if supply == told then return end
    told = supply
    call("SendCommandByName", 3, "game_interface", "supply", supply)
    trace("supply " .. supply)
end

-- The set-up's weapons and the supplies of a new race.
local function fillUp()
    local a, b, c, _, _, _, _, _, super, count, mineName = call("GetRealCarInfo", 0)
    weapons = {a or "", b or "", c or ""}
    for k = 1, 3 do
        local shot = SHOTS[weapons[k]]
        rounds[k] = shot and shot[4] or 0
    end
    mine = mineName or ""
    mines = mine ~= "" and MINES_PER_RACE or 0
    supers = (super or "") ~= "" and math.max(0, math.floor(tonumber(count) or 0)) or 0
    told = nil
    tellSupply()
end

-- Mines and the super weapon go once the race has started, from a car that is not wrecked.
local function canUseSupply()
    return car and call("IsRaceStarted", 0) and not call("IsDead", 0)
end

local function layMine()
    if mines <= 0 or not canUseSupply() then return end
    local x, y, z = call("GetPlayerPosition", 0)
    local dx, dy = call("GetPlayerDirection", 0)
    if not x or not dx then return end
    x, y = x - dx * MINE_BEHIND, y - dy * MINE_BEHIND
    DirectionalExplosion(mine, x, y, z, 0, 0, 0)
    mines = mines - 1
    trace("mine " .. mine .. " " .. string.format("%.1f,%.1f", x, y) .. " left " .. mines)
    tellSupply()
end

local function fireSuper()
    if supers <= 0 or not canUseSupply() then return end
    local x, y = call("GetPlayerPosition", 0)
    if not x then return end
    DirectionalExplosion(SUPER_SHOT, 0, 0, 0, 0, 0, 0)
    call("SendCommandByCategory", 3, "opponents", "super_blast",
         string.format("%.1f,%.1f,%g,%s", x, y, SUPER_RANGE, SUPER_BLAST))
    supers = supers - 1
    trace("super " .. string.format("%.1f,%.1f", x, y) .. " left " .. supers)
    tellSupply()
end

-- The same walk over the non-empty slots as the car's own weapon cycling.
local function cycle(step)
    for i = 1, 3 do
        local candidate = slot + step * i
        if candidate > 3 then candidate = candidate - 3 elseif candidate < 1 then candidate = candidate + 3 end
        if weapons[candidate] ~= "" then
            slot = candidate
            return
        end
    end
end

local function fireFromScript(dt)
    local shot = SHOTS[weapons[slot] or ""]
    reload = reload - dt
    if not firing or not shot or reload > 0 or rounds[slot] <= 0 then return end
    local x, y, z = call("GetPlayerPosition", 0)
    local dx, dy = call("GetPlayerDirection", 0)
    if not x or not dx then return end
    x, y, z = x + dx * 4, y + dy * 4, z + 1
    DirectionalExplosion(shot[1], x, y, z, dx, dy, shot[3])
    trace("shot " .. shot[1] .. " " .. string.format("%.1f,%.1f", x, y))
    reload = reload + 1 / shot[2]
    if reload < 0 then reload = 0 end
    rounds[slot] = rounds[slot] - 1
    tellSupply()
end

while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local p = {GetCurrentParams(globalObject)}
        trace("got " .. command .. " " .. table.concat(p, ","))
        if command == "add_object" then
            car = StringToPointer(p[1])
            -- A race's car is added as its level loads, before "GO!"; a wreck's return adds
            -- the same car again, its weapon and supplies as the wreck left them.
            if not call("IsRaceStarted", 0) then
                slot = 1
                fillUp()
            end
        elseif command == "delete_object" then
            car = nil
            firing = false
        elseif command == "set_car_params" then
            limit = (tonumber(p[1]) or 28) * 0.017453292
            trace("steering limit " .. limit)
        elseif command == "reset_controls" then
            if call("IsRaceStarted", 0) then
                call("LockPlayer", 1, false)
                trace("unlocked")
            else
                trace("held for the start")
            end
        elseif command == "key_action" then
            local action, state = p[1], p[2] == "1"
            if keys[action] ~= nil then
                if state then keys[action] = 1 else keys[action] = 0 end
            elseif action == "fire" and car then
                if call("IsValidGameDataName", 1, weapons[slot] or "") then
                    call("SetShot", 2, car, state)
                    trace("fire request " .. tostring(state))
                else
                    firing = state
                    if not state then reload = 0 end
                end
            elseif action == "next_weapon" and car and not state then
                call("SetNextWeapon", 1, car)
                cycle(1)
                trace("weapon " .. (weapons[slot] or ""))
                tellSupply()
            elseif action == "prev_weapon" and car and not state then
                call("SetPrevWeapon", 1, car)
                cycle(-1)
                trace("weapon " .. (weapons[slot] or ""))
                tellSupply()
            elseif action == "mine" and state then
                layMine()
            elseif action == "fire2" and state then
                fireSuper()
            elseif action == "nitro" then
                if state then call("PlayerNitro", 1, 1) else call("PlayerNitro", 1, 0) end
            elseif action == "camera" and state then
                trace("camera " .. tostring(call("ChangeGameCamera", 0)))
            elseif action == "reset" and state and car then
                call("Spawn", 1, car)
                trace("reset key")
            end
        elseif command == "game_over" then
            keys = {accelerate = 0, brake = 0, left = 0, right = 0}
            steering = 0
            if car then call("SetShot", 2, car, false) end
            firing = false
        end
    end
    local dt = math.min(WORLD_FRAME, math.max(0, GetDeltaTime()))
    fireFromScript(dt)
    if car then
        local dead = call("IsDead", 0)
        if dead and not wasDead then
            call("StopPlayerCar", 0)
            trace("wreck stopped")
        end
        wasDead = dead
        local throttle = keys.accelerate - keys.brake
        -- The car's right is +x and positive steering turns it left.
        local speed = call("GetPlayerSpeedAI", 1, car) or 0
        local lock = limit
        if speed * speed * limit > GRIP then lock = GRIP / (speed * speed) end
        local wanted = (keys.left - keys.right) * lock
        local outward = wanted ~= 0 and wanted * steering >= 0 and math.abs(wanted) > math.abs(steering)
        local step = lock * dt / (outward and STEER_IN or STEER_OUT)
        if math.abs(wanted - steering) <= step then
            steering = wanted
        elseif wanted > steering then
            steering = steering + step
        else
            steering = steering - step
        end
        call("SetCarParams", 3, car, throttle, steering)
        call("SetBrake", 2, car, keys.brake == 1 and keys.accelerate == 0)
        -- The keys' throttle and steering direction, as they change.
        local direction = keys.left - keys.right
        if throttle ~= lastThrottle or direction ~= lastDirection then
            trace("set_car_params " .. throttle .. "," .. direction)
            lastThrottle, lastDirection = throttle, direction
        end
        local _, _, _, _, _, _, _, _, top = call("GetBBoxInfo", 1, call("FindObject", 2, car, "mgun"))
        local _, _, height = call("GetPosition", 1, car)
        if top and height and top - height < LYING then
            lying = lying + dt
            if lying >= LYING_SECONDS then
                call("Spawn", 1, car)
                trace("put back after lying " .. string.format("%.1f", lying) .. " s")
                lying = 0
            end
        else
            lying = 0
        end
        -- The guns aim 60 units ahead of the car.
        local x, y, z = call("GetPlayerPosition", 0)
        local dx, dy, dz = call("GetPlayerDirection", 0)
        if x and dx then call("SetWeaponPos", 3, x + dx * 60, y + dy * 60, z + 1) end
        sincePlace = sincePlace + dt
        if sincePlace >= PLACE_SECONDS then
            sincePlace = 0
            call("GetPlayerSplinePosition", 0)
        end
        -- Where the car is and where it points, five times a second: a test steers by it as a
        -- player steers by the picture.
        sinceAt = sinceAt + dt
        if TRACE and x and dx and sinceAt >= 0.2 then
            sinceAt = 0
            trace("at " .. string.format("%.1f,%.1f %.3f,%.3f", x, y, dx, dy))
        end
    end
    Update()
end
