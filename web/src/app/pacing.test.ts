import { describe, expect, it } from 'vitest';
import { ASLEEP_FPS, FIGHT_FPS, FULL_RATE_MS, type PaceInput, paceFor, QUIET_PASS_MS } from './pacing';

const base: PaceInput = { shown: true, units: 4, inFlight: false, allAsleep: false, moving: false };

describe('frame pace', () => {
  it.each<[string, Partial<PaceInput>, number, boolean]>([
    ['champions awake', {}, 1000 / FIGHT_FPS, true],
    ['fighting', { inFlight: true }, 1000 / FIGHT_FPS, true],
    ['everyone asleep, the sky clear', { allAsleep: true }, 1000 / ASLEEP_FPS, true],
    ['asleep while a last target still falls', { allAsleep: true, inFlight: true }, 1000 / FIGHT_FPS, true],
    ['a drag or a settling size', { allAsleep: true, moving: true }, FULL_RATE_MS, true],
    ['an empty window', { units: 0 }, QUIET_PASS_MS, false],
    ['an empty window asked to draw once', { units: 0, moving: true }, FULL_RATE_MS, true],
    ['an empty window with a burst still fading', { units: 0, inFlight: true }, 1000 / FIGHT_FPS, true],
    ['peeking or tray-hidden, even mid-fight', { shown: false, inFlight: true, moving: true }, QUIET_PASS_MS, false],
  ])('%s', (_, over, intervalMs, draw) => {
    expect(paceFor({ ...base, ...over })).toEqual({ intervalMs, draw });
  });
});
