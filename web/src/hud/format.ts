// Display texts of the status bar: the run time and the hide hotkey's key chip.
// The Settings screen shows hotkeys through the same table.

/** Run time as "1h 5m", "59m" or "42s"; seconds only under a minute, hours never roll into days. */
export function fmtDuration(ms: number): string {
  // A clock set backwards can make the run negative; it reads as no time at all.
  const s = Number.isFinite(ms) && ms > 0 ? Math.floor(ms / 1000) : 0;
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  if (h > 0) return `${h}h ${m}m`;
  if (m > 0) return `${m}m`;
  return `${s % 60}s`;
}

/** Which platform's key names to show: macOS draws glyphs, everywhere else names the keys. */
export type KeyNames = 'words' | 'mac';

export function platformKeyNames(): KeyNames {
  const p = typeof navigator === 'undefined' ? '' : (navigator.platform ?? '');
  return /^mac/i.test(p) ? 'mac' : 'words';
}

// Keys whose token is no good as a label, the same on every platform.
const KEY_SYMBOLS: Readonly<Record<string, string>> = {
  Backquote: '`',
  Minus: '\u2212',
  Equal: '=',
  ArrowUp: '\u2191',
  ArrowDown: '\u2193',
  ArrowLeft: '\u2190',
  ArrowRight: '\u2192',
};

/**
 * Accelerator token → the name shown for it, per platform; other tokens show
 * as they are. On Linux Ctrl and the system key are different keys and must
 * never read the same.
 */
export const HOTKEY_SYMBOLS: Readonly<Record<KeyNames, Readonly<Record<string, string>>>> = Object.freeze({
  words: Object.freeze({
    CommandOrControl: 'Ctrl',
    CmdOrCtrl: 'Ctrl',
    Control: 'Ctrl',
    Ctrl: 'Ctrl',
    Command: 'Super',
    Cmd: 'Super',
    Super: 'Super',
    Meta: 'Super',
    Alt: 'Alt',
    Option: 'Alt',
    Shift: 'Shift',
    Space: 'Space',
    ...KEY_SYMBOLS,
  }),
  mac: Object.freeze({
    CommandOrControl: '\u2318',
    CmdOrCtrl: '\u2318',
    Command: '\u2318',
    Cmd: '\u2318',
    Super: '\u2318',
    Meta: '\u2318',
    Control: '\u2303',
    Ctrl: '\u2303',
    Alt: '\u2325',
    Option: '\u2325',
    Shift: '\u21e7',
    Space: '\u2423',
    ...KEY_SYMBOLS,
  }),
});

/** "Control+Shift+F5" → "Ctrl+Shift+F5" (macOS: "⌃ ⇧ F5"); missing, empty or non-text → "—". */
export function hotkeyPretty(accel: unknown, names: KeyNames = platformKeyNames()): string {
  if (typeof accel !== 'string' || accel === '') return '\u2014';
  const table = HOTKEY_SYMBOLS[names];
  return accel
    .split('+')
    .map((t) => (Object.hasOwn(table, t) ? table[t] : t))
    .join(names === 'mac' ? ' ' : '+');
}
