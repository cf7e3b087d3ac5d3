import { readFileSync } from 'node:fs';
import { describe, expect, it, vi } from 'vitest';
import {
  DEFAULT_HIDE_HOTKEY,
  type SceneSettings,
  adoptStoredSettings,
  applySetting,
  createSettings,
  decodeRelayedSetting,
  defaultSettings,
  encodeRelayedSetting,
  settingsView,
  SLIDER_RANGES,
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

describe('the defaults', () => {
  it('the host registers the same hide hotkey before the page loads', () => {
    const header = readFileSync(new URL('../../host/app.h', import.meta.url), 'utf8');
    expect(header).toContain(`kDefaultHideAccelerator[] = "${DEFAULT_HIDE_HOTKEY}";`);
  });
});

describe("the menu's view", () => {
  it('shows the sizes as whole percents, and each slider spans exactly its clamp', () => {
    const s: SceneSettings = { idleH: 0.333, hoverH: 0.6, ribScale: 1.256, ribbonSide: 'left', hideHotkey: 'F9' };
    expect(settingsView(s)).toEqual({
      idleSize: 33,
      hoverSize: 60,
      ribbonSize: 126,
      ribbonSide: 'left',
      hideHotkey: 'F9',
    });
    const fx = { repinHud() {}, placeUnplacedOnRibbon() {}, applyHideShortcut() {}, refreshHotkeyTip() {}, save() {} };
    for (const [key, r] of Object.entries(SLIDER_RANGES)) {
      const t = defaultSettings();
      applySetting(t, key, r.max + 5, fx);
      expect(settingsView(t)[key as keyof typeof SLIDER_RANGES], key).toBe(r.max);
      applySetting(t, key, r.min - 5, fx);
      expect(settingsView(t)[key as keyof typeof SLIDER_RANGES], key).toBe(r.min);
    }
  });
});

function settingsPart(hideHotkey: string, answer: (accel: string) => Promise<unknown>, isHome = true) {
  const settings = { ...defaultSettings(), hideHotkey };
  const sent: string[] = [];
  const events: [string, unknown][] = [];
  const calls: string[] = [];
  const part = createSettings({
    settings,
    bus: { emit: (type: string, detail: unknown) => void events.push([type, detail]) } as never,
    isHome,
    invoke: (_cmd, args) => (sent.push(args.accelerator), answer(args.accelerator)),
    repinHud: () => {},
    placeUnplacedOnRibbon: () => {},
    refreshHotkeyTip: () => void calls.push('tip'),
    save: () => void calls.push('save'),
  });
  const refusals = () => events.filter(([, d]) => (d as { refused?: string }).refused !== undefined);
  return { settings, sent, events, calls, part, refusals };
}

describe('the saved hotkey at start', () => {
  const DEFAULT = 'CommandOrControl+Backquote';
  const refusing =
    (...refused: string[]) =>
    (a: string) =>
      Promise.resolve(!refused.includes(a));
  it.each<[string, string, (a: string) => Promise<unknown>, boolean, string[], string, unknown[], string[]]>([
    ['a taken binding stays', 'Alt+K', refusing(), true, ['Alt+K'], 'Alt+K', [], []],
    ['a satellite pushes nothing', 'Alt+K', refusing('Alt+K'), false, [], 'Alt+K', [], []],
    [
      'an old bare key falls back to the default, saved and shown',
      'Shift+K',
      refusing('Shift+K'),
      true,
      ['Shift+K', DEFAULT],
      DEFAULT,
      [{ key: 'hideHotkey', value: DEFAULT, refused: 'Shift+K' }],
      ['save', 'tip'],
    ],
    [
      'nothing the host takes: the saved text stays and the menu is told',
      'Alt+J',
      refusing('Alt+J', DEFAULT),
      true,
      ['Alt+J', DEFAULT],
      'Alt+J',
      [{ key: 'hideHotkey', value: 'Alt+J', refused: 'Alt+J' }],
      [],
    ],
    [
      'a refused default is not offered twice',
      DEFAULT,
      refusing(DEFAULT),
      true,
      [DEFAULT],
      DEFAULT,
      [{ key: 'hideHotkey', value: DEFAULT, refused: DEFAULT }],
      [],
    ],
    // No answer is no refusal: the page cannot tell what the host holds.
    [
      'a failed call changes nothing',
      'Alt+K',
      () => Promise.reject(new Error('gone')),
      true,
      ['Alt+K'],
      'Alt+K',
      [],
      [],
    ],
  ])('%s', async (_, saved, answer, isHome, pushed, held, reported, effects) => {
    const t = settingsPart(saved, answer, isHome);
    t.part.start();
    // Every offer has been answered.
    await vi.waitFor(() => expect(t.sent).toEqual(pushed));
    await new Promise((r) => setTimeout(r, 0));
    expect(t.settings.hideHotkey).toBe(held);
    expect(t.refusals().map(([, d]) => d)).toEqual(reported);
    expect(t.calls).toEqual(effects);
  });
});

describe('a hotkey the host refuses', () => {
  it('puts back the binding the host kept, saves it and tells the menu why', async () => {
    const t = settingsPart('CommandOrControl+Backquote', (a) => Promise.resolve(a !== 'Alt+K'));
    t.part.onSetting({ key: 'hideHotkey', value: 'Alt+K' });
    await vi.waitFor(() => expect(t.refusals()).toHaveLength(1));
    // The host never dropped the old one: nothing is offered again.
    expect(t.sent).toEqual(['Alt+K']);
    expect(t.settings.hideHotkey).toBe('CommandOrControl+Backquote');
    expect(t.calls).toEqual(['tip', 'save', 'save', 'tip']);
    expect(t.refusals()).toEqual([
      ['restore-setting', { key: 'hideHotkey', value: 'CommandOrControl+Backquote', refused: 'Alt+K' }],
    ]);
    // An accepted one stays.
    t.part.onSetting({ key: 'hideHotkey', value: 'Control+Alt+J' });
    await vi.waitFor(() => expect(t.sent).toHaveLength(2));
    await new Promise((r) => setTimeout(r, 0));
    expect(t.settings.hideHotkey).toBe('Control+Alt+J');
    expect(t.refusals()).toHaveLength(1);
  });
});

describe('settings another window changed', () => {
  it.each<[string, Partial<SceneSettings>, string[], string[]]>([
    ['idle size: the heights follow, no re-pin', { idleH: 0.17 }, ['idleSize'], []],
    ['ribbon side: re-pinned', { ribbonSide: 'left' }, ['ribbonSide'], ['repin', 'place']],
    ['hotkey: the tip follows', { hideHotkey: 'CommandOrControl+K' }, ['hideHotkey'], ['tip']],
    ['nothing new', {}, [], []],
  ])('a satellite adopts the stored %s', (_, change, keys, want) => {
    const s = defaultSettings();
    const { calls, fx } = effects();
    // Nothing is saved here: only the home window writes the save.
    const changed = adoptStoredSettings(s, { ...defaultSettings(), ...change }, fx);
    expect(s).toEqual({ ...defaultSettings(), ...change });
    expect(changed.map((c) => c.key)).toEqual(keys);
    expect(calls).toEqual(want);
  });

  it('a satellite hands its change to the home window, which applies and saves it', () => {
    const a = encodeRelayedSetting({ key: 'idleSize', value: 17 });
    // The same value twice still makes a change of the stored text, so it travels.
    expect(encodeRelayedSetting({ key: 'idleSize', value: 17 })).not.toBe(a);
    const detail = decodeRelayedSetting(a);
    expect(detail).toEqual({ key: 'idleSize', value: 17 });
    const s = defaultSettings();
    const { calls, fx } = effects();
    applySetting(s, detail?.key, detail?.value, fx);
    expect(s.idleH).toBeCloseTo(0.17, 9);
    expect(calls).toEqual(['save']);
  });

  it.each([null, '', '{oops', '7', '{"value":3}'])('ignores the relayed text %s', (text) => {
    expect(decodeRelayedSetting(text)).toBeNull();
  });
});
