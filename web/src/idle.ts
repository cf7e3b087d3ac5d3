// The user's idleness, driven by the host's cursor feed: the one rule for
// "the user is away", which the AI and the spawner both follow.

/** Seconds without a mouse move before the sky goes quiet and champions doze off. */
export const SLEEP_AFTER = 22;

export interface IdleState {
  /** The cursor in this window's CSS px, or the off-window mark. */
  lastCursor: { x: number; y: number };
  /** Seconds since the cursor last moved. */
  userIdle: number;
}

export function createIdleState(): IdleState {
  return { lastCursor: { x: -10000, y: -10000 }, userIdle: 0 };
}

/** The window has gone quiet: no spawns, and idle units doze off. */
export function isUserAway(idle: Pick<IdleState, 'userIdle'>): boolean {
  return idle.userIdle >= SLEEP_AFTER;
}
