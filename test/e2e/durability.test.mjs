// What a kill -9 of the whole program costs: the process tree is killed with
// SIGKILL at random moments while the team fights, while a summon is under way,
// while an Omen is claimed and while a weapon is equipped, restarted each time,
// and the stored save and account are checked. Also: an account that can't be
// read at start is kept aside and the player is told.
//   BRINDLOW_KILL_FIGHTS (default 12), BRINDLOW_KILL_SUMMONS (default 10),
//   BRINDLOW_KILL_CLAIMS (default 4) and BRINDLOW_KILL_EQUIPS (default 2) set
//   how many kills of each kind.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { VirtualDesktop, waitFor } from './desktop.mjs';
import { Harness, seedTeam } from './harness.mjs';
import { menuDriver } from './menu-driver.mjs';

const FIGHT_KILLS = Number(process.env.BRINDLOW_KILL_FIGHTS ?? 12);
const SUMMON_KILLS = Number(process.env.BRINDLOW_KILL_SUMMONS ?? 10);
const CLAIM_KILLS = Number(process.env.BRINDLOW_KILL_CLAIMS ?? 4);
const EQUIP_KILLS = Number(process.env.BRINDLOW_KILL_EQUIPS ?? 2);
// Nothing shown longer ago than this before a kill may be missing after it:
// the page banks loot every 2.5 s, and the web engine commits local storage
// to disk about 0.5 s after a write; the rest is the page's own scheduling.
const LOSS_MS = 3500;
const SHOTS = resolve(dirname(fileURLToPath(import.meta.url)), '../../build/screenshots/durability');
const SEEDED = ['archer', 'mage'];
const TEAM = ['archer', 'mage', 'wizard', 'rogue'];

let desk;
let app;
const drive = menuDriver({ x: (...a) => desk.x(...a), screenshot: (f) => desk.screenshot(f) }, () => app, SHOTS);

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  desk = await VirtualDesktop.start();
  await desk.layout([{ w: 1024, h: 640 }, { w: 800, h: 500 }]);
  await seedTeam(desk, {}, { owned: Object.fromEntries(SEEDED.map((id) => [id, true])) });
});

after(async () => {
  await app?.stop();
  await desk?.stop();
});

// The menu's own context, reached through the mounted app: the view's values and the account.
const HOOK = `(() => {
  if (!window.__menu) {
    const p = document.getElementById('ui').__vue_app__._context.provides;
    window.__menu = Object.getOwnPropertySymbols(p).map((k) => p[k]).find((v) => v && v.account && v.bus);
  }
  return window.__menu;
})()`;

async function start() {
  app = await Harness.start(desk);
  await app.pageReady('main');
  await waitFor('the menu', () => app.eval('main', `!!${HOOK} && ${HOOK}.account.store.rosterKnown`),
    { timeout: 30000, interval: 200 });
}

/** Every process of the program, the web engine's included. */
function tree(root) {
  const kids = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!kids.has(ppid)) kids.set(ppid, []);
      kids.get(ppid).push(Number(d));
    } catch {
      // Gone meanwhile.
    }
  }
  const out = [root];
  for (let i = 0; i < out.length; i++) out.push(...(kids.get(out[i]) ?? []));
  return out;
}

const report = { kills: 0, lostMs: [], processes: 0 };

/** SIGKILL to the whole tree at once; returns the moment it was sent. */
async function killAll() {
  const pids = tree(app.proc.pid);
  const at = Date.now();
  for (const pid of pids) {
    try { process.kill(pid, 'SIGKILL'); } catch { /* already gone */ }
  }
  await app.exited;
  await waitFor('every process of the program gone', () => pids.every((p) => {
    try { return readFileSync(`/proc/${p}/stat`, 'utf8').includes(') Z '); } catch { return true; }
  }), { timeout: 10000 });
  app = null;
  report.processes = Math.max(report.processes, pids.length);
  return at;
}

/** A key's value as committed to the web engine's storage file (UTF-16 text), or null. */
function onDisk(key) {
  const dir = join(desk.home, '.local/share/brindlow/localstorage');
  for (const f of readdirSync(dir).filter((n) => n.endsWith('.localstorage'))) {
    const hex = execFileSync('sqlite3', ['-readonly', join(dir, f),
      `select hex(value) from ItemTable where key = '${key}'`]).toString().trim();
    if (hex) return Buffer.from(hex, 'hex').toString('utf16le');
  }
  return null;
}

