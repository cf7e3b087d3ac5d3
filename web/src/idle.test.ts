import { describe, expect, it } from 'vitest';
import { isUserAway, onSessionIdle, SLEEP_AFTER } from './idle';
import { makeSim, makeUnit } from '../test/fixtures/sim';
import { onCursorFeed } from './units/cursor';

describe("the session's idle notice", () => {
  it.each<[string, boolean | null, number, boolean]>([
    ['nothing said: the cursor decides (still)', null, 30, true],
    ['nothing said: the cursor decides (moved)', null, 5, false],
    ['at work, however long the cursor has stood still', false, 600, false],
    ['away, even right after a cursor move', true, 0, true],
  ])('%s', (_, sessionIdle, userIdle, away) => {
    expect(isUserAway({ userIdle, sessionIdle })).toBe(away);
  });

  it.each<[string, unknown, boolean, boolean | null, number]>([
    ['going idle is taken and leaves the clock', { idle: true }, true, true, 30],
    ['coming back is taken and restarts the clock', { idle: false }, true, false, 0],
    ['a malformed payload changes nothing', { idle: 'yes' }, false, null, 30],
    ['no payload changes nothing', null, false, null, 30],
  ])('%s', (_, payload, taken, sessionIdle, userIdle) => {
    const st = { userIdle: 30, sessionIdle: null as boolean | null };
    expect(onSessionIdle(payload, st)).toBe(taken);
    expect(st).toEqual({ userIdle, sessionIdle });
  });

  it('keeps the team fighting while the user works elsewhere, and puts it to sleep when they leave', () => {
    // Wayland: the cursor feed never moves, only the session knows.
    const u = makeUnit({ x: 0 });
    const sim = makeSim({ units: [u] });
    sim.idle.sessionIdle = false;
    sim.dev.spawnEnabled = false; // nothing to engage, so only the user's presence counts
    onCursorFeed([-100000, -100000, 'main'], sim.idle, 'main');
    for (let f = 0; f < (SLEEP_AFTER + 10) * 10; f++) sim.frame(0.1);
    expect(u.aiState).not.toBe('sleep');
    expect(isUserAway(sim.idle)).toBe(false);

    onSessionIdle({ idle: true }, sim.idle);
    for (let f = 0; f < 10; f++) sim.frame(0.1);
    expect(u.aiState).toBe('sleep');

    onSessionIdle({ idle: false }, sim.idle);
    sim.frame(0.1);
    expect(u.aiState).not.toBe('sleep');
  });
});
