// The browser game in headless Chromium (SwiftShader's WebGL 2), driven by
// playwright-core: it draws, plays an input script to the native headless
// trace, walks under a finger, keeps its saves across a reload, rests in a
// hidden tab, and is measured (frame rate, first picture, download, logic).
// scripts/web test runs it after building; the figures it prints (and sets
// against their goals) are the ones docs/benchmarks.md quotes.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import { chromium } from 'playwright-core';

import { serve } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const pageDir = process.env.TIDYROW_WEB_PAGE || path.join(root, 'build/web/page');
const native = process.env.TIDYROW_NATIVE || path.join(root, 'build/release/app/tidyrow');
const scripts = path.join(root, 'tests/e2e/scripts');
const kPhone = { width: 412, height: 915 };

function findChromium() {
  if (process.env.TIDYROW_CHROMIUM) return process.env.TIDYROW_CHROMIUM;
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(folder, name);
      try {
        if (statSync(candidate).isFile()) return candidate;
      } catch {}
    }
  }
  throw new Error('no chromium on PATH (set TIDYROW_CHROMIUM to its path)');
}

let server;
let browser;
let origin;
const figures = {};

before(async () => {
  server = await serve(pageDir, 0);
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch({
    executablePath: findChromium(),
    args: [
      '--headless=new',
      '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      // Sound may start without a gesture only where a test says so.
      '--autoplay-policy=user-gesture-required',
    ],
  });
});

// The speed figures are measured here and set against their goals in the
// output (docs/benchmarks.md quotes them); a busy machine slows them, so they
// fail no test. The download is reported the same way, and fails its own test
// past its goal.
const kGoals = [
  ['fps', (v) => v >= 30, 'at least 30 frames a second'],
  ['firstFrameMs', (v) => v <= 3000, 'the first frame within 3 s'],
  ['logicRatio', (v) => v <= 2, "the game logic within 2x the native's"],
  ['downloadMB', (v) => v <= 10, 'a download of at most 10 MB'],
];

after(async () => {
  await browser?.close();
  server?.close();
  if (!Object.keys(figures).length) return;
  console.log('web figures: ' + JSON.stringify(figures));
  for (const [name, met, goal] of kGoals)
    if (name in figures) console.log(`web goal: ${goal}: ${met(figures[name]) ? 'met' : 'NOT met'} (${figures[name]})`);
});

// A fresh profile (its own IndexedDB) at a phone's size; `files` are written
// into the game's file system before it starts, `args` are its command line.
async function openGame({ args = [], files = {}, viewport = kPhone, context, query = '' } = {}) {
  const ctx = context || (await browser.newContext({ viewport, hasTouch: true }));
  const page = await ctx.newPage();
  const errors = [];
  const logs = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => logs.push(m.text()));
  await page.addInitScript(
    ({ args, files }) => {
      window.tidyrowArgs = args;
      window.tidyrowFiles = files;
    },
    { args, files },
  );
  await page.goto(origin + '/' + query);
  return { ctx, page, errors, logs };
}

// The first console line that starts with `start`, once it comes.
async function logLine(logs, start, timeout = 60000) {
  for (const deadline = Date.now() + timeout; Date.now() < deadline; await new Promise((r) => setTimeout(r, 50))) {
    const line = logs.find((text) => text.includes(start));
    if (line) return line;
  }
  throw new Error(`no console line with "${start}"`);
}

async function framesDrawn(page) {
  return page.evaluate(() => (window.Module && Module.started ? Module._TidyrowFramesDrawn() : 0));
}

async function waitForFrames(page, count, timeout = 30000) {
  await page.waitForFunction(
    (n) => window.Module && Module.started && Module._TidyrowFramesDrawn() >= n,
    count,
    { timeout },
  );
}

// Resolves with the exit code once a bounded run has ended and its saves are stored.
async function runEnd(page, timeout = 120000) {
  await page.waitForFunction(() => window.Module && Module.exitCode !== undefined, null, {
    timeout,
  });
  await page.evaluate(() => Module.savesSettled());
  return page.evaluate(() => Module.exitCode);
}

function readGameFile(page, file) {
  return page.evaluate((f) => FS.readFile(f, { encoding: 'utf8' }), file);
}

