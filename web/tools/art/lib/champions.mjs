// The four champions: body proportions, palettes and the parts that give each
// its own silhouette. Units are centimetres in the bind pose, facing +Z.
import { add, sub, scale, norm, lerp, smooth } from './math.mjs';
import { MeshBuilder, boneWeights, rigid } from './mesh.mjs';
import { JOINT_NAMES, buildSkeleton } from './rig.mjs';
import { CHAMPION_IDS } from '../../../src/types.ts';

export { CHAMPION_IDS as CHAMPIONS };

export const BODIES = {
  archer: {
    ankle: 8,
    legLow: 40,
    legUp: 39,
    hipDrop: 5,
    hipW: 8.5,
    spine: [8, 11, 12, 11],
    neckLen: 6,
    headH: 27,
    shoulderIn: 3,
    shoulderW: 17,
    upperArm: 26,
    foreArm: 24,
    armSplay: 14,
    footLen: 12,
  },
  mage: {
    ankle: 7,
    legLow: 36,
    legUp: 36,
    hipDrop: 5,
    hipW: 8,
    spine: [8, 10, 11, 10],
    neckLen: 5,
    headH: 28,
    shoulderIn: 3,
    shoulderW: 16,
    upperArm: 24,
    foreArm: 22,
    armSplay: 16,
    footLen: 11,
  },
  wizard: {
    ankle: 8,
    legLow: 41,
    legUp: 41,
    hipDrop: 5,
    hipW: 9,
    spine: [9, 12, 13, 11],
    neckLen: 6,
    headH: 28,
    shoulderIn: 3,
    shoulderW: 18.5,
    upperArm: 28,
    foreArm: 26,
    armSplay: 14,
    footLen: 13,
  },
  rogue: {
    ankle: 7,
    legLow: 38,
    legUp: 37,
    hipDrop: 5,
    hipW: 8.5,
    spine: [8, 11, 11, 10],
    neckLen: 5,
    headH: 27,
    shoulderIn: 3,
    shoulderW: 16.5,
    upperArm: 25,
    foreArm: 23,
    armSplay: 13,
    footLen: 12,
  },
};

export const PALETTES = {
  archer: {
    skin: 0xf0c09a,
    hair: 0xb0502c,
    eye: 0x1c140e,
    tunic: 0x3f8a3c,
    tunicDark: 0x2b5e2c,
    leaf: 0x86c05a,
    leather: 0x8a5a34,
    leatherDark: 0x5a3a22,
    boot: 0x4a3020,
    wood: 0x9a6430,
    gilt: 0xe3c074,
    string: 0xf0e6c8,
    fletch: 0xe8e0cc,
    legs: 0x5c4a36,
  },
  mage: {
    skin: 0xf2c6a4,
    hair: 0x3a2228,
    eye: 0x1c140e,
    robe: 0xc0243c,
    robeDark: 0x7a1426,
    trim: 0xe3c074,
    sash: 0x2a1a20,
    boot: 0x3a1e1a,
    glow: { hex: 0xffd36a, glow: true },
    glowCore: { hex: 0xfff4d0, glow: true },
    legs: 0x4a1a22,
  },
  wizard: {
    skin: 0xe6b896,
    beard: 0xece6dc,
    eye: 0x1c140e,
    robe: 0x3d4fae,
    robeDark: 0x27336f,
    hat: 0x34408f,
    hatBand: 0xe3c074,
    trim: 0xc9a356,
    wood: 0x7a5230,
    woodDark: 0x54361e,
    boot: 0x3a2a20,
    gem: { hex: 0xb79bff, glow: true },
    legs: 0x2a2f55,
  },
  rogue: {
    skin: 0xd9a47e,
    eye: 0xf0dca8,
    hood: 0x4e4870,
    hoodDark: 0x332d46,
    leather: 0x5e5080,
    mask: 0x241f30,
    sash: 0x9b6bff,
    boot: 0x2a2432,
    steel: 0xe4e8f0,
    hilt: 0x6a4a2a,
    gilt: 0xc9a356,
    legs: 0x3c3650,
  },
};

function palette(id) {
  const entries = Object.entries(PALETTES[id]);
  const cells = {};
  const list = entries.map(([name, v], i) => {
    cells[name] = i;
    return typeof v === 'number' ? { hex: v, glow: false } : v;
  });
  return { cells, list };
}

