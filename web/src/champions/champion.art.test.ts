// The runtime against the generated character art, when it exists.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Scene } from 'three';
import { ART_ROOT, artPresent, diskGlbLoader } from '../../tools/measure-height';
import { Champion } from './champion';
import { CHAMPION_IDS, roster } from './roster';

const ART = process.env.BRINDLOW_TEST_ART ?? ART_ROOT;
const SKIP_NOTE = 'web/generated/docs/characters is not generated yet; generate the art to run this';

afterEach(() => vi.restoreAllMocks());

describe('shipped champions', () => {
  it.for(CHAMPION_IDS)('%s loads with all twelve clips driving its skeleton', { timeout: 60_000 }, async (id, ctx) => {
    if (!artPresent(ART, [id])) ctx.skip(SKIP_NOTE);
    const warn = vi.spyOn(console, 'warn');
    const error = vi.spyOn(console, 'error');
    const m = roster[id];
    const scene = new Scene();
    const c = await new Champion(m, diskGlbLoader(ART)).load(scene);

    expect(Object.keys(c.clips)).toEqual([...m.roles]);
    // Standing about 1.7 tall with the feet at 0, and the head found by name.
    const head = c.headHeight();
    expect(head).toBeGreaterThan(1.2);
    expect(head).toBeLessThan(2.2);
    expect(head).toBeLessThan(c.height());

    // Every track must find its joint; a misnamed one only warns at bind time.
    for (const role of m.roles) {
      c.play(role, 0);
      c.update(0.1);
    }
    expect(warn).not.toHaveBeenCalled();
    expect(error).not.toHaveBeenCalled();

    c.dispose(scene);
  });
});
