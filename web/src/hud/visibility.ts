// What the tray's hide and peek mode leave on screen, and which hit regions
// stay registered. The scene keeps running underneath in every state.

/** Hit regions the HUD keeps or clears; `avatar` stands for every unit's `avatar_` + id. */
export type HudRegion = 'avatar' | 'ribbon' | 'peek' | 'admin';

export interface Visibility {
  /** Neither hidden nor peeking. */
  showWorld: boolean;
  /** The 3D stage: champions, targets, projectiles, particles. */
  stage: boolean;
  /** Each unit's hit box and stat bars. */
  units: boolean;
  ribbon: boolean;
  statusBar: boolean;
  adminBar: boolean;
  regions: readonly HudRegion[];
}

const ALL: readonly HudRegion[] = Object.freeze(['avatar', 'ribbon', 'peek', 'admin']);
// Peek keeps the eye (so the world can come back) and the developer ribbon.
const PEEK: readonly HudRegion[] = Object.freeze(['peek', 'admin']);
const NONE: readonly HudRegion[] = Object.freeze([]);

export function visibilityFor(hidden: boolean, peek: boolean): Visibility {
  const showWorld = !hidden && !peek;
  return {
    showWorld,
    stage: showWorld,
    units: showWorld,
    ribbon: showWorld,
    statusBar: !hidden,
    adminBar: !hidden,
    regions: hidden ? NONE : peek ? PEEK : ALL,
  };
}
