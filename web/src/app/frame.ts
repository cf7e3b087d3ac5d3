// One frame of the page, its steps in reading order. Plain: the simulation's
// tests and the benchmark drive this same list, with the parts that need a
// page (the sky's elements, models, hit boxes, the HUD, the draw) left out.

import type { IdleState } from '../idle';
import { updateUnitAI } from '../sim/ai';
import { ageBlooms, ageParticles } from '../sim/particles';
import { flyArrows } from '../sim/projectiles';
import { maybeSpawn, moveTargets } from '../sim/targets';
import type { Sim } from '../sim/types';

/** What the units do each frame after their AI has thought. */
export interface FrameUnits {
  /** Every champion's animation mixer. */
  animate(dt: number): void;
  /** Hover growth toward the cursor. */
  hover(dt: number): void;
  /** Hit boxes and stat bars follow the models. */
  placeHitBoxes(): void;
}

/** Longest step the game takes at once, in seconds: a longer pass is cut into such slices. */
export const DT_MAX = 0.05;

export interface FrameParts {
  idle: IdleState;
  sim: Sim;
  /** The sky's elements follow the simulation's records. */
  mirror?(): void;
  units?: FrameUnits;
  /** Nameplates follow the champions' order on screen. */
  hudOrder?(): void;
  render?(): void;
}

/**
 * Returns `frame(dt, draw)`; dt in seconds, already capped by the loop. A pass
 * that does not draw runs the clocks and the game only.
 */
export function createFrame(p: FrameParts): (dt: number, draw?: boolean) => void {
  const { idle, sim } = p;

  function game(step: number): void {
    idle.userIdle += step;
    sim.spawnTimer -= step;
    maybeSpawn(sim); // spawn
    moveTargets(sim, step); // targets fall, and fall out
    flyArrows(sim, step); // projectiles fly and hit
    ageParticles(sim, step); // effects
    ageBlooms(sim, step);
    // A copy: a unit's step may hand it to another window.
    for (const u of [...sim.units]) updateUnitAI(sim, u, step); // unit AI
  }

  return function frame(dt: number, draw = true): void {
    // A slow pass moves the game in slices, so nothing jumps further than in a quick one.
    let left = Math.max(0, dt);
    do {
      const step = Math.min(left, DT_MAX);
      game(step);
      left -= step;
    } while (left > 1e-9);
    if (!draw) return;
    p.mirror?.();
    p.units?.animate(dt);
    p.units?.hover(dt);
    p.units?.placeHitBoxes();
    p.hudOrder?.();
    p.render?.();
  };
}