// What the page shows: its size and how many distinct colours a grid of
// samples holds, over the whole page and over its middle third, where the
// world shows between the interface's bars (the screenshot is decoded by the
// page, which has the codec).
async function pictureColours(page) {
  const png = (await page.screenshot()).toString('base64');
  return page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const copy = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = copy.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    const count = (top, bottom) => {
      const { data } = g.getImageData(0, top, bitmap.width, bottom - top);
      const seen = new Set();
      for (let i = 0; i < data.length; i += 4 * 97) seen.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
      return seen.size;
    };
    const third = Math.floor(bitmap.height / 3);
    return { colours: count(0, bitmap.height), world: count(third, 2 * third), width: bitmap.width, height: bitmap.height };
  }, png);
}

function heroPosition(dump) {
  const find = (nodes) => {
    for (const node of nodes || []) {
      if (node.name === 'Hero') return node;
      const inner = find(node.children);
      if (inner) return inner;
    }
    return null;
  };
  const hero = find(dump.activeScene.objects);
  assert.ok(hero, 'no Hero in the dump');
  return hero.position;
}

// A native headless run from an empty data folder: its trace, and its dump when asked.
function nativeRun(args, { dump = false } = {}) {
  const data = mkdtempSync(path.join(os.tmpdir(), 'tidyrow-web-native-'));
  try {
    const out = { trace: path.join(data, 'trace.jsonl'), dump: path.join(data, 'dump.json') };
    const outputs = ['--trace', out.trace, ...(dump ? ['--dump', out.dump] : [])];
    const result = spawnSync(native, ['--headless', '--data-dir', data, ...outputs, ...args], {
      encoding: 'utf8',
    });
    assert.equal(result.status, 0, `the native run failed: ${result.stderr}`);
    return dump ? JSON.parse(readFileSync(out.dump, 'utf8')) : readFileSync(out.trace, 'utf8');
  } finally {
    rmSync(data, { recursive: true, force: true });
  }
}

// The lines each loop writes about itself (which loop, which GL, how fast),
// and the folder names that differ between the two runs, are not the game's.
function gameLines(trace, dataDir) {
  const loopLines = /^(headless run: |window open: |render quality: |display refresh: |no --data-dir: |audio: |\d+ frames in )/;
  return trace
    .split('\n')
    .filter((line) => line)
    .filter((line) => {
      const record = JSON.parse(line);
      return !(record.kind === 'log' && loopLines.test(record.message));
    })
    .map((line) => line.split(dataDir).join('DATA'));
}

