import { mkdtemp, mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { clipPath } from '../src/champions/archer';
import { CHAMPION_IDS, NORM, roster } from '../src/champions/roster';
import { buildGlb, HEAD_END_Y, HIPS_CM } from '../test/fixtures/rig';
import { artPresent, diskGlbLoader, measureNormHeight, measureRoster, WEB_ROOT, withNorm } from './measure-height';

// Drift allowed between the roster and the art before it must be re-measured.
const TOLERANCE = 0.005;

describe('measureNormHeight', () => {
  let root: string;
  const m = roster.archer;

  beforeAll(async () => {
    root = await mkdtemp(join(tmpdir(), 'brindlow-height-'));
    const put = async (rel: string, bytes: Uint8Array) => {
      await mkdir(dirname(join(root, rel)), { recursive: true });
      await writeFile(join(root, rel), bytes);
    };
    await put(m.model!, await buildGlb({ mesh: true, textured: true, anim: { duration: 0, hipsCm: [HIPS_CM] } }));
    // The hips dip 10 cm and come back: the crown averages 5 cm below rest.
    await put(clipPath(m, 'idle'), await buildGlb({ anim: { duration: 2, hipsCm: [95, 85, 95] } }));
  });
  afterAll(() => rm(root, { recursive: true, force: true }));

  it('averages the head height over the idle loop, from textured files on disk', async () => {
    const h = await measureNormHeight(m, diskGlbLoader(root));
    expect(h).toBeCloseTo(HEAD_END_Y - 0.05, 6);
  });

  it('samples the clip at its own pace, not the mixer speed of the manifest', async () => {
    const h = await measureNormHeight({ ...m, animSpeed: 3 }, diskGlbLoader(root), 8);
    expect(h).toBeCloseTo(HEAD_END_Y - 0.05, 6);
  });

  it('needs an idle clip', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const noIdle = { ...m, dir: 'nowhere/' };
    await expect(measureNormHeight(noIdle, diskGlbLoader(root))).rejects.toThrow('no idle clip');
  }, 10_000);

  it('knows when the art is absent', () => {
    expect(artPresent(root, ['archer'])).toBe(true);
    expect(artPresent(root, ['mage'])).toBe(false);
  });
});

describe('withNorm', () => {
  it('rewrites exactly the NORM values of the roster source', async () => {
    const source = await readFile(resolve(WEB_ROOT, 'src/champions/roster.ts'), 'utf8');
    const next = withNorm(source, { archer: 1.6, mage: 1.23456, wizard: 2, rogue: 1.5 });
    expect(next).toContain('archer: 1.600,');
    expect(next).toContain('mage: 1.235,');
    expect(next).toContain('wizard: 2.000,');
    expect(next).toContain('rogue: 1.500,');
    // Only the four value lines change.
    const changed = next.split('\n').filter((line, i) => line !== source.split('\n')[i]);
    expect(changed).toHaveLength(4);
    expect(() => withNorm('const x = 1;', { archer: 1, mage: 1, wizard: 1, rogue: 1 })).toThrow();
  });
});

describe('roster normHeight against the shipped models', () => {
  it('matches the measured art', async (ctx) => {
    if (!artPresent()) {
      ctx.skip('web/generated/docs/characters is not generated yet; generate the art, then this checks normHeight');
    }
    const measured = await measureRoster();
    for (const id of CHAMPION_IDS) {
      const drift = Math.abs(measured[id] - NORM[id]);
      expect(
        drift,
        `${id}: measured ${measured[id].toFixed(3)}, roster ${NORM[id]}; run npm run measure-height -- --write`,
      ).toBeLessThanOrEqual(TOLERANCE);
    }
  }, 120_000);
});
