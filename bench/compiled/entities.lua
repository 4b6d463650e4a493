-- bench/compiled/entities.lua: entity records, the same work as
-- compiled/entities.pasm: spawn 200 records and set their fields, then walk
-- them with nextent, visiting each, and find those whose name is "gamma",
-- pass after pass. The interpreter's pool is
-- mirrored by a table of records with a free flag, scanned the same way.
local R = 240
local world = {num = 0, free = false}
local ents = {[0] = world}
local num_edicts = 1

-- The lowest free record, cleared, else a new one behind the used range.
local function spawn()
  for n = 1, num_edicts - 1 do
    local e = ents[n]
    if e.free then
      e.free, e.name, e.value, e.ox, e.oy, e.oz = false, nil, 0, 0, 0, 0
      return e
    end
  end
  local e = {num = num_edicts, free = false, name = nil, value = 0, ox = 0, oy = 0, oz = 0}
  ents[num_edicts] = e
  num_edicts = num_edicts + 1
  return e
end

-- The next record in use after [e], or nil.
local function nextent(e)
  for n = e.num + 1, num_edicts - 1 do
    local x = ents[n]
    if not x.free then return x end
  end
  return nil
end

-- The next record in use after [e] whose [field] equals [s], or nil.
local function find(e, field, s)
  for n = e.num + 1, num_edicts - 1 do
    local x = ents[n]
    if not x.free and x[field] == s then return x end
  end
  return nil
end

local names = {"alpha", "beta", "gamma", "delta"}
local i = 0
for g = 0, 49 do
  for j = 1, 4 do
    local e = spawn()
    e.name = names[j]
    e.value = i
    e.ox, e.oy, e.oz = i, 1, 2
    i = i + 1
  end
end

local acc, count = 0, 0

-- Adds [e]'s value to acc and raises it by one.
local function visit(e)
  local t = e.value
  acc = acc + t
  e.value = t + 1
end

local sx, sy, sz = 0, 0, 0
for pass = 0, R - 1 do
  local e = nextent(world)
  while e do
    visit(e)
    e = nextent(e)
  end
  e = find(world, "name", "gamma")
  while e do
    count = count + 1
    sx, sy, sz = sx + e.ox, sy + e.oy, sz + e.oz
    e = find(e, "name", "gamma")
  end
  if acc >= 1000000 then acc = acc - 999983 end
  if sx >= 1000000 then sx = sx - 999983 end
end
io.write(string.format("entities acc %g count %g sum %g %g %g\n", acc, count, sx, sy, sz))