/** Weights that blend linearly between consecutive joints placed at ts along a sweep. */
function chain(joints, ts) {
  return (t) => {
    for (let i = 0; i + 1 < joints.length; i++) {
      if (t <= ts[i + 1]) {
        const k = smooth((t - ts[i]) / (ts[i + 1] - ts[i]));
        return [
          [joints[i], 1 - k],
          [joints[i + 1], k],
        ];
      }
    }
    return [[joints[joints.length - 1], 1]];
  };
}

// A tube between two points with a radius profile sampled at even steps.
// Profiles are resampled to at least seven rings so joints bend smoothly.
function tube(M, a, b, prof, cell, w, opts) {
  const n = Math.max(prof.length, 7);
  const radii = [];
  for (let i = 0; i < n; i++) {
    const x = (i / (n - 1)) * (prof.length - 1);
    const i0 = Math.min(prof.length - 2, Math.floor(x));
    const k = x - i0;
    radii.push([lerp(prof[i0][0], prof[i0 + 1][0], k), lerp(prof[i0][1], prof[i0 + 1][1], k)]);
  }
  const path = radii.map((_, i) => add(a, scale(sub(b, a), i / (n - 1))));
  M.sweep(path, radii, cell, w, { seg: 12, ...opts });
}

function buildBody(M, S, b, c, look) {
  const W = S.world;
  for (const side of ['Left', 'Right']) {
    const s = side === 'Left' ? 1 : -1;
    const up = `${side}UpLeg`;
    const leg = `${side}Leg`;
    const foot = `${side}Foot`;
    const toe = `${side}ToeBase`;
    const th = look.thigh ?? 7;
    tube(
      M,
      add(W[up], [0, 4, 0]),
      W[leg],
      [
        [th, th + 0.5],
        [th * 0.92, th],
        [th * 0.8, th * 0.85],
        [th * 0.66, th * 0.7],
      ],
      c[look.legs],
      boneWeights(up, 'Hips', leg, 0.35),
    );
    const bootTop = look.bootTop ?? 0.45;
    tube(
      M,
      W[leg],
      add(W[foot], [0, 1, 0]),
      [
        [th * 0.66, th * 0.7],
        [th * 0.62, th * 0.66],
        [th * 0.52, th * 0.56],
        [th * 0.44, th * 0.48],
      ],
      c[look.legs],
      (t) => boneWeights(leg, up, foot, 0.35)(t),
    );
    // boot shaft over the lower shin
    tube(
      M,
      add(W[leg], scale(sub(W[foot], W[leg]), bootTop)),
      add(W[foot], [0, -2, 0]),
      [
        [th * 0.68, th * 0.72],
        [th * 0.6, th * 0.64],
        [th * 0.58, th * 0.62],
      ],
      c.boot,
      boneWeights(leg, null, foot, 0.4),
      { seg: 10 },
    );
    // the sole rests on y = 0: each ring's centre sits one vertical radius up
    const fx = W[foot][0];
    const z0 = W[foot][2];
    const zt = W[toe][2];
    M.sweep(
      [
        [fx, 3.4, z0 - 5.5],
        [fx, 3.4, z0 - 4],
        [fx, 4.6, z0 + 1],
        [fx + s * 0.3, 3.4, zt],
        [fx + s * 0.5, 2.6, zt + 3],
        [fx + s * 0.5, 2.4, zt + 4],
      ],
      [
        [0, 0],
        [4.2, 3.4],
        [4.8, 4.6],
        [4.6, 3.4],
        [3.6, 2.6],
        [0, 0],
      ],
      c.boot,
      chain([foot, foot, toe], [0, 0.45, 0.8]),
      { up: [0, 1, 0], seg: 10 },
    );
  }
  // pelvis and torso
  const hw = b.hipW + 5.5;
  const ch = look.chest ?? 1;
  const torso = [
    add(W.Hips, [0, -9, 0]),
    add(W.Hips, [0, -3, 0]),
    W.Spine02,
    W.Spine01,
    W.Spine,
    add(W.Spine, [0, b.spine[3] * 0.55, 0]),
    add(W.neck, [0, 0.5, 0]),
  ];
  M.sweep(
    torso,
    [
      [hw * 0.85, 9],
      [hw, 10.5],
      [hw * 0.92, 10],
      [hw * 0.95 * ch, 10.5 * ch],
      [b.shoulderW * 0.95 * ch, 11 * ch],
      [b.shoulderW * 0.72, 9],
      [4.5, 4.5],
    ],
    c[look.torso],
    chain(['Hips', 'Hips', 'Spine02', 'Spine01', 'Spine', 'Spine', 'neck'], [0, 0.15, 0.3, 0.5, 0.7, 0.85, 1]),
    { seg: 14 },
  );
  // neck and head
  tube(
    M,
    W.neck,
    add(W.Head, [0, 3, 0]),
    [
      [4, 4],
      [3.8, 3.8],
      [3.8, 3.8],
    ],
    c.skin,
    chain(['Spine', 'neck', 'Head'], [0, 0.4, 1]),
  );
  const h = b.headH;
  const hc = add(W.Head, [0, h * 0.5, 1]);
  M.ellipsoid(hc, [h * 0.44, h * 0.52, h * 0.45], c.skin, chain(['Head', 'Head'], [0, 1]), { seg: 20, rings: 14 });
  for (const s of [1, -1]) {
    M.ellipsoid(add(hc, [s * h * 0.17, -h * 0.02, h * 0.4]), [h * 0.07, h * 0.1, h * 0.05], c.eye, rigid('Head'), {
      seg: 8,
      rings: 5,
      dir: [0, 1, 0],
    });
  }
  M.ellipsoid(add(hc, [0, -h * 0.14, h * 0.44]), [h * 0.05, h * 0.06, h * 0.05], c.skin, rigid('Head'), {
    seg: 6,
    rings: 4,
  });
  // arms
  for (const side of ['Left', 'Right']) {
    const sh = `${side}Shoulder`;
    const arm = `${side}Arm`;
    const fore = `${side}ForeArm`;
    const hand = `${side}Hand`;
    const ar = look.arm ?? 4.4;
    tube(
      M,
      add(W[arm], [0, 1.5, 0]),
      W[fore],
      [
        [ar * 1.15, ar * 1.2],
        [ar, ar],
        [ar * 0.9, ar * 0.9],
        [ar * 0.8, ar * 0.82],
      ],
      c[look.sleeve ?? look.torso],
      boneWeights(arm, sh, fore, 0.3),
    );
    tube(
      M,
      W[fore],
      W[hand],
      [
        [ar * 0.8, ar * 0.82],
        [ar * 0.76, ar * 0.8],
        [ar * 0.66, ar * 0.7],
        [ar * 0.6, ar * 0.62],
      ],
      c[look.fore ?? look.sleeve ?? look.torso],
      boneWeights(fore, arm, hand, 0.3),
    );
    const hd = norm(sub(W[hand], W[fore]));
    M.ellipsoid(
      add(W[hand], scale(hd, 4.5)),
      [3, 4.8, 3.4],
      c[look.glove ?? 'skin'],
      boneWeights(hand, fore, null, 0.2),
      { dir: hd, seg: 10, rings: 6 },
    );
    M.ellipsoid(
      add(W[arm], [0, 1, 0]),
      [ar * 1.5, ar * 1.3, ar * 1.5],
      c[look.pad ?? look.sleeve ?? look.torso],
      chain([sh, arm], [0, 1]),
      { seg: 10, rings: 6 },
    );
  }
  return hc;
}

