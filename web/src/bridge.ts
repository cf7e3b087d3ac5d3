// Typed access to the host bridge that the host injects as `window.brindlowBridge`.
// Outside the host (a plain browser, a test) the object is missing: commands
// reject and listeners are never called, so every caller takes its fall-back.

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface Neighbors {
  left: string | null;
  right: string | null;
}

/**
 * How far the hide hotkey reaches on this session: a key grab or the
 * desktop's shortcut service (every app), or only a key the user binds to
 * `brindlow --toggle-world` in the desktop's own settings.
 */
export type HotkeyReach = 'grab' | 'portal' | 'command';

export interface WindowRole {
  label: string;
  isHome: boolean;
  neighbors: Neighbors;
  /** The host knows GL runs on the CPU here (WebKit hides the renderer's name from pages). */
  softwareGL?: boolean;
  /** The page starts while its overlay stands aside for a full-screen window: its game waits. */
  paused?: boolean;
  /** The session's word on the user when the page asked: away or not; absent where it says nothing. */
  userIdle?: boolean;
  /** Labels of the satellites present when the page asked; absent when the host could not say. */
  satellites?: string[];
  /** Absent when the host did not say: the hotkey is then taken to be global. */
  hotkey?: HotkeyReach;
  /** The program was started to open the Companion Menu (home window, once). */
  openMenu?: boolean;
}

/** A champion's record while it crosses a monitor seam; opaque to the host. */
export interface TravelState {
  id: string;
  score: number;
  element: { name: string; color: string };
  liftFrac: number;
  curH: number;
  /** Carried so a crossing neither refills mana nor resets the far-element cost. */
  mana?: number;
  farCost?: number;
}

// The page's half of the protocol: every command with its arguments and
// answer, every event with its payload. The host's test
// (host/tests/protocol_test.cpp) reads `Commands` and `Events` from this
// file and fails when they and the host's tables name different things, so
// keep them plain type literals and interfaces declared here.
export interface Commands {
  get_window_config: { args: undefined; result: WindowRole };
  update_hit_regions: { args: { regions: Rect[] }; result: null };
  /** The single-rectangle form; the page always reports its regions as a list. */
  update_hit_region: { args: Rect; result: null };
  set_hide_shortcut: { args: { accelerator: string }; result: boolean };
  cross_drag: {
    args: { dir: 'left' | 'right'; payload: TravelState; entryFracY: number };
    result: boolean;
  };
  end_cross_drag: { args: undefined; result: null };
  send_home: { args: { payload: TravelState }; result: null };
  /** The champion handed to this window is mounted. */
  arrived: { args: { id: string }; result: null };
  recall: { args: undefined; result: null };
  get_autostart: { args: undefined; result: boolean };
  set_autostart: { args: { enabled: boolean }; result: boolean };
  release_focus: { args: undefined; result: null };
  /** The page needs keys (the window becomes active) or no longer (the keyboard goes back). */
  set_keyboard: { args: { wanted: boolean }; result: boolean };
}

// Payloads come from the host as JSON; fields a handler must not trust are optional.
export interface Events {
  reconfigure: null;
  recall: null;
  depart: { id?: string };
  adopt: { state?: TravelState; edge?: 'left' | 'right'; target?: string; entryFracY?: number };
  'incoming-home': { state?: TravelState };
  cursor: [number, number, string?];
  'toggle-peek': null;
  'ui-toggle-avatar': null;
  'ui-open-menu': null;
  'ui-deploy': null;
  'ui-settings': null;
  /** The game waits while this overlay (or, for the home window, any overlay) stands aside for a full-screen window. */
  'step-aside': { paused?: boolean };
  /** The session says the user went idle or came back (where the pointer cannot tell). */
  'user-idle': { idle?: boolean };
}

export type CommandName = keyof Commands;
export type EventName = keyof Events;

export interface HostBridge {
  invoke(command: string, args?: object): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
}

declare global {
  interface Window {
    brindlowBridge?: HostBridge;
  }
}

// Looked up on every call rather than cached: the host injects it at document
// start, but nothing here should depend on the order of that.
function hostBridge(): HostBridge | undefined {
  if (typeof window === 'undefined') return undefined;
  const b = window.brindlowBridge;
  return b && typeof b.invoke === 'function' && typeof b.listen === 'function' ? b : undefined;
}

