// The twelve role clips of every champion, authored as key poses plus periodic
// layers. Loops use whole-cycle waves so the last frame meets the first.
import { P, mix, plus, track, wave, resolve } from './pose.mjs';
import { FPS } from './gltf.mjs';
import { rng } from './math.mjs';
import { ROLES } from '../../../src/types.ts';

export { ROLES };
export const LOOPS = new Set(['idle', 'aim', 'reposition', 'sleep']);

export const LENGTHS = {
  archer: {
    idle: 4.033,
    alert: 4.033,
    aim: 5.033,
    attack: 5.033,
    attack_crit: 7.333,
    attack_boss: 3.4,
    celebrate: 1.567,
    emote: 4.133,
    reposition: 3.033,
    miss: 2.033,
    sleep: 17.333,
    ascend: 1.867,
  },
  mage: {
    idle: 1.7,
    alert: 4.033,
    aim: 2.7,
    attack: 2.3,
    attack_crit: 4.333,
    attack_boss: 3.033,
    celebrate: 6.033,
    emote: 6.2,
    reposition: 3.033,
    miss: 1.667,
    sleep: 17.333,
    ascend: 1.867,
  },
  wizard: {
    idle: 4.033,
    alert: 4.033,
    aim: 2.7,
    attack: 2.3,
    attack_crit: 4.333,
    attack_boss: 3.033,
    celebrate: 8.6,
    emote: 2.033,
    reposition: 4.233,
    miss: 1.667,
    sleep: 5.767,
    ascend: 1.867,
  },
  rogue: {
    idle: 1.7,
    alert: 4.033,
    aim: 4.033,
    attack: 4.333,
    attack_crit: 1.233,
    attack_boss: 4.367,
    celebrate: 1.567,
    emote: 3.333,
    reposition: 2.9,
    miss: 1.667,
    sleep: 17.333,
    ascend: 1.867,
  },
};

// Temperament: how far and how sharply each champion moves. `pace` scales key times.
const STYLE = {
  archer: { pace: 1, amp: 1, ease: 'smooth', twitch: 0 },
  mage: { pace: 1.1, amp: 1.1, ease: 'smooth', twitch: 0 },
  wizard: { pace: 1.35, amp: 0.8, ease: 'smooth', twitch: 0 },
  rogue: { pace: 0.7, amp: 1.2, ease: 'snap', twitch: 1 },
};

const feet = (spread, back = 0) => ({ L: [spread, 0, back], R: [-spread, 0, -back] });
// the wizard's staff runs along the bind +Y through his right fist
const staff = (dir, w = 1) => ({ RightHand: { axis: [0, 1, 0], dir, w } });

// Stances: the pose each champion returns to, and its weapon-ready pose.
const STAND = {
  archer: P(
    {
      Spine: [3, 0, 0],
      Head: [2, 0, 0],
      LeftArm: [-12, 0, -8],
      LeftForeArm: [-45, 0, 0],
      LeftHand: [0, 70, 20],
      RightArm: [2, 0, -8],
      RightForeArm: [-15, 0, 0],
    },
    [0, 0, 0],
    feet(3),
  ),
  mage: P(
    {
      Spine: [6, -6, 0],
      Spine01: [2, 0, 0],
      Head: [-2, 8, 0],
      LeftArm: [-38, 0, 14],
      LeftForeArm: [-60, 0, 0],
      LeftHand: [10, 0, -10],
      RightArm: [-44, 0, 12],
      RightForeArm: [-62, 0, 0],
      RightHand: [0, 0, 0],
      Hips: [0, 6, 0],
    },
    [0, -3, 0],
    feet(5, 4),
  ),
  wizard: P(
    {
      Spine02: [4, 0, 0],
      Spine: [6, 0, 0],
      neck: [6, 0, 0],
      Head: [2, 0, 0],
      LeftArm: [-28, 0, -14],
      LeftForeArm: [-75, 0, 0],
      LeftHand: [0, 0, -10],
      RightArm: [-18, 0, 4],
      RightForeArm: [-28, 0, 0],
    },
    [0, 0, 0],
    feet(4),
    staff([-0.04, 1, 0.08]),
  ),
  rogue: P(
    {
      Hips: [8, -12, 0],
      Spine02: [6, 0, 0],
      Spine: [10, 6, 0],
      neck: [-4, 0, 0],
      Head: [-8, 6, 0],
      LeftArm: [-40, 0, 22],
      LeftForeArm: [-70, 0, 0],
      LeftHand: [0, 0, 0],
      RightArm: [-28, 0, 26],
      RightForeArm: [-85, 0, 0],
      RightHand: [0, 0, 0],
    },
    [0, -9, 0],
    feet(10, 6),
  ),
};

