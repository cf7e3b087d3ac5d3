// The user's idleness: the one rule for "the user is away", which the AI and
// the spawner both follow. The host's cursor feed drives it; where the pointer
// only moves over our own windows (Wayland), the session's idle notice, which
// hears every input, decides instead.

/** Seconds without a mouse move before the sky goes quiet and champions doze off. */
export const SLEEP_AFTER = 22;

export interface IdleState {
  /** The cursor in this window's CSS px, or the off-window mark. */
  lastCursor: { x: number; y: number };
  /** Seconds since the cursor last moved. */
  userIdle: number;
  /** The session's word: the user is away (true) or at work (false); null while it says nothing. */
  sessionIdle: boolean | null;
}

export function createIdleState(sessionIdle: boolean | null = null): IdleState {
  return { lastCursor: { x: -10000, y: -10000 }, userIdle: 0, sessionIdle };
}

/** The window has gone quiet: no spawns, and idle units doze off. */
export function isUserAway(idle: Pick<IdleState, 'userIdle'> & Partial<Pick<IdleState, 'sessionIdle'>>): boolean {
  return idle.sessionIdle ?? idle.userIdle >= SLEEP_AFTER;
}

/**
 * Handles one `user-idle` payload { idle }. Coming back counts as movement, so
 * the cursor's clock starts again too. A malformed payload changes nothing.
 * Returns whether it was taken.
 */
export function onSessionIdle(payload: unknown, state: Pick<IdleState, 'userIdle' | 'sessionIdle'>): boolean {
  const idle = payload && typeof payload === 'object' ? (payload as { idle?: unknown }).idle : undefined;
  if (typeof idle !== 'boolean') return false;
  state.sessionIdle = idle;
  if (!idle) state.userIdle = 0;
  return true;
}
