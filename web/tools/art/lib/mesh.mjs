// Builds one skinned mesh from swept primitives. Texture coordinates do not
// unwrap the surface: each vertex samples its colour cell at a spot picked by
// its bind-pose normal, so the palette texture carries baked light and rim.
import { add, sub, scale, dot, cross, norm, len } from './math.mjs';

// 32 px cells: a figure stands about 45 px tall, and the software GL keeps the
// palette more than twice over, so 64 px cells cost 6 MB for nothing seen.
export const CELL = 32;
export const CELLS = 8;
export const TEX = CELL * CELLS;
/** Pixels from a cell's centre used for the normal lookup. */
export const SPREAD = (CELL * 11) / 32;

export class MeshBuilder {
  /** `detail` scales every cross-section's and ellipsoid's segment count. */
  constructor(jointIndex, { detail = 1 } = {}) {
    this.jointIndex = jointIndex;
    this.detail = detail;
    this.pos = [];
    this.nrm = [];
    this.uv = [];
    this.jnt = [];
    this.wgt = [];
    this.idx = [];
  }

  get vertexCount() {
    return this.pos.length / 3;
  }

  vertex(p, n, cell, weights) {
    const cx = cell % CELLS;
    const cy = Math.floor(cell / CELLS);
    const u = (cx * CELL + CELL / 2 + SPREAD * n[0]) / TEX;
    const v = (cy * CELL + CELL / 2 - SPREAD * n[1]) / TEX;
    this.pos.push(p[0], p[1], p[2]);
    this.nrm.push(n[0], n[1], n[2]);
    this.uv.push(u, v);
    const ws = [...weights]
      .filter(([, w]) => w > 1e-4)
      .sort((a, b) => b[1] - a[1])
      .slice(0, 4);
    const total = ws.reduce((s, [, w]) => s + w, 0);
    for (let i = 0; i < 4; i++) {
      const e = ws[i];
      const j = e ? this.jointIndex[e[0]] : 0;
      if (j === undefined) throw new Error(`unknown joint ${e?.[0]}`);
      this.jnt.push(j);
      this.wgt.push(e ? e[1] / total : 0);
    }
    return this.vertexCount - 1;
  }

  /**
   * Sweeps an elliptical cross-section along a path. radii[i] = [side, front]
   * half-widths at path[i]; a zero radius at either end closes it with a pole.
   * weights(t) gives [[joint, w], ...] for t in 0..1 along the path.
   */
  sweep(path, radii, cell, weights, { seg: segAsked = 10, up = [0, 0, 1] } = {}) {
    const seg = this.segments(segAsked);
    const n = path.length;
    const L = [0];
    for (let i = 1; i < n; i++) L.push(L[i - 1] + len(sub(path[i], path[i - 1])));
    const total = L[n - 1] || 1;
    const rings = [];
    for (let i = 0; i < n; i++) {
      const a = path[Math.max(0, i - 1)];
      const b = path[Math.min(n - 1, i + 1)];
      const d = norm(sub(b, a));
      let hint = up;
      if (Math.abs(dot(hint, d)) > 0.95) hint = Math.abs(d[1]) > 0.9 ? [0, 0, 1] : [0, 1, 0];
      const f = norm(sub(hint, scale(d, dot(hint, d))));
      const s = cross(f, d);
      const [rx, rz] = radii[i];
      const t = L[i] / total;
      const w = weights(t, path[i]);
      const ra = radii[Math.max(0, i - 1)];
      const rb = radii[Math.min(n - 1, i + 1)];
      const dl = Math.max(1e-6, L[Math.min(n - 1, i + 1)] - L[Math.max(0, i - 1)]);
      const slope = ((rb[0] + rb[1]) / 2 - (ra[0] + ra[1]) / 2) / dl;
      if (rx < 1e-6 && rz < 1e-6) {
        const pole = i === 0 ? scale(d, -1) : d;
        rings.push([this.vertex(path[i], pole, cell, w)]);
        continue;
      }
      const ring = [];
      for (let k = 0; k < seg; k++) {
        const th = (2 * Math.PI * k) / seg;
        const c = Math.cos(th);
        const si = Math.sin(th);
        const p = add(path[i], add(scale(s, rx * c), scale(f, rz * si)));
        const nr = norm(add(scale(s, c / Math.max(rx, 1e-3)), scale(f, si / Math.max(rz, 1e-3))));
        const nn = norm(sub(nr, scale(d, slope)));
        ring.push(this.vertex(p, nn, cell, w));
      }
      rings.push(ring);
    }
    for (let i = 0; i + 1 < n; i++) {
      const A = rings[i];
      const B = rings[i + 1];
      if (A.length === 1 && B.length === 1) continue;
      if (A.length === 1) {
        for (let k = 0; k < seg; k++) this.idx.push(A[0], B[(k + 1) % seg], B[k]);
      } else if (B.length === 1) {
        for (let k = 0; k < seg; k++) this.idx.push(A[k], A[(k + 1) % seg], B[0]);
      } else {
        for (let k = 0; k < seg; k++) {
          const k1 = (k + 1) % seg;
          this.idx.push(A[k], A[k1], B[k1], A[k], B[k1], B[k]);
        }
      }
    }
  }

  segments(asked) {
    return Math.max(4, Math.round(asked * this.detail));
  }

  /** An ellipsoid (radii along side, axis, front) whose axis runs from centre along dir. */
  ellipsoid(center, [rx, ry, rz], cell, weights, { dir = [0, 1, 0], up = [0, 0, 1], seg = 12, rings = 8 } = {}) {
    const d = norm(dir);
    const path = [];
    const radii = [];
    rings = this.segments(rings);
    for (let k = 0; k <= rings; k++) {
      const phi = (Math.PI * k) / rings;
      path.push(add(center, scale(d, -Math.cos(phi) * ry)));
      const s = Math.sin(phi);
      radii.push([rx * s, rz * s]);
    }
    this.sweep(path, radii, cell, weights, { seg, up });
  }
}

/** Weights along a bone from joint j: blend into the parent at the start and the child at the end. */
export function boneWeights(j, parent, child, blend = 0.3) {
  return (t) => {
    const w = [[j, 1]];
    if (parent && t < blend) {
      const p = 0.5 * (1 - t / blend);
      w[0][1] -= p;
      w.push([parent, p]);
    }
    if (child && t > 1 - blend) {
      const c = 0.5 * ((t - (1 - blend)) / blend);
      w[0][1] -= c;
      w.push([child, c]);
    }
    return w;
  };
}

export const rigid = (j) => () => [[j, 1]];
