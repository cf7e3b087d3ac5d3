import { describe, expect, it } from 'vitest';
import { type ChampionId, createBus } from '../companionBus';
import { type HitUnit, type KeyPress, isTyping, onRadialKey, openMenuFrom, openRadialFrom } from './input';

const unit = (id: ChampionId, left: number): HitUnit => ({
  id,
  hitEl: { getBoundingClientRect: () => ({ left, top: 700, width: 40, height: 80 }) },
});

function recorder() {
  const b = createBus();
  const events: [string, unknown][] = [];
  b.on((type, d) => void events.push([type, d]));
  return { b, events };
}

describe('opening from a unit', () => {
  it.each([
    ['a click or right button opens the menu', openMenuFrom, 'open-menu'],
    ['the wheel opens the element wheel', openRadialFrom, 'open-radial'],
  ])('%s, anchored on the hit box, and makes the unit active', (_, open, type) => {
    const { b, events } = recorder();
    open(unit('rogue', 300), b);
    const rect = { x: 300, y: 700, w: 40, h: 80 };
    expect(b.activeChampion).toBe('rogue');
    expect(b.avatarRect).toEqual(rect);
    expect(events).toEqual([[type, { champion: 'rogue', rect }]]);
  });
});

describe('the E key', () => {
  const team = [unit('archer', 100), unit('mage', 200)];

  it.each<[string, string, readonly HitUnit[], boolean, ChampionId, ChampionId | null]>([
    ['opens on the active champion', 'e', team, false, 'mage', 'mage'],
    ['either case', 'E', team, false, 'mage', 'mage'],
    ['falls back to the first unit', 'e', team, false, 'rogue', 'archer'],
    ['does nothing while hidden', 'e', team, true, 'mage', null],
    ['does nothing without units', 'e', [], false, 'mage', null],
    ['ignores other keys', 'r', team, false, 'mage', null],
  ])('%s', (_, key, units, hidden, active, opened) => {
    const { b, events } = recorder();
    b.activeChampion = active;
    expect(onRadialKey({ key }, units, hidden, b)).toBe(opened !== null);
    expect(events.map(([, d]) => (d as { champion: string }).champion)).toEqual(opened ? [opened] : []);
    expect(b.activeChampion).toBe(active);
  });

  const field = (tagName: string, extra: Record<string, unknown> = {}) => ({ tagName, ...extra });
  it.each<[string, Partial<KeyPress>, boolean]>([
    ['with Ctrl held', { ctrlKey: true }, false],
    ['with Alt held', { altKey: true }, false],
    ['with Super held', { metaKey: true }, false],
    ['on auto-repeat', { repeat: true }, false],
    ['typing in a text field', { target: field('INPUT', { type: 'text' }) }, false],
    ['typing in a text area', { target: field('TEXTAREA') }, false],
    ['typing in an editable element', { target: field('DIV', { isContentEditable: true }) }, false],
    ['with Shift (capital E)', { key: 'E' }, true],
    ['on a slider', { target: field('INPUT', { type: 'range' }) }, true],
    ['on a button', { target: field('BUTTON') }, true],
  ])('%s opens: %s', (_, press, opens) => {
    const { b } = recorder();
    expect(onRadialKey({ key: 'e', ...press }, team, false, b)).toBe(opens);
  });

  it('counts a field without a type as text', () => {
    expect(isTyping({ tagName: 'input' })).toBe(true);
    expect(isTyping(null)).toBe(false);
  });
});
