-- LÖVE's busy scene in one program: the particles of
-- /work/shared/bench/love-particles (13 systems, 5 additive and 8
-- alpha-blended, about PARTICLES living particles together) over the quads
-- of /work/shared/bench/love-quads (QUADS of them, a 64 x 64 picture each,
-- alpha-blended), updated and drawn every frame at 1024 x 768 without
-- vertical sync. After WARMUP frames (120) it counts COUNTED frames (300)
-- and prints their wall time and the processor time of the whole program,
-- every thread, a frame:
--   love: N frames in T s, processor C s = X ms/frame
local total = tonumber(os.getenv("PARTICLES") or "2000")
local quads = tonumber(os.getenv("QUADS") or "132")
local WARMUP = tonumber(os.getenv("WARMUP") or "120")
local COUNTED = tonumber(os.getenv("COUNTED") or "300")
local systems, frames, t0, c0 = {}, 0, nil, nil
local dot, tile

function love.load()
  local d = love.image.newImageData(32, 32)
  d:mapPixel(function(x, y)
    local dx, dy = (x - 15.5) / 16, (y - 15.5) / 16
    local a = math.max(0, 1 - math.sqrt(dx * dx + dy * dy))
    return 1, 1, 1, a * a
  end)
  dot = love.graphics.newImage(d)
  local q = love.image.newImageData(64, 64)
  q:mapPixel(function(x, y) return x / 64, y / 64, 0.5, 1 end)
  tile = love.graphics.newImage(q)
  local per = math.floor(total / 13)
  for i = 1, 13 do
    local ps = love.graphics.newParticleSystem(dot, per)
    ps:setParticleLifetime(1.0, 2.0)
    ps:setEmissionRate(per / 1.5)
    ps:setSpeed(60, 220)
    ps:setSpread(2 * math.pi)
    ps:setLinearAcceleration(0, 40, 0, 80)
    ps:setSizes(1.0, 0.4)
    ps:setSpin(-3, 3)
    ps:setColors(1, 0.8, 0.3, 1, 1, 0.3, 0.1, 0)
    ps:setPosition(80 + (i * 71) % 880, 100 + (i * 113) % 560)
    ps:start()
    systems[i] = { ps = ps, additive = i <= 5 }
  end
  love.window.setVSync(0)
end

function love.update(dt)
  for _, s in ipairs(systems) do s.ps:update(1 / 60) end
end

function love.draw()
  love.graphics.setBlendMode("alpha")
  for i = 0, quads - 1 do
    love.graphics.setColor(1, (i % 7) / 7, 0.5, 0.5)
    love.graphics.draw(tile, (i * 37) % 1000, (i * 53) % 740)
  end
  love.graphics.setColor(1, 1, 1, 1)
  for _, s in ipairs(systems) do
    love.graphics.setBlendMode(s.additive and "add" or "alpha")
    love.graphics.draw(s.ps)
  end
  frames = frames + 1
  if frames == WARMUP then t0, c0 = love.timer.getTime(), os.clock() end
  if frames == WARMUP + COUNTED then
    local dt = love.timer.getTime() - t0
    local cpu = os.clock() - c0
    print(string.format("love: %d frames in %.2f s, processor %.3f s = %.3f ms/frame",
                        COUNTED, dt, cpu, cpu * 1000 / COUNTED))
    love.event.quit()
  end
end
