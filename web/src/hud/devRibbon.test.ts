// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createDevSwitches } from '../devSwitches';
import type { AdSocket } from './adEater';
import { createDevRibbon } from './devRibbon';

class IdleSocket implements AdSocket {
  static made = 0;
  onmessage: AdSocket['onmessage'] = null;
  onclose: AdSocket['onclose'] = null;
  onerror: AdSocket['onerror'] = null;
  constructor() {
    IdleSocket.made++;
  }
  close(): void {}
}

function setup(store: Map<string, string> | { removeItem(k: string): void } = new Map()) {
  const hud = { setAdminBar: vi.fn(), updateAdminRegion: vi.fn() };
  const emit = vi.fn();
  const stopWrites = vi.fn();
  const reload = vi.fn();
  const S = createDevSwitches(true);
  const dev = createDevRibbon({
    doc: document,
    dev: S,
    hud,
    bus: { emit },
    spawnAdTarget: vi.fn(),
    stopWrites,
    reload,
    store: store instanceof Map ? { removeItem: (k) => void store.delete(k) } : store,
    timers: globalThis,
    adEater: { WebSocket: IdleSocket },
  });
  const click = (el: Element) => el.dispatchEvent(new MouseEvent('click', { bubbles: true }));
  return { dev, S, hud, emit, stopWrites, reload, click };
}

beforeEach(() => {
  document.body.replaceChildren();
  IdleSocket.made = 0;
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('developer ribbon', () => {
  it('is built with its buttons, texts and tooltips and handed to the HUD', () => {
    const { dev, hud } = setup();
    const bar = dev.els.bar;
    expect(hud.setAdminBar).toHaveBeenCalledWith(bar);
    expect(bar.className).toBe('ribbon admin-bar');
    expect(bar.parentElement).toBe(document.body);
    const items = [...bar.children].map((c) => [
      c.tagName.toLowerCase(),
      c.getAttribute('class'),
      (c as HTMLElement).dataset.act ?? (c as HTMLElement).dataset.s ?? null,
      c.textContent,
      c.getAttribute('title'),
    ]);
    expect(items).toEqual([
      ['span', 'ab-label', null, 'DEV', null],
      ['button', 'ab-btn ab-fall on', 'fall', 'Fall', 'Toggle desktop falling objects'],
      ['span', 'ab-sep', null, '', null],
      ['button', 'ab-speed on', '1', '1\u00d7', null],
      ['button', 'ab-speed', '2', '2\u00d7', null],
      ['button', 'ab-speed', '5', '5\u00d7', null],
      ['button', 'ab-speed', '10', '10\u00d7', null],
      ['span', 'ab-sep', null, '', null],
      ['button', 'ab-btn', 'shards', '+100\u25c6', 'Grant 100 Shards'],
      [
        'button',
        'ab-btn ab-adeater',
        'adeater',
        'AdEater',
        'Stop desktop spawns; eat ads fed by the browser extension',
      ],
      ['button', 'ab-btn ab-reset', 'reset', 'Reset', 'Wipe all progress and restart'],
    ]);
  });

  it('lights one speed and sets the game speed without refreshing the region', () => {
    const { dev, S, hud, click } = setup();
    click(dev.els.speeds[2]!);
    expect(S.gameSpeed).toBe(5);
    expect(dev.els.speeds.map((b) => b.classList.contains('on'))).toEqual([false, false, true, false]);
    expect(hud.updateAdminRegion).not.toHaveBeenCalled();
  });

  it('flips the falling targets and grants Shards with a short flash', () => {
    const { dev, S, hud, emit, click } = setup();
    click(dev.els.fall);
    expect([S.spawnEnabled, dev.els.fall.classList.contains('on')]).toEqual([false, false]);
    click(dev.els.fall);
    expect([S.spawnEnabled, dev.els.fall.classList.contains('on')]).toEqual([true, true]);

    click(dev.els.shards);
    expect(emit).toHaveBeenCalledWith('dev', { cmd: 'shards', n: 100 });
    expect(dev.els.shards.classList.contains('flash')).toBe(true);
    vi.advanceTimersByTime(350);
    expect(dev.els.shards.classList.contains('flash')).toBe(false);
    expect(hud.updateAdminRegion).toHaveBeenCalledTimes(3);
  });

  it('runs AdEater with Fall locked, and stops it with Fall working again', () => {
    const { dev, S, click } = setup();
    click(dev.els.adeater);
    expect(S.adEater).toBe(true);
    const ad = dev.els.adeater;
    expect([ad.textContent, ad.classList.contains('on')]).toEqual(['AdEater \u25e6', true]);
    expect(dev.els.fall.classList.contains('locked')).toBe(true);
    expect(IdleSocket.made).toBe(1);
    click(dev.els.fall);
    expect(S.spawnEnabled).toBe(true);

    click(dev.els.adeater);
    expect([S.adEater, dev.ads.socket, dev.els.adeater.textContent]).toEqual([false, null, 'AdEater']);
    expect(dev.els.fall.classList.contains('locked')).toBe(false);
    click(dev.els.fall);
    expect(S.spawnEnabled).toBe(false);
  });

  it('disarms the reset after 3 s', () => {
    const { dev, hud, stopWrites, reload, click } = setup();
    click(dev.els.reset);
    expect([dev.els.reset.textContent, dev.els.reset.classList.contains('arm')]).toEqual(['Sure?', true]);
    vi.advanceTimersByTime(2999);
    expect(dev.resetArmed).toBe(true);
    hud.updateAdminRegion.mockClear();
    vi.advanceTimersByTime(1);
    expect([dev.els.reset.textContent, dev.els.reset.classList.contains('arm')]).toEqual(['Reset', false]);
    expect(hud.updateAdminRegion).toHaveBeenCalledTimes(1);
    expect([stopWrites.mock.calls.length, reload.mock.calls.length]).toEqual([0, 0]);
  });

  it('wipes on the second click within 3 s: writes stop first, the three keys go, the flag stays', () => {
    const store = new Map(
      ['avatarPlayer.v2', 'brindlow.account', 'brindlow.run', 'brindlow.admin'].map((k) => [k, '1']),
    );
    const { dev, stopWrites, reload, click } = setup(store);
    reload.mockImplementation(() => {
      expect(stopWrites).toHaveBeenCalledTimes(1);
      expect([...store.keys()]).toEqual(['brindlow.admin']);
    });
    click(dev.els.reset);
    vi.advanceTimersByTime(2000);
    click(dev.els.reset);
    expect(reload).toHaveBeenCalledTimes(1);
    // The cancelled disarm never fires.
    vi.advanceTimersByTime(5000);
    expect(dev.els.reset.textContent).toBe('Sure?');
  });

  it('reloads even when storage refuses the removals', () => {
    const { dev, reload, click } = setup({
      removeItem: () => {
        throw new Error('denied');
      },
    });
    click(dev.els.reset);
    click(dev.els.reset);
    expect(reload).toHaveBeenCalledTimes(1);
  });
});