const READY = {
  archer: P(
    {
      Spine: [2, 18, 0],
      Head: [-6, 10, 0],
      LeftArm: [-60, 0, 10],
      LeftForeArm: [-20, 0, 0],
      LeftHand: [0, 60, 60],
      RightArm: [-40, 0, 10],
      RightForeArm: [-80, 0, 0],
    },
    [0, -2, 0],
    feet(6, 4),
  ),
  mage: P(
    {
      Spine: [2, -10, 0],
      Head: [-10, 8, 0],
      LeftArm: [-60, 0, 20],
      LeftForeArm: [-40, 0, 0],
      LeftHand: [30, 0, 0],
      RightArm: [-70, 0, 10],
      RightForeArm: [-50, 0, 0],
      Hips: [0, 10, 0],
    },
    [0, -4, 0],
    feet(8, 6),
  ),
  wizard: P(
    {
      Spine: [0, 0, 0],
      neck: [0, 0, 0],
      Head: [-10, 0, 0],
      LeftArm: [-50, 0, 20],
      LeftForeArm: [-30, 0, 0],
      LeftHand: [20, 0, 0],
      RightArm: [-50, 0, 12],
      RightForeArm: [-40, 0, 0],
    },
    [0, -2, 0],
    feet(6, 4),
    staff([-0.1, 0.9, 0.4]),
  ),
  rogue: P(
    {
      Hips: [12, -15, 0],
      Spine: [12, 10, 0],
      Head: [-14, 8, 0],
      LeftArm: [-55, 0, 30],
      LeftForeArm: [-60, 0, 0],
      RightArm: [-20, 0, 40],
      RightForeArm: [-100, 0, 0],
    },
    [0, -14, 2],
    feet(12, 8),
  ),
};

// Full draw / charge / cocked throw.
const AIM = {
  archer: P(
    {
      Spine: [-4, 34, 0],
      neck: [0, 6, 0],
      Head: [-14, 20, -4],
      LeftArm: [-75, -10, 70],
      LeftForeArm: [-5, 0, 0],
      LeftHand: [0, 0, 90],
      RightArm: [-70, 20, 70],
      RightForeArm: [-135, 0, 0],
      RightHand: [0, 0, 0],
    },
    [0, -2, 0],
    feet(9, 6),
  ),
  mage: P(
    {
      Spine: [-4, 8, 0],
      Head: [-14, -8, 0],
      LeftArm: [-40, 0, 40],
      LeftForeArm: [-95, 0, 0],
      LeftHand: [20, 0, 0],
      RightArm: [-30, 0, 50],
      RightForeArm: [-110, 0, 0],
      RightHand: [0, 0, 0],
      Hips: [0, 6, 0],
    },
    [0, -6, 0],
    feet(7, 5),
  ),
  wizard: P(
    {
      Spine: [-6, -10, 0],
      Head: [-18, 0, 0],
      LeftArm: [-70, 0, 50],
      LeftForeArm: [-10, 0, 0],
      LeftHand: [50, 0, 0],
      RightArm: [-30, 0, 95],
      RightForeArm: [-50, 0, 0],
    },
    [0, -3, 0],
    feet(7, 5),
    staff([-0.15, 1, 0.15]),
  ),
  rogue: P(
    {
      Hips: [10, -20, 0],
      Spine: [0, -25, 0],
      Head: [-16, 20, 0],
      LeftArm: [-80, 0, 30],
      LeftForeArm: [-30, 0, 0],
      RightArm: [-10, 40, 120],
      RightForeArm: [-110, 0, 0],
      RightHand: [40, 0, 0],
    },
    [0, -14, 0],
    feet(12, 8),
  ),
};

// The pose just after letting go.
const RELEASE = {
  archer: P(
    {
      Spine: [-4, 34, 0],
      neck: [0, 6, 0],
      Head: [-14, 20, -4],
      LeftArm: [-75, -10, 72],
      LeftForeArm: [-8, 0, 0],
      LeftHand: [0, 0, 90],
      RightArm: [-15, 25, 118],
      RightForeArm: [-18, 0, 0],
      RightHand: [0, 0, 30],
    },
    [0, -2, -1],
    feet(9, 6),
  ),
  mage: P(
    {
      Spine: [-6, -16, 6],
      Head: [-20, -10, 0],
      LeftArm: [-20, 0, 35],
      LeftForeArm: [-50, 0, 0],
      LeftHand: [-30, 0, 0],
      RightArm: [-60, 0, 115],
      RightForeArm: [-5, 0, 0],
      RightHand: [-30, 0, 0],
      Hips: [0, -6, 0],
    },
    [0, -4, 3],
    feet(8, 7),
  ),
  wizard: P(
    {
      Spine: [4, -12, 4],
      Head: [-14, -8, 0],
      LeftArm: [-40, 0, 40],
      LeftForeArm: [-30, 0, 0],
      LeftHand: [40, 0, 0],
      RightArm: [-70, 0, 80],
      RightForeArm: [-5, 0, 0],
    },
    [0, -5, 4],
    feet(7, 8),
    staff([0.35, 0.75, 0.55]),
  ),
  rogue: P(
    {
      Hips: [20, 10, 0],
      Spine: [25, 25, 0],
      Head: [-20, -10, 0],
      LeftArm: [-30, 0, 40],
      LeftForeArm: [-50, 0, 0],
      RightArm: [-100, -20, 20],
      RightForeArm: [-10, 0, 0],
      RightHand: [-20, 0, 0],
    },
    [0, -16, 6],
    feet(12, 12),
  ),
};

