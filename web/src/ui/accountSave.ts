// The account blob in local storage, and how a window's own changes are laid
// onto whatever is stored now. Every window holds its own copy of the economy;
// writing a copy whole would undo what the other windows banked, so a write
// reads the stored blob, applies this window's changes (the ledger) and writes
// that. A read that fails is never the base of a write: it would put the seeds
// over the player's economy.

import { isElementName } from '../elements';
import { isRecord as isObject } from '../storage';
import {
  CHAMPIONS,
  type ChampionId,
  CURRENCY_SEED,
  type CurrencyKey,
  type ElementName,
  ITEMS,
  TEAM_OMENS,
} from './catalog';

export const ACCOUNT_KEY = 'brindlow.account';
export const SCHEMA_VERSION = 1;

export interface ChampDaily {
  dailyKills: number;
  dailyAttune: number;
  omenClaimed: Record<string, true>;
  buffs: Record<string, unknown>[];
  /** The element of the equipped weapon; absent: the champion's own. */
  element?: ElementName;
}

export interface AccountBlob {
  playerId: string;
  currencies: Record<CurrencyKey, number> & Record<string, unknown>;
  account: { level: number; xp: number; dailyKills: number; day: string } & Record<string, unknown>;
  omens: Record<string, { claimed: boolean; progress: number }>;
  champ: Record<string, ChampDaily>;
  /** Held items' quantities (absent in older blobs: the seeds). */
  items: Record<string, number>;
  /** The day's attuned element, once drawn. */
  attunement?: { element: ElementName };
  /**
   * Champions paid for with Shards. The price and the champion go in this one
   * write; the scene's own record of ownership follows and is put right from
   * here if it missed it.
   */
  summoned: ChampionId[];
  schemaVersion: number;
  updatedAt: number;
}

/** The stored blob is there but can't be used: storage refused the read, or the text is not a JSON object. */
export class UnreadableAccount extends Error {
  constructor(
    why: string,
    /** The stored text, when there was one to read. */
    readonly text: string | null = null,
  ) {
    super(why);
  }
}

export interface Backend {
  /** The stored blob, or null when there is none; throws when it can't be read. */
  get(): unknown;
  /** False when the write did not reach storage. */
  put(blob: AccountBlob): boolean | void;
  /** Keeps an unreadable blob's text under a new dated key; that key, or null when it could not be kept. */
  keepAside?(text: string, at: Date): string | null;
}

/** Where an unreadable blob is kept, by the time it was found. */
export const asideKey = (at: Date): string => `${ACCOUNT_KEY}.unreadable.${at.toISOString()}`;

/** The part of the webview's local storage the account needs. */
export interface AccountStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  key(index: number): string | null;
  readonly length: number;
}

/** A backend over a local storage; `get` resolves it at every call (merely reaching it may throw). */
export function storageBackend(get: () => AccountStorage | null): Backend {
  const reach = (): AccountStorage | null => {
    try {
      return get();
    } catch {
      return null;
    }
  };
  return {
    get() {
      let text: string | null | undefined;
      try {
        text = get()?.getItem(ACCOUNT_KEY);
      } catch (e) {
        throw new UnreadableAccount(`storage refused the read (${String(e)})`);
      }
      if (text == null) return null;
      let v: unknown;
      try {
        v = JSON.parse(text);
      } catch {
        throw new UnreadableAccount('the stored text is not JSON', text);
      }
      if (!isObject(v)) throw new UnreadableAccount('the stored value is not an object', text);
      return v;
    },
    put(blob) {
      const s = reach();
      if (!s) return false;
      try {
        s.setItem(ACCOUNT_KEY, JSON.stringify(blob));
        return true;
      } catch {
        return false;
      }
    },
    keepAside(text, at) {
      const s = reach();
      if (!s) return null;
      try {
        // Every window finds the same text at start: one copy is enough.
        const prefix = `${ACCOUNT_KEY}.unreadable.`;
        for (let i = 0; i < s.length; i++) {
          const k = s.key(i);
          if (k?.startsWith(prefix) && s.getItem(k) === text) return k;
        }
        let key = asideKey(at);
        for (let n = 2; s.getItem(key) !== null; n++) key = `${asideKey(at)}.${n}`;
        s.setItem(key, text);
        return s.getItem(key) === text ? key : null;
      } catch {
        return null;
      }
    },
  };
}

export const LocalBackend: Backend = storageBackend(() => (typeof localStorage === 'undefined' ? null : localStorage));

let backend: Backend = LocalBackend;

export function setBackend(b: Backend): void {
  backend = b;
}

