// The host's cursor feed and the user's idleness it drives, and how a unit is
// marked asleep or awake.

import type { CompanionBus, ChampionId } from '../companionBus';
import type { IdleState } from '../idle';

/** The host's x and y for a cursor that is not over this window. */
export const OFF_WINDOW = -100000;
/** x at or below this is the off-window mark (or the start value), never movement. */
const OFF_WINDOW_LIMIT = -9999;
/** Jitter of up to this many px on each axis is not movement. */
export const MOVE_PX = 1;

/**
 * Handles one `cursor` payload [x, y, label]. A feed for another window's label,
 * or one that is not a pair of numbers, changes nothing. Returns whether it was taken.
 */
export function onCursorFeed(
  payload: unknown,
  state: Pick<IdleState, 'lastCursor' | 'userIdle'>,
  label: string,
): boolean {
  if (!Array.isArray(payload)) return false;
  const [x, y, to] = payload as unknown[];
  if (to != null && to !== label) return false;
  if (typeof x !== 'number' || typeof y !== 'number' || Number.isNaN(x) || Number.isNaN(y)) {
    return false;
  }
  const last = state.lastCursor;
  if (x > OFF_WINDOW_LIMIT && (Math.abs(x - last.x) > MOVE_PX || Math.abs(y - last.y) > MOVE_PX)) {
    state.userIdle = 0;
  }
  last.x = x;
  last.y = y;
  return true;
}

export interface SleepUnit {
  id: ChampionId;
  sleeping: boolean;
  barEl: { classList: { toggle(token: string, force?: boolean): unknown } };
}

/**
 * Marks a unit asleep or awake: the bars show the drifting "z", and the menu
 * hears the mood of the active champion. Repeating the current state does nothing.
 */
export function setUnitSleeping(
  u: SleepUnit,
  v: boolean,
  b: Pick<CompanionBus, 'emit'>,
  active: () => ChampionId,
): void {
  if (u.sleeping === v) return;
  u.sleeping = v;
  u.barEl.classList.toggle('asleep', v);
  if (active() === u.id) {
    b.emit('champion-mood', { id: u.id, mood: v ? 'sleepy' : 'neutral' });
  }
}
