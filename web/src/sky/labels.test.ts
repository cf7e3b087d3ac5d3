import { describe, expect, it } from 'vitest';
import { FloatLabels, labelPose } from './labels';

describe('labelPose', () => {
  it.each([
    { k: 0, want: { opacity: 0, rise: -40, scale: 0.8 } },
    { k: 0.18, want: { opacity: 1, rise: -60, scale: 1 } },
    { k: 1, want: { opacity: 0, rise: -150, scale: 1 } },
    // Out of range or not a number: clamped, never a stray pose.
    { k: -1, want: { opacity: 0, rise: -40, scale: 0.8 } },
    { k: 7, want: { opacity: 0, rise: -150, scale: 1 } },
    { k: NaN, want: { opacity: 0, rise: -150, scale: 1 } },
  ])('at $k', ({ k, want }) => {
    const p = labelPose(k);
    expect(p.opacity).toBeCloseTo(want.opacity);
    expect(p.rise).toBeCloseTo(want.rise);
    expect(p.scale).toBeCloseTo(want.scale);
  });

  it('keeps rising and, once shown, keeps fading', () => {
    const poses = Array.from({ length: 51 }, (_, i) => labelPose(i / 50));
    for (let i = 1; i < poses.length; i++) {
      expect(poses[i]!.rise).toBeLessThanOrEqual(poses[i - 1]!.rise);
      if (i / 50 > 0.18) expect(poses[i]!.opacity).toBeLessThanOrEqual(poses[i - 1]!.opacity);
    }
  });
});

// Just enough of a document: elements that record their style and removal.
function fakeDoc() {
  const body: { style: Record<string, string>; className: string; textContent: string; removed: boolean }[] = [];
  const doc = {
    body: { appendChild: (el: (typeof body)[number]) => void body.push(el) },
    createElement: () => {
      const el = {
        style: {} as Record<string, string>,
        className: '',
        textContent: '',
        removed: false,
        remove: () => void (el.removed = true),
      };
      return el;
    },
  } as unknown as Pick<Document, 'createElement' | 'body'>;
  return { doc, body };
}

describe('FloatLabels', () => {
  it('moves each label with its age, drops it when its time is up, and clears at once', () => {
    const { doc, body } = fakeDoc();
    let now = 0;
    const labels = new FloatLabels(doc, () => now);
    labels.add('✦ +1 Shard', 'loot-float', 100, 50, 1000);
    expect(body[0]).toMatchObject({ className: 'loot-float', textContent: '✦ +1 Shard' });
    expect(body[0]!.style).toMatchObject({ left: '100px', top: '50px', opacity: '0.00' });
    expect(labels.active).toBe(true);

    now = 180;
    labels.tick();
    expect(body[0]!.style).toMatchObject({ opacity: '1.00', transform: 'translate(-50%, -60.0%) scale(1.000)' });

    labels.add('Level Up! · Lv 2', 'loot-float levelup', 0, 0, 1700);
    now = 1000;
    labels.tick();
    expect(body.map((el) => el.removed)).toEqual([true, false]);
    expect(labels.active).toBe(true);

    labels.clear();
    expect(body.map((el) => el.removed)).toEqual([true, true]);
    expect(labels.active).toBe(false);
  });
});
