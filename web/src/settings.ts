// The five scene settings: their one record, defaults and ranges, and how the
// save and the menu's `setting` events become heights, HUD scale and side, and
// the hide hotkey. The record drives the units and the HUD; the menu reads it
// (its percents are a view of the same values) and hears `restore-setting`
// whenever it changes other than by the menu's own hand.

import type { CompanionBus, SettingKey } from './companionBus';

export type { SettingKey };

export const DEFAULT_HIDE_HOTKEY = 'CommandOrControl+Backquote';
export type RibbonSide = 'left' | 'right';

export interface SceneSettings {
  idleH: number;
  hoverH: number;
  ribScale: number;
  ribbonSide: RibbonSide;
  hideHotkey: string;
}

// The clamps are the Settings sliders' ranges: a value the slider cannot show
// would put its thumb at an end while the label reads another figure, and the
// first touch would jump. Older saves outside them are clamped on load.
export const IDLE_H_DEFAULT = 0.28;
export const IDLE_H_MIN = 0.1;
export const IDLE_H_MAX = 0.7;
export const HOVER_H_DEFAULT = 0.56;
export const HOVER_H_MIN = 0.2;
export const HOVER_H_MAX = 1.0;
export const RIB_SCALE_DEFAULT = 1;
/** Below this the ribbon's smallest text (11 px at 100 %) falls under 9 px. */
export const RIB_SCALE_MIN = 0.8;
export const RIB_SCALE_MAX = 1.6;

export function clamp(v: number, lo: number, hi: number): number {
  return Math.min(hi, Math.max(lo, v));
}

export const clampIdleH = (v: number): number => clamp(v, IDLE_H_MIN, IDLE_H_MAX);
export const clampHoverH = (v: number): number => clamp(v, HOVER_H_MIN, HOVER_H_MAX);
export const clampRibScale = (v: number): number => clamp(v, RIB_SCALE_MIN, RIB_SCALE_MAX);

/** Anything but "left" means the right corner. */
export function normRibbonSide(v: unknown): RibbonSide {
  return v === 'left' ? 'left' : 'right';
}

export function isHotkeyText(v: unknown): v is string {
  return typeof v === 'string' && v.length > 0;
}

export function defaultSettings(): SceneSettings {
  return {
    idleH: IDLE_H_DEFAULT,
    hoverH: HOVER_H_DEFAULT,
    ribScale: RIB_SCALE_DEFAULT,
    ribbonSide: 'right',
    hideHotkey: DEFAULT_HIDE_HOTKEY,
  };
}

// Sliders may deliver their value as text; anything that is not a finite number
// is dropped rather than turning a height into NaN.
function percent(v: unknown): number | undefined {
  if (typeof v === 'number') return Number.isFinite(v) ? v : undefined;
  if (typeof v === 'string' && v.trim() !== '') {
    const n = Number(v);
    return Number.isFinite(n) ? n : undefined;
  }
  return undefined;
}

/** What the scene does besides storing a setting; each accepted key ends with `save`. */
export interface SettingEffects {
  repinHud(): void;
  placeUnplacedOnRibbon(): void;
  applyHideShortcut(): void;
  refreshHotkeyTip(): void;
  save(): void;
}

/**
 * Applies one `setting` event to `s` in place. Returns whether the key was
 * taken; ignored keys and values change and save nothing.
 */
export function applySetting(s: SceneSettings, key: unknown, value: unknown, fx: SettingEffects): boolean {
  switch (key) {
    case 'idleSize':
    case 'hoverSize': {
      const p = percent(value);
      if (p === undefined) return false;
      // Heights reach the models through the per-frame easing, not here.
      if (key === 'idleSize') s.idleH = clampIdleH(p / 100);
      else s.hoverH = clampHoverH(p / 100);
      break;
    }
    case 'ribbonSize': {
      const p = percent(value);
      if (p === undefined) return false;
      s.ribScale = clampRibScale(p / 100);
      fx.repinHud();
      fx.placeUnplacedOnRibbon();
      break;
    }
    case 'ribbonSide':
      s.ribbonSide = normRibbonSide(value);
      fx.repinHud();
      fx.placeUnplacedOnRibbon();
      break;
    case 'hideHotkey':
      if (!isHotkeyText(value)) return false;
      s.hideHotkey = value;
      fx.applyHideShortcut();
      fx.refreshHotkeyTip();
      break;
    default:
      return false;
  }
  fx.save();
  return true;
}

