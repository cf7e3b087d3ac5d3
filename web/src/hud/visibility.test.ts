import { describe, expect, it } from 'vitest';
import { visibilityFor } from './visibility';

describe('visibilityFor', () => {
  it.each([
    // hidden, peek, world (stage, units, ribbon), status bar and developer ribbon, regions kept
    [false, false, true, true, ['avatar', 'ribbon', 'peek', 'admin']],
    [false, true, false, true, ['peek', 'admin']],
    [true, false, false, false, []],
    [true, true, false, false, []],
  ])('hidden %s, peek %s', (hidden, peek, world, bars, regions) => {
    const v = visibilityFor(hidden, peek);
    expect([v.showWorld, v.stage, v.units, v.ribbon]).toEqual([world, world, world, world]);
    expect([v.statusBar, v.adminBar]).toEqual([bars, bars]);
    expect(v.regions).toEqual(regions);
  });
});