// A skirt or robe from the waist down; each side follows its own thigh so walking reads.
function skirt(M, S, top, bottom, r0, r1, cell, { seg = 18, rings = 6, front = 1 } = {}) {
  const W = S.world;
  const path = [];
  const radii = [];
  for (let i = 0; i < rings; i++) {
    const t = i / (rings - 1);
    path.push([0, lerp(top, bottom, t), 0]);
    radii.push([lerp(r0[0], r1[0], t ** 0.8), lerp(r0[1], r1[1], t ** 0.8) * front]);
  }
  const legY = W.LeftUpLeg[1] + 4;
  const kneeY = W.LeftLeg[1];
  const start = M.vertexCount;
  M.sweep(path, radii, cell, () => [['Hips', 1]], { seg });
  // Below the hips the cloth splits between the legs like wide trousers, so a
  // stride or a seated pose carries the hem with the shins instead of through them.
  for (let v = start; v < M.vertexCount; v++) {
    const x = M.pos[v * 3];
    const y = M.pos[v * 3 + 1];
    const left = smooth((x + 5) / 10);
    const sides = [
      ['Left', left],
      ['Right', 1 - left],
    ].filter(([, w]) => w > 1e-3);
    const ws = [];
    if (y >= legY) ws.push(['Hips', 1]);
    else if (y >= kneeY) {
      const t = smooth((legY - y) / (legY - kneeY));
      ws.push(['Hips', 1 - t]);
      for (const [side, w] of sides) ws.push([`${side}UpLeg`, t * w]);
    } else {
      const t = Math.min(1, (kneeY - y) / Math.max(1, kneeY - bottom));
      for (const [side, w] of sides) ws.push([`${side}UpLeg`, (1 - 0.8 * t) * w], [`${side}Leg`, 0.8 * t * w]);
    }
    const keep = ws
      .filter(([, w]) => w > 1e-4)
      .sort((p, q) => q[1] - p[1])
      .slice(0, 4);
    const total = keep.reduce((sum, [, w]) => sum + w, 0);
    for (let i = 0; i < 4; i++) {
      const e = keep[i];
      M.jnt[v * 4 + i] = e ? M.jointIndex[e[0]] : 0;
      M.wgt[v * 4 + i] = e ? e[1] / total : 0;
    }
  }
}

