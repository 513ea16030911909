// The page draws what the desktop draws: the graphics device's scenes (tests/graphics/
// device_scenes.cpp: primitives, blend modes, tint and alpha, every texture format, transforms,
// scissors, written pixels, many pictures in a frame, the same drawn again, and in frame after frame
// with its picture written between), drawn through WebGL in each browser, match the desktop's
// OpenGL drawing of them pixel for pixel, within a tolerance for what rasterisers may legitimately
// do differently:
// - every channel of every pixel within 1 (blending and the colour conversions round differently
//   by a step);
// - besides that, at most 40 pixels of a scene's 12,288 anywhere: the end pixels of lines (which
//   end pixel a line covers is up to the rasteriser), pixels whose centre lies on a sloped edge, and
//   texels taken across a texel boundary inside a sloped textured polygon.
//
// SPINDRIFT_DESKTOP_SCENES names the desktop's scenes program (run on the display in DISPLAY),
// SPINDRIFT_WEB_SCENES the page build's (build/web-cmake/bin/device-scenes.js, beside its .wasm).
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {copyFileSync, mkdtempSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {basename, dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {browsers, launchBrowser, servePage} from './browsers.mjs';

const roundingSteps = 1;
const otherPixelsAllowed = 40;

// Scene name to its pixels, 0xAARRGGBB words, from the scenes program's lines.
function parseScenes(text) {
  const scenes = new Map();
  for (const line of text.split('\n')) {
    const [word, name, width, height, hex] = line.split(' ');
    if (word !== 'scene') continue;
    const pixels = new Uint32Array(width * height);
    for (let i = 0; i < pixels.length; ++i) pixels[i] = parseInt(hex.substr(8 * i, 8), 16);
    scenes.set(name, {width: Number(width), pixels});
  }
  return scenes;
}

const channelGap = (a, b) => Math.max(...[0, 8, 16].map(shift => Math.abs((a >> shift & 255) - (b >> shift & 255))));

// Where a scene drawn in the page differs from the desktop's beyond rounding.
function differences(desktop, page) {
  const found = [];
  desktop.pixels.forEach((expected, i) => {
    const gap = channelGap(expected, page.pixels[i]);
    if (gap > roundingSteps)
      found.push(`(${i % desktop.width}, ${Math.floor(i / desktop.width)}) ` +
                 `desktop ${expected.toString(16)} page ${page.pixels[i].toString(16)}`);
  });
  return found;
}

let desktopScenes, server;

before(async () => {
  const run = spawnSync(process.env.SPINDRIFT_DESKTOP_SCENES, {encoding: 'utf8', maxBuffer: 64 << 20});
  assert.equal(run.status, 0, run.stderr);
  desktopScenes = parseScenes(run.stdout);
  assert.ok(desktopScenes.size >= 9, 'the desktop drew every scene');
  // The scenes page: the program and its page in a folder of their own.
  const folder = mkdtempSync(join(tmpdir(), 'spindrift-scenes-'));
  const program = process.env.SPINDRIFT_WEB_SCENES;
  for (const file of [program, program.replace(/\.js$/, '.wasm')]) copyFileSync(file, join(folder, basename(file)));
  copyFileSync(join(dirname(fileURLToPath(import.meta.url)), 'scenes.html'), join(folder, 'index.html'));
  server = await servePage(folder);
});

after(() => server?.stop());

async function pageScenes(browserName) {
  const browser = await launchBrowser(browserName);
  try {
    const page = await browser.newPage();
    await page.goto(server.origin, {waitUntil: 'load'});
    await page.waitForFunction(() => window.scenes.status !== null, {timeout: 60_000});
    const {lines, errors, status} = await page.evaluate(() => window.scenes);
    assert.equal(status, 0, errors.join('\n'));
    return parseScenes(lines.join('\n'));
  } finally {
    await browser.close();
  }
}

for (const browserName of browsers) {
  test(`the graphics device draws in ${browserName} what it draws on the desktop`, async () => {
    const scenes = await pageScenes(browserName);
    assert.deepEqual([...scenes.keys()], [...desktopScenes.keys()]);
    for (const [name, desktop] of desktopScenes) {
      const found = differences(desktop, scenes.get(name));
      assert.ok(found.length <= otherPixelsAllowed,
                `${name}: ${found.length} pixels differ by more than ${roundingSteps}, first ${found.slice(0, 5).join(', ')}`);
    }
  });
}
