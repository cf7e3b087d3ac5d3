import { describe, expect, it } from 'vitest';
import { awayKey, readAway, writeAway } from './travel/away';
import { isResetSignal, createWindowReset } from './windowReset';

describe('a developer reset made in another window', () => {
  it.each<[string, string | null, string | null, boolean]>([
    ['the save removed', 'avatarPlayer.v2', null, true],
    ['storage cleared', null, null, true],
    ['the save written', 'avatarPlayer.v2', '{}', false],
    ['an away record removed', awayKey('mage'), null, false],
    ['the account removed (the menu hears that one)', 'brindlow.account', null, false],
  ])('%s: %s', (_, key, value, want) => {
    expect(isResetSignal(key, value)).toBe(want);
  });

  it('stops every writer before the champions leave, wipes their records, reloads once', () => {
    const data = new Map<string, string>();
    const store = {
      getItem: (k: string) => data.get(k) ?? null,
      setItem: (k: string, v: string) => void data.set(k, v),
      removeItem: (k: string) => void data.delete(k),
    };
    // A satellite's champions, whose records a kill wrote after the home window's wipe.
    const team = [
      { id: 'mage', score: 40, mana: 10, x: 1, liftFrac: 0 },
      { id: 'rogue', score: 5, mana: 10, x: -1, liftFrac: 0 },
    ];
    writeAway(team, store, 'overlay-1');
    let stopped = false;
    const saveAway = (): void => {
      if (!stopped) writeAway(team, store, 'overlay-1');
    };
    const log: string[] = [];
    const reset = createWindowReset({
      stopWriters: () => {
        stopped = true;
        log.push('stop');
      },
      // Removing a unit saves, as the scene does.
      dropChampions: () => {
        while (team.length) {
          team.pop();
          saveAway();
        }
        log.push('drop');
      },
      store,
      reload: () => {
        // The page's unload saves too.
        saveAway();
        log.push('reload');
      },
    });
    reset();
    reset();
    expect(log).toEqual(['stop', 'drop', 'reload']);
    expect(readAway('mage', store)).toBeNull();
    expect(readAway('rogue', store)).toBeNull();
  });

  it('reloads even when a step fails', () => {
    const log: string[] = [];
    const reset = createWindowReset({
      stopWriters: () => {
        throw new Error('menu already gone');
      },
      dropChampions: () => void log.push('drop'),
      store: null,
      reload: () => void log.push('reload'),
      warn: (msg) => void log.push(String(msg)),
    });
    reset();
    expect(log).toEqual(['reset: stopping the writers failed', 'drop', 'reload']);
  });
});
