// The kill step. A projectile can outlive its unit (the unit crossed to another
// screen or went home): such a hit still pops the target, but credits no one
// and leaves the departed unit's disposed model alone.

import { creditKill, pushStats } from './economy';
import { isPresent } from './geom';
import { burst } from './particles';
import { removeTarget } from './targets';
import type { Sim, SimUnit, Target } from './types';

export function pop(sim: Sim, u: SimUnit, target: Target): void {
  if (target.dead) return;
  target.dead = true;
  burst(sim, target.position, target.color);
  removeTarget(sim, target);
  if (!isPresent(sim, u)) return;

  creditKill(sim, u, target);
  sim.hooks.updateBar(u);
  sim.hooks.updateNameplates();
  pushStats(sim);
  sim.hooks.save();
}