export interface RestoreSetting {
  key: SettingKey;
  value: number | string;
}

/** The record as the menu shows and sends it: sizes in whole percents. */
export interface SettingsView {
  idleSize: number;
  hoverSize: number;
  ribbonSize: number;
  ribbonSide: RibbonSide;
  hideHotkey: string;
}

const pc = (v: number): number => Math.round(v * 100);

export function settingsView(s: Readonly<SceneSettings>): SettingsView {
  return {
    idleSize: pc(s.idleH),
    hoverSize: pc(s.hoverH),
    ribbonSize: pc(s.ribScale),
    ribbonSide: s.ribbonSide,
    hideHotkey: s.hideHotkey,
  };
}

/** The sliders' ranges in percent: the clamps themselves, so a thumb always sits where its label says. */
export const SLIDER_RANGES: Readonly<Record<'idleSize' | 'hoverSize' | 'ribbonSize', { min: number; max: number }>> = {
  idleSize: { min: pc(IDLE_H_MIN), max: pc(IDLE_H_MAX) },
  hoverSize: { min: pc(HOVER_H_MIN), max: pc(HOVER_H_MAX) },
  ribbonSize: { min: pc(RIB_SCALE_MIN), max: pc(RIB_SCALE_MAX) },
};

/** Each setting as a `restore-setting` detail, in the menu's order. */
export function restoreSettings(s: SceneSettings): RestoreSetting[] {
  const v = settingsView(s);
  return (['idleSize', 'hoverSize', 'ribbonSize', 'ribbonSide', 'hideHotkey'] as const).map((key) => ({
    key,
    value: v[key],
  }));
}

export interface SettingsDeps {
  settings: SceneSettings;
  bus: Pick<CompanionBus, 'emit'>;
  isHome: boolean;
  invoke: (cmd: 'set_hide_shortcut', args: { accelerator: string }) => Promise<unknown>;
  /** The HUD's stack moved or rescaled. */
  repinHud(): void;
  /** Champions without a pinned slot follow their nameplates. */
  placeUnplacedOnRibbon(): void;
  /** The status bar's hotkey tip. */
  refreshHotkeyTip(): void;
  save(): void;
}

export interface SettingsPart {
  /** The menu's `setting` event. */
  onSetting(detail: unknown): boolean;
  /** Start-up: push the saved hotkey to the host. */
  start(): void;
}