export function newPlayerId(rand: () => number = Math.random): string {
  let s = 'local-';
  for (let i = 0; i < 16; i++) s += Math.floor(rand() * 16).toString(16);
  return s;
}

export { isObject };

/** A stored count or amount: finite and not negative, else the seed. */
export function countOr(v: unknown, seed: number): number {
  return typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : seed;
}

export type AccountRead =
  { ok: true; blob: Record<string, unknown> | null } | { ok: false; why: string; text: string | null };

/** The stored blob (null when there is none), or why it can't be used. */
export function readAccount(b: Backend = backend): AccountRead {
  let raw: unknown;
  try {
    raw = b.get();
  } catch (e) {
    return e instanceof UnreadableAccount
      ? { ok: false, why: e.message, text: e.text }
      : { ok: false, why: `the read failed (${String(e)})`, text: null };
  }
  if (raw === null || raw === undefined) return { ok: true, blob: null };
  if (!isObject(raw)) {
    let text: string | null = null;
    try {
      text = JSON.stringify(raw) ?? null;
    } catch {
      // Kept aside as nothing, then.
    }
    return { ok: false, why: 'the stored value is not an object', text };
  }
  if (typeof raw.playerId !== 'string' || raw.playerId === '') raw.playerId = newPlayerId();
  if (raw.schemaVersion === undefined) raw.schemaVersion = SCHEMA_VERSION;
  return { ok: true, blob: raw };
}

/** The stored blob, or null when there is none or it can't be read. */
export function loadAccount(b: Backend = backend): Record<string, unknown> | null {
  const r = readAccount(b);
  return r.ok ? r.blob : null;
}

/** The element chosen for a champion's weapon, as stored; none when there is no choice or it can't be read. */
export function storedElement(id: string, b: Backend = backend): ElementName | undefined {
  const r = readAccount(b);
  return r.ok ? normalizeBlob(r.blob).champ[id]?.element : undefined;
}

function now(): number {
  try {
    const t = Date.now();
    return Number.isFinite(t) ? t : 0;
  } catch {
    return 0;
  }
}

/** Stamps and writes a copy; returns it, or null when storage refused it. */
export function saveAccount(blob: AccountBlob, b: Backend = backend): AccountBlob | null {
  const out: AccountBlob = {
    ...blob,
    playerId: blob.playerId || newPlayerId(),
    schemaVersion: SCHEMA_VERSION,
    updatedAt: now(),
  };
  let ok: boolean | void;
  try {
    ok = b.put(out);
  } catch {
    ok = false;
  }
  return ok === false ? null : out;
}

/** The seam for a remote copy of the account; there is none yet. */
export function sync(): Promise<never> {
  return Promise.reject(new Error('account sync not implemented — local-only in v1 (see macro-game-v1-plan.md E0)'));
}

/**
 * A well-formed blob from whatever is stored (or the seeds when nothing is):
 * every currency and counter a finite number ≥ 0 or its seed, every claim a
 * boolean. Unknown fields of `currencies`, `account` and the top level ride along.
 */
export function normalizeBlob(raw: Record<string, unknown> | null): AccountBlob {
  const r = raw ?? {};
  const cur = isObject(r.currencies) ? r.currencies : {};
  const acc = isObject(r.account) ? r.account : {};
  const omens = isObject(r.omens) ? r.omens : {};
  const champ = isObject(r.champ) ? r.champ : {};

  const currencies = { ...cur } as AccountBlob['currencies'];
  for (const k of Object.keys(CURRENCY_SEED) as CurrencyKey[]) currencies[k] = countOr(cur[k], CURRENCY_SEED[k]);

  const account = {
    ...acc,
    level: countOr(acc.level, 1),
    xp: countOr(acc.xp, 0),
    dailyKills: countOr(acc.dailyKills, 0),
    day: typeof acc.day === 'string' ? acc.day : '',
  };

  const outOmens: AccountBlob['omens'] = {};
  for (const o of TEAM_OMENS) {
    const e = isObject(omens[o.id]) ? (omens[o.id] as Record<string, unknown>) : {};
    outOmens[o.id] = { claimed: e.claimed === true, progress: countOr(e.progress, 0) };
  }

  const outChamp: AccountBlob['champ'] = {};
  for (const c of CHAMPIONS) {
    const e = isObject(champ[c.id]) ? (champ[c.id] as Record<string, unknown>) : {};
    const claimed: Record<string, true> = {};
    if (isObject(e.omenClaimed)) for (const [k, v] of Object.entries(e.omenClaimed)) if (v) claimed[k] = true;
    outChamp[c.id] = {
      dailyKills: countOr(e.dailyKills, 0),
      dailyAttune: countOr(e.dailyAttune, 0),
      omenClaimed: claimed,
      buffs: Array.isArray(e.buffs) ? (e.buffs.filter(isObject) as Record<string, unknown>[]) : [],
      ...(isElementName(e.element) ? { element: e.element } : {}),
    };
  }

  const items = isObject(r.items) ? r.items : {};
  const outItems: Record<string, number> = {};
  for (const i of ITEMS) outItems[i.id] = countOr(items[i.id], i.qty);
  const att = isObject(r.attunement) && isElementName(r.attunement.element) ? { element: r.attunement.element } : null;
  const summoned = CHAMPIONS.map((c) => c.id).filter((id) => Array.isArray(r.summoned) && r.summoned.includes(id));

  return {
    ...r,
    playerId: typeof r.playerId === 'string' ? r.playerId : '',
    currencies,
    account,
    omens: outOmens,
    champ: outChamp,
    items: outItems,
    ...(att ? { attunement: att } : {}),
    summoned,
    schemaVersion: SCHEMA_VERSION,
    updatedAt: typeof r.updatedAt === 'number' ? r.updatedAt : 0,
  };
}

