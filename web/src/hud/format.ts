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

/** Accelerator token → the symbol shown for it; other tokens show as they are. */
export const HOTKEY_SYMBOLS: Readonly<Record<string, string>> = Object.freeze({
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
  Backquote: '`',
  Minus: '\u2212',
  Equal: '=',
  Space: '\u2423',
  ArrowUp: '\u2191',
  ArrowDown: '\u2193',
  ArrowLeft: '\u2190',
  ArrowRight: '\u2192',
});

/** "Control+Shift+F5" → "⌃ ⇧ F5"; missing, empty or non-text → "—". */
export function hotkeyPretty(accel: unknown): string {
  if (typeof accel !== 'string' || accel === '') return '\u2014';
  return accel
    .split('+')
    .map((t) => (Object.hasOwn(HOTKEY_SYMBOLS, t) ? HOTKEY_SYMBOLS[t] : t))
    .join(' ');
}
