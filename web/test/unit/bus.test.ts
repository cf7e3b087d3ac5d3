import { describe, expect, it, vi } from 'vitest';
import { trackActiveChampion } from '../../src/activeChampion';
import { createBus, type BusEventName } from '../../src/companionBus';

describe('companion bus', () => {
  it("carries events only; the active champion is its owner's, changed by switch-champion", () => {
    const b = createBus();
    expect(Object.keys(b).sort()).toEqual(['emit', 'on']);
    const active = trackActiveChampion(b);
    expect(active.get()).toBe('archer');
    b.emit('switch-champion', 'mage');
    expect(active.get()).toBe('mage');
    // Not a champion: the one before stays.
    b.emit('switch-champion', 'nobody' as never);
    expect(active.get()).toBe('mage');
  });

  it('emit with no subscriber, or an event nobody handles, is harmless', () => {
    const b = createBus();
    expect(() => b.emit('quit')).not.toThrow();
    b.on(() => {});
    expect(() => b.emit('quit')).not.toThrow();
  });

  it('delivers a nested emit to every subscriber before the outer one continues', () => {
    const b = createBus();
    const log: string[] = [];
    b.on((type) => {
      log.push(`A:${type}`);
      if (type === 'request-roster') b.emit('roster-state', { owned: [], active: 'archer', needsOnboard: true });
    });
    b.on((type) => log.push(`B:${type}`));
    b.emit('request-roster');
    expect(log).toEqual(['A:request-roster', 'A:roster-state', 'B:roster-state', 'B:request-roster']);
  });

  it('passes the detail through unchanged, synchronously', () => {
    const b = createBus();
    const seen: unknown[] = [];
    b.on((type, detail) => seen.push([type, detail]));
    b.emit('switch-champion', 'mage');
    expect(seen).toEqual([['switch-champion', 'mage']]);
  });

  it('the function returned by on removes the subscriber once; calling it again is harmless', () => {
    const b = createBus();
    const log: string[] = [];
    const off = b.on(() => log.push('a'));
    b.on(() => log.push('b'));
    off();
    off();
    b.emit('quit');
    expect(log).toEqual(['b']);
  });

  it('a subscriber removed during an emit is not called later in it; one added waits for the next', () => {
    const b = createBus();
    const log: string[] = [];
    let offB = () => {};
    b.on((type: BusEventName) => {
      log.push(`a:${type}`);
      offB();
      b.on(() => log.push('late'));
    });
    offB = b.on(() => log.push('b'));
    b.emit('quit');
    expect(log).toEqual(['a:quit']);
    log.length = 0;
    b.emit('quit');
    expect(log).toContain('late');
  });

  it('a throwing subscriber is logged with the event name and the others still hear it', () => {
    const b = createBus();
    const heard: string[] = [];
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    b.on(() => heard.push('before'));
    b.on(() => {
      throw new Error('boom');
    });
    b.on(() => heard.push('after'));
    expect(() => b.emit('quit')).not.toThrow();
    expect(heard).toEqual(['before', 'after']);
    expect(error).toHaveBeenCalledWith('bus handler for quit failed', expect.any(Error));
    error.mockRestore();
  });
});
