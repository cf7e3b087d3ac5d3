import { describe, expect, it } from 'vitest';
import { type KeyValueStore, ownedAtStartup, type SaveBlob, savedSlot } from '../units/save';
import {
  awayKey,
  clearAwaySpot,
  leaveAway,
  leftOn,
  mergeProgress,
  readAway,
  restoredX,
  settleAwayAtStart,
  takeInAwayProgress,
  writeAway,
} from './away';

const ROSTER = ['archer', 'mage', 'wizard', 'rogue'] as const;

function memStore(): KeyValueStore & { data: Map<string, string> } {
  const data = new Map<string, string>();
  return { data, getItem: (k) => data.get(k) ?? null, setItem: (k, v) => void data.set(k, v) };
}

describe('progress earned on a satellite', () => {
  it('is recorded per champion and read back', () => {
    const store = memStore();
    writeAway(
      [
        { id: 'mage', score: 9, mana: 41.6 },
        { id: 'rogue', score: 3, mana: 100 },
      ],
      store,
    );
    expect(readAway('mage', store)).toEqual({ score: 9, mana: 42 });
    expect(readAway('rogue', store)).toEqual({ score: 3, mana: 100 });
    expect(readAway('archer', store)).toBeNull();
  });

  it.each(['{oops', '"9"', '{"score":"9"}', '{"score":-1}', 'null'])('reads %s as no record', (raw) => {
    const store = memStore();
    store.data.set(awayKey('mage'), raw);
    expect(readAway('mage', store)).toBeNull();
  });

  it('survives a storage that refuses', () => {
    const broken: KeyValueStore = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('full');
      },
    };
    expect(() => writeAway([{ id: 'mage', score: 1, mana: 1 }], broken)).not.toThrow();
    expect(readAway('mage', broken)).toBeNull();
  });

  it.each<[string, { score: number; mana?: number }, { score: number; mana: number } | null, object]>([
    [
      'more kills away: the record wins, mana too',
      { score: 4, mana: 90 },
      { score: 9, mana: 20 },
      { score: 9, mana: 20 },
    ],
    ['fewer kills away: never lowered', { score: 12, mana: 90 }, { score: 9, mana: 20 }, { score: 12, mana: 90 }],
    ['as many kills: unchanged', { score: 9, mana: 90 }, { score: 9, mana: 20 }, { score: 9, mana: 90 }],
    ['no record', { score: 5 }, null, { score: 5 }],
  ])('merge: %s', (_, base, rec, want) => {
    expect(mergeProgress(base, rec)).toEqual(want);
  });
});

describe('the home window taking it in at start-up', () => {
  it('raises owned champions to what they earned away, never lowering, and leaves ownership alone', () => {
    const store = memStore();
    writeAway(
      [
        { id: 'mage', score: 30, mana: 12 },
        { id: 'archer', score: 2, mana: 5 },
        { id: 'wizard', score: 50, mana: 5 },
      ],
      store,
    );
    const snap: SaveBlob = { owned: { mage: true, archer: true }, score: { mage: 10, archer: 8 }, mana: { mage: 70 } };
    const owned = ownedAtStartup(snap, ROSTER);
    expect(takeInAwayProgress(snap, owned, store)).toEqual(['mage']);
    expect(snap.score).toEqual({ mage: 30, archer: 8 });
    expect(snap.mana).toEqual({ mage: 12 });
    expect(ownedAtStartup(snap, ROSTER)).toEqual(owned);
  });

  it('gives a save without kill or mana maps its first entries', () => {
    const store = memStore();
    writeAway([{ id: 'rogue', score: 4, mana: 60 }], store);
    const snap: SaveBlob = { owned: { rogue: true } };
    takeInAwayProgress(snap, ['rogue'], store);
    expect(snap).toEqual({ owned: { rogue: true }, score: { rogue: 4 }, mana: { rogue: 60 } });
  });
});

