// Drops the keys a clip's linear interpolation already reproduces. Clips are
// sampled on a 30 fps grid, and most joints move smoothly or not at all, so
// most keys add nothing but bytes the page holds for as long as it runs.

/** Spherical interpolation of unit quaternions a and b at s, as the page's player does it. */
export function slerp(a, b, s) {
  let cos = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  const sign = cos < 0 ? -1 : 1;
  cos *= sign;
  let wa = 1 - s;
  let wb = s * sign;
  if (cos < 0.9995) {
    const theta = Math.acos(cos);
    const sin = Math.sin(theta);
    wa = Math.sin((1 - s) * theta) / sin;
    wb = (Math.sin(s * theta) / sin) * sign;
  }
  const q = [0, 1, 2, 3].map((i) => wa * a[i] + wb * b[i]);
  const m = Math.hypot(...q);
  return q.map((v) => v / m);
}

const lerp = (a, b, s) => a.map((v, i) => v + (b[i] - v) * s);

/** How far apart two keys' values are: radians for rotations, units for the rest. */
function distance(a, b, rotation) {
  if (!rotation) return Math.max(...a.map((v, i) => Math.abs(v - b[i])));
  const dot = Math.abs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]);
  return 2 * Math.acos(Math.min(1, dot));
}

/**
 * Keeps the first and last key and every key needed so that interpolating
 * between the kept ones stays within `tolerance` of each original key
 * (radians for `rotation`, the value's own units otherwise). Returns the kept
 * times and values.
 */
export function reduceKeys(times, values, stride, { rotation = false, tolerance }) {
  const n = times.length;
  const at = (i) => Array.from(values.subarray(i * stride, (i + 1) * stride));
  const kept = [0];
  let a = 0;
  while (a < n - 1) {
    // The furthest b whose span from a reproduces every key between them.
    let b = a + 1;
    while (b + 1 < n && spanHolds(a, b + 1)) b++;
    kept.push(b);
    a = b;
  }
  function spanHolds(from, to) {
    const va = at(from);
    const vb = at(to);
    for (let k = from + 1; k < to; k++) {
      const s = (times[k] - times[from]) / (times[to] - times[from]);
      const guess = rotation ? slerp(va, vb, s) : lerp(va, vb, s);
      if (distance(guess, at(k), rotation) > tolerance) return false;
    }
    return true;
  }
  const outTimes = new Float32Array(kept.length);
  const outValues = new Float32Array(kept.length * stride);
  kept.forEach((k, i) => {
    outTimes[i] = times[k];
    outValues.set(at(k), i * stride);
  });
  return { times: outTimes, values: outValues };
}
