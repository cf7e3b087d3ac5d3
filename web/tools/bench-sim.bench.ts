// One frame of the simulation with a busy sky: 4 units, 60 targets,
// 30 projectiles and 200 particles, through the page's own frame (without the
// parts that need a page). Like the page, it steps one world over
// and over; before each step the world is put back in place (no allocation),
// so every step sees the full load. The restore alone is benched too, to be
// taken off the step's figure.
//   npm run bench:sim

import { bench, describe } from 'vitest';
import { roster } from '../src/champions/roster';
import type { AiState, Sim, SimUnit } from '../src/sim';
import { createFrame } from '../src/app/frame';
import { burst, createSim, ELEMENTS, fireAt } from '../src/sim';
import { addTarget, bounds16x9, makeUnit, seeded } from '../test/fixtures/sim';

const DT = 1 / 60;

function busyWorld(): Sim {
  const rand = seeded(7);
  const ids = ['archer', 'mage', 'wizard', 'rogue'] as const;
  const states: AiState[] = ['idle', 'spot', 'aim', 'recover'];
  const units: SimUnit[] = ids.map((id, i) =>
    makeUnit({
      id,
      M: roster[id],
      x: -3 + i * 2,
      y: -1,
      tempo: 1 + i * 0.1,
      aiState: states[i],
      aiTimer: 0.5,
      mana: 50,
    }),
  );
  const sim = createSim({ B: bounds16x9(), units, rand });
  const { B } = sim;
  for (let i = 0; i < 60; i++) {
    addTarget(sim, {
      x: (rand() * 2 - 1) * B.halfW * 0.92,
      y: B.floorY + 0.6 + rand() * (B.topY - B.floorY),
      element: ELEMENTS[i % 5],
      vy: -(0.28 + rand() * 0.28),
    });
  }
  units.forEach((u, i) => {
    if (u.aiState !== 'idle') u.locked = sim.targets[i * 7] ?? null;
  });
  // Far enough below their targets not to land this frame.
  for (let i = 0; i < 30; i++) {
    const t = sim.targets[(i * 2) % 60];
    if (!t) continue;
    const a = fireAt(sim, units[i % 4] as SimUnit, t);
    a.position.y = t.position.y - 3;
  }
  while (sim.particles.length < 200) burst(sim, { x: rand() * 4 - 2, y: rand() * 3, z: 0 }, 0xffffff);
  sim.particles.length = 200;
  return sim;
}

/** Puts every record and list of `sim` back as it is now, without allocating. */
function snapshot(sim: Sim): () => void {
  const lists = {
    targets: [...sim.targets],
    arrows: [...sim.arrows],
    particles: [...sim.particles],
  };
  const t0 = sim.targets.map((t) => ({ ...t, position: { ...t.position }, rotation: { ...t.rotation } }));
  const a0 = sim.arrows.map((a) => ({ ...a, position: { ...a.position }, dir: { ...a.dir } }));
  const p0 = sim.particles.map((p) => ({ ...p, position: { ...p.position }, v: { ...p.v } }));
  const groups = [...new Set(sim.particles.map((p) => p.group))].map((g) => [g, g?.left ?? 0] as const);
  const u0 = sim.units.map((u) => ({ ...u, yaw: u.champ.object?.rotation.y ?? 0 }));
  const clocks0 = { userIdle: sim.idle.userIdle, spawnTimer: sim.spawnTimer };

  function refill<T>(list: T[], from: T[]): void {
    list.length = 0;
    for (const x of from) list.push(x);
  }

  return () => {
    refill(sim.targets, lists.targets);
    refill(sim.arrows, lists.arrows);
    refill(sim.particles, lists.particles);
    sim.glows.length = 0;
    sim.targets.forEach((t, i) => {
      const s = t0[i]!;
      Object.assign(t.position, s.position);
      Object.assign(t.rotation, s.rotation);
      t.dead = false;
    });
    sim.arrows.forEach((a, i) => {
      const s = a0[i]!;
      Object.assign(a.position, s.position);
      Object.assign(a.dir, s.dir);
      a.life = s.life;
    });
    sim.particles.forEach((p, i) => {
      const s = p0[i]!;
      Object.assign(p.position, s.position);
      Object.assign(p.v, s.v);
      p.life = s.life;
      p.scale = s.scale;
    });
    for (const [g, left] of groups) if (g) g.left = left;
    sim.units.forEach((u, i) => {
      const s = u0[i]!;
      u.aiState = s.aiState;
      u.aiTimer = s.aiTimer;
      u.locked = s.locked;
      u.score = s.score;
      u.mana = s.mana;
      if (u.champ.object) u.champ.object.rotation.y = s.yaw;
    });
    sim.idle.userIdle = clocks0.userIdle;
    sim.spawnTimer = clocks0.spawnTimer;
  };
}

const sim = busyWorld();
const frame = createFrame({ idle: sim.idle, sim });
const restore = snapshot(sim);
const opts = { time: 2000, warmupTime: 300 };

describe('simulation', () => {
  bench(
    'one step: 4 units, 60 targets, 30 projectiles, 200 particles (with restore)',
    () => {
      restore();
      frame(DT);
    },
    opts,
  );
  bench('restore alone', restore, opts);
});
