-- bench/compiled/strings.lua: string operations on short texts, the same work as
-- compiled/strings.pasm (float to text, concatenation, length, substring, text to float).
local N = 24000
local k, acc = 0, 0
for i = 0, N - 1 do
  k = k + 37
  if k >= 1000 then k = k - 1000 end
  local s = string.format("%g", k)
  local t = "x" .. s .. "yz"
  local n = #t
  local u = string.sub(t, 2, n - 2)
  local v = tonumber(u)
  acc = acc + n + v
  if acc >= 1000000 then acc = acc - 999983 end
end
io.write(string.format("strings acc %g k %g\n", acc, k))
