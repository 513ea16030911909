// Plays the browser build in each browser (browsers.mjs), one step after another in one page: the
// menu shows and the canvas follows the page's size and its full screen; a key starts a round with
// its music; leaving the page stops the round and saves; the round pauses and resumes, ends, and
// after a reload of the page its score is still in the high-score strip (and the desktop's verifier
// passes the round's replay, taken out of the page); a touch starts a round and quitting ends the
// game. The browser reports no error on the way, and WebGL refuses none of the game's calls. Last,
// a browser without WebGL is told in the page that the game needs it.
//
// SPINDRIFT_PAGE names the built page's folder (build/web); the test serves it on loopback itself.
// SPINDRIFT_DESKTOP names the desktop program (build/release/bin/spindrift), whose verifier is used.
// SPINDRIFT_WEB_SHOTS, when set, names a folder for pictures, a folder of it for each browser: the
// menu, a round, its pause screen, and the menu after the round and after the reload.
// What the game's frame costs in each browser (its updates and its render, timed between the hooks
// of Emscripten's main loop) is printed, never asserted.
import {describe, test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {mkdtempSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {browsers, launchBrowser, servePage} from './browsers.mjs';
import * as game from './game.mjs';
import {buttonSelected, differingBytes, menuShare, until} from './game.mjs';

const pageDir = process.env.SPINDRIFT_PAGE;

// The game's virtual screen is 480 units high on a page wider than 4:3, so positions on it are
// fractions of the canvas's height from its middle.
const viewport = {width: 960, height: 640};

let server;
// The sequence plays in one browser at a time: its name, the browser, its page, and what it reports.
let browserName, browser, page, problems, frameCosts;

const canvasPicture = () => game.canvasPicture(page);

// The high-score strip on the menu's right.
function stripOf(picture) {
  const x0 = Math.round(0.8 * picture.width), y0 = Math.round(0.12 * picture.height);
  const width = picture.width - x0, height = Math.round(0.82 * picture.height) - y0;
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y)
    picture.rgba.copy(rgba, y * width * 4, ((y0 + y) * picture.width + x0) * 4, ((y0 + y + 1) * picture.width) * 4);
  return {width, height, rgba};
}

const differs = (a, b, i, j) => [0, 1, 2].some(c => Math.abs(a[i + c] - b[j + c]) > 8);

// Pixels of one strip that do not match the other's.
function stripDifference(a, b) {
  let count = 0;
  for (let i = 0; i < a.rgba.length; i += 4) if (differs(a.rgba, b.rgba, i, i)) ++count;
  return count;
}

// The strip once two pictures a second apart agree (the menu eases into place).
async function steadyStrip() {
  let last = stripOf(await canvasPicture());
  return until('a steady high-score strip', async () => {
    await new Promise(resolve => setTimeout(resolve, 1000));
    const now = stripOf(await canvasPicture());
    const steady = stripDifference(now, last) === 0;
    last = now;
    return steady && now;
  });
}

async function press(key) {
  // Held for a few frames, as a player's finger is.
  await page.keyboard.press(key, {delay: 120});
}

const shoot = name => game.shoot(page, browserName, name);

// The page's frames from now on are timed afresh: the game's frame as the host runs it (its updates
// and its render, what frame_bench times on the desktop), between the hooks Emscripten's main loop
// calls around it.
const measureFrom = () => page.evaluate(() => {
  window.spindriftFrameCosts = [];
  let start = 0;
  Module.preMainLoop = () => { start = performance.now(); };
  Module.postMainLoop = () => { window.spindriftFrameCosts.push(performance.now() - start); };
});

// Keeps the costs of the frames timed since measureFrom, once there are two seconds' worth.
async function keepCosts(label) {
  await until('two seconds of frames', () => page.evaluate(() => window.spindriftFrameCosts.length >= 120));
  frameCosts[label] = await page.evaluate(() => {
    delete Module.preMainLoop;
    delete Module.postMainLoop;
    return window.spindriftFrameCosts;
  });
}

// How many of the page's next `count` frames draw into the canvas (one that draws nothing leaves it
// showing the last frame drawn).
const framesDrawing = count => page.evaluate(count => new Promise(resolve => {
  const drawing = ['drawArrays', 'drawElements', 'clear'];
  let drew = false, frames = 0, framesThatDrew = 0;
  for (const name of drawing) {
    Module.ctx[name] = function(...args) {
      drew = true;
      return WebGLRenderingContext.prototype[name].apply(this, args);
    };
  }
  Module.postMainLoop = () => {
    framesThatDrew += drew;
    drew = false;
    if (++frames < count) return;
    delete Module.postMainLoop;
    for (const name of drawing) delete Module.ctx[name];
    resolve(framesThatDrew);
  };
}), count);

// The state file as the game wrote it and as IndexedDB holds it, once both agree.
function keptState() {
  return page.evaluate(() => new Promise(resolve => {
    const path = '/saves/.cobaltstate';
    if (!FS.analyzePath(path).exists) return resolve(null);
    const written = FS.readFile(path, {encoding: 'utf8'});
    const open = indexedDB.open('/saves');
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const get = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').get(path);
      get.onerror = () => resolve(null);
      get.onsuccess = () => {
        const kept = get.result && new TextDecoder().decode(get.result.contents);
        resolve(kept === written ? kept : null);
      };
    };
  }));
}

