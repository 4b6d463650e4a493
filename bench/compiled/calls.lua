-- bench/compiled/calls.lua: three small calls a round, the same work as
-- compiled/calls.pasm; the vector parameter is three numbers.
local N = 24000
local function wrap(x, m)
  if x < m then return x end
  return x - m
end
local function mix(vx, vy, vz, c, d)
  return vx * vy + vz + c - d
end
local function advance(k)
  local x = k + 1
  if x < 16 then return x end
  return x - 16
end
local k, acc = 0, 0
for i = 0, N - 1 do
  k = advance(k)
  acc = mix(k, 3, 0, acc, 7)
  acc = wrap(acc, 99991)
end
io.write(string.format("calls acc %g k %g\n", acc, k))
