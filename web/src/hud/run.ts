// Today's run time and the peek flag, kept under `brindlow.run`. Every window
// reads the record once at start; only the home window writes it.

import { dayKey, isRecord, type KeyValueStore, pageStore } from '../storage';

export const RUN_KEY = 'brindlow.run';

/** The part of the webview's local storage the record needs. */
export type RunStore = KeyValueStore;

export interface RunRecord {
  date: string;
  ms: number;
  peek: boolean;
}

/** The stored record, or null when missing, unreadable or not an object. */
export function readRunRecord(store?: RunStore | null): Partial<RunRecord> | null {
  try {
    const raw = pageStore(store)?.getItem(RUN_KEY);
    if (typeof raw !== 'string') return null;
    const v: unknown = JSON.parse(raw);
    return isRecord(v) ? (v as Partial<RunRecord>) : null;
  } catch {
    return null;
  }
}

export interface RunTime {
  /** Time run earlier today, before this page start, in ms. */
  readonly runBaseMs: number;
  /** The clock at page start, in ms. */
  readonly sessionStart: number;
  peek: boolean;
  todayRunMs(): number;
  /** Home window only: writes {date, ms, peek}; a failed write is ignored. */
  persistRun(): void;
  /** After a confirmed developer reset: the record is never written again. */
  stop(): void;
}

export function createRunTime(opts: {
  isHome: boolean;
  /** Defaults to the page's local storage. */
  store?: RunStore | null;
  /** Epoch ms; defaults to Date.now. */
  now?: () => number;
}): RunTime {
  const now = opts.now ?? Date.now;
  const sessionStart = now();
  const rec = readRunRecord(opts.store);
  const ms = rec?.ms;
  const usable = typeof ms === 'number' && Number.isFinite(ms) && ms >= 0;
  // The count starts again only when the page starts on another date; a run
  // that goes on past midnight keeps its total and files it under the new date.
  const runBaseMs = usable && rec?.date === dayKey(new Date(sessionStart)) ? ms : 0;
  let stopped = false;

  const rt: RunTime = {
    runBaseMs,
    sessionStart,
    peek: rec?.peek === true,
    todayRunMs: () => runBaseMs + (now() - sessionStart),
    persistRun() {
      if (!opts.isHome || stopped) return;
      const t = now();
      const record: RunRecord = {
        date: dayKey(new Date(t)),
        ms: runBaseMs + (t - sessionStart),
        peek: rt.peek,
      };
      try {
        pageStore(opts.store)?.setItem(RUN_KEY, JSON.stringify(record));
      } catch {
        // Nothing is shown; the next second tries again.
      }
    },
    stop() {
      stopped = true;
    },
  };
  return rt;
}
