// Pose algebra for the clips. A pose is { j: { Joint: [x, y, z] degrees }, hips: [x, y, z] cm,
// feet: { L: [x, y, z], R: [x, y, z] } cm }. Right-side joints are written mirrored (the
// same numbers lift either arm outward), legs are solved from the feet so they stay planted.
// `point` turns a hand so a held prop's bind axis follows a world direction:
// { Hand: { axis, dir, w } }, w blending from the plain joint angles (0) to the aimed prop (1).
import { DEG, add, sub, qmul, qrot, qeuler, qaxis, qarc, qslerp, smooth, lerp, norm } from './math.mjs';
import { JOINTS, PARENT } from './rig.mjs';

export const P = (j = {}, hips = [0, 0, 0], feet = {}, point = {}) => ({ j, hips, feet, point });

function mixPoint(a = {}, b = {}, k) {
  const out = {};
  for (const n of new Set([...Object.keys(a), ...Object.keys(b)])) {
    const pa = a[n] ?? { ...b[n], w: 0 };
    const pb = b[n] ?? { ...a[n], w: 0 };
    out[n] = { axis: pa.axis, dir: norm(lerp3(pa.dir, pb.dir, k)), w: lerp(pa.w, pb.w, k) };
  }
  return out;
}

function lerp3(a = [0, 0, 0], b = [0, 0, 0], k) {
  return [lerp(a[0], b[0], k), lerp(a[1], b[1], k), lerp(a[2], b[2], k)];
}

export function mix(a, b, k) {
  const j = {};
  for (const n of new Set([...Object.keys(a.j), ...Object.keys(b.j)])) j[n] = lerp3(a.j[n], b.j[n], k);
  return {
    j,
    hips: lerp3(a.hips, b.hips, k),
    feet: { L: lerp3(a.feet.L, b.feet.L, k), R: lerp3(a.feet.R, b.feet.R, k) },
    point: mixPoint(a.point, b.point, k),
  };
}

/** Adds joint angles, hips and feet offsets of b onto a. */
export function plus(a, b) {
  const j = { ...a.j };
  for (const [n, v] of Object.entries(b.j)) j[n] = add(j[n] ?? [0, 0, 0], v);
  const f = (x, y) => add(x ?? [0, 0, 0], y ?? [0, 0, 0]);
  return {
    j,
    hips: f(a.hips, b.hips),
    feet: { L: f(a.feet.L, b.feet.L), R: f(a.feet.R, b.feet.R) },
    point: { ...(a.point ?? {}), ...(b.point ?? {}) },
  };
}

export const EASE = {
  smooth,
  out: (t) => 1 - (1 - Math.min(1, Math.max(0, t))) ** 3,
  in: (t) => Math.min(1, Math.max(0, t)) ** 2.2,
  snap: (t) => 1 - (1 - Math.min(1, Math.max(0, t))) ** 5,
  linear: (t) => Math.min(1, Math.max(0, t)),
};

/** keys: [[time, pose, ease?], ...] sorted by time; the ease shapes the segment ending at that key. */
export function track(keys, t) {
  if (t <= keys[0][0]) return keys[0][1];
  for (let i = 1; i < keys.length; i++) {
    const [t1, p1, e] = keys[i];
    if (t <= t1) {
      const [t0, p0] = keys[i - 1];
      const k = EASE[e ?? 'smooth']((t - t0) / Math.max(1e-6, t1 - t0));
      return mix(p0, p1, k);
    }
  }
  return keys[keys.length - 1][1];
}

/** A periodic wave with a whole number of cycles in the loop length, so loops close. */
export const wave = (t, L, cycles, phase = 0) =>
  Math.sin(2 * Math.PI * ((Math.max(1, Math.round(cycles)) * t) / L + phase));

// Planar two-bone solve: thigh swing forward (deg) and knee bend (deg) to reach (z, -y).
function legSolve(L1, L2, z, y) {
  const D = Math.min(L1 + L2 - 0.01, Math.max(Math.abs(L1 - L2) + 0.5, Math.hypot(z, y)));
  const gamma = Math.atan2(z, -y);
  const a1 = Math.acos(Math.min(1, Math.max(-1, (L1 * L1 + D * D - L2 * L2) / (2 * L1 * D))));
  const knee = Math.PI - Math.acos(Math.min(1, Math.max(-1, (L1 * L1 + L2 * L2 - D * D) / (2 * L1 * L2))));
  return [(gamma + a1) / DEG, knee / DEG];
}

/** Turns a pose into local joint quaternions and the hips offset, solving both legs. */
export function resolve(pose, skel) {
  const rot = {};
  for (const [n, [x, y, z]] of Object.entries(pose.j)) {
    rot[n] = n.startsWith('Right') ? qeuler(x, -y, -z) : qeuler(x, y, z);
  }
  const hq = rot.Hips ?? [0, 0, 0, 1];
  const hinv = [-hq[0], -hq[1], -hq[2], hq[3]];
  const hipsPos = add(skel.off.Hips, pose.hips);
  for (const side of ['Left', 'Right']) {
    const up = `${side}UpLeg`;
    const leg = `${side}Leg`;
    const L1 = Math.hypot(...skel.off[leg]);
    const L2 = Math.hypot(...skel.off[`${side}Foot`]);
    const restAnkle = skel.world[`${side}Foot`];
    const target = add(restAnkle, pose.feet[side[0]] ?? [0, 0, 0]);
    // the target in the hips' frame, relative to the hip joint
    const v = sub(qrot(hinv, sub(target, hipsPos)), skel.off[up]);
    const restX = skel.off[leg][0];
    const abduct = Math.atan2(v[0] - restX, Math.hypot(v[1], v[2])) / DEG;
    const [swing, knee] = legSolve(L1, L2, v[2], v[1]);
    const extra = pose.j[up] ?? [0, 0, 0];
    const sgn = side === 'Left' ? 1 : -1;
    rot[up] = qmul(qeuler(-swing, 0, abduct), qeuler(0, extra[1] * sgn, 0));
    rot[leg] = qeuler(knee, 0, 0);
    // keep the sole level in world space whatever the hips do
    const thighQ = qmul(hq, qmul(rot[up], rot[leg]));
    const inv = [-thighQ[0], -thighQ[1], -thighQ[2], thighQ[3]];
    const toe = pose.j[`${side}Foot`] ?? [0, 0, 0];
    rot[`${side}Foot`] = qmul(inv, qaxis([1, 0, 0], toe[0] * DEG));
  }
  for (const [hand, { axis, dir, w }] of Object.entries(pose.point ?? {})) {
    if (w <= 1e-4) continue;
    let wq = [0, 0, 0, 1];
    const chain = [];
    for (let n = PARENT[hand]; n; n = PARENT[n]) chain.unshift(n);
    for (const n of chain) wq = qmul(wq, rot[n] ?? [0, 0, 0, 1]);
    const local = qrot([-wq[0], -wq[1], -wq[2], wq[3]], norm(dir));
    rot[hand] = qslerp(rot[hand] ?? [0, 0, 0, 1], qarc(norm(axis), local), Math.min(1, w));
  }
  return { rot, hips: pose.hips };
}
void JOINTS;
