-- bench/long/chain.lua: the entity walk of chain.pasm: RECORDS records
-- linked through next, PASSES walks along the chain (bench/long.py sets both).
local RECORDS, PASSES = 1000, 10
local head = nil
for i = 0, RECORDS - 1 do head = {value = i % 7, next = head} end
local acc, laps = 0.0, 0
for pass = 0, PASSES - 1 do
  local e = head
  while e do
    acc = acc + e.value
    if acc >= 100000 then
      acc = acc - 99991
      laps = laps + 1
    end
    e.value = e.value + 1
    if e.value >= 50 then e.value = e.value - 50 end
    e = e.next
  end
end
io.write(string.format("chain acc %g laps %g\n", acc, laps))
