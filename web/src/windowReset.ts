// A developer reset reaching a window that did not make it. The home window
// wipes the stored progress and reloads; every other window must stop writing
// before it reloads too, or its champions' records (and the menu's pending
// loot) would be written back over the wipe.

import { CHAMPION_IDS } from './champions/roster';
import { awayKey } from './travel/away';
import { pageStore } from './storage';
import { SAVE_KEY } from './units/save';

/**
 * Whether a change another window made to storage is a reset: only a reset
 * removes the scene's save, and clearing storage removes everything.
 */
export function isResetSignal(key: string | null, newValue: string | null): boolean {
  return key === null || (key === SAVE_KEY && newValue === null);
}

export interface WindowResetDeps {
  /** Every writer of this window stops for good (saves, away records, run record, menu). */
  stopWriters(): void;
  /** This window's champions leave it; nothing is written as they go. */
  dropChampions(): void;
  /** Defaults to the page's local storage. */
  store?: { removeItem(key: string): void } | null;
  /** Defaults to reloading the page. */
  reload?: () => void;
  warn?: (...args: unknown[]) => void;
}

/**
 * Returns the reset of this window; it runs once, however many signals
 * arrive (the save's removal, the account's, a cleared storage).
 */
export function createWindowReset(d: WindowResetDeps): () => void {
  let done = false;
  const warn = d.warn ?? console.warn;
  const step = (what: string, fn: () => void): void => {
    try {
      fn();
    } catch (err) {
      warn(`reset: ${what} failed`, err);
    }
  };
  return () => {
    if (done) return;
    done = true;
    step('stopping the writers', d.stopWriters);
    step('dropping the champions', d.dropChampions);
    // What this window's champions recorded before it heard of the reset.
    step('removing the away records', () => {
      const store = pageStore(d.store);
      for (const id of CHAMPION_IDS) store?.removeItem(awayKey(id));
    });
    (d.reload ?? (() => globalThis.location.reload()))();
  };
}