/** The settings part: the menu's changes reach units, HUD, host and save. */
export function createSettings(d: SettingsDeps): SettingsPart {
  /** True when the host took `accel`; a failed call is no answer (null), a refusal is false. */
  async function offer(accel: string): Promise<boolean | null> {
    try {
      return (await d.invoke('set_hide_shortcut', { accelerator: accel })) !== false;
    } catch (e) {
      console.warn('set_hide_shortcut failed', e);
      return null;
    }
  }

  /** `held` replaces the refused binding in the scene, the save, the tip and the menu. */
  function settle(refused: string, held: string): void {
    console.warn('set_hide_shortcut refused', refused);
    if (held !== d.settings.hideHotkey) {
      d.settings.hideHotkey = held;
      d.save();
      d.refreshHotkeyTip();
    }
    d.bus.emit('restore-setting', { key: 'hideHotkey', value: held, refused });
  }

  /**
   * The saved binding at start. The host registered the default before the
   * page loaded and keeps it when it refuses the saved one (an old save's
   * bare key, a chord another program took), so the default is what works:
   * it becomes the setting, once, and the menu says why.
   */
  async function startPush(): Promise<void> {
    if (!d.isHome) return;
    const saved = d.settings.hideHotkey;
    if ((await offer(saved)) !== false || d.settings.hideHotkey !== saved) return;
    if (saved === DEFAULT_HIDE_HOTKEY) {
      settle(saved, saved);
      return;
    }
    const fallback = await offer(DEFAULT_HIDE_HOTKEY);
    // A change made meanwhile wins.
    if (d.settings.hideHotkey !== saved) return;
    // Nothing the host takes: the saved text stays and the menu says none is active.
    settle(saved, fallback === false ? saved : DEFAULT_HIDE_HOTKEY);
  }

  /** A new binding the host refuses: the one it kept is put back, saved and reported. */
  async function rebind(previous: string): Promise<void> {
    if (!d.isHome) return;
    const wanted = d.settings.hideHotkey;
    const ok = await offer(wanted);
    // A later change has taken over meanwhile.
    if (ok !== false || d.settings.hideHotkey !== wanted || previous === wanted) return;
    settle(wanted, previous);
  }

  return {
    onSetting(detail) {
      const s = (detail ?? {}) as { key?: unknown; value?: unknown };
      const previous = d.settings.hideHotkey;
      return applySetting(d.settings, s.key, s.value, {
        repinHud: d.repinHud,
        placeUnplacedOnRibbon: d.placeUnplacedOnRibbon,
        applyHideShortcut: () => void rebind(previous),
        refreshHotkeyTip: d.refreshHotkeyTip,
        save: d.save,
      });
    },
    start() {
      void startPush();
    },
  };
}

/**
 * A satellite takes the settings the home window stored: each one that differs
 * from `s` is adopted with its effects (nothing is saved: only the home window
 * writes the save). Returns what changed, for the menu's mirror.
 */
export function adoptStoredSettings(
  s: SceneSettings,
  stored: SceneSettings,
  fx: Pick<SettingEffects, 'repinHud' | 'placeUnplacedOnRibbon' | 'refreshHotkeyTip'>,
): RestoreSetting[] {
  const changed = new Set<keyof SceneSettings>();
  for (const k of Object.keys(stored) as (keyof SceneSettings)[]) if (stored[k] !== s[k]) changed.add(k);
  if (changed.size === 0) return [];
  Object.assign(s, stored);
  if (changed.has('ribScale') || changed.has('ribbonSide')) {
    fx.repinHud();
    fx.placeUnplacedOnRibbon();
  }
  if (changed.has('hideHotkey')) fx.refreshHotkeyTip();
  const field: Record<SettingKey, keyof SceneSettings> = {
    idleSize: 'idleH',
    hoverSize: 'hoverH',
    ribbonSize: 'ribScale',
    ribbonSide: 'ribbonSide',
    hideHotkey: 'hideHotkey',
  };
  return restoreSettings(s).filter((d) => changed.has(field[d.key]));
}

/** Where a satellite hands a setting changed in its menu to the home window, which saves it. */
export const SETTING_RELAY_KEY = 'avatarPlayer.v2.setting';

let relayed = 0;

/** The relay's text: a fresh one each time, so the same value set twice still travels. */
export function encodeRelayedSetting(detail: unknown, now: number = Date.now()): string {
  const { key, value } = (detail ?? {}) as { key?: unknown; value?: unknown };
  return JSON.stringify({ key, value, n: `${now}.${++relayed}` });
}

/** A relayed setting as a `setting` detail, or null when the text is not one. */
export function decodeRelayedSetting(text: string | null): { key: string; value: unknown } | null {
  if (typeof text !== 'string') return null;
  try {
    const v: unknown = JSON.parse(text);
    if (typeof v !== 'object' || v === null) return null;
    const { key, value } = v as Record<string, unknown>;
    return typeof key === 'string' ? { key, value } : null;
  } catch {
    return null;
  }
}
