-- bench/compiled/vector.lua: vector arithmetic, the same work as
-- compiled/vector.pasm. Lua has no vector type, so each vector is three locals.
local N = 42000
local px, py, pz = 0, 0, 0
local vx, vy, vz = 3, 5, 7
local wx, wy, wz = 1, -2, 3
local cx, cy, cz = 300, 500, 700
local acc, resets = 0.0, 0
for i = 0, N - 1 do
  px, py, pz = px + vx, py + vy, pz + vz
  local t = px * wx + py * wy + pz * wz
  local qx, qy, qz = t * vx, t * vy, t * vz
  local rx, ry, rz = qx - px, qy - py, qz - pz
  local ux, uy, uz = rx * 0.5, ry * 0.5, rz * 0.5
  acc = acc + (ux * wx + uy * wy + uz * wz)
  if acc >= 100000 then acc = acc - 99991 end
  if t >= 2000 then
    px, py, pz = px - cx, py - cy, pz - cz
    resets = resets + 1
  end
end
io.write(string.format("vector acc %g resets %g p %g %g %g\n", acc, resets, px, py, pz))
