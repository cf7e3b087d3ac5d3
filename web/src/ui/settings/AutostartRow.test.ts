// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createApp, nextTick } from 'vue';
import AutostartRow from './AutostartRow.vue';

// A host whose login entry is `state`; a change fails unless `writes.ok`.
function fakeHost(state: { on: boolean }, writes = { ok: true }) {
  const calls: [string, unknown][] = [];
  window.brindlowBridge = {
    invoke: (command: string, args?: object) => {
      calls.push([command, args]);
      if (command === 'set_autostart') {
        if (!writes.ok) return Promise.reject(new Error('command `set_autostart` failed: could not write'));
        state.on = (args as { enabled: boolean }).enabled;
      }
      return Promise.resolve(state.on);
    },
    listen: () => () => {},
  };
  return calls;
}

const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
  await nextTick();
};

function mount() {
  const el = document.createElement('div');
  document.body.append(el);
  const app = createApp(AutostartRow);
  app.mount(el);
  const button = (text: string) => [...el.querySelectorAll('button')].find((b) => b.textContent?.trim() === text)!;
  const lit = () => el.querySelector('button.cm-lit')?.textContent?.trim() ?? null;
  return { el, app, button, lit };
}

afterEach(() => {
  delete window.brindlowBridge;
  document.body.innerHTML = '';
  vi.restoreAllMocks();
});

describe('AutostartRow', () => {
  it.each([
    [true, 'On'],
    [false, 'Off'],
  ])('shows the state the host reads at mount (%s)', async (on, shown) => {
    fakeHost({ on });
    const row = mount();
    expect(row.lit()).toBeNull();
    await settle();
    expect(row.el.textContent).toContain('Start with my desktop');
    expect(row.lit()).toBe(shown);
  });

  it('turns the entry on and off through the host', async () => {
    const state = { on: false };
    const calls = fakeHost(state);
    const row = mount();
    await settle();
    row.button('On').click();
    await settle();
    expect(row.lit()).toBe('On');
    row.button('Off').click();
    await settle();
    expect(row.lit()).toBe('Off');
    expect(calls.filter(([c]) => c === 'set_autostart').map(([, a]) => a)).toEqual([
      { enabled: true },
      { enabled: false },
    ]);
  });

  it('shows what the host has, not the wish, and says so when a write fails', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const writes = { ok: false };
    fakeHost({ on: true }, writes);
    const row = mount();
    await settle();
    const alert = () => row.el.querySelector('[role="alert"]')?.textContent ?? null;
    row.button('Off').click();
    await settle();
    expect(row.lit()).toBe('On');
    expect(alert()).toContain("Couldn't change the login entry");
    writes.ok = true;
    row.button('Off').click();
    await settle();
    expect(row.lit()).toBe('Off');
    expect(alert()).toBeNull();
  });

  it('stays off without a host', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const row = mount();
    await settle();
    expect(row.lit()).toBe('Off');
  });
});
