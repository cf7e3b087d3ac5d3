// Browser set-up for the page tests: Debian's chromium (never a downloaded one),
// a small window, and a stand-in for the host bridge that records every command
// and can fire host events.

import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';

export function launch(): Promise<Browser> {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader',
      '--disable-background-networking',
      '--disable-component-update',
      '--no-first-run',
      '--disable-sync',
    ],
  });
}

export interface Invocation {
  command: string;
  args: unknown;
}

export interface StandInOptions {
  /** Answer of get_window_config, or 'reject' to make it fail. */
  role: unknown;
  /** get_window_config answers only when the test calls `__bridge.answerConfig()`. */
  holdConfig?: boolean;
  /** Hotkeys set_hide_shortcut refuses (answers false), as a host whose grab failed. */
  refuseHotkeys?: string[];
}

declare global {
  interface Window {
    __bridge: { calls: Invocation[]; fire(event: string, payload: unknown): void; answerConfig(): void };
    __csp: string[];
    __glClears: number;
  }
}

/** Runs in the page before any of its scripts. */
function standIn(opts: StandInOptions): void {
  const calls: Invocation[] = [];
  const handlers = new Map<string, Set<(p: unknown) => void>>();
  let answer = (): void => {};
  const held = new Promise<void>((r) => (answer = r));
  window.__bridge = {
    calls,
    fire(event, payload) {
      handlers.get(event)?.forEach((h) => h(payload));
    },
    answerConfig: () => answer(),
  };
  window.brindlowBridge = {
    invoke(command: string, args?: object) {
      calls.push({ command, args: JSON.parse(JSON.stringify(args ?? null)) });
      if (command === 'get_window_config') {
        const reply = () =>
          opts.role === 'reject' ? Promise.reject(new Error('no such window')) : Promise.resolve(opts.role);
        return opts.holdConfig ? held.then(reply) : reply();
      }
      if (command === 'set_hide_shortcut' && opts.refuseHotkeys) {
        return Promise.resolve(!opts.refuseHotkeys.includes((args as { accelerator: string }).accelerator));
      }
      return Promise.resolve(null);
    },
    listen(event: string, handler: (p: unknown) => void) {
      const set = handlers.get(event) ?? new Set();
      handlers.set(event, set);
      set.add(handler);
      return () => set.delete(handler);
    },
  };
}

/** Records CSP violations and WebGL clears (one per drawn frame). */
function probes(): void {
  window.__csp = [];
  document.addEventListener('securitypolicyviolation', (e) =>
    window.__csp.push(`${e.violatedDirective} ${e.blockedURI}`),
  );
  window.__glClears = 0;
  for (const proto of [WebGLRenderingContext.prototype, WebGL2RenderingContext.prototype]) {
    const clear = proto.clear;
    proto.clear = function (this: WebGLRenderingContext, mask: number) {
      window.__glClears++;
      return clear.call(this, mask);
    };
  }
}

export interface Opened {
  context: BrowserContext;
  page: Page;
  foreign: string[];
  errors: string[];
  warnings: string[];
}

export interface OpenOptions {
  /** Omit to leave the page without a host bridge, as in a plain browser. */
  standIn?: StandInOptions;
  /** Extra script run before the page's own. */
  init?: () => void;
  /** CSS px; 320 × 200 unless given. */
  viewport?: { width: number; height: number };
  /** Device pixels per CSS px; 1 unless given. */
  deviceScaleFactor?: number;
  /** Local-storage entries put in place before the first load of the tab (a reload keeps what the page wrote). */
  storage?: Record<string, string>;
  /** Playwright's clock in the page from its first script: time flows as usual until the test moves it on. */
  clock?: boolean;
}

function seedStorage(entries: Record<string, string>): void {
  if (sessionStorage.getItem('__seeded')) return;
  sessionStorage.setItem('__seeded', '1');
  for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
}

/** Opens `url` in a fresh context; requests to any other origin are aborted and listed. */
export async function open(browser: Browser, origin: string, url: string, opts: OpenOptions = {}): Promise<Opened> {
  const context = await browser.newContext({
    viewport: opts.viewport ?? { width: 320, height: 200 },
    deviceScaleFactor: opts.deviceScaleFactor ?? 1,
  });
  const foreign: string[] = [];
  await context.route('**/*', (route) => {
    const u = route.request().url();
    if (new URL(u).origin === origin) return route.continue();
    foreign.push(u);
    return route.abort();
  });
  await context.addInitScript(probes);
  if (opts.standIn) await context.addInitScript(standIn, opts.standIn);
  if (opts.storage) await context.addInitScript(seedStorage, opts.storage);
  if (opts.init) await context.addInitScript(opts.init);
  const page = await context.newPage();
  if (opts.clock) await page.clock.install();
  const errors: string[] = [];
  const warnings: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
    if (m.type() === 'warning') warnings.push(m.text());
  });
  await page.goto(origin + url);
  return { context, page, foreign, errors, warnings };
}

/** Page script (for `init`): the wizard's model answers 404, so mounting the wizard fails. */
export function missingWizardModel(): void {
  const fetch0 = window.fetch.bind(window);
  window.fetch = (input, init) =>
    String(input instanceof Request ? input.url : input).includes('wizard_rigged.glb')
      ? Promise.resolve(new Response('', { status: 404 }))
      : fetch0(input, init);
}

/** A page element's box in CSS pixels. */
export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** Waits until `fn` holds in the page. */
export const until = (page: Page, fn: () => boolean) => page.waitForFunction(fn, undefined, { timeout: 45_000 });

/** Waits for the finite animations to end, then gives the element's box. */
export const box = (page: Page, sel: string): Promise<Box | null> =>
  page.evaluate(async (s) => {
    const finite = document.getAnimations().filter((a) => a.effect?.getTiming().iterations !== Infinity);
    await Promise.all(finite.map((a) => a.finished.catch(() => undefined)));
    const e = document.querySelector(s);
    if (!e) return null;
    const r = e.getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height };
  }, sel);

/** The champions' hit boxes, in mounting order. */
export const hitBoxes = (page: Page): Promise<Box[]> =>
  page.evaluate(() =>
    [...document.querySelectorAll('.hit')].map((e) => {
      const r = e.getBoundingClientRect();
      return { x: r.left, y: r.top, w: r.width, h: r.height };
    }),
  );

/** Resolves after `n` of the page's display frames. */
export const frames = (page: Page, n: number) =>
  page.evaluate(
    (count) =>
      new Promise<void>((r) => {
        let left = count;
        const f = () => (--left > 0 ? requestAnimationFrame(f) : r());
        requestAnimationFrame(f);
      }),
    n,
  );