async function openGame() {
  await page.goto(server.origin, {waitUntil: 'load'});
  await page.focus('#canvas');
  await until('the menu', async () => menuShare(await canvasPicture()) > 0.5);
}

// Runs in the page before its scripts. After each animation frame the WebGL context is asked for
// an error the frame raised, and every error it gives anyone (the game drains them before it makes
// a texture) goes to the console as one: Firefox tells WebDriver BiDi nothing of WebGL's own
// warnings.
function watchWebGLErrors() {
  const getError = WebGLRenderingContext.prototype.getError;
  WebGLRenderingContext.prototype.getError = function() {
    const error = getError.call(this);
    if (error) console.error(`WebGL error 0x${error.toString(16)}`);
    return error;
  };
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = callback => request(time => {
    try {
      callback(time);
    } finally {
      window.Module?.ctx?.getError();
    }
  });
}

async function openBrowser(name) {
  browserName = name;
  problems = [];
  frameCosts = {};
  browser = await launchBrowser(name);
  page = await browser.newPage();
  await page.setViewport(viewport);
  page.on('console', message => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
    // Chromium reports a refused WebGL call as a warning, and draws nothing for it.
    if (/INVALID_(ENUM|VALUE|OPERATION)/.test(message.text())) problems.push(`WebGL: ${message.text()}`);
  });
  page.on('pageerror', error => problems.push(`page: ${error?.message ?? error}`));
  page.on('requestfailed', request => problems.push(`request: ${request.url()}`));
  page.on('response', response => {
    if (response.status() >= 400) problems.push(`${response.status()}: ${response.url()}`);
  });
  await page.evaluateOnNewDocument(watchWebGLErrors);
}

async function closeBrowser() {
  await browser?.close();
  for (const [label, costs] of Object.entries(frameCosts)) {
    const sorted = costs.sort((a, b) => a - b);
    const at = share => sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))].toFixed(3);
    const mean = (sorted.reduce((a, b) => a + b, 0) / sorted.length).toFixed(3);
    console.log(`frame cost, ${browserName}, ${label}: ${sorted.length} frames, median ${at(0.5)} ms, ` +
                `95th percentile ${at(0.95)} ms, mean ${mean} ms`);
  }
}

const canvasSize = () => page.evaluate(() => [canvas.width, canvas.height]);

// The playing OpenAL sources: their sound's length in seconds, and the audio context's state.
const sound = () => page.evaluate(() => ({
  state: AL.currentCtx.audioCtx.state,
  playing: Object.values(AL.currentCtx.sources).filter(source => source.state === 0x1012 /* AL_PLAYING */)
             .map(source => source.bufQueue[0].audioBuf?.duration ?? 0),
}));

