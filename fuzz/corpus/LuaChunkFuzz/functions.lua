function f(a, ...) local t = {a, ...; x = 1, [2] = 'y'} return #t, t.x end
for i = 1, 3 do if i % 2 == 0 then break else f(i) end end
local s = [[long
string]] .. "esc\n\065" -- comment
--[[ block
comment ]]
repeat local x = 1.5e3 until x > 0