export function hasBridge(): boolean {
  return hostBridge() !== undefined;
}

type ArgsOf<K extends CommandName> = Commands[K]['args'] extends undefined ? [] : [args: Commands[K]['args']];

export function invoke<K extends CommandName>(command: K, ...args: ArgsOf<K>): Promise<Commands[K]['result']> {
  const b = hostBridge();
  if (!b) return Promise.reject(new Error(`no host bridge for ${command}`));
  try {
    // A synchronous throw from the host object still reaches the caller as a rejection.
    return Promise.resolve(b.invoke(command, args[0] as object | undefined)) as Promise<Commands[K]['result']>;
  } catch (err) {
    return Promise.reject(err instanceof Error ? err : new Error(String(err)));
  }
}

export function listen<K extends EventName>(event: K, handler: (payload: Events[K]) => void): () => void {
  const b = hostBridge();
  if (!b) return () => {};
  try {
    const off = b.listen(event, (p) => handler(p as Events[K]));
    return typeof off === 'function' ? off : () => {};
  } catch {
    return () => {};
  }
}

export const LONE_HOME: Readonly<WindowRole> = Object.freeze({
  label: 'main',
  isHome: true,
  neighbors: Object.freeze({ left: null, right: null }),
});

function sideOf(v: unknown): string | null {
  // The scene only tests a side for truth; keep a usable label when there is one.
  if (typeof v === 'string') return v;
  return v ? String(v) : null;
}

/** Reads a `get_window_config` answer; anything missing takes the lone-home value. */
export function readRole(answer: unknown): WindowRole {
  const a = (answer && typeof answer === 'object' ? answer : {}) as Record<string, unknown>;
  const n = (a.neighbors && typeof a.neighbors === 'object' ? a.neighbors : {}) as Record<string, unknown>;
  return {
    label: typeof a.label === 'string' && a.label ? a.label : LONE_HOME.label,
    isHome: 'isHome' in a ? Boolean(a.isHome) : LONE_HOME.isHome,
    neighbors: { left: sideOf(n.left), right: sideOf(n.right) },
    ...(a.softwareGL === true ? { softwareGL: true } : {}),
    ...(a.paused === true ? { paused: true } : {}),
    ...(typeof a.userIdle === 'boolean' ? { userIdle: a.userIdle } : {}),
    ...(a.hotkey === 'grab' || a.hotkey === 'portal' || a.hotkey === 'command' ? { hotkey: a.hotkey } : {}),
    ...(a.openMenu === true ? { openMenu: true } : {}),
    ...(Array.isArray(a.satellites)
      ? { satellites: a.satellites.filter((l): l is string => typeof l === 'string') }
      : {}),
  };
}

/** The window's role, or the lone-home role (with a warning) when the host can't say. */
export async function getWindowConfig(): Promise<WindowRole> {
  try {
    return readRole(await invoke('get_window_config'));
  } catch (err) {
    console.warn('window config failed', err);
    return { ...LONE_HOME, neighbors: { left: null, right: null } };
  }
}

/** Whether the program starts with the user's desktop, as the host finds it now; false when it can't say. */
export async function getAutostart(): Promise<boolean> {
  try {
    return (await invoke('get_autostart')) === true;
  } catch (err) {
    console.warn('get_autostart failed', err);
    return false;
  }
}

/**
 * Turns starting at login on or off; answers the state the host reads back
 * afterwards, and whether the change failed (the entry could not be written).
 */
export async function setAutostart(enabled: boolean): Promise<{ enabled: boolean; failed: boolean }> {
  try {
    return { enabled: (await invoke('set_autostart', { enabled })) === true, failed: false };
  } catch (err) {
    console.warn('set_autostart failed', err);
    return { enabled: await getAutostart(), failed: true };
  }
}

/** Takes the keyboard while the page needs keys; gives it back to the user's window when it no longer does. */
export function setKeyboard(wanted: boolean): void {
  invoke('set_keyboard', { wanted }).catch((err: unknown) => console.warn('set_keyboard failed', err));
}
