// The hide hotkey as the Settings screen shows and captures it.

import { hotkeyPretty } from '../hud/format';

/** The binding as Settings shows it: the status bar's symbols, "None" when there is none. */
export function hotkeyLabel(accel: unknown): string {
  return typeof accel === 'string' && accel !== '' ? hotkeyPretty(accel) : 'None';
}

const NAMED = new Set([
  'Backquote',
  'Minus',
  'Equal',
  'BracketLeft',
  'BracketRight',
  'Backslash',
  'Semicolon',
  'Quote',
  'Comma',
  'Period',
  'Slash',
  'Space',
  'Enter',
  'Tab',
  'ArrowUp',
  'ArrowDown',
  'ArrowLeft',
  'ArrowRight',
  'Home',
  'End',
  'PageUp',
  'PageDown',
  'Insert',
  'Delete',
]);

/** The key token for a physical key code, or null when the key can't be bound. */
export function codeToAccel(code: string): string | null {
  let m = /^Key([A-Z])$/.exec(code);
  if (m) return m[1]!;
  m = /^Digit([0-9])$/.exec(code);
  if (m) return m[1]!;
  if (/^F[0-9]{1,2}$/.test(code)) return code;
  return NAMED.has(code) ? code : null;
}

const MODIFIER_CODES = /^(Shift|Control|Alt|Meta|OS)(Left|Right)?$/;

export interface KeyPress {
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/** What one key press does to a running capture: cancel it, keep waiting, or end it with a chord. */
export function chordOf(e: KeyPress): 'cancel' | 'wait' | string {
  if (e.code === 'Escape') return 'cancel';
  if (MODIFIER_CODES.test(e.code)) return 'wait';
  const key = codeToAccel(e.code);
  if (!key) return 'wait';
  const mods: string[] = [];
  if (e.ctrlKey) mods.push('CommandOrControl');
  // The system key is its own modifier: written as Ctrl it would bind another chord.
  if (e.metaKey) mods.push('Super');
  if (e.altKey) mods.push('Alt');
  if (e.shiftKey) mods.push('Shift');
  // Shift alone is no modifier for a global grab: Shift+K would take capital K from every app.
  if (!(e.ctrlKey || e.metaKey || e.altKey) && !/^F[0-9]{1,2}$/.test(key)) return 'wait';
  return [...mods, key].join('+');
}

/**
 * A capture of one chord: while it runs every key press is consumed ahead of
 * the page's other handlers. Ends on a valid chord (`onChord`) or Escape.
 */
export function createHotkeyCapture(target: EventTarget, onChord: (accel: string) => void, onEnd: () => void) {
  let running = false;
  const onKey = (ev: Event): void => {
    const e = ev as KeyboardEvent;
    e.preventDefault();
    e.stopImmediatePropagation();
    const r = chordOf(e);
    if (r === 'wait') return;
    stop();
    if (r !== 'cancel') onChord(r);
  };
  function stop(): void {
    if (!running) return;
    running = false;
    target.removeEventListener('keydown', onKey, { capture: true });
    onEnd();
  }
  return {
    start(): boolean {
      if (running) return false;
      running = true;
      target.addEventListener('keydown', onKey, { capture: true });
      return true;
    },
    stop,
    get running() {
      return running;
    },
  };
}
