// The rules behind the boards and the Team, Weapon, Omens and Inventory
// screens: live Omen progress, bars, equipping a weapon.

import { CHAR_OMENS, type CharOmen, type ChampionId } from './catalog';
import type { ChampionRecord, Store, TeamOmen } from './store';

/** A bar's percentage: v of max (a max of 0 counts as 1), held within 0..100. */
export function pct(v: number, max: number): number {
  const p = (v / (max || 1)) * 100;
  return Number.isFinite(p) ? Math.max(0, Math.min(100, p)) : 0;
}

export interface OmenView {
  id: string;
  label: string;
  target: number;
  progress: number;
  rewardText: string;
  claimed: boolean;
  complete: boolean;
}

function view(
  o: { id: string; label: string; target: number; rewardText: string },
  progress: number,
  claimed: boolean,
): OmenView {
  const { id, label, target, rewardText } = o;
  return { id, label, target, progress, rewardText, claimed, complete: progress >= target };
}

/** The team's Omens with today's live progress. */
export function teamOmens(s: Store): OmenView[] {
  return s.omens.map((o: TeamOmen) => {
    const progress =
      o.track === 'kills' ? s.account.dailyKills : o.track === 'deployed' ? s.deployed.length : o.progress;
    return view(o, progress, o.claimed);
  });
}

/** A champion's own Omens with its progress today. */
export function championOmens(c: ChampionRecord): OmenView[] {
  return CHAR_OMENS.map((o: CharOmen) =>
    view(o, o.track === 'kills' ? c.dailyKills : c.dailyAttune, !!c.omenClaimed[o.id]),
  );
}

/** The count an Omen card shows: never above its target. */
export function omenCount(o: OmenView): string {
  return `${Math.min(o.progress, o.target)}/${o.target}`;
}

/** The owned champions, in store order. */
export function teamStrip(s: Store): ChampionRecord[] {
  return Object.values(s.champions).filter((c) => c.state !== 'LOCKED');
}

export type { ChampionId };
