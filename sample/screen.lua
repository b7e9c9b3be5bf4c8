-- The script of a career screen whose buttons only pass their clicks on; the build makes one copy
-- for each such screen, named after it (this copy: "@NAME@"). The clicks go to "main" as
-- "@NAME@_<button>", each a click the screen took (the rules below, from sample/screen_base.lua);
-- main runs the career:
--   saves    the three slots ("saves_slot1" to "saves_slot3") and "back": main lists the slots,
--            loads one, or saves the career into the one chosen;
--   results  "save", "next" and "menu": main fills the screen and runs the career;
--   exit     the question asked before a career not saved is dropped (on leaving the game, or
--            loading or starting a career over it): "save", "leave" and "stay": main saves, and
--            ends the game or goes on to what was asked.
-- Commands go to the trace file named by QUELLRUN_TRACE.

local NAME = "@NAME@"

@SCREEN_BASE@

while true do
    for command, p in nextCommand do
        local clicked = clickedButton(command, p[1])
        if clicked then SendCommandByName("main", NAME .. "_" .. clicked, "") end
    end
    Update()
end
