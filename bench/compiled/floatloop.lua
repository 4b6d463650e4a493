-- bench/compiled/floatloop.lua: the tight float loop, the same work as
-- compiled/floatloop.pasm.
local N = 66000
local k, acc, wraps = 0, 0.0, 0
for i = 0, N - 1 do
  k = k + 7
  if k >= 100 then k = k - 100 end
  acc = acc + k * 0.5
  if acc >= 10000 then
    acc = acc - 9973
    wraps = wraps + 1
  end
end
io.write(string.format("floatloop acc %g wraps %g\n", acc, wraps))
