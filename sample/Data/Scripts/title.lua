-- The title screen's script: the screen sends it the clicks on its controls. The "quit" button
-- ends the game, as Escape does.

while true do
    while SetNextCommand(globalObject) do
        if GetCurrentCommand(globalObject) == "button" then
            local name = GetCurrentParams(globalObject)
            if name == "quit" then
                KillAllTasks()
            end
        end
    end
    Update()
end