/** Both records as stored, parsed; what a start found unreadable, if anything. */
async function stored() {
  const raw = await app.eval('main', `JSON.stringify({
    save: localStorage.getItem('avatarPlayer.v2'),
    account: localStorage.getItem('brindlow.account'),
    aside: Object.keys(localStorage).filter((k) => k.startsWith('brindlow.account.unreadable')),
  })`);
  const r = JSON.parse(raw);
  const save = JSON.parse(r.save);
  const account = JSON.parse(r.account);
  return { save, account, aside: r.aside };
}

function assertValid({ save, account, aside }, what) {
  assert.deepEqual(aside, [], `${what}: the account read at start`);
  assert.ok(save && typeof save === 'object' && save.owned && typeof save.owned === 'object', `${what}: save ${JSON.stringify(save)}`);
  for (const [id, n] of Object.entries(save.score ?? {})) assert.ok(Number.isInteger(n) && n >= 0, `${what}: score ${id} ${n}`);
  assert.match(account?.playerId ?? '', /^local-[0-9a-f]{16}$/, `${what}: player id`);
  for (const k of ['shards', 'gold', 'essence']) {
    const n = account.currencies?.[k];
    assert.ok(Number.isFinite(n) && n >= 0, `${what}: ${k} ${n}`);
  }
  assert.equal(typeof account.account?.day, 'string', `${what}: day`);
  assert.ok(Array.isArray(account.summoned), `${what}: summoned`);
}

/** What the page shows now: currencies and every champion's kills. */
const sample = () => app.eval('main', `(() => {
  const s = ${HOOK}.account.store;
  const kills = {};
  for (const [id, c] of Object.entries(s.champions)) kills[id] = c.kills;
  return { t: Date.now(), currencies: { ...s.currencies }, kills };
})()`);

/** The oldest shown value the stored records lack, as time before the kill (0: none lacking). */
function lostFor(samples, killAt, { save, account }, { currencies = true } = {}) {
  const covered = (v) => Object.entries(v.kills).every(([id, n]) => (save.score?.[id] ?? 0) >= n) &&
    (!currencies || Object.entries(v.currencies).every(([k, n]) => account.currencies[k] >= n));
  const lacking = samples.filter((v) => !covered(v));
  return lacking.length ? killAt - Math.min(...lacking.map((v) => v.t)) : 0;
}

// The team falls asleep without input: move the pointer over the empty sky now and then.
let wiggle = 0;
const nudge = () => desk.x('xdotool', ['mousemove', String(300 + (wiggle++ % 2) * 200), '120']);

/** Lets the team fight for `ms`, sampling what the page shows. */
async function fight(ms, samples) {
  const end = Date.now() + ms;
  let next = 0;
  while (Date.now() < end) {
    if (Date.now() > next) {
      await nudge();
      next = Date.now() + 2000;
    }
    samples.push(await sample());
  }
}

const rand = (lo, hi) => lo + Math.random() * (hi - lo);

test(`killed ${FIGHT_KILLS} times while the team fights: nothing shown longer than ${LOSS_MS} ms before is lost`, async () => {
  await start();
  // Warm up until kills and loot are coming in.
  const warm = [];
  await waitFor('the first kills', async () => {
    await fight(500, warm);
    return warm.at(-1).currencies.gold > warm[0].currencies.gold;
  }, { timeout: 60000, interval: 0 });
  for (let i = 0; i < FIGHT_KILLS; i++) {
    const samples = [];
    await fight(rand(1500, 6000), samples);
    const at = await killAll();
    report.kills++;
    await start();
    const s = await stored();
    assertValid(s, `fight kill ${i}`);
    const lost = lostFor(samples, at, s);
    report.lostMs.push(lost);
    assert.ok(lost <= LOSS_MS, `fight kill ${i}: a value shown ${lost} ms before the kill is lost`);
  }
});

/** The Unlock screen, reached as a user would: the tray's Activate, then the action. */
async function openUnlock() {
  await app.trayActivate();
  await drive.click('.cm-action[data-action="unlock"]');
  await drive.box('.cm-summon:not([disabled])');
}

const ownedIn = (save) => TEAM.filter((id) => save.owned?.[id]);

/** Writes stored records as given, with the page's own writes held off; kills once they are on disk, and restarts. */
async function rewrite(edit) {
  const edits = await app.eval('main', `(() => {
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = () => {};
    const edits = (${edit})(JSON.parse(localStorage.getItem('brindlow.account')));
    for (const [k, v] of Object.entries(edits)) set.call(localStorage, k, v);
    return edits;
  })()`);
  await waitFor('the records on disk', () => Object.entries(edits).every(([k, v]) => onDisk(k) === v));
  await killAll();
  await start();
}

