import { describe, expect, it } from 'vitest';
import { applyStepAside, createPause, pausable } from './stepAside';
import { QUIET_PASS_MS } from './pacing';

describe('step-aside', () => {
  it.each([
    [{ paused: true }, true, true],
    [{ paused: false }, false, false],
    [null, false, false],
    [{ paused: 'yes' }, false, false],
    [true, false, false],
  ])('payload %j pauses: %s (changed: %s)', (payload, paused, changed) => {
    const pause = createPause();
    expect(applyStepAside(pause, payload)).toBe(changed);
    expect(pause.paused).toBe(paused);
  });

  it('holds the game and its drawing while paused, and lets them go on after', () => {
    const pause = createPause();
    const steps: number[] = [];
    const deps = pausable(
      { frame: (dt: number, _draw: boolean) => void steps.push(dt), pace: () => ({ intervalMs: 0, draw: true }) },
      pause,
    );
    deps.frame(0.02, true);
    applyStepAside(pause, { paused: true });
    deps.frame(0.02, true);
    expect(deps.pace()).toEqual({ intervalMs: QUIET_PASS_MS, draw: false });
    applyStepAside(pause, { paused: false });
    deps.frame(0.03, true);
    expect(steps).toEqual([0.02, 0.03]);
    expect(deps.pace()).toEqual({ intervalMs: 0, draw: true });
  });
});
