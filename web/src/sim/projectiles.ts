// Projectile flight: homing while the target lives, straight on once it is gone.

import { pop } from './kill';
import { isAlive } from './targets';
import type { Projectile, Sim } from './types';

export function killArrow(sim: Sim, a: Projectile): void {
  const i = sim.arrows.indexOf(a);
  if (i < 0) return;
  sim.arrows.splice(i, 1);
  sim.hooks.removed(a);
}

/** The hit radius grows with the frame step so a fast projectile can't skip past. */
export function hitRadius(speed: number, dt: number): number {
  return 0.3 + speed * dt * 0.6;
}

export function flyArrows(sim: Sim, dt: number): void {
  for (const a of sim.arrows.slice()) {
    a.life -= dt;
    const t = a.target;
    const alive = isAlive(sim, t);
    const p = a.position;
    if (alive) {
      const dx = t.position.x - p.x;
      const dy = t.position.y - p.y;
      const dz = t.position.z - p.z;
      const len = Math.hypot(dx, dy, dz);
      if (len > 0) {
        a.dir.x = dx / len;
        a.dir.y = dy / len;
        a.dir.z = dz / len;
      }
    }
    const step = a.speed * dt;
    p.x += a.dir.x * step;
    p.y += a.dir.y * step;
    p.z += a.dir.z * step;
    a.rotation.z = Math.atan2(a.dir.y, a.dir.x) - a.angle;

    if (alive && Math.hypot(t.position.x - p.x, t.position.y - p.y, t.position.z - p.z) < hitRadius(a.speed, dt)) {
      pop(sim, a.unit, t);
      killArrow(sim, a);
    } else if (a.life <= 0) killArrow(sim, a);
  }
}