describe('where a champion left on a satellite stands at the next start', () => {
  const halfW = 4;
  const OWNED = ['archer', 'mage', 'wizard', 'rogue'];
  /** The home's save before the quit: the mage pinned at the edge it crossed at. */
  const homeSave = (): SaveBlob => ({
    owned: { archer: true, mage: true, wizard: true, rogue: true },
    pos: { mage: 3.8, archer: -1 },
    placed: { mage: true, archer: true },
  });

  /** Before the quit: the mage was put down on overlay-1, the wizard was still being dragged there. */
  function quitWithTwoAway(): ReturnType<typeof memStore> {
    const store = memStore();
    writeAway([{ id: 'mage', score: 7, mana: 50, x: 1.5, liftFrac: 0.05 }], store, 'overlay-1');
    // A drag writes as it goes: the last write is where the quit found it.
    writeAway([{ id: 'wizard', score: 2, mana: 80, x: -3.7, liftFrac: 0.02 }], store, 'overlay-1');
    writeAway([{ id: 'wizard', score: 2, mana: 80, x: -0.4, liftFrac: 0.09 }], store, 'overlay-1');
    return store;
  }

  it('with the satellite present, both stay there, where they were left; the home deploys neither', () => {
    const store = quitWithTwoAway();
    const snap = homeSave();
    const { staying, returning } = settleAwayAtStart(snap, OWNED, ['overlay-1'], store);
    expect([...staying].sort()).toEqual(['mage', 'wizard']);
    expect(returning).toEqual([]);
    expect(leftOn('overlay-1', OWNED, store).map(({ id, rec }) => [id, rec.at.x, rec.at.liftFrac])).toEqual([
      ['mage', 1.5, 0.05],
      ['wizard', -0.4, 0.09],
    ]);
    expect(leftOn('overlay-2', OWNED, store)).toEqual([]);
  });

  it('with the satellite gone, both come home onto their nameplates and no later satellite raises a copy', () => {
    const store = quitWithTwoAway();
    const snap = homeSave();
    const { staying, returning } = settleAwayAtStart(snap, OWNED, [], store);
    expect([staying.size, returning]).toEqual([0, ['mage', 'wizard']]);
    // Unpinned: the deploy seats them on their nameplates, not at the crossing edge.
    expect(savedSlot(snap, 'mage').userPlaced).toBe(false);
    expect(savedSlot(snap, 'archer')).toEqual({ userPlaced: true, x: -1 });
    expect(leftOn('overlay-1', OWNED, store)).toEqual([]);
    // Their kills are still on record.
    expect(readAway('mage', store)).toEqual({ score: 7, mana: 50 });
  });

  it('a satellite restores only champions still owned (after a reset nothing is)', () => {
    const store = quitWithTwoAway();
    expect(leftOn('overlay-1', [], store)).toEqual([]);
    expect(leftOn('overlay-1', ['wizard'], store).map((l) => l.id)).toEqual(['wizard']);
  });

  it('a champion that leaves a satellite keeps its kills and loses its spot there, not one elsewhere', () => {
    const store = memStore();
    writeAway([{ id: 'mage', score: 7, mana: 50, x: 1, liftFrac: 0.05 }], store, 'overlay-1');
    leaveAway({ id: 'mage', score: 9, mana: 40 }, 'overlay-1', store);
    expect(readAway('mage', store)).toEqual({ score: 9, mana: 40 });

    // Crossed on to overlay-2, which recorded it before overlay-1 heard of the departure.
    writeAway([{ id: 'mage', score: 9, mana: 40, x: -3, liftFrac: 0 }], store, 'overlay-2');
    leaveAway({ id: 'mage', score: 9, mana: 40 }, 'overlay-1', store);
    expect(readAway('mage', store)?.at?.label).toBe('overlay-2');

    // Arrived home: no satellite may restore it.
    clearAwaySpot('mage', store);
    expect(readAway('mage', store)).toEqual({ score: 9, mana: 40 });
  });

  it.each<[string, number, { left: string | null; right: string | null }, number]>([
    ['in the middle: where it was left', 1.2, { left: 'main', right: null }, 1.2],
    ['at the seam it came through: clear of it', -3.7, { left: 'main', right: null }, -halfW + 0.6],
    ['at an edge without a neighbour: where it was left', 3.7, { left: 'main', right: null }, 3.7],
    ['at a seam on the right', 3.9, { left: null, right: 'overlay-2' }, halfW - 0.6],
  ])('restored x %s', (_, x, neighbors, want) => {
    expect(restoredX(x, halfW, neighbors)).toBeCloseTo(want, 9);
  });

  it.each(['{"score":3,"at":{"label":"overlay-1","x":"1","liftFrac":0}}', '{"score":3,"at":{"x":1,"liftFrac":0}}'])(
    'reads a record with a bad spot %s as progress only',
    (raw) => {
      const store = memStore();
      store.data.set(awayKey('mage'), raw);
      expect(readAway('mage', store)).toEqual({ score: 3, mana: 0 });
    },
  );
});