describe('the page', () => {
  test('loads plot 1 and draws it at a phone\'s size (and measures its frame rate)', async () => {
    const { ctx, page, errors } = await openGame({ args: ['--scene', '1'] });
    await waitForFrames(page, 10);
    figures.firstFrameMs = Math.round(await page.evaluate(() => Module._TidyrowFirstFrameMs()));
    assert.ok(figures.firstFrameMs > 0);

    const picture = await pictureColours(page);
    assert.deepEqual([picture.width, picture.height], [kPhone.width, kPhone.height]);
    assert.ok(picture.world > 20, `the world is flat: ${picture.world} colours`);

    // Frames a second at the browser's starting quality (low), after the start.
    await page.waitForTimeout(1000);
    const before = await framesDrawn(page);
    await page.evaluate(() => Module._TidyrowResetCounters());
    await page.waitForTimeout(5000);
    const drawn = (await framesDrawn(page)) - before;
    figures.fps = Math.round((drawn / 5) * 10) / 10;
    // In play a frame's logic runs alone between two pictures (caches cold): for the record.
    figures.playLogicMsPerFrame = Number((await page.evaluate(() => Module._TidyrowLogicMsPerFrame())).toFixed(4));
    assert.ok(drawn > 0, 'no frame drawn in 5 s');
    assert.deepEqual(errors, []);
    await ctx.close();
  });

  for (const quality of ['medium', 'high']) {
    test(`draws the world at ${quality} quality too (shadows; smoothed edges at high)`, async () => {
      const { ctx, page, errors, logs } = await openGame({ args: ['--scene', '1'], query: `?quality=${quality}` });
      await waitForFrames(page, 5);
      assert.match(await logLine(logs, 'render quality: '), new RegExp(`render quality: ${quality}$`));
      const picture = await pictureColours(page);
      assert.ok(picture.world > 20, `the world is flat: ${picture.world} colours`);
      assert.deepEqual(errors, []);
      await ctx.close();
    });
  }

  test('an input script plays to the native headless trace of the same script and seed', async () => {
    // Two pick-ups: the stack, the gauge and the arrow's hint all reach the trace.
    const run = ['--scene', '1', '--seconds', '8', '--seed', '1', '--quality', 'low'];
    const script = readFileSync(path.join(scripts, 'walk_to_nearest_trash.json'), 'utf8');
    const { ctx, page, errors } = await openGame({
      args: [...run, '--input', '/walk.json', '--fixed-step', '--trace', '/trace.jsonl'],
      files: { '/walk.json': script },
    });
    assert.equal(await runEnd(page), 0);
    const browserTrace = gameLines(await readGameFile(page, '/trace.jsonl'), '/data');
    const nativeTrace = nativeRun([...run, '--input', path.join(scripts, 'walk_to_nearest_trash.json')]);
    const data = /"message":"[^"]*?(\/[^"]*?)\/prefs\.sqlite/.exec(nativeTrace);
    const expected = gameLines(nativeTrace, data ? data[1] : '\u0000');
    assert.ok(expected.length > 20);
    assert.deepEqual(browserTrace, expected);
    assert.deepEqual(errors, []);
    await ctx.close();
  });

  test('a hidden tab pauses, draws nothing and keeps what was earned; the next visit starts there', async () => {
    // The tour's first trash is sold at 5.25 s; the run goes on until the tab is hidden.
    const script = readFileSync(path.join(scripts, 'walk_plot1_tour.json'), 'utf8');
    const { ctx, page, errors } = await openGame({
      args: ['--scene', '1', '--seed', '1', '--input', '/walk.json', '--fixed-step'],
      files: { '/walk.json': script },
    });
    await waitForFrames(page, 420, 90000);
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.waitForTimeout(300);
    const hiddenAt = await framesDrawn(page);
    await page.waitForTimeout(1500);
    assert.equal(await framesDrawn(page), hiddenAt, 'frames were drawn in a hidden tab');
    await page.evaluate(() => Module.savesSettled());
    await page.close();

    // The same browser profile comes back: its IndexedDB holds the saves.
    const next = await openGame({ args: ['--scene', '1', '--frames', '3', '--trace', '/trace.jsonl'], context: ctx });
    assert.equal(await runEnd(next.page), 0);
    const trace = await readGameFile(next.page, '/trace.jsonl');
    assert.match(trace, /"object":"header\/moneyText","text":"8"/);
    assert.deepEqual([...errors, ...next.errors], []);
    await ctx.close();
  });

  test('a finger dragged on the screen walks the hero, with a second finger down', async () => {
    const start = heroPosition(nativeRun(['--scene', '1', '--frames', '1'], { dump: true }));
    const { ctx, page, errors } = await openGame({ args: ['--scene', '1', '--seconds', '5', '--dump', '/dump.json'] });
    await waitForFrames(page, 5);
    const cdp = await ctx.newCDPSession(page);
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    const x = kPhone.width / 2;
    const y = kPhone.height * 0.7;
    const other = { x: 40, y: 120, id: 2 };
    await touch('touchStart', [{ x, y, id: 1 }]);
    await touch('touchStart', [{ x, y, id: 1 }, other]);
    for (let i = 1; i <= 10; ++i) {
      await touch('touchMove', [{ x, y: y - 8 * i, id: 1 }, other]);
      await page.waitForTimeout(30);
    }
    await page.waitForTimeout(1500);
    await touch('touchEnd', [other]);
    await touch('touchEnd', []);
    assert.equal(await runEnd(page), 0);
    const end = heroPosition(JSON.parse(await readGameFile(page, '/dump.json')));
    const moved = Math.hypot(end[0] - start[0], end[2] - start[2]);
    assert.ok(moved > 1, `the hero moved ${moved.toFixed(2)} m`);
    assert.deepEqual(errors, []);
    await ctx.close();
  });

  test('sound starts at the first touch, as browsers require', async () => {
    const { ctx, page, errors } = await openGame({ args: ['--scene', '1'] });
    await waitForFrames(page, 5);
    // Headless Chromium lets sound start by itself: hold it as a phone's browser does.
    await page.evaluate(() => Module.SDL2.audioContext.suspend());
    await page.touchscreen.tap(kPhone.width / 2, kPhone.height / 2);
    await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', null, { timeout: 5000 });
    // The plot's music, decoded on a thread of its own while the game plays.
    await page.waitForFunction(() => Module._TidyrowMusicDecodeMs() > 0, null, { timeout: 10000 });
    figures.musicDecodeMs = Number((await page.evaluate(() => Module._TidyrowMusicDecodeMs())).toFixed(1));
    assert.deepEqual(errors, []);
    await ctx.close();
  });

  test('turned sideways, the page fills the screen and the game draws the new shape', async () => {
    const { ctx, page, errors } = await openGame({ args: ['--scene', '1'] });
    await waitForFrames(page, 5);
    await page.setViewportSize({ width: kPhone.height, height: kPhone.width });
    const drawn = await framesDrawn(page);
    await waitForFrames(page, drawn + 5);
    const picture = await pictureColours(page);
    assert.deepEqual([picture.width, picture.height], [kPhone.height, kPhone.width]);
    assert.ok(picture.world > 20, `the world is flat: ${picture.world} colours`);
    const canvas = await page.evaluate(() => [canvas.width, canvas.height]);
    assert.deepEqual(canvas, [kPhone.height, kPhone.width]);
    assert.deepEqual(errors, []);
    await ctx.close();
  });
});

describe('the server', () => {
  test('sends the isolation headers and nothing from outside its folder', async () => {
    const page = await fetch(origin + '/');
    assert.equal(page.status, 200);
    assert.equal(page.headers.get('cross-origin-opener-policy'), 'same-origin');
    assert.equal(page.headers.get('cross-origin-embedder-policy'), 'require-corp');
    for (const outside of ['/../../../etc/passwd', '/%2e%2e/%2e%2e/etc/passwd', '/..%2f..%2fetc/passwd', '/nothing.js']) {
      const response = await fetch(origin + outside);
      assert.equal(response.status, 404, outside);
    }
  });
});

describe('the download', () => {
  // Sizes, unlike timings, do not depend on the machine's load: past the goal fails.
  test('is measured compressed (wasm, scripts and packed content) and within its goal', () => {
    let total = 0;
    for (const file of readdirSync(pageDir)) total += zlib.gzipSync(readFileSync(path.join(pageDir, file)), { level: 9 }).length;
    figures.downloadMB = Number((total / 1e6).toFixed(2));
    assert.ok(total > 0);
    assert.ok(total <= 10e6, `the page downloads ${figures.downloadMB} MB, more than 10 MB`);
  });
});

describe('the game logic', () => {
  // The headless game on the page's main thread, where the windowed one runs,
  // against the native headless build: both play the first level by script
  // and time their frames (--frame-time), once for 100 s and once for the
  // whole 200 s. The difference is the level's second half in code the
  // engine has had time to compile fully, as in any session past its start.
  test('is measured in the browser and natively', async () => {
    const level = path.join(scripts, 'plot1_play_level.json');
    const run = (seconds) => ['--headless', '--scene', '1', '--seconds', String(seconds), '--frame-time'];
    const totalMs = (text, frames) => {
      const found = /frame time: (\d+) frames in ([\d.]+) ms/.exec(text);
      assert.ok(found, `no frame time in: ${text}`);
      assert.equal(Number(found[1]), frames);
      return Number(found[2]);
    };
    const pageMs = async (seconds) => {
      const { ctx, logs } = await openGame({
        args: [...run(seconds), '--input', '/level.json'],
        files: { '/level.json': readFileSync(level, 'utf8') },
      });
      const ms = totalMs(await logLine(logs, 'frame time:'), seconds * 60);
      await ctx.close();
      return ms;
    };
    const nativeMs = async (seconds) => {
      const data = mkdtempSync(path.join(os.tmpdir(), 'tidyrow-web-native-'));
      try {
        const result = spawnSync(native, [...run(seconds), '--data-dir', data, '--input', level], { encoding: 'utf8' });
        assert.equal(result.status, 0, result.stderr);
        return totalMs(result.stdout, seconds * 60);
      } finally {
        rmSync(data, { recursive: true, force: true });
      }
    };
    const secondHalf = async (runMs) => {
      const best = { 100: Infinity, 200: Infinity };
      for (let i = 0; i < 3; ++i) for (const seconds of [100, 200]) best[seconds] = Math.min(best[seconds], await runMs(seconds));
      return Number(((best[200] - best[100]) / 6000).toFixed(5));
    };
    figures.browserLogicMsPerFrame = await secondHalf(pageMs);
    figures.nativeLogicMsPerFrame = await secondHalf(nativeMs);
    figures.logicRatio = Number((figures.browserLogicMsPerFrame / figures.nativeLogicMsPerFrame).toFixed(2));
    assert.ok(figures.browserLogicMsPerFrame > 0 && figures.nativeLogicMsPerFrame > 0);
  });
});
