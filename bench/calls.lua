-- bench/calls.lua: many small calls with several parameters, the same work
-- as calls.pasm.
local N = 33000
local function wrap(x, m)
  if x < m then return x end
  return x - m
end
local function mix(a, b, c, d)
  return a * b + c - d
end
local k, acc = 0, 0
for i = 0, N - 1 do
  k = wrap(k + 1, 16)
  acc = mix(k, 3, acc, 7)
  acc = wrap(acc, 99991)
end
io.write(string.format("calls acc %g k %g\n", acc, k))
