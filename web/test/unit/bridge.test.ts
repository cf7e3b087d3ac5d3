import { afterEach, describe, expect, it, vi } from 'vitest';
import { getWindowConfig, invoke, listen, readRole, type HostBridge } from '../../src/bridge';

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function installBridge(b: Partial<HostBridge>) {
  vi.stubGlobal('window', { brindlowBridge: b });
}

describe('without a host bridge', () => {
  it('commands reject and listeners are inert', async () => {
    await expect(invoke('recall')).rejects.toThrow(/recall/);
    const off = listen('cursor', () => {});
    expect(() => off()).not.toThrow();
  });

  it('get_window_config falls back to a lone home window with a warning', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await getWindowConfig()).toEqual({ label: 'main', isHome: true, neighbors: { left: null, right: null } });
    expect(warn).toHaveBeenCalledWith('window config failed', expect.any(Error));
  });
});

describe('with a host bridge', () => {
  it('passes command and arguments through and returns the answer', async () => {
    const calls: unknown[] = [];
    installBridge({
      invoke: (cmd, args) => {
        calls.push([cmd, args]);
        return Promise.resolve(true);
      },
      listen: () => () => {},
    });
    expect(await invoke('set_hide_shortcut', { accelerator: 'Alt+H' })).toBe(true);
    expect(await invoke('end_cross_drag')).toBe(true);
    expect(calls).toEqual([
      ['set_hide_shortcut', { accelerator: 'Alt+H' }],
      ['end_cross_drag', undefined],
    ]);
  });

  it('turns a host that throws instead of rejecting into a rejection', async () => {
    installBridge({
      invoke: () => {
        throw new Error('bad args');
      },
      listen: () => {
        throw new Error('no events');
      },
    });
    await expect(invoke('recall')).rejects.toThrow('bad args');
    expect(typeof listen('reconfigure', () => {})).toBe('function');
  });

  it('takes the fall-back when the host rejects get_window_config', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    installBridge({ invoke: () => Promise.reject(new Error('no window')), listen: () => () => {} });
    expect((await getWindowConfig()).isHome).toBe(true);
  });

  it('delivers events to the handler and unlistens', () => {
    const handlers = new Set<(p: unknown) => void>();
    installBridge({
      invoke: () => Promise.resolve(null),
      listen: (_ev, h) => {
        handlers.add(h);
        return () => handlers.delete(h);
      },
    });
    const got: unknown[] = [];
    const off = listen('cursor', (p) => got.push(p));
    handlers.forEach((h) => h([1, 2, 'main']));
    off();
    expect(handlers.size).toBe(0);
    expect(got).toEqual([[1, 2, 'main']]);
  });
});

describe('readRole', () => {
  it.each<[string, unknown, ReturnType<typeof readRole>]>([
    [
      'a satellite right of the home window',
      { label: 'overlay-1', isHome: false, neighbors: { left: 'main', right: null } },
      { label: 'overlay-1', isHome: false, neighbors: { left: 'main', right: null } },
    ],
    ['null answer', null, { label: 'main', isHome: true, neighbors: { left: null, right: null } }],
    [
      'no neighbours key',
      { label: 'main', isHome: true },
      { label: 'main', isHome: true, neighbors: { left: null, right: null } },
    ],
    [
      'odd types are read for truth',
      { label: 7, isHome: 0, neighbors: { left: false, right: 1 } },
      { label: 'main', isHome: false, neighbors: { left: null, right: '1' } },
    ],
    [
      'software GL is taken only as true',
      { label: 'main', isHome: true, softwareGL: true },
      { label: 'main', isHome: true, neighbors: { left: null, right: null }, softwareGL: true },
    ],
    [
      'a page that starts while its overlay stands aside waits',
      { label: 'overlay-1', isHome: false, paused: true },
      { label: 'overlay-1', isHome: false, neighbors: { left: null, right: null }, paused: true },
    ],
    [
      "the session's word on the user is kept either way, and only as a boolean",
      { label: 'main', isHome: true, userIdle: false },
      { label: 'main', isHome: true, neighbors: { left: null, right: null }, userIdle: false },
    ],
    [
      'a session word given as text is not',
      { label: 'main', isHome: true, userIdle: 'true' },
      { label: 'main', isHome: true, neighbors: { left: null, right: null } },
    ],
    [
      'software GL given as text is not',
      { label: 'main', isHome: true, softwareGL: 'yes' },
      { label: 'main', isHome: true, neighbors: { left: null, right: null } },
    ],
  ])('%s', (_name, answer, want) => {
    expect(readRole(answer)).toStrictEqual(want);
  });
});