// The shaft scrolls all through a round: a picture that stays the same means the game stopped.
async function stillFor(milliseconds) {
  const before = (await canvasPicture()).rgba;
  await new Promise(resolve => setTimeout(resolve, milliseconds));
  return differingBytes((await canvasPicture()).rgba, before) === 0;
}

// A finger's tap. Puppeteer's own gives Firefox a touch's altitude angle without its azimuth, which
// Firefox refuses; there a WebDriver BiDi touch pointer taps.
async function tap(x, y) {
  if (browserName !== 'firefox') return page.touchscreen.tap(x, y);
  await page.mainFrame().browsingContext.performActions([{
    type: 'pointer',
    id: 'finger',
    parameters: {pointerType: 'touch'},
    actions: [{type: 'pointerMove', x, y}, {type: 'pointerDown', button: 0}, {type: 'pointerUp', button: 0}],
  }]);
}

before(async () => {
  assert.ok(pageDir, 'SPINDRIFT_PAGE names the page folder');
  server = await servePage(pageDir);
});

after(() => server?.stop());

for (const name of browsers) describe(`in ${name}`, () => {
  before(() => openBrowser(name));
  after(closeBrowser);

  let freshStrip, savedState;

  test('the page shows the menu with its empty high-score strip', async () => {
    await openGame();
    freshStrip = await steadyStrip();
    await shoot('menu.png');
    await measureFrom();
    await keepCosts('menu');
  });

  test('the menu at rest is not drawn again frame after frame, and the canvas goes on showing it', async () => {
    assert.ok(await framesDrawing(60) <= 6, 'at most one frame in ten of the menu at rest draws');
    const picture = await canvasPicture();
    assert.ok(menuShare(picture) > 0.5);
    assert.equal(stripDifference(stripOf(picture), freshStrip), 0);
  });

  test('the canvas follows the page\'s size', async () => {
    await page.setViewport({width: 720, height: 540});
    await until('the canvas at the new size', async () => String(await canvasSize()) === '720,540');
    await until('the menu at the new size', async () => menuShare(await canvasPicture()) > 0.5);
    await page.setViewport(viewport);
    await until('the canvas at the old size', async () => String(await canvasSize()) === '960,640');
    await until('the menu at the old size', async () => menuShare(await canvasPicture()) > 0.5);
  });

  test('F11 shows the canvas full screen and leaves it again', async () => {
    const fullScreen = () => page.evaluate(() => document.fullscreenElement?.id ?? 'none');
    await press('F11');
    await until('the canvas full screen', async () => (await fullScreen()) === 'canvas');
    await press('F11');
    await until('the page again', async () => (await fullScreen()) === 'none');
    // Each size change reloads the pictures, and a key is lost while they load.
    await until('the canvas at the page\'s size', async () => String(await canvasSize()) === '960,640');
    await until('the menu at the page\'s size', async () => menuShare(await canvasPicture()) > 0.5);
  });

  test('a key starts a round', async () => {
    await press('Enter');
    await until('the round', () => game.roundMoving(page));
    // The key let the audio context start; the round's music, decoded from Ogg, plays on a loop.
    await until('the music', async () => {
      const {state, playing} = await sound();
      return state === 'running' && playing.some(seconds => seconds > 5);
    });
    // Added rows score points.
    await measureFrom();
    for (let i = 0; i < 4; ++i) await press('KeyC');
    await keepCosts('round');
    await shoot('round.png');
  });

  test('the game stops while the page is away and is paused when it comes back', async () => {
    await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
    // Leaving saves the game, as on the desktop.
    await until('the saves in IndexedDB', keptState);
    await until('the round to stop', () => stillFor(500));
    await page.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
    await until('the pause screen', async () => buttonSelected(await canvasPicture(), 0));
    await press('Escape');
    await until('the pause screen to go', async () => !buttonSelected(await canvasPicture(), 0));
  });

  test('the round pauses and resumes', async () => {
    await press('Escape');
    await until('the pause screen', async () => buttonSelected(await canvasPicture(), 0));
    await shoot('pause.png');
    await press('Escape');
    await until('the pause screen to go', async () => !buttonSelected(await canvasPicture(), 0));
    // Play goes on: the shaft keeps scrolling.
    const before = (await canvasPicture()).rgba;
    await until('the round to move', async () => differingBytes((await canvasPicture()).rgba, before) > 1000);
  });

  test('quitting the round from the pause screen files its score', async () => {
    await press('Escape');
    await until('the pause screen', async () => buttonSelected(await canvasPicture(), 0));
    await press('ArrowDown');
    await until('Quit to be selected', async () => buttonSelected(await canvasPicture(), 1));
    await press('Enter');
    await until('the menu again', async () => menuShare(await canvasPicture()) > 0.5);
    await shoot('played.png');
    savedState = await until('the saves in IndexedDB', keptState);
  });

  // A replay is only worth keeping if any build can check it: the round just played in the page
  // verifies with the desktop's verifier.
  test('the round played in the page verifies on the desktop', async () => {
    const bytes = await until('the round\'s replay', () => page.evaluate(() => {
      try {
        return Array.from(FS.readFile('/saves/replays/last.replay'));
      } catch (error) {
        return null;
      }
    }));
    const file = join(mkdtempSync(join(tmpdir(), 'spindrift-')), 'page.replay');
    writeFileSync(file, Buffer.from(bytes));
    const env = {...process.env};
    delete env.DISPLAY;
    const run = spawnSync(process.env.SPINDRIFT_DESKTOP, ['--verify-replay', file], {encoding: 'utf8', env});
    assert.equal(run.status, 0, run.stdout + run.stderr);
    assert.match(run.stdout, /^score \d+\n$/);
  });

  test('the score is still in the high-score strip after a reload', async () => {
    const loaded = new Promise(resolve => page.on('console', message => {
      if (message.text() === 'Highscores Loaded') resolve();
    }));
    await openGame();
    await loaded;
    assert.equal(await page.evaluate(() => FS.readFile('/saves/.cobaltstate', {encoding: 'utf8'})), savedState);
    const strip = await steadyStrip();
    await shoot('reloaded.png');
    // The page lays the menu out as on its first opening, so only the filed score differs.
    assert.ok(stripDifference(strip, freshStrip) > 20, 'the strip shows the score');
  });

  test('a touch on the menu\'s start arrow starts a round', async () => {
    await page.setViewport({...viewport, hasTouch: true});
    // The arrow sits at the bottom of the side panel.
    await tap(0.9 * viewport.width, 0.88 * viewport.height);
    await until('the round', async () => menuShare(await canvasPicture()) < 0.1);
  });

  test('quitting ends the game in the page, and its sound', async () => {
    await press('ArrowDown');
    await until('the sound to start', async () => (await sound()).state === 'running');
    await press('F4');
    await until('the end', () => page.evaluate(() => document.getElementById('loading').style.display === 'flex'));
    assert.match(await page.$eval('#message', message => message.textContent), /has ended/);
    await until('the sound to stop', async () => (await sound()).state === 'suspended');
  });

  test('the browser reported no errors', () => {
    assert.deepEqual(problems, []);
  });

  test('a browser without WebGL is told in the page that the game needs it', async () => {
    const plain = await launchBrowser(name, {webgl: false});
    try {
      const tab = await plain.newPage();
      const errors = [];
      tab.on('pageerror', error => errors.push(`page: ${error?.message ?? error}`));
      tab.on('console', message => {
        if (message.type() === 'error') errors.push(`console: ${message.text()}`);
      });
      // Every script the page would run has run by then.
      await tab.goto(server.origin, {waitUntil: 'networkidle0'});
      assert.equal(await tab.evaluate(() => !!document.createElement('canvas').getContext('webgl')), false,
                   'this browser has no WebGL');
      assert.ok(await tab.$eval('#loading', loading => getComputedStyle(loading).display !== 'none'));
      assert.match(await tab.$eval('#message', message => message.textContent), /needs WebGL/);
      assert.deepEqual(errors, []);
    } finally {
      await plain.close();
    }
  });
});