function archerParts(M, S, b, c, hc) {
  const W = S.world;
  const h = b.headH;
  // hair cap, fringe and a long ponytail
  M.ellipsoid(add(hc, [0, h * 0.08, -h * 0.04]), [h * 0.48, h * 0.5, h * 0.48], c.hair, rigid('Head'), {
    seg: 16,
    rings: 10,
  });
  const pt = [
    add(hc, [0, h * 0.3, -h * 0.38]),
    add(hc, [0, h * 0.1, -h * 0.62]),
    add(hc, [0, -h * 0.3, -h * 0.66]),
    add(hc, [0, -h * 0.75, -h * 0.58]),
    add(hc, [0, -h * 1.15, -h * 0.52]),
  ];
  M.sweep(
    pt,
    [
      [4, 4],
      [5.5, 5],
      [4.6, 4.2],
      [3.2, 3],
      [0, 0],
    ],
    c.hair,
    chain(['Head', 'Head', 'neck', 'Spine'], [0, 0.3, 0.7, 1]),
    { up: [1, 0, 0], seg: 8 },
  );
  // leaf-green hood draped on the shoulders
  M.sweep(
    [add(W.Spine, [0, 2, -3]), add(W.neck, [0, -1, -3]), add(W.neck, [0, 3, -4])],
    [
      [b.shoulderW * 0.9, 11],
      [b.shoulderW * 0.62, 9],
      [7, 7],
    ],
    c.tunicDark,
    chain(['Spine', 'Spine', 'neck'], [0, 0.5, 1]),
    { seg: 14 },
  );
  // cape down the back
  M.sweep(
    [add(W.neck, [0, 0, -6]), add(W.Spine01, [0, 0, -12]), add(W.Hips, [0, -6, -13]), add(W.Hips, [0, -26, -15])],
    [
      [b.shoulderW * 0.7, 2],
      [b.shoulderW * 0.95, 2],
      [b.shoulderW * 1.05, 2],
      [b.shoulderW * 1.1, 1.5],
    ],
    c.leaf,
    chain(['Spine', 'Spine01', 'Hips', 'Hips'], [0, 0.35, 0.7, 1]),
    { seg: 12 },
  );
  // tunic skirt and belt
  skirt(M, S, W.Hips[1] + 2, W.Hips[1] - 24, [b.hipW + 6, 10.5], [b.hipW + 9, 12.5], c.tunic, { seg: 16, rings: 4 });
  tube(
    M,
    add(W.Hips, [0, 1, 0]),
    add(W.Hips, [0, 5, 0]),
    [
      [b.hipW + 6.4, 11],
      [b.hipW + 6.4, 11],
    ],
    c.leatherDark,
    rigid('Hips'),
    { seg: 16 },
  );
  // quiver across the back with fletchings poking over the right shoulder
  const q0 = add(W.Spine02, [7, -4, -13]);
  const q1 = add(W.Spine, [-9, 10, -14]);
  tube(
    M,
    q0,
    q1,
    [
      [4, 3.6],
      [4.4, 4],
      [4.4, 4],
      [4.8, 4.4],
    ],
    c.leather,
    chain(['Spine02', 'Spine'], [0, 1]),
    { seg: 10 },
  );
  const qd = norm(sub(q1, q0));
  for (const [dx, dz] of [
    [-1.6, 0],
    [1.6, 0.8],
    [0, -1.4],
  ]) {
    const a = add(q1, [dx, 0, dz]);
    M.sweep(
      [a, add(a, scale(qd, 8)), add(a, scale(qd, 12))],
      [
        [0.5, 0.5],
        [2.2, 0.3],
        [0, 0],
      ],
      c.fletch,
      rigid('Spine'),
      { seg: 4, up: [1, 0, 0] },
    );
  }
  // bracers
  for (const side of ['Left', 'Right']) {
    const f = W[`${side}ForeArm`];
    const hnd = W[`${side}Hand`];
    tube(
      M,
      add(f, scale(sub(hnd, f), 0.45)),
      add(f, scale(sub(hnd, f), 0.95)),
      [
        [3.4, 3.6],
        [3.3, 3.4],
        [3.1, 3.2],
      ],
      c.leather,
      rigid(`${side}ForeArm`),
    );
  }
  // longbow in the left hand: grip in the fist, limbs along Z curving toward the string
  const g = add(W.LeftHand, scale(norm(sub(W.LeftHand, W.LeftForeArm)), 4.5));
  const bow = [];
  const br = [];
  const N = 13;
  const half = 62;
  for (let i = 0; i < N; i++) {
    const t = (i / (N - 1)) * 2 - 1;
    const z = t * half;
    const bend = 12 * t * t;
    bow.push(add(g, [bend * 0.55, bend, z]));
    const thick = 1.9 - 1.1 * Math.abs(t);
    br.push(i === 0 || i === N - 1 ? [0, 0] : [thick * 1.2, thick]);
  }
  M.sweep(bow, br, c.wood, rigid('LeftHand'), { seg: 6, up: [0, 1, 0] });
  M.sweep(
    [bow[1], add(bow[1], scale(sub(bow[N - 2], bow[1]), 0.5)), bow[N - 2]],
    [
      [0.35, 0.35],
      [0.35, 0.35],
      [0.35, 0.35],
    ],
    c.string,
    rigid('LeftHand'),
    { seg: 4 },
  );
  for (const tip of [bow[1], bow[N - 2]])
    M.ellipsoid(tip, [1.3, 1.3, 1.3], c.gilt, rigid('LeftHand'), { seg: 6, rings: 4 });
  tube(
    M,
    add(g, [0, 0, -5]),
    add(g, [0, 0, 5]),
    [
      [2.3, 2.3],
      [2.5, 2.5],
      [2.3, 2.3],
    ],
    c.leatherDark,
    rigid('LeftHand'),
    { seg: 8, up: [0, 1, 0] },
  );
}

