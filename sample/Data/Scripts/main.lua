-- The sample's main script: it shows the title screen, dims the picture each time Enter is
-- pressed (a second press brings it back) and ends the game on Escape.

local DIMMED = 0.35
local screen = CreateInterface("title", 0)
ActivateInterface(screen)
local fade = 1.0

while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        if command == "standart_action" then
            local key, state = GetCurrentParams(globalObject)
            if key == "enter" and state == "1" then
                if fade == 1.0 then fade = DIMMED else fade = 1.0 end
                SetFade(fade)
            elseif key == "escape" and state == "1" then
                KillAllTasks()
            end
        end
    end
    -- A screen is drawn only in the frames that ask for it.
    UpdateInterface(screen)
    Update()
end
