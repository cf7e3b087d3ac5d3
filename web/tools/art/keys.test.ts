import { describe, expect, it } from 'vitest';
// @ts-expect-error the art tools are plain JavaScript
import { reduceKeys, slerp } from './lib/keys.mjs';

const FPS = 30;
const grid = (n: number) => Float32Array.from({ length: n }, (_, i) => i / FPS);
const axisAngle = (angle: number) => [0, Math.sin(angle / 2), 0, Math.cos(angle / 2)];
const track = (n: number, f: (t: number) => number[]) => Float32Array.from(Array.from(grid(n), f).flat());

/** The reduced track's value at time t, as the player blends it. */
function play(times: Float32Array, values: Float32Array, stride: number, rotation: boolean, t: number): number[] {
  let k = 0;
  while (k + 1 < times.length && times[k + 1]! <= t) k++;
  const at = (i: number) => Array.from(values.subarray(i * stride, (i + 1) * stride));
  if (k + 1 >= times.length) return at(k);
  const s = (t - times[k]!) / (times[k + 1]! - times[k]!);
  const [a, b] = [at(k), at(k + 1)];
  return rotation ? slerp(a, b, s) : a.map((v, i) => v + (b[i]! - v) * s);
}

const angleBetween = (a: number[], b: number[]) =>
  2 * Math.acos(Math.min(1, Math.abs(a.reduce((s, v, i) => s + v * b[i]!, 0))));

describe('reduceKeys', () => {
  const TOL = { rotation: 0.002, translation: 0.1 };
  it.each([
    ['a still joint', 4, true, 61, () => axisAngle(0.4), 2],
    ['a turn at a steady rate', 4, true, 61, (t: number) => axisAngle(t), 2],
    ['a steady slide', 3, false, 61, (t: number) => [t * 30, 5, 0], 2],
    ['a single key', 4, true, 1, () => axisAngle(0.1), 1],
  ])('%s keeps only the keys at its ends', (_name, stride, rotation, n, f, keys) => {
    const out = reduceKeys(grid(n), track(n, f), stride, {
      rotation,
      tolerance: rotation ? TOL.rotation : TOL.translation,
    });
    expect(out.times.length).toBe(keys);
    expect(out.times[0]).toBe(0);
    expect(out.times.at(-1)).toBeCloseTo((n - 1) / FPS, 6);
  });

  it.each([
    ['a swinging arm', 4, true, (t: number) => axisAngle(0.6 * Math.sin(t * 5) + 0.3 * Math.sin(t * 13))],
    ['a bobbing hip', 3, false, (t: number) => [2 * Math.sin(t * 7), 90 + 4 * Math.abs(Math.sin(t * 3)), 0]],
    ['a snap after a hold', 4, true, (t: number) => axisAngle(t < 1 ? 0 : t < 1.1 ? (t - 1) * 15 : 1.5)],
  ])('%s stays within the tolerance at every original frame', (_name, stride, rotation, f) => {
    const n = 121;
    const tolerance = rotation ? TOL.rotation : TOL.translation;
    const values = track(n, f);
    const out = reduceKeys(grid(n), values, stride, { rotation, tolerance });
    expect(out.times.length).toBeLessThan(n);
    let worst = 0;
    for (let i = 0; i < n; i++) {
      const want = Array.from(values.subarray(i * stride, (i + 1) * stride));
      const got = play(out.times, out.values, stride, rotation, i / FPS);
      const off = rotation ? angleBetween(got, want) : Math.max(...got.map((v, j) => Math.abs(v - want[j]!)));
      worst = Math.max(worst, off);
    }
    // float32 rounding of the stored keys on top of the tolerance
    expect(worst).toBeLessThan(tolerance * 1.01 + 1e-5);
  });
});