const HIT = (id) =>
  plus(
    STAND[id],
    P(
      {
        Spine02: [-10, 0, 0],
        Spine: [-14, -8, 4],
        neck: [-10, 0, 0],
        Head: [-12, -10, 6],
        LeftArm: [-20, 0, 30],
        LeftForeArm: [-40, 0, 0],
        RightArm: [-30, 0, 35],
        RightForeArm: [-50, 0, 0],
      },
      [0, -3, -6],
      {},
    ),
  );

const SIT = (skel) => {
  const drop = skel.off.Hips[1] - 15;
  return P(
    {
      Hips: [-14, 0, 0],
      Spine02: [8, 0, 0],
      Spine01: [8, 0, 0],
      Spine: [10, 0, 0],
      neck: [14, 0, 0],
      Head: [22, 0, 6],
      LeftArm: [-40, 0, 4],
      LeftForeArm: [-50, 0, 0],
      RightArm: [-42, 0, 4],
      RightForeArm: [-48, 0, 0],
    },
    [0, -drop, -8],
    { L: [8, 0, 40], R: [-8, 0, 40] },
  );
};

function S(id) {
  return STYLE[id];
}

// Small periodic shake for the rogue; zero for calm champions.
function twitch(id, t, L, seed, fade = 1) {
  const st = S(id);
  if (!st.twitch) return P();
  const r = rng(seed);
  const ph = [r(), r(), r(), r()];
  const a = 2.5 * fade;
  return P({
    Head: [a * wave(t, L, L * 1.9, ph[0]), a * 1.6 * wave(t, L, L * 1.3, ph[1]), 0],
    Spine: [0, a * wave(t, L, L * 0.9, ph[2]), 0],
    RightHand: [a * 2 * wave(t, L, L * 2.6, ph[3]), 0, 0],
  });
}

const breathe = (t, L, period, amp) =>
  P({
    Spine01: [amp * wave(t, L, L / period), 0, 0],
    Spine: [-amp * 0.6 * wave(t, L, L / period), 0, 0],
    LeftShoulder: [0, 0, amp * 0.5 * wave(t, L, L / period, 0.25)],
    RightShoulder: [0, 0, amp * 0.5 * wave(t, L, L / period, 0.25)],
  });

// One-shot timelines scale their key times by the champion's pace but always end on time.
const at = (id, L, x) => Math.min(L, x * S(id).pace);