function mageParts(M, S, b, c, hc) {
  const W = S.world;
  const h = b.headH;
  M.ellipsoid(add(hc, [0, h * 0.1, -h * 0.05]), [h * 0.47, h * 0.48, h * 0.47], c.hair, rigid('Head'), {
    seg: 14,
    rings: 8,
  });
  // cowl: a pointed hood folded back, open at the face
  M.sweep(
    [
      add(hc, [0, -h * 0.35, -h * 0.2]),
      add(hc, [0, h * 0.05, -h * 0.3]),
      add(hc, [0, h * 0.45, -h * 0.28]),
      add(hc, [0, h * 0.62, -h * 0.5]),
      add(hc, [0, h * 0.5, -h * 0.95]),
    ],
    [
      [h * 0.55, h * 0.42],
      [h * 0.56, h * 0.46],
      [h * 0.46, h * 0.38],
      [h * 0.25, h * 0.2],
      [0, 0],
    ],
    c.robeDark,
    chain(['neck', 'Head', 'Head'], [0, 0.3, 1]),
    { seg: 14 },
  );
  // tall collar with gilt trim
  tube(
    M,
    add(W.Spine, [0, b.spine[3] * 0.35, -1]),
    add(W.neck, [0, 4, -2]),
    [
      [b.shoulderW * 0.75, 10],
      [h * 0.42, h * 0.36],
      [h * 0.5, h * 0.42],
    ],
    c.robe,
    chain(['Spine', 'neck'], [0, 1]),
    { seg: 14 },
  );
  // floor-length robe with a gilt hem and a dark sash
  skirt(M, S, W.Hips[1] + 4, 3, [b.hipW + 6.5, 11], [b.hipW + 16, 19], c.robe, { seg: 18, rings: 7 });
  skirt(M, S, 8, 1.5, [b.hipW + 15.4, 18.4], [b.hipW + 16.6, 19.6], c.trim, { seg: 18, rings: 2 });
  tube(
    M,
    add(W.Hips, [0, 2, 0]),
    add(W.Hips, [0, 7, 0]),
    [
      [b.hipW + 6.8, 11.4],
      [b.hipW + 6.6, 11.2],
    ],
    c.sash,
    rigid('Hips'),
    { seg: 16 },
  );
  M.ellipsoid(add(W.Hips, [0, 4.5, 11.5]), [2.8, 2.8, 1.5], c.trim, rigid('Hips'), { seg: 8, rings: 5 });
  // bell sleeves, gilt cuffs
  for (const side of ['Left', 'Right']) {
    const f = W[`${side}ForeArm`];
    const hnd = W[`${side}Hand`];
    tube(
      M,
      f,
      add(f, scale(sub(hnd, f), 0.95)),
      [
        [5, 5],
        [6.4, 6.4],
        [7.6, 7.6],
        [8.4, 8.4],
      ],
      c.robe,
      boneWeights(`${side}ForeArm`, `${side}Arm`, null, 0.3),
      { seg: 12 },
    );
    tube(
      M,
      add(f, scale(sub(hnd, f), 0.9)),
      add(f, scale(sub(hnd, f), 1.0)),
      [
        [8.6, 8.6],
        [8.6, 8.6],
      ],
      c.trim,
      rigid(`${side}ForeArm`),
      { seg: 12 },
    );
  }
  // a floating ember orb held in the right hand
  const hd = norm(sub(W.RightHand, W.RightForeArm));
  const o = add(W.RightHand, scale(hd, 13));
  M.ellipsoid(o, [7, 7, 7], c.glow, rigid('RightHand'), { seg: 12, rings: 8 });
  M.ellipsoid(o, [4, 4, 4], c.glowCore, rigid('RightHand'), { seg: 8, rings: 6 });
  // a small gilt circlet
  tube(
    M,
    add(hc, [0, h * 0.22, 0]),
    add(hc, [0, h * 0.3, 0]),
    [
      [h * 0.47, h * 0.48],
      [h * 0.47, h * 0.48],
    ],
    c.trim,
    rigid('Head'),
    { seg: 16 },
  );
}

