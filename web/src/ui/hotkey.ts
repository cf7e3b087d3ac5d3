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
const F_KEY = /^F[0-9]{1,2}$/;

export interface KeyPress {
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/** What one key press does to a running capture. */
export type CaptureStep =
  | { kind: 'cancel' }
  | { kind: 'wait' }
  /** The press can't make a hotkey; the capture keeps listening and says why. */
  | { kind: 'refuse'; reason: string }
  | { kind: 'chord'; accel: string };

interface Chord {
  ctrl: boolean;
  superKey: boolean;
  alt: boolean;
  shift: boolean;
  key: string;
}

const CTRL_TOKENS = new Set(['CommandOrControl', 'CmdOrCtrl', 'CommandOrCtrl', 'CmdOrControl', 'Control', 'Ctrl']);
const SUPER_TOKENS = new Set(['Super', 'Meta', 'Command', 'Cmd']);

/** An accelerator text as modifiers and its one key; null when it has none or several. */
function chordFromText(accel: string): Chord | null {
  const c: Chord = { ctrl: false, superKey: false, alt: false, shift: false, key: '' };
  for (const t of accel.split('+').map((x) => x.trim())) {
    if (CTRL_TOKENS.has(t)) c.ctrl = true;
    else if (SUPER_TOKENS.has(t)) c.superKey = true;
    else if (t === 'Alt' || t === 'Option') c.alt = true;
    else if (t === 'Shift') c.shift = true;
    else if (c.key !== '' || t === '') return null;
    else c.key = /^Key[A-Z]$/.test(t) ? t.slice(3) : /^Digit[0-9]$/.test(t) ? t.slice(5) : t;
  }
  return c.key === '' ? null : c;
}

// The chords every program answers to: a global grab would take them from all
// of them. Keyed by modifiers ("C" Ctrl, "CS" Ctrl+Shift, "A" Alt, "AS"
// Alt+Shift) and key; the host refuses the same list.
const COMMON_CHORDS: Readonly<Record<string, string>> = {
  'C+C': 'Copy',
  'C+Insert': 'Copy',
  'CS+C': 'Copy in terminals',
  'C+V': 'Paste',
  'CS+V': 'Paste in terminals',
  'C+X': 'Cut',
  'C+Z': 'Undo',
  'C+Y': 'Redo',
  'CS+Z': 'Redo',
  'C+A': 'Select all',
  'C+S': 'Save',
  'C+F': 'Find',
  'C+N': 'New',
  'C+O': 'Open',
  'C+P': 'Print',
  'C+W': 'Close',
  'C+Q': 'Quit',
  'C+Tab': 'Next tab',
  'CS+Tab': 'Previous tab',
  'C+PageDown': 'Next tab',
  'C+PageUp': 'Previous tab',
  'A+Tab': 'Window switching',
  'AS+Tab': 'Window switching',
  'A+F4': 'Close window',
};

function commonUse(c: Chord): string | undefined {
  if (c.superKey) return undefined;
  const mods = `${c.ctrl ? 'C' : ''}${c.alt ? 'A' : ''}${c.shift ? 'S' : ''}`;
  const k = `${mods}+${c.key}`;
  return Object.hasOwn(COMMON_CHORDS, k) ? COMMON_CHORDS[k] : undefined;
}

/**
 * Why `accel` can't be the global hide hotkey, in words for the user, or null
 * when it can (the host may still find it taken by another program).
 */
export function hotkeyRefusal(accel: string): string | null {
  const c = chordFromText(accel);
  if (!c) return `${accel} is not a key combination.`;
  const label = hotkeyLabel(accel);
  if (!(c.ctrl || c.superKey || c.alt) && !F_KEY.test(c.key)) {
    return `${label} would take that key from every program: hold Ctrl, Alt or Super with it, or use an F-key.`;
  }
  const use = commonUse(c);
  return use ? `${label} is ${use} in every program: pick another combination.` : null;
}

/**
 * What the Settings screen says when the host would not take `refused`;
 * `held` is the binding that holds instead (the same text when none does).
 */
export function refusalNotice(refused: string, held: string): string {
  const why = hotkeyRefusal(refused) ?? `${hotkeyLabel(refused)} is taken by another program.`;
  return refused === held ? `${why} No hide hotkey is active.` : `${why} Using ${hotkeyLabel(held)} instead.`;
}

/** What one key press does to a running capture: cancel it, keep waiting, refuse it, or end it with a chord. */
export function chordOf(e: KeyPress): CaptureStep {
  if (e.code === 'Escape') return { kind: 'cancel' };
  if (MODIFIER_CODES.test(e.code)) return { kind: 'wait' };
  const key = codeToAccel(e.code);
  if (!key) return { kind: 'refuse', reason: `That key can't be part of a hotkey: use a letter, a digit or an F-key.` };
  const mods: string[] = [];
  if (e.ctrlKey) mods.push('CommandOrControl');
  // The system key is its own modifier: written as Ctrl it would bind another chord.
  if (e.metaKey) mods.push('Super');
  if (e.altKey) mods.push('Alt');
  if (e.shiftKey) mods.push('Shift');
  const accel = [...mods, key].join('+');
  const reason = hotkeyRefusal(accel);
  return reason ? { kind: 'refuse', reason } : { kind: 'chord', accel };
}

/**
 * A capture of one chord: while it runs every key press is consumed ahead of
 * the page's other handlers. Ends on a valid chord (`onChord`), Escape or
 * `stop`; a refused press keeps it listening and is reported (`onRefuse`).
 */
export function createHotkeyCapture(
  target: EventTarget,
  onChord: (accel: string) => void,
  onEnd: () => void,
  onRefuse: (reason: string) => void = () => {},
) {
  let running = false;
  const onKey = (ev: Event): void => {
    const e = ev as KeyboardEvent;
    e.preventDefault();
    e.stopImmediatePropagation();
    const r = chordOf(e);
    if (r.kind === 'wait') return;
    if (r.kind === 'refuse') {
      onRefuse(r.reason);
      return;
    }
    stop();
    if (r.kind === 'chord') onChord(r.accel);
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
