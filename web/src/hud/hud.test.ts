// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Rect } from '../bridge';
import type { ChampionId } from '../companionBus';
import { DEFAULT_HIDE_HOTKEY } from '../settings';
import { View } from '../world';
import { type HudContext, type HudUnit, createHud } from './hud';
import { RUN_KEY, createRunTime } from './run';

// happy-dom lays nothing out: every shown element gets one box, hidden ones none.
const BOX = { left: 1700, top: 990, width: 180, height: 24 };
function hiddenWithin(el: Element): boolean {
  for (let e: Element | null = el; e; e = e.parentElement) {
    if ((e as HTMLElement).style?.display === 'none') return true;
  }
  return false;
}

function stubLayout(): void {
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
    return hiddenWithin(this)
      ? DOMRect.fromRect({ x: 0, y: 0, width: 0, height: 0 })
      : DOMRect.fromRect({ x: BOX.left, y: BOX.top, width: BOX.width, height: BOX.height });
  });
}

type Unit = HudUnit;

function makeUnit(id: ChampionId, x: number, score = 0): Unit {
  const hitEl = document.createElement('div');
  const barEl = document.createElement('div');
  document.body.append(hitEl, barEl);
  return {
    id,
    x,
    display: id[0]!.toUpperCase() + id.slice(1),
    element: { name: 'Storm', color: 0x9b6bff },
    score,
    liftFrac: 0.04,
    focused: false,
    region: `avatar_${id}`,
    hitEl,
    barEl,
    champ: { object: { position: { x } } },
  };
}

function setup(
  opts: {
    isHome?: boolean;
    units?: Unit[];
    peek?: boolean;
    recall?: () => Promise<unknown>;
    now?: () => number;
  } = {},
) {
  const units = opts.units ?? [];
  const regions = new Map<string, Rect | null>();
  const store = new Map<string, string>();
  if (opts.peek) store.set(RUN_KEY, JSON.stringify({ date: '2000-1-1', ms: 0, peek: true }));
  const emitted: [string, unknown][] = [];
  const active = { id: 'archer' as ChampionId };
  const ctx: HudContext<Unit> = {
    doc: document,
    isHome: opts.isHome ?? true,
    bus: {
      emit: (type, detail) => {
        if (type === 'switch-champion') active.id = detail as ChampionId;
        else emitted.push([type, detail]);
      },
    },
    activeChampion: () => active.id,
    units: () => units,
    run: createRunTime({
      isHome: opts.isHome ?? true,
      store: { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => void store.set(k, v) },
      now: opts.now ?? (() => 1000),
    }),
    settings,
    view,
    setRegion: (id, r) => void regions.set(id, r),
    invokeRecall: opts.recall ?? vi.fn(() => Promise.resolve(null)),
    setStageVisible: vi.fn(),
    clearFloatingLabels: vi.fn(),
  };
  const hud = createHud(ctx);
  const heard: string[] = [];
  for (const type of ['recall', 'clearance', 'shown'] as const) hud.events.on(type, () => heard.push(type));
  return { hud, ctx, units, regions, store, emitted, heard, active };
}

const kept = (regions: Map<string, Rect | null>): string[] =>
  [...regions]
    .filter(([, r]) => r !== null)
    .map(([id]) => id)
    .sort();

let view: View;
let settings: { ribScale: number; ribbonSide: 'left' | 'right'; hideHotkey: string };
const yFromClient = (py: number): number => view.yFromClient(py);

