import { describe, expect, it } from 'vitest';
import { type ChampionId, createBus } from '../companionBus';
import { isUserAway } from '../idle';
import { type SleepUnit, onCursorFeed, setUnitSleeping } from './cursor';

const fresh = () => ({ lastCursor: { x: 500, y: 400 }, userIdle: 10 });

describe('cursor feed', () => {
  it.each<[string, unknown, boolean, number, { x: number; y: number }]>([
    ['another window label changes nothing', [900, 900, 'overlay-1'], false, 10, { x: 500, y: 400 }],
    ['no label is taken', [900, 900], true, 0, { x: 900, y: 900 }],
    ['own label, 2 px move wakes', [502, 400, 'main'], true, 0, { x: 502, y: 400 }],
    ['1 px jitter on both axes stays idle', [501, 399, 'main'], true, 10, { x: 501, y: 399 }],
    [
      'the off-window mark stays idle but is remembered',
      [-100000, -100000, 'main'],
      true,
      10,
      { x: -100000, y: -100000 },
    ],
    ['a malformed payload is dropped', { x: 1, y: 2 }, false, 10, { x: 500, y: 400 }],
    ['non-numbers are dropped', ['1', 2, 'main'], false, 10, { x: 500, y: 400 }],
  ])('%s', (_, payload, taken, idle, last) => {
    const st = fresh();
    expect(onCursorFeed(payload, st, 'main')).toBe(taken);
    expect(st.userIdle).toBe(idle);
    expect(st.lastCursor).toEqual(last);
  });

  it('the first feed back inside the window counts as movement, even at the old spot', () => {
    const st = fresh();
    onCursorFeed([-100000, -100000, 'main'], st, 'main');
    onCursorFeed([500, 400, 'main'], st, 'main');
    expect(st.userIdle).toBe(0);
  });

  it.each([
    [21.99, false],
    [22, true],
  ])('userIdle %s s away: %s', (userIdle, away) => {
    expect(isUserAway({ userIdle })).toBe(away);
  });
});

describe('setUnitSleeping', () => {
  function unit(): SleepUnit & { classes: Set<string> } {
    const classes = new Set<string>();
    return {
      id: 'mage',
      sleeping: false,
      classes,
      barEl: { classList: { toggle: (t: string, f?: boolean) => (f ? classes.add(t) : classes.delete(t)) } },
    };
  }

  it('marks the bars and tells the menu the active champion mood on each change only', () => {
    const b = createBus();
    const active = (): ChampionId => 'mage';
    const moods: unknown[] = [];
    b.on((type, d) => void (type === 'champion-mood' && moods.push(d)));
    const u = unit();
    setUnitSleeping(u, true, b, active);
    setUnitSleeping(u, true, b, active);
    expect(u.classes.has('asleep')).toBe(true);
    setUnitSleeping(u, false, b, active);
    expect(u.classes.has('asleep')).toBe(false);
    expect(moods).toEqual([
      { id: 'mage', mood: 'sleepy' },
      { id: 'mage', mood: 'neutral' },
    ]);
  });

  it('says nothing for a unit that is not the active champion', () => {
    const b = createBus();
    const moods: unknown[] = [];
    b.on((type) => void (type === 'champion-mood' && moods.push(type)));
    const u = unit();
    setUnitSleeping(u, true, b, () => 'archer');
    expect(u.sleeping).toBe(true);
    expect(moods).toEqual([]);
  });
});