function wizardParts(M, S, b, c, hc) {
  const W = S.world;
  const h = b.headH;
  // wide-brimmed hat with a tall cone that bends back at the tip
  const brimY = hc[1] + h * 0.3;
  M.sweep(
    [
      [hc[0], brimY - 1, hc[2]],
      [hc[0], brimY, hc[2]],
      [hc[0], brimY + 1.2, hc[2]],
    ],
    [
      [h * 1.05, h * 1.05],
      [h * 1.08, h * 1.08],
      [h * 0.5, h * 0.5],
    ],
    c.hat,
    rigid('Head'),
    { seg: 20 },
  );
  M.sweep(
    [
      [hc[0], brimY - 1.2, hc[2]],
      [hc[0], brimY - 1.1, hc[2]],
    ],
    [
      [h * 1.05, h * 1.05],
      [0, 0],
    ],
    c.hat,
    rigid('Head'),
    { seg: 20 },
  );
  const cone = [];
  const cr = [];
  for (let i = 0; i <= 8; i++) {
    const t = i / 8;
    cone.push([hc[0], brimY + t * h * 1.75, hc[2] - 14 * t * t * t]);
    cr.push(i === 8 ? [0, 0] : [h * 0.52 * (1 - t) ** 0.9 + 0.6, h * 0.52 * (1 - t) ** 0.9 + 0.6]);
  }
  M.sweep(cone, cr, c.hat, rigid('Head'), { seg: 16 });
  tube(
    M,
    [hc[0], brimY + 1, hc[2]],
    [hc[0], brimY + 5.5, hc[2] - 0.2],
    [
      [h * 0.52, h * 0.52],
      [h * 0.47, h * 0.47],
    ],
    c.hatBand,
    rigid('Head'),
    { seg: 16 },
  );
  // long beard from the chin to the belly, and brows
  const chin = add(hc, [0, -h * 0.28, h * 0.3]);
  M.sweep(
    [
      add(chin, [0, h * 0.15, -2]),
      add(chin, [0, -2, 2]),
      add(chin, [0, -14, 4]),
      add(chin, [0, -28, 5]),
      add(chin, [0, -36, 3]),
    ],
    [
      [h * 0.4, h * 0.22],
      [h * 0.42, h * 0.26],
      [h * 0.34, h * 0.2],
      [h * 0.2, h * 0.12],
      [0, 0],
    ],
    c.beard,
    chain(['Head', 'Head', 'neck', 'Spine'], [0, 0.3, 0.6, 1]),
    { seg: 12 },
  );
  M.sweep(
    [
      add(hc, [-h * 0.34, h * 0.12, h * 0.36]),
      add(hc, [0, h * 0.08, h * 0.44]),
      add(hc, [h * 0.34, h * 0.12, h * 0.36]),
    ],
    [
      [1.4, 1.2],
      [1.6, 1.4],
      [1.4, 1.2],
    ],
    c.beard,
    rigid('Head'),
    { seg: 6, up: [0, 1, 0] },
  );
  // floor-length robe with a gilt hem and rope belt
  skirt(M, S, W.Hips[1] + 4, 3, [b.hipW + 6.5, 11], [b.hipW + 14, 17], c.robe, { seg: 18, rings: 7 });
  skirt(M, S, 7, 1.5, [b.hipW + 13.4, 16.4], [b.hipW + 14.6, 17.6], c.trim, { seg: 18, rings: 2 });
  tube(
    M,
    add(W.Hips, [0, 2, 0]),
    add(W.Hips, [0, 5, 0]),
    [
      [b.hipW + 6.8, 11.4],
      [b.hipW + 6.6, 11.2],
    ],
    c.trim,
    rigid('Hips'),
    { seg: 16 },
  );
  for (const side of ['Left', 'Right']) {
    const f = W[`${side}ForeArm`];
    const hnd = W[`${side}Hand`];
    tube(
      M,
      f,
      add(f, scale(sub(hnd, f), 0.95)),
      [
        [5.2, 5.2],
        [6.2, 6.2],
        [7.2, 7.2],
        [7.8, 7.8],
      ],
      c.robeDark,
      boneWeights(`${side}ForeArm`, `${side}Arm`, null, 0.3),
      { seg: 12 },
    );
  }
  // gnarled staff in the right hand, foot on the floor, a knot and a glowing gem on top
  const g = add(W.RightHand, scale(norm(sub(W.RightHand, W.RightForeArm)), 4.5));
  const top = [g[0] - 2, 178, g[2] + 2];
  const foot = [g[0] + 1, 1, g[2]];
  const staff = [];
  const sr = [];
  for (let i = 0; i <= 10; i++) {
    const t = i / 10;
    const p = add(foot, scale(sub(top, foot), t));
    staff.push(add(p, [Math.sin(t * 9) * 0.8, 0, Math.cos(t * 7) * 0.6]));
    sr.push([1.7 + 0.4 * t, 1.7 + 0.4 * t]);
  }
  M.sweep(staff, sr, c.wood, rigid('RightHand'), { seg: 7 });
  const knot = [
    [0, -3, 0],
    [3.5, 3, 0.5],
    [0, 9, -0.5],
    [-3.5, 13, 0],
    [-1, 17, 0.5],
  ].map((d) => add(top, d));
  M.sweep(
    knot,
    [
      [2.4, 2.4],
      [2.2, 2.2],
      [2.2, 2.2],
      [2, 2],
      [0, 0],
    ],
    c.woodDark,
    rigid('RightHand'),
    { seg: 7 },
  );
  M.ellipsoid(add(top, [0, 9, 0]), [5.5, 7, 5.5], c.gem, rigid('RightHand'), { seg: 10, rings: 7 });
}