/** Puts the seeded ownership back, with Shards for more summons. */
const relock = () => rewrite(`(a) => {
  const save = JSON.parse(localStorage.getItem('avatarPlayer.v2'));
  save.owned = ${JSON.stringify(Object.fromEntries(SEEDED.map((id) => [id, true])))};
  a.summoned = [];
  a.currencies.shards = 400;
  return { 'avatarPlayer.v2': JSON.stringify(save), 'brindlow.account': JSON.stringify(a) };
}`);

test(`killed ${SUMMON_KILLS} times while a summon is under way: never paid and not owned, nor owned and not paid`, async () => {
  const outcomes = { before: 0, champion: 0, duplicate: 0, cut: 0 };
  for (let i = 0; i < SUMMON_KILLS; i++) {
    let s = await stored();
    if (ownedIn(s.save).length === TEAM.length && i % 3 !== 2) {
      await relock();
      s = await stored();
    }
    if (s.account.currencies.shards < 150) {
      await app.eval('main', `(${HOOK}.account.grantShards(400), true)`);
      s = await stored();
    }
    const owned = ownedIn(s.save);
    const shards = s.account.currencies.shards;
    // What the summon is measured against must itself survive the kill.
    await waitFor('the account on disk', () => JSON.parse(onDisk('brindlow.account')).currencies.shards >= shards);
    await nudge();
    await openUnlock();
    // Once, the kill lands between the account's write and the scene's: its save is held off.
    const cut = i === 1;
    if (cut) await app.eval('main', `(() => {
      const set = Storage.prototype.setItem;
      Storage.prototype.setItem = function (k, v) { if (k !== 'avatarPlayer.v2') set.call(this, k, v); };
      return true;
    })()`);
    await drive.click('.cm-summon');
    if (cut) {
      await waitFor('the summon on disk', () => JSON.parse(onDisk('brindlow.account')).currencies.shards < shards - 50);
    } else {
      // Across the moment of the click and the engine's commit after it.
      await new Promise((r) => setTimeout(r, rand(0, 1200)));
    }
    await killAll();
    report.kills++;
    await start();
    const after = await stored();
    assertValid(after, `summon kill ${i}`);
    const paid = after.account.currencies.shards <= shards - 50;
    const locked = TEAM.filter((id) => !owned.includes(id));
    // A paid champion is owned once the home window has put the scene right.
    await waitFor(`summon kill ${i}: ownership settled`, async () => {
      const o = await app.eval('main', `[...${HOOK}.account.store.deployed]`);
      const acc = (await stored()).account;
      return acc.summoned.every((id) => o.includes(id));
    }, { timeout: 30000, interval: 200 });
    const now = ownedIn((await stored()).save);
    const added = now.filter((id) => !owned.includes(id));
    if (!paid) {
      assert.deepEqual(added, [], `summon kill ${i}: owned and not paid (${shards} → ${after.account.currencies.shards})`);
      outcomes.before++;
    } else if (locked.length) {
      assert.equal(added.length, 1, `summon kill ${i}: paid and not owned (${JSON.stringify({ owned, now })})`);
      assert.ok(after.account.summoned.includes(added[0]), `summon kill ${i}: the account records ${added[0]}`);
      outcomes[cut ? 'cut' : 'champion']++;
    } else {
      assert.deepEqual(added, []);
      assert.ok(after.account.currencies.shards <= shards - 60 + 10, `summon kill ${i}: the refund`);
      outcomes.duplicate++;
    }
  }
  console.log(`summon kills: ${JSON.stringify(outcomes)}`);
});

/** The centre of the Claim button of the team Omen labelled `label`. */
const claimButton = (label) => waitFor(`Claim on "${label}"`, () => app.eval('main', `(() => {
  const card = [...document.querySelectorAll('.cm-omen')].find((c) => c.textContent.includes(${JSON.stringify(label)}));
  const b = card?.querySelector('.cm-claim');
  if (!b) return null;
  const r = b.getBoundingClientRect();
  return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };
})()`), { timeout: 20000, interval: 200 });

test(`killed ${CLAIM_KILLS} times while an Omen is claimed: claimed exactly when its reward is kept`, async () => {
  const outcomes = { before: 0, claimed: 0 };
  for (let i = 0; i < CLAIM_KILLS; i++) {
    // The day's claim made undone, so it can be claimed again.
    await rewrite(`(a) => { a.omens.deploy = { claimed: false, progress: 0 };
      return { 'brindlow.account': JSON.stringify(a) }; }`);
    const { account } = await stored();
    const xp = account.account.xp;
    await nudge();
    await app.trayActivate();
    await drive.click('.cm-action[data-action="omens"]');
    const at = await claimButton('Deploy a second familiar');
    await drive.pointerMakes(at.x, at.y, 'main', false);
    await desk.x('xdotool', ['click', '1']);
    await new Promise((r) => setTimeout(r, rand(0, 1200)));
    await killAll();
    report.kills++;
    await start();
    const after = await stored();
    assertValid(after, `claim kill ${i}`);
    const claimed = after.account.omens.deploy.claimed;
    assert.equal(after.account.account.xp, claimed ? xp + 40 : xp, `claim kill ${i}: claimed ${claimed}, XP ${xp} → ${after.account.account.xp}`);
    outcomes[claimed ? 'claimed' : 'before']++;
  }
  console.log(`claim kills: ${JSON.stringify(outcomes)}`);
});

