// One frame of the page, its steps in reading order. Plain: the simulation's
// tests and the benchmark drive this same list, with the parts that need a
// page (meshes, models, hit boxes, the HUD, the draw) left out.

import type { IdleState } from './idle';
import { updateUnitAI } from './sim/ai';
import { ageBlooms, ageParticles } from './sim/particles';
import { flyArrows } from './sim/projectiles';
import { maybeSpawn, moveTargets } from './sim/targets';
import type { Sim } from './sim/types';

/** What the units do each frame after their AI has thought. */
export interface FrameUnits {
  /** Every champion's animation mixer. */
  animate(dt: number): void;
  /** Hover growth toward the cursor. */
  hover(dt: number): void;
  /** Hit boxes and stat bars follow the models. */
  placeHitBoxes(): void;
}

export interface FrameParts {
  idle: IdleState;
  sim: Sim;
  /** Meshes and sprites follow the simulation's records. */
  mirror?(): void;
  units?: FrameUnits;
  /** Nameplates follow the champions' order on screen. */
  hudOrder?(): void;
  render?(): void;
}

/** Returns `frame(dt)`; dt in seconds, already capped by the loop. */
export function createFrame(p: FrameParts): (dt: number) => void {
  const { idle, sim } = p;
  return function frame(dt: number): void {
    const step = Math.max(0, dt);
    idle.userIdle += step;
    sim.spawnTimer -= step;
    maybeSpawn(sim); // spawn
    moveTargets(sim, step); // targets fall, and fall out
    flyArrows(sim, step); // projectiles fly and hit
    ageParticles(sim, step); // effects
    ageBlooms(sim, step);
    p.mirror?.();
    // A copy: a unit's step may hand it to another window.
    for (const u of [...sim.units]) updateUnitAI(sim, u, step);
    p.units?.animate(step);
    p.units?.hover(step);
    p.units?.placeHitBoxes();
    p.hudOrder?.();
    p.render?.();
  };
}
