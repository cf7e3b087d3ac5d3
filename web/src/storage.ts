// The webview's local storage as the page's parts reach it: reads guarded,
// unreadable or malformed values taken as missing, writes allowed to fail.

/** The part of the webview's local storage a record needs. */
export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/**
 * The given store, else the page's local storage; `null` means no storage at
 * all. Call it inside the caller's try: merely reaching localStorage throws
 * where storage is denied.
 */
export function pageStore<S>(store: S | null | undefined): S | Storage | null | undefined {
  return store === undefined ? globalThis.localStorage : store;
}

/** A plain object (not null, not an array): the only shape a stored or received record may have. */
export function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/** The local calendar date as stored records keep it: "2026-12-4", no leading zeros, month from 1. */
export function dayKey(d: Date = new Date()): string {
  return `${d.getFullYear()}-${d.getMonth() + 1}-${d.getDate()}`;
}