/** What this window changed since its last write. */
export interface Ledger {
  /** Set when this window started a new day: the stored day is moved to it once. */
  day: string | null;
  currencies: Record<CurrencyKey, number>;
  xp: number;
  dailyKills: number;
  omenProgress: Record<string, number>;
  omenClaims: string[];
  champ: Record<string, { dailyKills: number; dailyAttune: number; claims: string[]; element?: ElementName }>;
  items: Record<string, number>;
  /** Drawn by this window's new day; kept only if that day is also the stored one's start. */
  attunement: ElementName | null;
  summoned: ChampionId[];
}

export function emptyLedger(): Ledger {
  return {
    day: null,
    currencies: { shards: 0, gold: 0, essence: 0 },
    xp: 0,
    dailyKills: 0,
    omenProgress: {},
    omenClaims: [],
    champ: {},
    items: {},
    attunement: null,
    summoned: [],
  };
}

export function ledgerEmpty(l: Ledger): boolean {
  return JSON.stringify(l) === JSON.stringify(emptyLedger());
}

export function champLedger(l: Ledger, id: string): Ledger['champ'][string] {
  return (l.champ[id] ??= { dailyKills: 0, dailyAttune: 0, claims: [] });
}

/** A new day: the daily counters and claims start again; currencies and XP stay. */
export function rollBlobDay(b: AccountBlob, day: string): void {
  b.account.day = day;
  b.account.dailyKills = 0;
  for (const o of TEAM_OMENS) {
    const e = b.omens[o.id];
    if (!e) continue;
    e.claimed = false;
    if (o.track === 'manual') e.progress = 0;
  }
  for (const c of Object.values(b.champ)) {
    c.dailyKills = 0;
    c.dailyAttune = 0;
    c.omenClaimed = {};
  }
}

/** Lays the ledger onto a well-formed blob, in place. Amounts never go below 0. */
export function applyLedger(b: AccountBlob, l: Ledger): AccountBlob {
  if (l.day !== null && b.account.day !== l.day) {
    // An unstamped blob is a first run: only the stamp and the draw are new.
    if (b.account.day) rollBlobDay(b, l.day);
    else b.account.day = l.day;
    if (l.attunement) b.attunement = { element: l.attunement };
  }
  for (const [id, n] of Object.entries(l.items)) {
    if (id in b.items) b.items[id] = Math.max(0, (b.items[id] ?? 0) + n);
  }
  for (const k of Object.keys(l.currencies) as CurrencyKey[]) {
    b.currencies[k] = Math.max(0, b.currencies[k] + l.currencies[k]);
  }
  b.account.xp = Math.max(0, b.account.xp + l.xp);
  b.account.dailyKills = Math.max(0, b.account.dailyKills + l.dailyKills);
  for (const o of TEAM_OMENS) {
    const e = b.omens[o.id];
    if (!e) continue;
    if (l.omenClaims.includes(o.id)) e.claimed = true;
    const add = l.omenProgress[o.id] ?? 0;
    if (add && !e.claimed) e.progress = Math.min(o.target, e.progress + add);
  }
  for (const [id, c] of Object.entries(l.champ)) {
    const e = b.champ[id];
    if (!e) continue;
    e.dailyKills += c.dailyKills;
    e.dailyAttune += c.dailyAttune;
    for (const k of c.claims) e.omenClaimed[k] = true;
    if (c.element) e.element = c.element;
  }
  for (const id of l.summoned) if (!b.summoned.includes(id)) b.summoned.push(id);
  return b;
}
