// The web panel in headless Chromium at phone size, against ds521d serving two ds521-sim
// processors: controls found by role and accessible name, each edit checked in the frames the
// simulator received.
//   AEC_BUILD=build node --test      (./test.sh runs it, as the ctest test web_browser_tests)
// AEC_WEB_SHOTS=DIR also writes the page's screenshots, in English and Chinese, to DIR.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';

const root = resolve(import.meta.dirname, '../../..');
const bin = process.env.AEC_BIN || join(root, process.env.AEC_BUILD || 'build', 'bin');
const flags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');

let dir, sim, sim2, daemon, url, browser;
// Generous on a slow machine: every wait is for a condition, never a fixed time.
const WAIT = 60000;

// Resolves with the first output line of `child` that matches `pattern`.
function lineOf(child, pattern, what) {
  return new Promise((ok, fail) => {
    let text = '';
    const timer = setTimeout(() => fail(new Error(`${what}: no line ${pattern} in: ${text}`)), WAIT);
    child.stdout.on('data', (d) => {
      text += d;
      const m = text.match(pattern);
      if (m) { clearTimeout(timer); ok(m); }
    });
  });
}

// The value frames a simulator received, as [address, value, hex] in order.
function framesReceived(file = 'frames.log') {
  const log = existsSync(join(dir, file)) ? readFileSync(join(dir, file), 'utf8') : '';
  const out = [];
  for (const line of log.split('\n')) {
    const [, kind, ...bytes] = line.trim().split(/\s+/);
    if (kind !== 'rx' || bytes.length !== 7 || bytes[1] !== 'A1') continue;
    const b = bytes.map((x) => parseInt(x, 16));
    const address = b[2] * 256 + b[3];
    if (address === 2 || address === 3) continue;  // link commands
    out.push([address, b[4] * 256 + b[5], bytes.join(' ')]);
  }
  return out;
}
// The frame a parameter write is on the wire: FC A1, address, value, sum of the six bytes.
function frame(address, value) {
  const b = [0xfc, 0xa1, address >> 8, address & 0xff, (value >> 8) & 0xff, value & 0xff];
  b.push(b.reduce((s, x) => s + x, 0) & 0xff);
  return b.map((x) => x.toString(16).toUpperCase().padStart(2, '0')).join(' ');
}
async function until(check, what, ms = WAIT, detail = () => '') {
  const end = Date.now() + ms;
  for (;;) {
    const result = await check();
    if (result) return result;
    if (Date.now() > end) throw new Error(`timed out: ${what} ${detail()}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}
const lastFrameOf = (address) => framesReceived().filter((f) => f[0] === address).pop();
async function arrives(address, value) {
  await until(() => lastFrameOf(address)?.[2] === frame(address, value), `frame ${frame(address, value)}; got ${lastFrameOf(address)?.[2]}`);
}

async function phone(address = url) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, locale: 'en-US' });
  context.setDefaultTimeout(WAIT);
  const page = await context.newPage();
  await page.goto(address);
  await page.getByText('[On-line]').first().waitFor({ timeout: WAIT });
  return page;
}
// A value of the parameter other than the one it holds, and its text as the page shows it.
const another = (page, address, a, b) => page.evaluate(([address, a, b]) => {
  const row = params.get(address);
  const v = row.v === a ? b : a;
  return [v, row.texts ? row.texts[v - row.min] : String(v)];
}, [address, a, b]);
const valueNow = async (page, name) => Number(await page.getByRole('spinbutton', { name, exact: true }).getAttribute('aria-valuenow'));

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'aec-web-'));
  sim = spawn(join(bin, 'ds521-sim'), ['--log', join(dir, 'frames.log')], { stdio: ['ignore', 'pipe', 'inherit'] });
  sim2 = spawn(join(bin, 'ds521-sim'), ['--log', join(dir, 'frames2.log')], { stdio: ['ignore', 'pipe', 'inherit'] });
  const [[device], [device2]] = await Promise.all([lineOf(sim, /^\S+/m, 'ds521-sim'), lineOf(sim2, /^\S+/m, 'ds521-sim')]);
  daemon = spawn(join(bin, 'ds521d'), ['--port', device, '--name', 'Room 3', '--port', device2, '--serve', '127.0.0.1:0'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  [, url] = await lineOf(daemon, /web panel: (\S+)/, 'ds521d');
  browser = await chromium.launch({ executablePath: process.env.AEC_CHROMIUM || '/usr/bin/chromium', args: flags });
});

after(async () => {
  await browser?.close();
  daemon?.kill('SIGTERM');
  sim?.kill('SIGTERM');
  sim2?.kill('SIGTERM');
  if (dir) rmSync(dir, { recursive: true, force: true });
});

test('fits a phone: no horizontal scrolling, targets of 44 px, an installable manifest', async () => {
  const page = await phone();
  for (const tab of ['Music', 'Microphone', 'Effect', 'System']) {
    await page.getByRole('tab', { name: tab }).click();
    const wide = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(wide <= 390, `${tab}: ${wide} px wide`);
    const small = await page.evaluate(() => [...document.querySelectorAll('section:not([hidden]) button, section:not([hidden]) select, section:not([hidden]) input, nav button')]
      .filter((e) => e.offsetParent !== null)
      .map((e) => [e.getAttribute('aria-label') || e.textContent, e.getBoundingClientRect()])
      .filter(([, r]) => r.height < 44 || (r.width < 44))
      .map(([n, r]) => `${n} ${Math.round(r.width)}x${Math.round(r.height)}`));
    assert.deepEqual(small, [], `${tab}: targets under 44 px`);
  }
  const manifest = await (await page.request.get(new URL('manifest.webmanifest', url).href)).json();
  assert.equal(manifest.display, 'standalone');
  assert.ok(manifest.icons.length > 0);
  await page.context().close();
});

test('edits of ten kinds, an equaliser band dragged by touch, each arrives as its frame', async () => {
  const page = await phone();
  await page.getByRole('tab', { name: 'Music' }).click();
  let [v, text] = await another(page, 0x0122, 45, 46);
  await page.getByRole('slider', { name: 'Comp Ratio' }).fill(String(v));
  await arrives(0x0122, v);
  const hpf = await valueNow(page, 'HPF');
  await page.getByRole('button', { name: 'HPF up' }).click();
  await arrives(0x011e, hpf + 1);
  [v, text] = await another(page, 0x0123, 10, 11);  // typed as shown: "-80.0dB"
  await page.getByRole('spinbutton', { name: 'Noise Gate', exact: true }).fill(text);
  await page.getByRole('spinbutton', { name: 'Noise Gate', exact: true }).press('Enter');
  await arrives(0x0123, v);
  const phase = await page.getByRole('switch', { name: 'Cen Phase' }).getAttribute('aria-checked');
  await page.getByRole('switch', { name: 'Cen Phase' }).click();
  await arrives(0x012e, phase === 'true' ? 0 : 1);
  [v, text] = await another(page, 0x0017, 2, 3);
  await page.getByRole('combobox', { name: 'Mus Mode' }).selectOption(text);
  await arrives(0x0017, v);

  // Band 3 of the music curve, dragged by a finger up and to the right.
  const chart = page.getByRole('img', { name: 'Music-EQ Response curve' });
  await chart.scrollIntoViewIfNeeded();
  const box = await chart.boundingBox();
  const [mx, my] = await page.evaluate(() => curves[0].markers[2]);
  const at = (x, db) => ({ x: box.x + ((x - 5) / 251) * box.width, y: box.y + ((24 - db) / 48) * box.height });
  const start = at(mx, my);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [start] });
  for (let i = 1; i <= 10; ++i)
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: start.x + i * 4, y: start.y - i * 6 }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  const shown = await until(async () => {
    const v = await page.evaluate(() => [params.get(0x0106).v, params.get(0x0108).v]);
    return v[0] > 120 && lastFrameOf(0x0106)?.[1] === v[0] && lastFrameOf(0x0108)?.[1] === v[1] ? v : null;
  }, 'the dragged band on the wire');
  assert.equal(lastFrameOf(0x0106)[2], frame(0x0106, shown[0]));
  assert.equal(lastFrameOf(0x0108)[2], frame(0x0108, shown[1]));

  await page.getByRole('tab', { name: 'System' }).click();
  [v, text] = await another(page, 0x0009, 1, 2);
  await page.getByRole('radio', { name: `Input ${text}` }).click();
  await arrives(0x0009, v);
  [v] = await another(page, 0x000a, 7, 8);
  await page.getByRole('slider', { name: 'KEY' }).fill(String(v));
  await arrives(0x000a, v);
  // An OFF/ON pair: two radio buttons, named as the desktop names them.
  const muted = await page.getByRole('radio', { name: 'MUTE on', exact: true }).getAttribute('aria-checked') === 'true';
  await page.getByRole('radiogroup', { name: 'MUTE' }).getByRole('radio', { name: muted ? 'MUTE off' : 'MUTE on' }).click();
  await arrives(0x0005, muted ? 0 : 1);
  await page.getByRole('radio', { name: muted ? 'MUTE off' : 'MUTE on', exact: true, checked: true }).waitFor();
  await page.getByRole('tab', { name: 'Microphone' }).click();
  [v] = await another(page, 0x0231, 30, 31);
  await page.getByRole('slider', { name: 'Comp Ratio' }).fill(String(v));
  await arrives(0x0231, v);
  await page.getByRole('tab', { name: 'Effect' }).click();
  [v, text] = await another(page, 0x0323, 127, 126);  // "381.0ms"
  await page.getByRole('spinbutton', { name: 'ECHO-B Delay', exact: true }).fill(text);
  await page.getByRole('spinbutton', { name: 'ECHO-B Delay', exact: true }).press('Enter');
  await arrives(0x0323, v);

  if (process.env.AEC_WEB_SHOTS) {
    await page.getByRole('tab', { name: 'Music' }).click();
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: join(process.env.AEC_WEB_SHOTS, 'web-panel-en.png') });
    await page.getByRole('button', { name: '中文' }).click();
    await page.getByRole('tab', { name: '音乐' }).waitFor();
    await page.screenshot({ path: join(process.env.AEC_WEB_SHOTS, 'web-panel-zh.png') });
  }
  await page.context().close();
});

test('two pages editing at random end with the processor and both pages equal', async () => {
  const pages = [await phone(), await phone()];
  for (const p of pages) await p.getByRole('tab', { name: 'Effect' }).click();
  const steppers = [['ECHO-A Repeat', 0x031e], ['ECHO-B Volume', 0x0321], ['REV Volume', 0x0326], ['REV Pre-Delay', 0x0327]];
  let seed = 28;
  const random = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return Math.floor((seed / 2147483648) * n); };
  const shownBy = (page) => page.evaluate((list) => list.map(([name]) =>
    Number(document.querySelector(`[role=spinbutton][aria-label="${name}"]`).getAttribute('aria-valuenow'))), steppers);
  const start = await shownBy(pages[0]);
  for (let i = 0; i < 200; ++i) {
    const page = pages[random(2)];
    const [name] = steppers[random(steppers.length)];
    await page.getByRole('button', { name: `${name} ${random(2) ? 'up' : 'down'}`, exact: true }).click();
  }
  // Once both pages show the same for every parameter, the processor holds it too.
  let seen = '';
  const values = await until(async () => {
    const [a, b] = await Promise.all(pages.map(shownBy));
    const sim = steppers.map(([, address], i) => lastFrameOf(address)?.[1] ?? start[i]);
    seen = JSON.stringify({ a, b, sim });
    return JSON.stringify(a) === JSON.stringify(b) && JSON.stringify(a) === JSON.stringify(sim) ? a : null;
  }, 'both pages and the simulator agree', 20000, () => seen);
  assert.equal(values.length, steppers.length);
  for (const p of pages) await p.context().close();
});

test('the processor chooser turns the page to another processor, whose edits reach only its port', async () => {
  const page = await phone();
  const chooser = page.getByRole('combobox', { name: 'Processor' });
  assert.deepEqual(await chooser.locator('option').allTextContents(), ['Room 3', 'Processor 2']);
  assert.equal(await chooser.inputValue(), '1');
  await chooser.selectOption({ label: 'Processor 2' });
  await page.waitForURL(/[?&]processor=2/);
  await page.getByRole('tab', { name: 'Music' }).click();
  const before = framesReceived().length;
  const hpf = await valueNow(page, 'HPF');
  await page.getByRole('button', { name: 'HPF up' }).click();
  await until(() => framesReceived('frames2.log').filter((f) => f[0] === 0x011e).pop()?.[2] === frame(0x011e, hpf + 1),
    'the edit on the second processor');
  assert.equal(framesReceived().length, before, 'nothing reached the first processor');
  // The address carries the choice: a page opened with it shows the same processor and value.
  const again = await phone(page.url());
  assert.equal(await again.getByRole('combobox', { name: 'Processor' }).inputValue(), '2');
  await again.getByRole('tab', { name: 'Music' }).click();
  await until(async () => (await valueNow(again, 'HPF')) === hpf + 1, 'the second processor\'s value');
  for (const p of [page, again]) await p.context().close();
});

test('a question asked on another screen is a banner that blocks nothing and goes once settled', async () => {
  // The program's messages as the page receives them (the routing itself: web_panel_tests).
  const page = await phone();
  const banners = page.locator('#banners [data-question]');
  await page.evaluate(() => onMessage({ type: 'pending', processor: 1, question: 91, text: 'Send your changes?' }));
  const waiting = page.getByRole('status').filter({ hasText: 'A question waits for an answer on another screen: Send your changes?' });
  await waiting.waitFor();
  assert.equal(await waiting.getByRole('button', { name: 'Yes' }).count(), 0, 'no answer from here');
  // The page goes on being usable meanwhile.
  await page.getByRole('tab', { name: 'Effect' }).click();
  // Asked here after all (the page that was asked went away): Yes and No in its place.
  await page.evaluate(() => onMessage({ type: 'question', processor: 1, question: 91, text: 'Send your changes?' }));
  await page.getByRole('button', { name: 'Yes' }).waitFor();
  assert.equal(await banners.count(), 1);
  // Another processor's question is not this page's.
  await page.evaluate(() => onMessage({ type: 'question', processor: 2, question: 92, text: 'Other room' }));
  await page.evaluate(() => onMessage({ type: 'settled', processor: 1, question: 91 }));
  await until(async () => (await banners.count()) === 0, 'the banner gone');
  await page.context().close();
});
