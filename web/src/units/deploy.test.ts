import { describe, expect, it } from 'vitest';
import type { ChampionId } from '../companionBus';
import { deployOwned } from './deploy';

function rig(owned: ChampionId[], failOn?: ChampionId) {
  const calls: string[] = [];
  const deps = {
    owned,
    mountUnit: async (id: ChampionId) => {
      calls.push(`start ${id}`);
      await Promise.resolve();
      if (id === failOn) throw new Error('base mesh GLB missing');
      calls.push(`done ${id}`);
    },
    reportStats: () => void calls.push('stats'),
    placeUnplacedOnRibbon: () => void calls.push('place'),
    emitRosterState: () => void calls.push('roster'),
    afterDeploy: () => void calls.push('visibility'),
    error: (msg: unknown) => void calls.push(`error ${String(msg)}`),
  };
  return { calls, deps };
}

describe('deployOwned', () => {
  it('mounts one after another in owned order, then reports', async () => {
    const r = rig(['archer', 'wizard', 'rogue']);
    expect(await deployOwned(r.deps)).toBe(true);
    expect(r.calls).toEqual([
      'start archer',
      'done archer',
      'start wizard',
      'done wizard',
      'start rogue',
      'done rogue',
      'stats',
      'place',
      'roster',
      'visibility',
    ]);
  });

  it('a failed mount stops the deploy without a roster report', async () => {
    const r = rig(['archer', 'mage', 'rogue'], 'mage');
    expect(await deployOwned(r.deps)).toBe(false);
    expect(r.calls).toEqual(['start archer', 'done archer', 'start mage', 'error deploy failed']);
  });

  it('a champion unlocked during the deploy is left to its own mount', async () => {
    const r = rig(['archer']);
    const running = deployOwned(r.deps);
    r.deps.owned.push('mage');
    await running;
    expect(r.calls.filter((c) => c.startsWith('start'))).toEqual(['start archer']);
  });

  it('a fresh install still reports its empty roster', async () => {
    const r = rig([]);
    await deployOwned(r.deps);
    expect(r.calls).toEqual(['stats', 'place', 'roster', 'visibility']);
  });
});
