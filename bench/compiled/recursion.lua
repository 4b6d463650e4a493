-- bench/compiled/recursion.lua: recursive calls, the same work as
-- compiled/recursion.pasm.
local R, DEPTH = 3, 21
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
local sum = 0
for r = 0, R - 1 do sum = sum + fib(DEPTH) end
io.write(string.format("recursion sum %g\n", sum))
