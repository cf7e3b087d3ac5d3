import { describe, expect, it } from 'vitest';
import {
  SAVE_KEY,
  type KeyValueStore,
  type SaveBlob,
  type UnitSaveView,
  createSaveWriter,
  ownedAtStartup,
  readSave,
  readSettings,
  unitSeed,
} from './save';
import { defaultSettings } from '../settings';

const ROSTER = ['archer', 'mage', 'wizard', 'rogue'] as const;

function memStore(initial?: string): KeyValueStore & { data: Map<string, string> } {
  const data = new Map<string, string>();
  if (initial !== undefined) data.set(SAVE_KEY, initial);
  return {
    data,
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => void data.set(k, v),
  };
}

describe('readSave', () => {
  it.each([
    ['nothing stored', memStore()],
    ['not JSON', memStore('{oops')],
    ['a JSON array', memStore('[1,2]')],
    ['JSON null', memStore('null')],
    ['a JSON number', memStore('7')],
    ['no storage', null],
    [
      'a throwing storage',
      {
        getItem: () => {
          throw new Error('denied');
        },
        setItem: () => undefined,
      },
    ],
  ])('reads %s as an empty blob', (_, store) => {
    expect(readSave(store)).toEqual({});
  });

  it('reads a denied page storage as an empty blob', () => {
    const had = Object.getOwnPropertyDescriptor(globalThis, 'localStorage');
    Object.defineProperty(globalThis, 'localStorage', {
      configurable: true,
      get() {
        throw new DOMException('denied', 'SecurityError');
      },
    });
    try {
      expect(readSave()).toEqual({});
    } finally {
      if (had) Object.defineProperty(globalThis, 'localStorage', had);
      else delete (globalThis as { localStorage?: unknown }).localStorage;
    }
  });

  it('reads a stored object', () => {
    expect(readSave(memStore('{"score":{"mage":3}}'))).toEqual({ score: { mage: 3 } });
  });
});

describe('readSettings', () => {
  it.each<[string, SaveBlob, Partial<ReturnType<typeof defaultSettings>>]>([
    ['an empty blob gives the defaults', {}, defaultSettings()],
    [
      'a saved 0 counts as present and is clamped',
      { idleSize: 0, hoverSize: 0, ribbonSize: 0 },
      { idleH: 0.1, hoverH: 0.2, ribScale: 0.8 },
    ],
    [
      'large sizes are clamped',
      { idleSize: 5, hoverSize: 5, ribbonSize: 900 },
      { idleH: 0.7, hoverH: 1.0, ribScale: 1.6 },
    ],
    [
      'in-range sizes pass',
      { idleSize: 0.4, hoverSize: 0.7, ribbonSize: 120 },
      { idleH: 0.4, hoverH: 0.7, ribScale: 1.2 },
    ],
    [
      'non-numbers read as missing',
      { idleSize: '0.5', hoverSize: null, ribbonSize: true },
      { idleH: 0.28, hoverH: 0.56, ribScale: 1 },
    ],
    ['"left" stays left', { ribbonSide: 'left' }, { ribbonSide: 'left' }],
    ['any other side reads as right', { ribbonSide: 'top' }, { ribbonSide: 'right' }],
    ['an empty hotkey reads as the default', { hideHotkey: '' }, { hideHotkey: 'CommandOrControl+Backquote' }],
    ['a non-text hotkey reads as the default', { hideHotkey: 42 }, { hideHotkey: 'CommandOrControl+Backquote' }],
    ['a hotkey text is kept', { hideHotkey: 'Alt+K' }, { hideHotkey: 'Alt+K' }],
  ])('%s', (_, blob, want) => {
    expect(readSettings(blob)).toMatchObject(want);
  });
});

describe('ownedAtStartup', () => {
  it.each<[string, SaveBlob, string[]]>([
    ['owned object, roster order', { owned: { rogue: true, archer: true } }, ['archer', 'rogue']],
    ['unset entries are not owned', { owned: { mage: false, wizard: 0, rogue: 1 } }, ['rogue']],
    ['unknown ids are dropped', { owned: { knight: true, mage: true } }, ['mage']],
    ['empty owned wins over score', { owned: {}, score: { archer: 9 } }, []],
    ['legacy score owns all', { score: { archer: 9 } }, [...ROSTER]],
    ['legacy pos owns all', { pos: { mage: 1 } }, [...ROSTER]],
    ['fresh install owns none', {}, []],
    ['a non-object owned falls back to legacy', { owned: ['archer'], score: {} }, [...ROSTER]],
  ])('%s', (_, blob, want) => {
    expect(ownedAtStartup(blob, ROSTER)).toEqual(want);
  });
});

