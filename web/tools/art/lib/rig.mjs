// The 24-joint humanoid skeleton shared by every champion. Lengths are in
// centimetres: the models hang under an `Armature` node scaled by 0.01.
import { DEG, add, qmul, qrot, qeuler } from './math.mjs';

export const JOINTS = [
  ['Hips', null],
  ['LeftUpLeg', 'Hips'],
  ['LeftLeg', 'LeftUpLeg'],
  ['LeftFoot', 'LeftLeg'],
  ['LeftToeBase', 'LeftFoot'],
  ['RightUpLeg', 'Hips'],
  ['RightLeg', 'RightUpLeg'],
  ['RightFoot', 'RightLeg'],
  ['RightToeBase', 'RightFoot'],
  ['Spine02', 'Hips'],
  ['Spine01', 'Spine02'],
  ['Spine', 'Spine01'],
  ['LeftShoulder', 'Spine'],
  ['LeftArm', 'LeftShoulder'],
  ['LeftForeArm', 'LeftArm'],
  ['LeftHand', 'LeftForeArm'],
  ['RightShoulder', 'Spine'],
  ['RightArm', 'RightShoulder'],
  ['RightForeArm', 'RightArm'],
  ['RightHand', 'RightForeArm'],
  ['neck', 'Spine'],
  ['Head', 'neck'],
  ['head_end', 'Head'],
  ['headfront', 'Head'],
];
export const JOINT_NAMES = JOINTS.map(([n]) => n);
export const PARENT = Object.fromEntries(JOINTS);
export const ARMATURE_SCALE = 0.01;

/**
 * Joint offsets (relative to the parent) for a body description. The bind pose
 * has every local rotation at identity, so these offsets alone shape it.
 */
export function buildSkeleton(b) {
  const foot = b.ankle;
  const hipY = foot + b.legLow + b.legUp + b.hipDrop;
  const splay = b.armSplay * DEG;
  const arm = (s) => [s * Math.sin(splay) * b.upperArm, -Math.cos(splay) * b.upperArm, 0];
  const fore = (s) => [s * Math.sin(splay * 0.8) * b.foreArm, -Math.cos(splay * 0.8) * b.foreArm, 1];
  const off = {
    Hips: [0, hipY, 0],
    Spine02: [0, b.spine[0], 0],
    Spine01: [0, b.spine[1], 0],
    Spine: [0, b.spine[2], 0],
    neck: [0, b.spine[3], 0],
    Head: [0, b.neckLen, 1],
    head_end: [0, b.headH, 0],
    headfront: [0, b.headH * 0.42, b.headH * 0.48],
  };
  for (const [side, s] of [
    ['Left', 1],
    ['Right', -1],
  ]) {
    off[`${side}UpLeg`] = [s * b.hipW, -b.hipDrop, 0];
    off[`${side}Leg`] = [s * 0.6, -b.legUp, 1];
    off[`${side}Foot`] = [0, -b.legLow, -1.5];
    off[`${side}ToeBase`] = [0, -foot + 1.5, b.footLen];
    off[`${side}Shoulder`] = [s * b.shoulderIn, b.spine[3] - 4, 0];
    off[`${side}Arm`] = [s * (b.shoulderW - b.shoulderIn), -2, 0];
    off[`${side}ForeArm`] = arm(s);
    off[`${side}Hand`] = fore(s);
  }
  const world = {};
  for (const [n, p] of JOINTS) world[n] = p ? add(world[p], off[n]) : off[n];
  return { off, world };
}

/** Forward kinematics: local rotations (quaternions) and a hips offset to world positions (cm). */
export function fk(skel, rot, hipsOffset = [0, 0, 0]) {
  const wq = {};
  const wp = {};
  for (const [n, p] of JOINTS) {
    const q = rot[n] ?? [0, 0, 0, 1];
    const t = n === 'Hips' ? add(skel.off.Hips, hipsOffset) : skel.off[n];
    if (!p) {
      wq[n] = q;
      wp[n] = t;
    } else {
      wq[n] = qmul(wq[p], q);
      wp[n] = add(wp[p], qrot(wq[p], t));
    }
  }
  return { wq, wp };
}

export { qeuler };