function rogueParts(M, S, b, c, hc) {
  const W = S.world;
  const h = b.headH;
  // deep hood with a point trailing back, and a face mask up to the nose
  M.sweep(
    [
      add(hc, [0, -h * 0.3, -h * 0.08]),
      add(hc, [0, h * 0.1, -h * 0.1]),
      add(hc, [0, h * 0.45, -h * 0.12]),
      add(hc, [0, h * 0.58, -h * 0.45]),
      add(hc, [0, h * 0.35, -h * 0.95]),
    ],
    [
      [h * 0.56, h * 0.54],
      [h * 0.57, h * 0.56],
      [h * 0.48, h * 0.47],
      [h * 0.26, h * 0.22],
      [0, 0],
    ],
    c.hood,
    chain(['neck', 'Head', 'Head'], [0, 0.3, 1]),
    { seg: 16 },
  );
  M.sweep(
    [
      add(hc, [0, -h * 0.5, h * 0.02]),
      add(hc, [0, -h * 0.3, h * 0.08]),
      add(hc, [0, -h * 0.08, h * 0.1]),
      add(hc, [0, -h * 0.04, h * 0.1]),
    ],
    [
      [h * 0.42, h * 0.42],
      [h * 0.46, h * 0.44],
      [h * 0.47, h * 0.43],
      [0, 0],
    ],
    c.mask,
    chain(['neck', 'Head'], [0, 0.5]),
    { seg: 14 },
  );
  // short mantle over the shoulders
  M.sweep(
    [add(W.Spine, [0, 1, -1]), add(W.neck, [0, -2, -1]), add(W.neck, [0, 3, -1])],
    [
      [b.shoulderW + 2, 13],
      [b.shoulderW * 0.8, 11],
      [6, 6],
    ],
    c.hoodDark,
    chain(['Spine', 'Spine', 'neck'], [0, 0.5, 1]),
    { seg: 14 },
  );
  // belted jerkin tails and a storm-violet sash
  skirt(M, S, W.Hips[1] + 2, W.Hips[1] - 20, [b.hipW + 6, 10.5], [b.hipW + 8, 12], c.leather, { seg: 16, rings: 4 });
  tube(
    M,
    add(W.Hips, [0, 1, 0]),
    add(W.Hips, [0, 6, 0]),
    [
      [b.hipW + 6.6, 11.2],
      [b.hipW + 6.4, 11],
    ],
    c.sash,
    rigid('Hips'),
    { seg: 16 },
  );
  M.sweep(
    [add(W.Hips, [6, 3, 10]), add(W.Hips, [8, -6, 11]), add(W.Hips, [9, -14, 10])],
    [
      [2.4, 0.8],
      [2.2, 0.8],
      [0, 0],
    ],
    c.sash,
    rigid('Hips'),
    { seg: 6 },
  );
  for (const side of ['Left', 'Right']) {
    const f = W[`${side}ForeArm`];
    const hnd = W[`${side}Hand`];
    tube(
      M,
      add(f, scale(sub(hnd, f), 0.4)),
      add(f, scale(sub(hnd, f), 0.95)),
      [
        [3.6, 3.8],
        [3.5, 3.6],
        [3.3, 3.4],
      ],
      c.hoodDark,
      rigid(`${side}ForeArm`),
    );
    // knife in each fist: blade forward out of the fist, hilt and guard
    const hd = norm(sub(hnd, f));
    const g = add(hnd, scale(hd, 4.5));
    const grip0 = add(g, [0, 0, -3.5]);
    const guard = add(g, [0, 0, 3.5]);
    tube(
      M,
      grip0,
      guard,
      [
        [1.2, 1.2],
        [1.3, 1.3],
        [1.2, 1.2],
      ],
      c.hilt,
      rigid(`${side}Hand`),
      { seg: 6, up: [0, 1, 0] },
    );
    M.sweep(
      [add(guard, [-3, 0, 0]), add(guard, [3, 0, 0])].map((p) => p),
      [
        [1, 1],
        [1, 1],
      ],
      c.gilt,
      rigid(`${side}Hand`),
      { seg: 6 },
    );
    M.sweep(
      [guard, add(guard, [0, 0, 10]), add(guard, [0, 0.4, 20]), add(guard, [0, 0.6, 25])],
      [
        [0.6, 2.3],
        [0.6, 2.5],
        [0.5, 1.6],
        [0, 0],
      ],
      c.steel,
      rigid(`${side}Hand`),
      { seg: 6, up: [0, 1, 0] },
    );
  }
}

