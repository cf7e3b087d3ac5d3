// Plain records of the falling-target game. No three.js and no DOM here: the
// scene owns the elements that draw them and the labels, and follows these
// records through the hooks below.

import type { ChampionManifest } from '../champions/archer';
import type { ChampionId, ElementName, Role } from '../types';
import type { Rand } from '../timing';
import type { Bounds, Vec3 } from '../world';
import type { BusEvents } from '../companionBus';
import type { DevSwitches } from '../devSwitches';
import type { IdleState } from '../idle';

export type { ChampionId, DevSwitches, ElementName, IdleState, Rand, Role, Vec3 };

/** The world bounds of one window: the scene's `B`. */
export type { Bounds };

export type AiState = 'idle' | 'spot' | 'aim' | 'recover' | 'sleep' | 'reveal';

/** The manifest fields the engagement cycle reads. */
export type EngageManifest = Pick<
  ChampionManifest,
  | 'reachFactor'
  | 'arrowSpeed'
  | 'spotDelaySec'
  | 'drawDelaySec'
  | 'recoverSec'
  | 'jitterFrac'
  | 'faceCenterMaxRad'
  | 'rotationY'
>;

/** The part of the champion runtime the simulation drives. */
export interface UnitModel {
  /** The model's root; null once the runtime is disposed. */
  object: { position: Vec3; rotation: { y: number } } | null;
  play(role: Role, fade?: number, speed?: number): void;
}

/**
 * What the simulation needs of a unit. The scene's unit record satisfies it as
 * it stands; the model's position is where the unit stands now.
 */
export interface SimUnit {
  id: ChampionId;
  M: EngageManifest;
  champ: UnitModel;
  tempo: number;
  curH: number;
  aiState: AiState;
  aiTimer: number;
  locked: Target | null;
  score: number;
  mana: number;
  farCost: number;
  element: { name: string; color: number };
  projAngle: number;
}

export interface Target {
  readonly kind: 'target';
  position: Vec3;
  rotation: { x: number; y: number };
  vy: number;
  spin: number;
  color: number;
  element: ElementName;
  ad: boolean;
  dead: boolean;
}

export interface Projectile {
  readonly kind: 'arrow';
  position: Vec3;
  rotation: { z: number };
  target: Target;
  life: number;
  dir: Vec3;
  angle: number;
  speed: number;
  unit: SimUnit;
}

/** The particles of one burst share its colour; the group goes with the last of them. */
export interface BurstGroup {
  readonly kind: 'burst';
  color: number;
  left: number;
}

export interface Particle {
  readonly kind: 'particle';
  position: Vec3;
  v: Vec3;
  life: number;
  scale: number;
  color: number;
  /** null for level-up motes. */
  group: BurstGroup | null;
}

export interface Bloom {
  readonly kind: 'bloom';
  position: Vec3;
  t: number;
  dur: number;
  from: number;
  to: number;
  scale: number;
  opacity: number;
}

/** Everything the scene has to mirror: created on `added`, freed on `removed`. */
export type SimObject = Target | Projectile | Particle | BurstGroup | Bloom;

/** What one kill yields, as the bus's `loot` event carries it. */
export type LootRecord = BusEvents['loot'];

export interface StatsEntry {
  id: ChampionId;
  kills: number;
  level: number;
  mana: number;
  maxMana: number;
}

export interface SimEvents {
  loot: LootRecord;
  'champion-stats': StatsEntry[];
}

/** The scene's side: everything the simulation asks of the page. */
export interface SimHooks {
  added(o: SimObject): void;
  removed(o: SimObject): void;
  /** Marks a unit asleep or awake (stat-bar class, mood report). */
  setSleeping(u: SimUnit, v: boolean): void;
  /** A floating label at a world point, removed after `ms`. */
  label(text: string, cls: string, at: Vec3, ms: number): void;
  emit<K extends keyof SimEvents>(type: K, detail: SimEvents[K]): void;
  updateBar(u: SimUnit): void;
  /** A unit's level or element changed: its nameplate shows it. */
  updateNameplates(): void;
  save(): void;
  /** The bus's active champion. */
  activeChampion(): string;
  /** Neither tray-hidden nor peeking: flourishes and labels are seen. */
  worldShown(): boolean;
}

/** Screen px → world, for hovering targets. */
export interface ClientToWorld {
  xFromClient(cx: number): number;
  yFromClient(cy: number): number;
}

export interface Sim {
  /** The scene's own `units` list: a unit not in it has left the window. */
  units: SimUnit[];
  /** Spawn order, oldest first. */
  targets: Target[];
  arrows: Projectile[];
  particles: Particle[];
  glows: Bloom[];
  B: Bounds;
  /** The developer's switches: game speed, falling targets, AdEater. */
  dev: DevSwitches;
  /** The user's idleness, which the cursor feed resets. */
  idle: IdleState;
  /** Seconds until the next spawn; the frame counts it down. */
  spawnTimer: number;
  rand: Rand;
  hooks: SimHooks;
  geo: ClientToWorld;
}
