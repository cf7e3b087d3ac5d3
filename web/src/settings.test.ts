import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  type SceneSettings,
  applyHideShortcut,
  applySetting,
  createSettings,
  defaultSettings,
  scheduleRestoreSettings,
} from './settings';

function effects() {
  const calls: string[] = [];
  const fx = {
    repinHud: () => void calls.push('repin'),
    placeUnplacedOnRibbon: () => void calls.push('place'),
    applyHideShortcut: () => void calls.push('push'),
    refreshHotkeyTip: () => void calls.push('tip'),
    save: () => void calls.push('save'),
  };
  return { calls, fx };
}

describe('applySetting', () => {
  it.each<[string, string, unknown, Partial<SceneSettings>, string[]]>([
    ['idle size in percent', 'idleSize', 40, { idleH: 0.4 }, ['save']],
    ['idle size clamped low', 'idleSize', 1, { idleH: 0.1 }, ['save']],
    ['idle size clamped high', 'idleSize', 95, { idleH: 0.7 }, ['save']],
    ['idle size from a slider text', 'idleSize', '33', { idleH: 0.33 }, ['save']],
    ['hover size clamped low', 'hoverSize', 0, { hoverH: 0.2 }, ['save']],
    ['hover size clamped high', 'hoverSize', 250, { hoverH: 1 }, ['save']],
    ['ribbon size re-pins and re-places', 'ribbonSize', 120, { ribScale: 1.2 }, ['repin', 'place', 'save']],
    ['ribbon size clamped', 'ribbonSize', 10, { ribScale: 0.8 }, ['repin', 'place', 'save']],
    ['ribbon side left', 'ribbonSide', 'left', { ribbonSide: 'left' }, ['repin', 'place', 'save']],
    ['any other side is right', 'ribbonSide', 'top', { ribbonSide: 'right' }, ['repin', 'place', 'save']],
    ['a hotkey is pushed and shown', 'hideHotkey', 'Alt+K', { hideHotkey: 'Alt+K' }, ['push', 'tip', 'save']],
  ])('%s', (_, key, value, change, calls) => {
    const s = { ...defaultSettings(), ribbonSide: 'left' as const };
    const before = { ...s };
    const r = effects();
    expect(applySetting(s, key, value, r.fx)).toBe(true);
    expect(s).toEqual({ ...before, ...change });
    expect(r.calls).toEqual(calls);
  });

  it.each<[string, string, unknown]>([
    ['an unknown key', 'volume', 50],
    ['an empty hotkey', 'hideHotkey', ''],
    ['a non-text hotkey', 'hideHotkey', 7],
    ['a size that is not a number', 'idleSize', 'big'],
    ['a size of NaN', 'hoverSize', Number.NaN],
    ['an empty size text', 'ribbonSize', ''],
  ])('ignores %s and saves nothing', (_, key, value) => {
    const s = defaultSettings();
    const r = effects();
    expect(applySetting(s, key, value, r.fx)).toBe(false);
    expect(s).toEqual(defaultSettings());
    expect(r.calls).toEqual([]);
  });
});

describe('start-up settings report', () => {
  afterEach(() => void vi.useRealTimers());

  it('sends the five settings one task later, sizes as whole percents', () => {
    vi.useFakeTimers();
    const s: SceneSettings = { idleH: 0.333, hoverH: 0.6, ribScale: 1.256, ribbonSide: 'left', hideHotkey: 'F9' };
    const sent: unknown[] = [];
    scheduleRestoreSettings(s, (type, d) => void sent.push([type, d.key, d.value]));
    expect(sent).toEqual([]);
    vi.advanceTimersByTime(0);
    expect(sent).toEqual([
      ['restore-setting', 'idleSize', 33],
      ['restore-setting', 'hoverSize', 60],
      ['restore-setting', 'ribbonSize', 126],
      ['restore-setting', 'ribbonSide', 'left'],
      ['restore-setting', 'hideHotkey', 'F9'],
    ]);
  });
});

describe('applyHideShortcut', () => {
  it.each<[string, boolean, () => Promise<unknown>, string[], string[]]>([
    ['home pushes the binding', true, () => Promise.resolve(true), ['Alt+K'], []],
    ['a satellite pushes nothing', false, () => Promise.resolve(true), [], []],
    [
      'a failed push only warns',
      true,
      () => Promise.reject(new Error('taken')),
      ['Alt+K'],
      ['set_hide_shortcut failed'],
    ],
  ])('%s', async (_, isHome, answer, pushed, warned) => {
    const sent: string[] = [];
    const warnings: string[] = [];
    await applyHideShortcut(
      isHome,
      'Alt+K',
      (_cmd, args) => (sent.push(args.accelerator), answer()),
      (msg) => void warnings.push(String(msg)),
    );
    expect(sent).toEqual(pushed);
    expect(warnings).toEqual(warned);
  });
});

describe('a hotkey the host refuses', () => {
  it('puts the previous binding back, saves it and tells the menu', async () => {
    const settings = defaultSettings();
    const sent: string[] = [];
    const events: unknown[] = [];
    let saves = 0;
    const part = createSettings({
      settings,
      bus: { emit: (type: string, detail: unknown) => void events.push([type, detail]) } as never,
      isHome: true,
      invoke: (_cmd, args) => (sent.push(args.accelerator), Promise.resolve(args.accelerator !== 'Alt+K')),
      repinHud: () => {},
      placeUnplacedOnRibbon: () => {},
      refreshHotkeyTip: () => {},
      save: () => void saves++,
    });
    part.onSetting({ key: 'hideHotkey', value: 'Alt+K' });
    await vi.waitFor(() => expect(events).toHaveLength(1));
    expect(sent).toEqual(['Alt+K', 'CommandOrControl+Backquote']);
    expect(settings.hideHotkey).toBe('CommandOrControl+Backquote');
    expect(saves).toBe(2);
    expect(events).toEqual([['restore-setting', { key: 'hideHotkey', value: 'CommandOrControl+Backquote' }]]);
    // An accepted one stays.
    part.onSetting({ key: 'hideHotkey', value: 'Control+Alt+J' });
    await vi.waitFor(() => expect(sent).toHaveLength(3));
    expect(settings.hideHotkey).toBe('Control+Alt+J');
    expect(events).toHaveLength(1);
  });
});
