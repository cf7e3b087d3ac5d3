// How often the page runs a frame, and whether it draws: an idle game runs all
// day beside the user's work, so it draws only as often as what shows needs.

/** A drag or a change the user is waiting on: every display frame. */
export const FULL_RATE_MS = 0;
/** Champions awake or fighting. */
export const FIGHT_FPS = 15;
/**
 * Everyone asleep and the sky clear: the sleep loop and the drifting "z".
 * Each drawn pass costs the same whatever changed (WebKit's rendering update,
 * composite and hand-over to the window), so fewer of them is what saves.
 */
export const ASLEEP_FPS = 0.5;
/**
 * Nothing on the rail, or the world hidden: the clocks run, nothing is drawn.
 * A pass steps the game in slices, so one a second plays the same game as
 * many; each wake-up of the page costs more than the step itself.
 */
export const QUIET_PASS_MS = 1000;

export interface PaceInput {
  /** Neither peeking nor tray-hidden. */
  shown: boolean;
  /** Champions in this window. */
  units: number;
  /** Targets, projectiles, particles or blooms alive. */
  inFlight: boolean;
  /** Every champion is asleep. */
  allAsleep: boolean;
  /** A drag, a settling size, or a draw asked for. */
  moving: boolean;
}

export interface Pace {
  /** Time from one pass to the next; 0 means the next display frame. */
  intervalMs: number;
  /** The pass draws (animation, hit boxes, HUD, render); else only the clocks and the game run. */
  draw: boolean;
}

export function paceFor(s: PaceInput): Pace {
  // The game goes on underneath (kills while peeking still count), unseen.
  if (!s.shown) return { intervalMs: QUIET_PASS_MS, draw: false };
  if (s.moving) return { intervalMs: FULL_RATE_MS, draw: true };
  if (s.units === 0 && !s.inFlight) return { intervalMs: QUIET_PASS_MS, draw: false };
  if (s.allAsleep && !s.inFlight) return { intervalMs: 1000 / ASLEEP_FPS, draw: true };
  return { intervalMs: 1000 / FIGHT_FPS, draw: true };
}
