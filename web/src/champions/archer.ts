// The base champion manifest. Every roster entry is a copy of this one with a
// few fields swapped, so the shared tuning lives here only.

import { animDir, modelPath } from '../sprites';
import { ROLES, type ElementName, type Role } from '../types';

export interface ElementAccent {
  name: ElementName;
  /** 24-bit RGB */
  color: number;
}

export interface ProjectileArt {
  sprite: string;
  /** Direction the art itself points, radians from +x. */
  angle: number;
}

export interface JitterFrac {
  spot: number;
  draw: number;
  recover: number;
}

export interface ChampionManifest {
  readonly name: string;
  /** Folder of the role clips, ends with "/". */
  readonly dir: string;
  readonly model?: string;
  readonly baseRole: Role;
  readonly roles: readonly Role[];
  readonly rotationY: number;
  readonly animSpeed?: number;
  readonly faceCenterMaxRad?: number;
  readonly element: Readonly<ElementAccent>;
  readonly reachFactor: number;
  readonly arrowSpeed: number;
  readonly projectile?: Readonly<ProjectileArt>;
  readonly spotDelaySec: number;
  readonly drawDelaySec: number;
  readonly recoverSec: number;
  readonly tempo?: number;
  readonly jitterFrac: Readonly<JitterFrac>;
  readonly normHeight?: number;
  readonly display?: string;
  readonly bodyScale?: number;
}

// All character art is fetched relative to the page; these are the only
// places that spell out the tree's layout.
export function clipPath(m: Pick<ChampionManifest, 'dir'>, role: Role): string {
  return `${m.dir}${role}.glb`;
}

export const archer: ChampionManifest = {
  name: 'archer',
  dir: animDir('archer'),
  model: modelPath('archer'),
  baseRole: 'idle',
  roles: ROLES,
  rotationY: 0,
  animSpeed: 1.6,
  faceCenterMaxRad: 0.9,
  element: { name: 'Nature', color: 0x46d160 },
  reachFactor: 0.46,
  arrowSpeed: 36,
  projectile: { sprite: 'arrow', angle: 0 },
  spotDelaySec: 0.8,
  drawDelaySec: 1.2,
  recoverSec: 1.1,
  tempo: 1.1,
  jitterFrac: { spot: 0.35, draw: 0.25, recover: 0.4 },
};