test(`killed ${EQUIP_KILLS} times while a weapon is equipped: the stored element is the old one or the new one`, async () => {
  const outcomes = { before: 0, equipped: 0 };
  for (let i = 0; i < EQUIP_KILLS; i++) {
    await nudge();
    await drive.click('.hit');
    await drive.click('.cm-action[data-action="weapon"]');
    await drive.box('.cm-weapon:not(.cm-on)', i % 4);
    const id = await app.eval('main', `${HOOK}.account.store.active`);
    const was = (await stored()).account.champ[id]?.element ?? null;
    const el = await app.eval('main', `document.querySelectorAll('.cm-weapon:not(.cm-on) .cm-weapon-el')[${i % 4}].textContent`);
    await drive.click('.cm-weapon:not(.cm-on)', { nth: i % 4 });
    await new Promise((r) => setTimeout(r, rand(0, 1200)));
    await killAll();
    report.kills++;
    await start();
    const after = await stored();
    assertValid(after, `equip kill ${i}`);
    const now = after.account.champ[id]?.element ?? null;
    assert.ok(now === was || now === el, `equip kill ${i}: ${id} ${was} → ${now} (chose ${el})`);
    outcomes[now === el ? 'equipped' : 'before']++;
  }
  console.log(`equip kills: ${JSON.stringify(outcomes)}`);
});

test('an account that cannot be read at start is kept aside, the player told, and the account starts afresh', async () => {
  const junk = '{"currencies":{"shards":12345,"gold":';
  await rewrite(`() => ({ 'brindlow.account': ${JSON.stringify(junk)} })`);
  const { account, aside } = await stored().catch(() => ({}));
  assert.equal(aside?.length, 1, 'one copy kept aside');
  assert.equal(await app.eval('main', `localStorage.getItem(${JSON.stringify(aside[0])})`), junk);
  assert.equal(account.currencies.shards, 100);
  const text = await app.eval('main', `document.querySelector('.cm-notice-text')?.textContent ?? ''`);
  assert.match(text, /could not be read/);
  assert.ok(text.includes(aside[0]), text);
  await drive.shot('notice', '.cm-notice');
  // Peek hides it with the world, and the window lets the mouse through there.
  const peekOn = () => app.eval('main', `!!document.querySelector('.sb-peek.off')`);
  const noticeShown = () => app.eval('main', `getComputedStyle(document.querySelector('.cm-notice')).display !== 'none'`);
  const over = await drive.box('.cm-notice-ok');
  await desk.x('xdotool', ['key', 'ctrl+grave']);
  await waitFor('peek', peekOn, { timeout: 10000 });
  await waitFor('the notice hidden', async () => !(await noticeShown()));
  await drive.pointerMakes(over.cx, over.cy, 'main', true);
  await app.eval('main', `new Promise((r) => { let n = 4; const f = () => (--n ? requestAnimationFrame(f) : r(true)); requestAnimationFrame(f); })`);
  await desk.screenshot(join(SHOTS, 'notice-peek.png'));
  await desk.x('xdotool', ['key', 'ctrl+grave']);
  await waitFor('the world back', async () => !(await peekOn()), { timeout: 10000 });
  await waitFor('the notice back', noticeShown);
  // It takes the click that dismisses it; the window is click-through there afterwards.
  await drive.click('.cm-notice-ok');
  await waitFor('the notice gone', async () => !(await app.eval('main', `!!document.querySelector('.cm-notice')`)));
  const b = await app.eval('main', `(() => { const r = document.body.getBoundingClientRect(); return { x: Math.round(r.width / 2), y: 60 }; })()`);
  await drive.pointerMakes(b.x, b.y, 'main', true);
  await drive.shot('notice-dismissed', '.hit');
});

after(() => {
  const s = [...report.lostMs].sort((a, b) => a - b);
  console.log(`durability: ${report.kills} kills of up to ${report.processes} processes; ` +
    `oldest value lost per fight kill: median ${s[Math.floor(s.length / 2)] ?? 0} ms, max ${s.at(-1) ?? 0} ms`);
});