beforeEach(() => {
  document.body.replaceChildren();
  view = new View(1920, 1080);
  settings = { ribScale: 1, ribbonSide: 'right', hideHotkey: DEFAULT_HIDE_HOTKEY };
  stubLayout();
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('grouped ribbon', () => {
  it('is empty until a unit mounts, then holds home, bell and nameplates in screen order', () => {
    const { hud, units } = setup();
    const rib = hud.groupRibbon!;
    expect(rib.className).toBe('ribbon ribbon-group');
    expect(rib.children).toHaveLength(0);

    units.push(makeUnit('archer', 1, 5), makeUnit('mage', -1));
    hud.renderGroupRibbon();
    expect([...rib.children].map((c) => c.classList[0])).toEqual([
      'rib-brand',
      'rib-div',
      'rib-cell',
      'rib-div',
      'rib-cell',
    ]);
    const home = rib.querySelector<HTMLButtonElement>('.rib-brand > .rib-icons > button.rib-home')!;
    const bell = rib.querySelector<HTMLButtonElement>('.rib-icons > button.rib-bell')!;
    const img = (b: Element) => b.querySelector('img')!;
    expect([home.title, img(home).getAttribute('src'), img(home).alt]).toEqual([
      "Open the main character's menu",
      'docs/characters/sprites/menu/home.png',
      'home',
    ]);
    expect([bell.title, img(bell).getAttribute('src'), img(bell).alt]).toEqual([
      'Recall brindlow to the ribbon',
      'docs/characters/sprites/menu/bell.png',
      'recall',
    ]);
    expect(home.nextElementSibling!.className).toBe('rib-idiv');

    expect(hud.ribbonOrder).toBe('mage,archer');
    const archer = hud.cellEls.get('archer')!;
    expect(archer.dataset.id).toBe('archer');
    expect(archer.style.getPropertyValue('--c')).toBe('#9b6bff');
    const sigil = archer.querySelector<HTMLImageElement>('img.rib-elem')!;
    expect([sigil.getAttribute('src'), sigil.alt, sigil.title]).toEqual([
      'docs/characters/sprites/elements/storm.png',
      'Storm',
      "Change Archer's element",
    ]);
    expect(archer.querySelector('.rib-name')!.textContent).toBe('Archer');
    const lvl = archer.querySelector('span.rib-stat.rib-lvl')!;
    expect([lvl.textContent, lvl.querySelector('b')!.textContent]).toEqual(['Lv 2', '2']);
  });

  it('renders again only when the screen order changed', () => {
    const { hud, units } = setup();
    units.push(makeUnit('archer', -1), makeUnit('mage', 1));
    hud.renderGroupRibbon();
    const before = hud.cellEls.get('archer');
    expect(hud.maybeReorderRibbon()).toBe(false);
    expect(hud.cellEls.get('archer')).toBe(before);

    units[0]!.champ.object!.position.x = 2;
    expect(hud.maybeReorderRibbon()).toBe(true);
    expect(hud.ribbonOrder).toBe('mage,archer');
    const cells = [...hud.groupRibbon!.querySelectorAll<HTMLElement>('.rib-cell')];
    expect(cells.map((c) => c.dataset.id)).toEqual(['mage', 'archer']);
  });

  it('highlights the focused units and the active champion', () => {
    const { hud, active, units } = setup();
    units.push(makeUnit('archer', -1), makeUnit('mage', 0), makeUnit('rogue', 1));
    active.id = 'mage';
    units[2]!.focused = true;
    hud.renderGroupRibbon();
    const lit = () => [...hud.cellEls].filter(([, c]) => c.classList.contains('is-focused')).map(([id]) => id);
    expect(lit()).toEqual(['mage', 'rogue']);
    // An active champion that is not deployed here lights nothing.
    active.id = 'wizard';
    units[2]!.focused = false;
    units[0]!.focused = true;
    hud.updateRibbonHighlight();
    expect(lit()).toEqual(['archer']);
  });

  it('registers its box as the ribbon region and keeps it for the tray', () => {
    const { hud, regions, units } = setup();
    units.push(makeUnit('archer', 0));
    hud.renderGroupRibbon();
    const box = { x: BOX.left, y: BOX.top, w: BOX.width, h: BOX.height };
    expect(regions.get('ribbon')).toEqual(box);
    expect(hud.ribbonRect()).toEqual(box);
    hud.groupRibbon!.style.display = 'none';
    hud.updateBellRegion();
    expect(regions.get('ribbon')).toBeNull();
    expect(hud.ribbonRect()).toEqual(box);
  });
});

describe('ribbon clicks', () => {
  const click = (el: Element | null | undefined) => el!.dispatchEvent(new MouseEvent('click', { bubbles: true }));

  function withUnits() {
    const s = setup();
    // Mounted archer first, but the mage stands leftmost.
    s.units.push(makeUnit('archer', 1), makeUnit('mage', -1));
    s.hud.renderGroupRibbon();
    return s;
  }

  it.each([
    ['the home button', '.rib-home img', 'toggle-menu', { champion: 'archer', page: 'team' }, 'archer'],
    ['a nameplate name', '[data-id="mage"] .rib-name', 'open-menu', { champion: 'mage' }, 'mage'],
    ['a nameplate level', '[data-id="archer"] .rib-lvl b', 'open-menu', { champion: 'archer' }, 'archer'],
    ['a sigil', '[data-id="mage"] .rib-elem', 'open-radial', { champion: 'mage' }, 'mage'],
  ])('%s', (_, sel, type, detail, active) => {
    const { hud, emitted, active: now } = withUnits();
    now.id = 'rogue';
    click(hud.groupRibbon!.querySelector(sel));
    expect(emitted).toHaveLength(1);
    const [t, d] = emitted[0] as [string, Record<string, unknown>];
    expect(t).toBe(type);
    // The menu and the wheel anchor at the champion's hit box.
    expect(d).toEqual({ ...detail, rect: { x: BOX.left, y: BOX.top, w: BOX.width, h: BOX.height } });
    expect(now.id).toBe(active);
  });

  it('does nothing on dividers and brand padding', () => {
    const { hud, emitted, heard } = withUnits();
    click(hud.groupRibbon!.querySelector('.rib-div'));
    click(hud.groupRibbon!.querySelector('.rib-brand'));
    expect(emitted).toEqual([]);
    expect(heard).not.toContain('recall');
  });

  it('recalls locally and through the host with the bell, a failing host being ignored', () => {
    const failed = Promise.reject(new Error('no host'));
    const handlers = vi.spyOn(failed, 'then');
    // A plain function: a mock would attach its own handlers to track the result.
    let recalls = 0;
    const recall = () => (recalls++, failed);
    const { hud, emitted, heard } = setup({ recall });
    // Every champion away: the bell still calls them back; home finds nobody.
    hud.renderGroupRibbon();
    click(hud.groupRibbon!.querySelector('.rib-bell'));
    expect(heard.filter((h) => h === 'recall')).toHaveLength(1);
    expect(recalls).toBe(1);
    expect(handlers.mock.calls.some(([, onRejected]) => typeof onRejected === 'function')).toBe(true);
    click(hud.groupRibbon!.querySelector('.rib-home'));
    expect(emitted).toEqual([]);
  });
});

describe('nameplates', () => {
  it('show a new level and element in place, so a click never lands on a removed nameplate', () => {
    const { hud, units } = setup({ units: [makeUnit('archer', 0, 4)] });
    hud.renderGroupRibbon();
    const cell = hud.cellEls.get('archer')!;
    expect(cell.querySelector('.rib-lvl b')!.textContent).toBe('1');
    units[0]!.score = 5; // level 2
    units[0]!.element = { name: 'Fire', color: 0xe07a3a };
    hud.updateNameplates();
    expect(hud.cellEls.get('archer')).toBe(cell);
    expect(cell.isConnected).toBe(true);
    expect(cell.querySelector('.rib-lvl b')!.textContent).toBe('2');
    expect(cell.style.getPropertyValue('--c')).toBe('#e07a3a');
    expect(cell.querySelector('img.rib-elem')!.getAttribute('alt')).toBe('Fire');
  });
});

describe('status bar', () => {
  it('holds the eye with its tooltip, the wordmark, "Offline" and today\'s run time', () => {
    const { hud } = setup();
    const bar = hud.statusBar!;
    expect(bar.className).toBe('ribbon status-bar');
    expect([...bar.children].map((c) => c.getAttribute('class'))).toEqual([
      'sb-peek',
      'sb-div',
      'sb-brand',
      'sb-div',
      'sb-stat sb-offline',
      'sb-div',
      'sb-stat',
    ]);
    const eye = bar.querySelector('button.sb-peek > svg.sb-eye')!;
    expect([eye.getAttribute('viewBox'), eye.getAttribute('aria-hidden')]).toEqual(['0 0 24 24', 'true']);
    expect([...eye.children].map((c) => c.getAttribute('class'))).toEqual([
      'sb-eye-shape',
      'sb-eye-pupil',
      'sb-eye-slash',
    ]);
    expect(bar.querySelector('.sb-eye-shape')!.getAttribute('d')).toBe(
      'M2.5 12C5 7.2 8.4 5 12 5s7 2.2 9.5 7c-2.5 4.8-5.9 7-9.5 7s-7-2.2-9.5-7z',
    );
    expect(bar.querySelector('.sb-tip > .sb-tip-row')!.textContent).toBe('Hide / show \u00b7 Ctrl+`');
    expect(bar.querySelector('.sb-tip-row > kbd.sb-tip-keys')!.textContent).toBe('Ctrl+`');
    expect(bar.querySelector('.sb-tip > .sb-tip-sub')!.textContent).toBe('works in any app \u00b7 rebind in Settings');
    expect(bar.querySelector('.sb-brand')!.textContent).toBe('Brindlow');
    expect(bar.querySelector('.sb-offline > i.sb-dot')).not.toBeNull();
    expect(bar.querySelector('.sb-offline')!.textContent).toBe('Offline');
    expect(bar.lastElementChild!.textContent).toBe('Today 0s');

    settings.hideHotkey = 'Control+Shift+F5';
    hud.updateHotkeyTip();
    expect(bar.querySelector('.sb-tip-keys')!.textContent).toBe('Ctrl+Shift+F5');
  });

  it('counts the run time every second and writes the record, also on unload', () => {
    let now = 1000;
    const s = setup({ now: () => now });
    const tick: (() => void)[] = [];
    const unload: (() => void)[] = [];
    s.hud.start({
      setInterval: (fn, ms) => {
        expect(ms).toBe(1000);
        tick.push(fn);
      },
      addEventListener: (_t, fn) => void unload.push(fn),
    });
    now = 62_000;
    tick[0]!();
    expect(s.hud.statusBar!.querySelector('.sb-uptime')!.textContent).toBe('1m');
    s.store.delete(RUN_KEY);
    unload[0]!();
    expect(JSON.parse(s.store.get(RUN_KEY)!)).toMatchObject({ peek: false });
  });
});

describe('visibility', () => {
  it.each([
    // hidden, peek, world shown, bars shown, regions kept
    [false, false, true, true, ['admin', 'avatar_archer', 'peek', 'ribbon']],
    [false, true, false, true, ['admin', 'peek']],
    [true, false, false, false, []],
    [true, true, false, false, []],
  ])('hidden %s, peek %s', (hidden, peek, world, bars, regions) => {
    const s = setup({ units: [makeUnit('archer', 0)], peek });
    const admin = document.createElement('div');
    document.body.append(admin);
    s.hud.setAdminBar(admin);
    s.hud.renderGroupRibbon();
    s.hud.setHidden(hidden);

    const shown = (el: HTMLElement | null) => el!.style.display !== 'none';
    expect(s.ctx.setStageVisible).toHaveBeenLastCalledWith(world);
    const u = s.units[0]!;
    expect([shown(s.hud.groupRibbon), shown(u.hitEl), shown(u.barEl)]).toEqual([world, world, world]);
    expect([shown(s.hud.statusBar), shown(s.hud.adminBar)]).toEqual([bars, bars]);
    expect(kept(s.regions)).toEqual(regions);
    expect(s.ctx.clearFloatingLabels).toHaveBeenCalledTimes(world ? 0 : 1);
    expect(s.hud.statusBar!.querySelector('.sb-peek')!.classList.contains('off')).toBe(peek);
    // Champions placed by their nameplates are seated again only when the ribbon shows.
    expect(s.heard.includes('shown')).toBe(world);
  });

  it('toggles peek from the eye, stores it and restores the full view on the next toggle', () => {
    const s = setup({ units: [makeUnit('archer', 0)] });
    s.hud.renderGroupRibbon();
    s.hud.applyVisibility();
    const eye = s.hud.statusBar!.querySelector('.sb-peek')!;
    eye.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(s.hud.peek).toBe(true);
    expect(JSON.parse(s.store.get(RUN_KEY)!).peek).toBe(true);
    expect(kept(s.regions)).toEqual(['peek']);
    // Tray hide on top of peek, and back: the peek state returns, not the full view.
    s.hud.setHidden(true);
    expect(kept(s.regions)).toEqual([]);
    s.hud.setHidden(false);
    expect(kept(s.regions)).toEqual(['peek']);
    s.hud.togglePeek();
    expect(kept(s.regions)).toEqual(['avatar_archer', 'peek', 'ribbon']);
    expect(JSON.parse(s.store.get(RUN_KEY)!).peek).toBe(false);
  });
});

describe('pinning and clearance', () => {
  it('pins the pills to the side, sets the clearance line above the ribbon and re-floors the units', () => {
    const s = setup({ units: [makeUnit('archer', 0)] });
    settings.ribbonSide = 'left';
    settings.ribScale = 1.6;
    s.hud.renderGroupRibbon();
    s.hud.applyRibbonStyle();
    for (const el of [s.hud.groupRibbon!, s.hud.statusBar!]) {
      expect(el.classList.contains('side-left')).toBe(true);
      expect([el.style.left, el.style.right]).toEqual(['18px', '']);
      expect(el.style.transformOrigin).toBe('bottom left');
    }
    expect(s.hud.statusBar!.style.top).toBe('1026px');
    expect(view.hudClearY).toBeCloseTo(yFromClient(BOX.top - 4), 9);
    // The champions stand on the new line.
    expect(s.heard).toContain('clearance');

    // Peek hides the ribbon: the line drops to the status bar's top (same stub box here),
    // and with everything hidden to the rail line.
    s.hud.setHidden(true);
    expect(view.hudClearY).toBeCloseTo(yFromClient(1026 - 4), 9);
  });

  it('has no pills on a satellite, where the line lies 4 px above the rail', () => {
    const s = setup({ isHome: false, units: [makeUnit('mage', 0)] });
    expect(document.querySelector('.ribbon')).toBeNull();
    s.hud.renderGroupRibbon();
    s.hud.togglePeek();
    expect(s.hud.peek).toBe(true);
    expect(s.units[0]!.hitEl.style.display).toBe('none');
    expect(s.store.has(RUN_KEY)).toBe(false);
    expect(view.hudClearY).toBeCloseTo(yFromClient(1026 - 4), 9);
  });
});
