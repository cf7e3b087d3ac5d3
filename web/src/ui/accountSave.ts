// The account blob in local storage, and how a window's own changes are laid
// onto whatever is stored now. Every window holds its own copy of the economy;
// writing a copy whole would undo what the other windows banked, so a write
// reads the stored blob, applies this window's changes (the ledger) and writes that.

import { isElementName } from '../elements';
import { CHAMPIONS, CURRENCY_SEED, type CurrencyKey, type ElementName, ITEMS, TEAM_OMENS } from './catalog';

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
  schemaVersion: number;
  updatedAt: number;
}

export interface Backend {
  get(): unknown;
  /** False when the write did not reach storage. */
  put(blob: AccountBlob): boolean | void;
}

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export const LocalBackend: Backend = {
  get() {
    try {
      const text = storage()?.getItem(ACCOUNT_KEY);
      return text == null ? null : (JSON.parse(text) as unknown);
    } catch {
      return null;
    }
  },
  put(blob) {
    const s = storage();
    if (!s) return false;
    try {
      s.setItem(ACCOUNT_KEY, JSON.stringify(blob));
      return true;
    } catch {
      return false;
    }
  },
};

let backend: Backend = LocalBackend;

export function setBackend(b: Backend): void {
  backend = b;
}

export function newPlayerId(rand: () => number = Math.random): string {
  let s = 'local-';
  for (let i = 0; i < 16; i++) s += Math.floor(rand() * 16).toString(16);
  return s;
}

export const isObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v);

/** A stored count or amount: finite and not negative, else the seed. */
export function countOr(v: unknown, seed: number): number {
  return typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : seed;
}

/** The stored blob, or null when there is none or it is not an object. */
export function loadAccount(b: Backend = backend): Record<string, unknown> | null {
  let raw: unknown;
  try {
    raw = b.get();
  } catch {
    return null;
  }
  if (!isObject(raw)) return null;
  if (typeof raw.playerId !== 'string' || raw.playerId === '') raw.playerId = newPlayerId();
  if (raw.schemaVersion === undefined) raw.schemaVersion = SCHEMA_VERSION;
  return raw;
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

  return {
    ...r,
    playerId: typeof r.playerId === 'string' ? r.playerId : '',
    currencies,
    account,
    omens: outOmens,
    champ: outChamp,
    items: outItems,
    ...(att ? { attunement: att } : {}),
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
  return b;
}