describe('unitSeed', () => {
  const blob: SaveBlob = {
    pos: { archer: 1.5, mage: -2, wizard: 0 },
    placed: { archer: true, wizard: true, rogue: true },
    lift: { archer: 0.5, mage: 0, wizard: -1 },
    score: { archer: 12, mage: 0, rogue: -7 },
    mana: { archer: 0, mage: 55 },
  };

  it.each([
    ['pinned by placed and pos', 'archer', {}, { userPlaced: true, x: 1.5, liftFrac: 0.14, score: 12, mana: 0 }],
    [
      'pos without placed takes the nameplate',
      'mage',
      {},
      { userPlaced: false, x: 0, liftFrac: 0, score: 0, mana: 55 },
    ],
    ['a saved x of 0 pins', 'wizard', {}, { userPlaced: true, x: 0, liftFrac: 0, score: 0, mana: 100 }],
    [
      'placed without pos takes the nameplate; a negative stored score reads as 0',
      'rogue',
      {},
      { userPlaced: false, x: 0, liftFrac: 0.04, score: 0, mana: 100 },
    ],
    [
      'options from outside that are not usable numbers count as absent',
      'archer',
      { x: NaN, liftFrac: Infinity, score: '9' as unknown as number, mana: -5 },
      { userPlaced: true, x: 1.5, liftFrac: 0.14, score: 12, mana: 0 },
    ],
    [
      'a negative score from outside counts as none',
      'mage',
      { score: -4 },
      { userPlaced: false, x: 0, liftFrac: 0, score: 0, mana: 55 },
    ],
    [
      'options win and an explicit x pins',
      'mage',
      { x: 3, liftFrac: 0.9, score: 4, mana: 7 },
      { userPlaced: true, x: 3, liftFrac: 0.14, score: 4, mana: 7 },
    ],
  ])('%s', (_, id, opts, want) => {
    expect(unitSeed(blob, id, opts)).toEqual(want);
  });
});

describe('createSaveWriter', () => {
  const unit = (id: string, o: Partial<UnitSaveView> = {}): UnitSaveView => ({
    id,
    x: 0,
    userPlaced: false,
    liftFrac: 0.04,
    score: 0,
    mana: 100,
    ...o,
  });

  it('writes every key from the units, the owned list and the settings', () => {
    const store = memStore();
    const w = createSaveWriter({ store, snapshot: {}, isHome: true });
    w.save(
      [unit('archer', { x: 1.25, userPlaced: true, liftFrac: 0.1, score: 7, mana: 42.6 }), unit('mage', { x: -3 })],
      ['archer', 'mage'],
      { idleH: 0.3, hoverH: 0.6, ribScale: 1.234, ribbonSide: 'left', hideHotkey: 'Alt+K' },
    );
    expect(JSON.parse(store.data.get(SAVE_KEY)!)).toEqual({
      pos: { archer: 1.25 },
      placed: { archer: true },
      lift: { archer: 0.1, mage: 0.04 },
      score: { archer: 7, mage: 0 },
      mana: { archer: 43, mage: 100 },
      owned: { archer: true, mage: true },
      idleSize: 0.3,
      hoverSize: 0.6,
      ribbonSize: 123,
      ribbonSide: 'left',
      hideHotkey: 'Alt+K',
    });
  });

  it('round-trips through the reader', () => {
    const store = memStore();
    const w = createSaveWriter({ store, snapshot: {}, isHome: true });
    const s = { ...defaultSettings(), idleH: 0.5, ribbonSide: 'left' as const };
    w.save([unit('rogue', { x: 2, userPlaced: true, liftFrac: 0, score: 30, mana: 0 })], ['rogue'], s);
    const back = readSave(store);
    expect(readSettings(back)).toEqual(s);
    expect(ownedAtStartup(back, ROSTER)).toEqual(['rogue']);
    expect(unitSeed(back, 'rogue')).toEqual({ userPlaced: true, x: 2, liftFrac: 0, score: 30, mana: 0 });
  });

  it.each([
    ['a satellite', false, false],
    ['a stopped writer', true, true],
  ])('%s writes nothing', (_, isHome, stop) => {
    const store = memStore();
    const w = createSaveWriter({ store, snapshot: {}, isHome });
    if (stop) w.stop();
    w.save([unit('archer')], ['archer'], defaultSettings());
    expect(store.data.size).toBe(0);
  });

  it('ignores a failing storage', () => {
    const w = createSaveWriter({
      store: {
        getItem: () => null,
        setItem: () => {
          throw new Error('quota');
        },
      },
      snapshot: {},
      isHome: true,
    });
    expect(() => w.save([unit('archer')], ['archer'], defaultSettings())).not.toThrow();
  });

  // An owned champion away on another monitor has no unit here; its stored
  // progress must survive saves made meanwhile.
  describe('owned champions without a unit', () => {
    const snapshot: SaveBlob = {
      pos: { mage: -1.5 },
      placed: { mage: true },
      lift: { mage: 0.12 },
      score: { mage: 40, wizard: 3 },
      mana: { mage: 61 },
      owned: { archer: true, mage: true, wizard: true },
    };
    const owned = ['archer', 'mage', 'wizard'];

    it('keep the snapshot values when never mounted here', () => {
      const w = createSaveWriter({ store: memStore(), snapshot, isHome: true });
      const b = w.build([unit('archer', { score: 1 })], owned, defaultSettings());
      expect(b).toMatchObject({
        pos: { mage: -1.5 },
        placed: { mage: true },
        lift: { archer: 0.04, mage: 0.12 },
        score: { archer: 1, mage: 40, wizard: 3 },
        mana: { archer: 100, mage: 61 },
      });
      // Nothing is invented for what was never stored.
      expect(b.lift).not.toHaveProperty('wizard');
      expect(b.mana).not.toHaveProperty('wizard');
    });

    it('keep the values they had when they left', () => {
      const w = createSaveWriter({ store: memStore(), snapshot, isHome: true });
      const mage = unit('mage', { x: 2.5, userPlaced: true, liftFrac: 0.08, score: 55, mana: 12.4 });
      w.save([unit('archer'), mage], owned, defaultSettings());
      mage.score = 56; // a last kill, then it crosses away
      w.remember(mage);
      const b = w.build([unit('archer')], owned, defaultSettings());
      expect(b).toMatchObject({
        pos: { mage: 2.5 },
        placed: { mage: true },
        lift: { mage: 0.08 },
        score: { mage: 56 },
        mana: { mage: 12 },
      });
    });
  });
});
