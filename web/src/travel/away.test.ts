import { describe, expect, it } from 'vitest';
import { type KeyValueStore, ownedAtStartup, type SaveBlob } from '../units/save';
import { awayKey, mergeProgress, readAway, takeInAwayProgress, writeAway } from './away';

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