const CLIPS = {
  idle(id, t, L, skel) {
    void skel;
    const a = S(id).amp;
    let p = plus(
      STAND[id],
      breathe(t, L, id === 'wizard' ? 4.033 / 2 : id === 'rogue' || id === 'mage' ? 0.85 : 2.0, 2.2 * a),
    );
    const sway = wave(t, L, 1);
    p = plus(
      p,
      P(
        {
          Hips: [0, 0, -2 * sway],
          Spine: [0, 0, 2 * sway],
          Head: [0, 6 * a * wave(t, L, id === 'archer' ? 2 : 1, 0.1), 0],
        },
        [1.5 * sway, 0, 0],
        {},
      ),
    );
    if (id === 'rogue') p = plus(p, P({}, [0, 1.2 * wave(t, L, 4), 0], {}));
    if (id === 'mage')
      p = plus(
        p,
        P({ RightHand: [8 * wave(t, L, 2), 0, 8 * wave(t, L, 2, 0.25)], LeftHand: [0, 0, 10 * wave(t, L, 2, 0.5)] }, [
          0,
          1 * wave(t, L, 2),
          0,
        ]),
      );
    if (id === 'wizard') p = plus(p, P({ Head: [3 * wave(t, L, 1, 0.3), 0, 2 * wave(t, L, 1)] }));
    return plus(p, twitch(id, t, L, 11));
  },
  alert(id, t, L) {
    // a start, a small hop, then the weapon comes up while the eyes search the sky
    const startle = plus(
      STAND[id],
      P(
        {
          Spine02: [-6, 0, 0],
          Spine: [-14, 0, 0],
          neck: [-8, 0, 0],
          Head: [-26, 0, 0],
          LeftArm: [-20, 0, 34],
          RightArm: [-20, 0, 34],
          LeftForeArm: [-30, 0, 0],
          RightForeArm: [-30, 0, 0],
        },
        [0, 4, -3],
      ),
    );
    const up = plus(READY[id], P({ neck: [-6, 0, 0], Head: [-16, 0, 0] }));
    const e = S(id).ease;
    const keys = [
      [0, STAND[id]],
      [at(id, L, 0.2), startle, e],
      [at(id, L, 0.7), up, e],
      [at(id, L, 1.5), plus(up, P({ Head: [0, 22, 0], Spine: [0, 10, 0] })), 'smooth'],
      [at(id, L, 2.4), plus(up, P({ Head: [0, -20, 0], Spine: [0, -8, 0] })), 'smooth'],
      [at(id, L, 3.1), up, 'smooth'],
      [L, up],
    ];
    return plus(track(keys, t), twitch(id, t, L, 12, 1 - t / L));
  },
  aim(id, t, L) {
    let p = AIM[id];
    if (id === 'archer') {
      // lateral scan while holding the draw
      p = plus(
        p,
        P({
          Spine: [0, 12 * wave(t, L, 1), 0],
          Head: [4 * wave(t, L, 2), 6 * wave(t, L, 1), 0],
          RightArm: [0, 0, 2 * wave(t, L, 5)],
        }),
      );
    } else if (id === 'mage' || id === 'wizard') {
      const c = id === 'mage' ? 3 : 2;
      p = plus(
        p,
        P(
          {
            LeftHand: [10 * wave(t, L, c), 0, 10 * wave(t, L, c, 0.25)],
            LeftArm: [6 * wave(t, L, c), 0, 4 * wave(t, L, c, 0.25)],
            RightArm: [5 * wave(t, L, c, 0.5), 0, 0],
            Spine: [2 * wave(t, L, c), 5 * wave(t, L, 1), 0],
          },
          [0, 1.5 * wave(t, L, c), 0],
        ),
      );
    } else {
      const relax = plus(
        STAND.rogue,
        P(
          { LeftArm: [30, 0, -15], RightArm: [20, 0, -20], LeftForeArm: [40, 0, 0], RightForeArm: [50, 0, 0] },
          [0, 3, 0],
        ),
      );
      const keys = [
        [0, READY.rogue],
        [0.25, relax, 'out'],
        [0.42, plus(relax, P({ LeftForeArm: [-15, 0, 0], RightForeArm: [-15, 0, 0] })), 'smooth'],
        [0.58, relax],
        [0.85, AIM.rogue, 'snap'],
        [3.5, AIM.rogue],
        [L, READY.rogue, 'smooth'],
      ];
      p = plus(track(keys, t), P({}, [0, 1.2 * wave(t, L, 6), 0]));
    }
    return plus(p, twitch(id, t, L, 13));
  },
  attack(id, t, L) {
    const e = S(id).ease;
    let keys;
    if (id === 'archer') {
      const follow = plus(RELEASE.archer, P({ Spine: [-2, 4, 0], RightArm: [0, 0, 5] }));
      keys = [
        [0, AIM.archer],
        [0.12, RELEASE.archer, 'snap'],
        [0.7, follow],
        [1.8, READY.archer],
        [3, STAND.archer],
        [L, STAND.archer],
      ];
    } else if (id === 'mage' || id === 'wizard') {
      const wind = plus(AIM[id], P({ Spine: [-10, -6, 0], LeftArm: [10, 0, 0], RightArm: [-20, 0, 0] }, [0, 1, -3]));
      keys = [
        [0, AIM[id]],
        [at(id, L, 0.3), wind, 'out'],
        [at(id, L, 0.45), RELEASE[id], 'snap'],
        [at(id, L, 0.9), plus(RELEASE[id], P({ Spine: [-4, 0, 0] })), 'smooth'],
        [at(id, L, 1.6), READY[id]],
        [L, READY[id]],
      ];
    } else {
      const wind = plus(AIM.rogue, P({ Spine: [-10, -15, 0], RightArm: [-20, 10, 20] }, [0, 0, -3]));
      keys = [
        [0, AIM.rogue],
        [0.22, wind, 'out'],
        [0.36, RELEASE.rogue, 'snap'],
        [0.9, plus(RELEASE.rogue, P({ Spine: [-6, -5, 0] }))],
        [1.5, READY.rogue, e],
        [2.2, plus(READY.rogue, P({ RightHand: [0, 0, 0], RightForeArm: [-10, 0, 0], Head: [0, 10, 0] }))],
        [3.2, STAND.rogue],
        [L, STAND.rogue],
      ];
    }
    return plus(track(keys, t), twitch(id, t, L, 14, 1 - t / L));
  },
  attack_crit(id, t, L) {
    let keys;
    if (id === 'archer') {
      keys = [[0, READY.archer]];
      let k = 0.5;
      for (let i = 0; i < 3; i++) {
        const yaw = (i - 1) * 18;
        const aim = plus(AIM.archer, P({ Spine: [0, yaw, 0], Head: [0, yaw * 0.5, 0] }));
        const rel = plus(RELEASE.archer, P({ Spine: [0, yaw, 0], Head: [0, yaw * 0.5, 0] }));
        keys.push([k, aim, 'out'], [k + 0.8, aim], [k + 0.92, rel, 'snap'], [k + 1.5, READY.archer]);
        k += 1.9;
      }
      keys.push([L - 0.8, STAND.archer], [L, STAND.archer]);
    } else if (id === 'rogue') {
      const step = plus(
        READY.rogue,
        P({ Hips: [0, -45, 0], Spine: [10, -30, 0], Head: [0, 40, 0] }, [14, -4, 0], { L: [22, 0, 0], R: [6, 0, 0] }),
      );
      const spin = plus(
        READY.rogue,
        P({ Hips: [0, 45, 0], Spine: [0, 30, 0], Head: [0, -40, 0] }, [6, -6, 0], { L: [10, 0, 0], R: [0, 0, 0] }),
      );
      keys = [
        [0, READY.rogue],
        [0.18, step, 'snap'],
        [0.5, spin, 'smooth'],
        [0.85, READY.rogue, 'snap'],
        [L, READY.rogue],
      ];
    } else {
      const charge = plus(
        AIM[id],
        P({ LeftArm: [-40, 0, 40], RightArm: [-20, 0, 30], Spine: [-12, 0, 0], Head: [-10, 0, 0] }, [0, 2, -2]),
      );
      keys = [
        [0, READY[id]],
        [at(id, L, 0.6), AIM[id]],
        [at(id, L, 1.4), charge],
        [at(id, L, 1.65), RELEASE[id], 'snap'],
        [at(id, L, 2.1), charge],
        [at(id, L, 2.35), RELEASE[id], 'snap'],
        [at(id, L, 3.0), READY[id]],
        [L, READY[id]],
      ];
    }
    return plus(track(keys, t), twitch(id, t, L, 15, 1 - t / L));
  },
  attack_boss(id, t, L, skel) {
    let keys;
    if (id === 'archer') {
      const tuck = P(
        {
          Hips: [40, 0, 0],
          Spine02: [20, 0, 0],
          Spine01: [20, 0, 0],
          Spine: [20, 0, 0],
          neck: [20, 0, 0],
          Head: [20, 0, 0],
          LeftArm: [-60, 0, 10],
          LeftForeArm: [-60, 0, 0],
          RightArm: [-60, 0, 10],
          RightForeArm: [-90, 0, 0],
        },
        [0, -skel.off.Hips[1] * 0.5, 18],
        { L: [6, 0, 20], R: [-6, 0, 10] },
      );
      const kneel = plus(AIM.archer, P({ Spine: [-6, 0, 0] }, [0, -30, 14], { L: [8, 0, 36], R: [-8, 6, -18] }));
      const kneelRel = plus(RELEASE.archer, P({ Spine: [-6, 0, 0] }, [0, -30, 14], { L: [8, 0, 36], R: [-8, 6, -18] }));
      keys = [
        [0, READY.archer],
        [0.45, tuck, 'in'],
        [0.9, plus(tuck, P({ Hips: [20, 0, 0] }, [0, 0, 10])), 'smooth'],
        [1.4, kneel, 'out'],
        [1.9, kneel],
        [2.0, kneelRel, 'snap'],
        [2.8, READY.archer],
        [L, READY.archer],
      ];
    } else if (id === 'rogue') {
      const cut = (dir, arm) =>
        plus(
          READY.rogue,
          P(
            {
              Spine: [14, 30 * dir, 0],
              Hips: [10, 15 * dir, 0],
              [`${arm}Arm`]: [-90, 0, 10],
              [`${arm}ForeArm`]: [-5, 0, 0],
              [`${arm}Hand`]: [-30, 0, 0],
            },
            [0, -14, 5],
            { L: [12, 0, 14], R: [-12, 0, 0] },
          ),
        );
      const jump = plus(
        READY.rogue,
        P(
          {
            Spine: [20, 0, 0],
            LeftArm: [-140, 0, 20],
            RightArm: [-140, 0, 20],
            LeftForeArm: [-20, 0, 0],
            RightForeArm: [-20, 0, 0],
          },
          [0, 14, 6],
          { L: [10, 14, 10], R: [-10, 14, 4] },
        ),
      );
      const slam = plus(
        READY.rogue,
        P(
          {
            Spine: [35, 0, 0],
            LeftArm: [-60, 0, 30],
            RightArm: [-60, 0, 30],
            LeftForeArm: [0, 0, 0],
            RightForeArm: [0, 0, 0],
          },
          [0, -26, 10],
          { L: [14, 0, 16], R: [-14, 0, 2] },
        ),
      );
      keys = [
        [0, READY.rogue],
        [0.35, cut(-1, 'Right'), 'snap'],
        [0.8, READY.rogue],
        [1.1, cut(1, 'Left'), 'snap'],
        [1.6, READY.rogue],
        [2.1, jump, 'out'],
        [2.4, slam, 'in'],
        [3.0, slam],
        [3.8, READY.rogue],
        [L, READY.rogue],
      ];
    } else {
      const up = plus(
        READY[id],
        P(
          {
            Spine: [-14, 0, 0],
            Head: [-20, 0, 0],
            LeftArm: [-160, 0, 15],
            RightArm: [-165, 0, 10],
            LeftForeArm: [-15, 0, 0],
            RightForeArm: [-15, 0, 0],
          },
          [0, 3, -3],
        ),
      );
      const slam = plus(
        READY[id],
        P(
          {
            Spine02: [15, 0, 0],
            Spine: [25, 0, 0],
            Head: [10, 0, 0],
            LeftArm: [-50, 0, 20],
            RightArm: [-55, 0, 10],
            LeftForeArm: [0, 0, 0],
            RightForeArm: [0, 0, 0],
          },
          [0, -24, 6],
          { L: [12, 0, 14], R: [-12, 0, 0] },
        ),
      );
      keys = [
        [0, READY[id]],
        [at(id, L, 0.9), up, 'out'],
        [at(id, L, 1.25), slam, 'in'],
        [at(id, L, 1.7), slam],
        [at(id, L, 2.2), READY[id]],
        [L, READY[id]],
      ];
    }
    return plus(track(keys, t), twitch(id, t, L, 16, 1 - t / L));
  },
  celebrate(id, t, L) {
    let keys;
    if (id === 'archer' || id === 'rogue') {
      const pump = (h) =>
        plus(
          STAND[id],
          P(
            {
              Spine: [-6, -8, 6],
              Head: [-16, -10, 0],
              RightShoulder: [0, 0, 6],
              RightArm: [-12, 0, 95 + h * 0.8],
              RightForeArm: [-45 + h * 0.35, 0, 0],
              RightHand: [0, 0, 0],
              LeftArm: [0, 0, 10],
              Hips: [-4, 0, 0],
            },
            [0, 1 + h * 0.04, 0],
          ),
        );
      keys = [
        [0, STAND[id]],
        [0.22, pump(10), 'out'],
        [0.4, pump(75), 'snap'],
        [0.62, pump(15)],
        [0.82, pump(80), 'snap'],
        [1.15, pump(55)],
        [L, STAND[id]],
      ];
    } else if (id === 'mage') {
      const swirl = (a) =>
        P(
          {
            Spine: [-8, 14 * Math.sin(a), 0],
            Head: [-14, 10 * Math.sin(a), 0],
            LeftArm: [-60 - 40 * Math.sin(a), 0, 60 + 30 * Math.cos(a)],
            RightArm: [-60 + 40 * Math.sin(a), 0, 60 - 30 * Math.cos(a)],
            LeftForeArm: [-30, 0, 0],
            RightForeArm: [-30, 0, 0],
            LeftHand: [30, 0, 0],
            RightHand: [30, 0, 0],
          },
          [0, 3 + 2 * Math.sin(a * 2), 0],
          feet(6),
        );
      keys = [[0, STAND.mage]];
      for (let i = 0; i <= 8; i++) keys.push([0.6 + i * 0.5, swirl((i * Math.PI) / 2)]);
      const bow = P(
        {
          Spine02: [10, 0, 0],
          Spine: [20, 0, 0],
          Head: [20, 0, 0],
          LeftArm: [-30, 0, 50],
          RightArm: [-40, 0, 10],
          RightForeArm: [-90, 0, 0],
          LeftForeArm: [-10, 0, 0],
        },
        [0, -2, -2],
        feet(6),
      );
      keys.push([5.0, bow], [L, STAND.mage]);
    } else {
      const raise = (k) =>
        P(
          {
            Spine: [-10, 0, 0],
            Head: [-16, 0, 4 * k],
            RightArm: [-40, 0, 150],
            RightForeArm: [-10, 0, 0],
            LeftArm: [-30, 0, 40 + 20 * k],
            LeftForeArm: [-40, 0, 0],
          },
          [0, 2 + 2 * Math.abs(k), 0],
          feet(6),
          staff([0.1 * k, 1, 0.1]),
        );
      keys = [
        [0, STAND.wizard],
        [1.0, raise(0), 'out'],
      ];
      for (let i = 0; i < 6; i++) keys.push([1.8 + i * 0.8, raise(i % 2 ? 1 : -1)]);
      keys.push([7.0, raise(0)], [L, STAND.wizard]);
    }
    return plus(track(keys, t), twitch(id, t, L, 17, 1 - t / L));
  },
  emote(id, t, L) {
    let keys;
    if (id === 'archer') {
      const wave_ = (k) =>
        plus(
          STAND.archer,
          P({
            Head: [-4, -8, 6],
            RightArm: [-20, 0, 120],
            RightForeArm: [-20, 0, 0],
            RightHand: [0, 0, 25 * k],
            Spine: [0, 0, 4],
          }),
        );
      keys = [
        [0, STAND.archer],
        [0.5, wave_(0)],
      ];
      for (let i = 0; i < 6; i++) keys.push([0.9 + i * 0.4, wave_(i % 2 ? 1 : -1)]);
      keys.push([3.3, wave_(0)], [L, STAND.archer]);
    } else if (id === 'mage') {
      const heart = P(
        {
          Spine: [-6, 0, 0],
          Head: [-8, 0, 8],
          LeftArm: [-20, 0, 140],
          RightArm: [-20, 0, 140],
          LeftForeArm: [-100, 0, 0],
          RightForeArm: [-100, 0, 0],
          LeftHand: [0, 0, 0],
          RightHand: [0, 0, 0],
        },
        [0, 1, 0],
        feet(6),
      );
      keys = [
        [0, STAND.mage],
        [1.0, heart, 'out'],
        [1.8, plus(heart, P({ Head: [0, 0, -14] }, [0, 2, 0]))],
        [2.6, plus(heart, P({ Head: [0, 0, 8] }))],
        [3.4, plus(heart, P({ Head: [0, 0, -14] }, [0, 2, 0]))],
        [4.6, heart],
        [5.4, STAND.mage],
        [L, STAND.mage],
      ];
    } else if (id === 'wizard') {
      const shrug = plus(
        STAND.wizard,
        P(
          {
            LeftShoulder: [0, 0, 14],
            RightShoulder: [0, 0, 14],
            LeftArm: [0, 0, -10],
            RightArm: [0, 0, 10],
            RightForeArm: [-70, 0, 0],
            LeftForeArm: [-20, 0, 0],
            LeftHand: [0, 60, 0],
            Head: [-4, 10, 14],
          },
          [0, 1, 0],
          {},
          staff([0.25, 1, 0.2]),
        ),
      );
      keys = [
        [0, STAND.wizard],
        [0.55, shrug, 'out'],
        [1.3, shrug],
        [L, STAND.wizard],
      ];
    } else {
      const rub = (k) =>
        plus(
          STAND.rogue,
          P(
            {
              Spine: [18, 0, 0],
              Head: [6, 14, 0],
              LeftArm: [-50, 0, -10 + 6 * k],
              RightArm: [-50, 0, -10 - 6 * k],
              LeftForeArm: [-70, 0, 0],
              RightForeArm: [-70, 0, 0],
            },
            [0, -2, 0],
          ),
        );
      keys = [
        [0, STAND.rogue],
        [0.3, rub(0), 'snap'],
      ];
      for (let i = 0; i < 10; i++) keys.push([0.5 + i * 0.22, rub(i % 2 ? 1 : -1), 'linear']);
      keys.push([2.8, rub(0)], [L, STAND.rogue]);
    }
    return plus(track(keys, t), twitch(id, t, L, 18, 1 - t / L));
  },
  reposition(id, t, L, skel) {
    const cycles = 3;
    const ph = (t / L) * cycles * 2 * Math.PI;
    const st = { archer: [18, 10, 22], mage: [14, 8, 18], wizard: [15, 7, 14], rogue: [16, 12, 26] }[id];
    const [stride, lift, armSwing] = st;
    const foot = (off) => {
      const s = Math.sin(ph + off);
      const c = Math.cos(ph + off);
      return [0, Math.max(0, s) * lift, c * stride * 0.5];
    };
    let base = mix(STAND[id], P(), id === 'rogue' || id === 'mage' ? 0.4 : 0.2);
    base = plus(base, P({ Spine: [id === 'rogue' ? 14 : 4, 0, 0] }));
    const drop = id === 'rogue' ? -12 : -3;
    const bob = 1.5 * Math.cos(2 * ph);
    const swing = Math.cos(ph);
    const wiz = id === 'wizard';
    const p = plus(
      base,
      P(
        {
          Hips: [0, 6 * swing, 0],
          Spine: [0, -8 * swing, 0],
          Head: [0, 2 * swing, 0],
          LeftArm: [-armSwing * -swing * (wiz ? 0.3 : 1), 0, 0],
          RightArm: [wiz ? 10 * swing : -armSwing * swing, 0, 0],
          LeftForeArm: [-10, 0, 0],
          RightForeArm: [-10, 0, 0],
        },
        [0, drop + bob, 0],
        { L: add3(foot(0), [4, 0, 0]), R: add3(foot(Math.PI), [-4, 0, 0]) },
      ),
    );
    void skel;
    return plus(p, twitch(id, t, L, 19));
  },
  miss(id, t, L) {
    const e = S(id).ease;
    const keys = [
      [0, READY[id]],
      [at(id, L, 0.16), HIT(id), e],
      [at(id, L, 0.5), plus(HIT(id), P({ Spine: [6, 0, 0] }))],
      [at(id, L, 1.2), STAND[id]],
      [L, STAND[id]],
    ];
    return plus(track(keys, t), twitch(id, t, L, 20, 1 - t / L));
  },
  sleep(id, t, L, skel) {
    if (id === 'wizard') {
      // dozing on his feet, leaning on the staff
      const doze = plus(
        STAND.wizard,
        P(
          {
            Spine02: [6, 0, 0],
            Spine: [8, 0, 0],
            neck: [8, 0, 0],
            Head: [8, 0, 10],
            RightArm: [-30, 0, 0],
            RightForeArm: [-40, 0, 0],
            LeftArm: [-5, 0, -5],
            LeftForeArm: [-30, 0, 0],
          },
          [0, -3, 0],
          {},
          staff([-0.05, 1, -0.05]),
        ),
      );
      return plus(
        doze,
        P(
          { Spine01: [3 * wave(t, L, 2), 0, 0], neck: [4 * wave(t, L, 2, 0.1), 0, 0], Head: [2 * wave(t, L, 1), 0, 0] },
          [0, 0.8 * wave(t, L, 2), 0],
        ),
      );
    }
    const sit = SIT(skel);
    // slow breaths and two nods that drift down and jerk back up
    const nod = (x) => {
      const f = ((x % 1) + 1) % 1;
      return f < 0.85 ? f / 0.85 : 1 - (f - 0.85) / 0.15;
    };
    const n = nod((t / L) * 2);
    return plus(
      sit,
      P({ Spine01: [2.5 * wave(t, L, 5), 0, 0], neck: [10 * n, 0, 0], Head: [8 * n, 0, 3 * wave(t, L, 1)] }, [
        0,
        0.6 * wave(t, L, 5),
        0,
      ]),
    );
  },
  ascend(id, t, L, skel) {
    const kneel = plus(
      STAND[id],
      P(
        {
          Spine02: [20, 0, 0],
          Spine: [20, 0, 0],
          neck: [10, 0, 0],
          Head: [20, 0, 0],
          LeftArm: [-20, 0, 0],
          RightArm: [-20, 0, 0],
        },
        [0, -skel.off.Hips[1] * 0.42, 0],
        { L: [8, 0, 26], R: [-8, 6, -24] },
      ),
    );
    const rise = plus(
      STAND[id],
      P(
        {
          Spine: [-14, 0, 0],
          Head: [-22, 0, 0],
          LeftArm: [-20, 0, 90],
          RightArm: [-20, 0, 90],
          LeftForeArm: [-20, 0, 0],
          RightForeArm: [-20, 0, 0],
        },
        [0, 3, 0],
        feet(6),
      ),
    );
    const keys = [
      [0, kneel],
      [0.25, kneel],
      [0.95, rise, 'out'],
      [1.3, rise],
      [L, STAND[id]],
    ];
    return plus(track(keys, t), twitch(id, t, L, 21, 1 - t / L));
  },
};

function add3(a, b) {
  return [a[0] + b[0], a[1] + b[1], a[2] + b[2]];
}

/** Samples a role of a champion at 30 keys per second into resolved frames. */
export function clipFrames(id, role, skel) {
  const L = LENGTHS[id][role];
  const n = Math.round(L * FPS);
  const frames = [];
  for (let i = 0; i <= n; i++) {
    // loops sample their first pose again at the end so the seam is invisible
    const t = LOOPS.has(role) && i === n ? 0 : i / FPS;
    frames.push(resolve(CLIPS[role](id, Math.min(t, L), L, skel), skel));
  }
  return frames;
}

export function posedFrame(id, role, skel, t) {
  return resolve(CLIPS[role](id, t, LENGTHS[id][role], skel), skel);
}