const EXTRA = { archer: archerParts, mage: mageParts, wizard: wizardParts, rogue: rogueParts };
const LOOK = {
  archer: {
    torso: 'tunic',
    sleeve: 'tunic',
    fore: 'tunic',
    legs: 'legs',
    glove: 'leatherDark',
    arm: 4.2,
    thigh: 6.6,
    bootTop: 0.3,
  },
  mage: { torso: 'robe', sleeve: 'robe', legs: 'legs', arm: 4.2, thigh: 5, chest: 0.95 },
  wizard: { torso: 'robe', sleeve: 'robe', legs: 'legs', arm: 4.6, thigh: 5.4, chest: 1.05 },
  rogue: {
    torso: 'leather',
    sleeve: 'hoodDark',
    fore: 'leather',
    legs: 'legs',
    glove: 'mask',
    arm: 4.2,
    thigh: 6.6,
    bootTop: 0.4,
  },
};

/**
 * Segments per cross-section, as a share of what each part asks for. The
 * figures stand about 45 px tall, where finer tubes add triangles smaller than
 * a pixel; a software rasteriser pays for each one, so half the segments
 * halve a champion's drawing cost without a visible change.
 */
const DETAIL = 0.5;

/** Builds a champion's skeleton, skinned mesh and palette. */
export function buildChampion(id) {
  const b = BODIES[id];
  const S = buildSkeleton(b);
  const { cells, list } = palette(id);
  const jointIndex = Object.fromEntries(JOINT_NAMES.map((n, i) => [n, i]));
  const M = new MeshBuilder(jointIndex, { detail: DETAIL });
  const hc = buildBody(M, S, b, cells, LOOK[id]);
  EXTRA[id](M, S, b, cells, hc);
  return { id, body: b, skel: S, mesh: M, palette: list };
}
