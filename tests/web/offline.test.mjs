// The page's first download and its life after it: a first visit on a canvas below 1231 pixels
// downloads less than 2.5 MiB compressed and none of the largest tier's pictures; a larger canvas
// fetches those once, into the data folder, while the game runs; after one visit the page starts
// and plays with its server gone (the service worker's cache), at the largest tier too where the
// canvas needs it; a new build's worker replaces the cache; and Chromium finds the page installable
// as an app (its manifest, icons and worker).
//
// SPINDRIFT_PAGE names the built page's folder (build/web); each test serves a copy of it on
// loopback, so that one test can turn it into a new build.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {gzipSync} from 'node:zlib';
import {browsers, launchBrowser, servePage} from './browsers.mjs';
import {menuShown, roundMoving, until} from './game.mjs';

const pageDir = process.env.SPINDRIFT_PAGE;
const source = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const firstDownloadLimit = 2.5 * 1024 * 1024;
const small = {width: 960, height: 640};
const large = {width: 1300, height: 900};
const largestTier = JSON.parse(readFileSync(join(pageDir, 'largest-tier.json'), 'utf8'));

// A page folder of its own, served, and a browser with a page of the given size on it.
async function visit(browserName, viewport, t) {
  const folder = mkdtempSync(join(tmpdir(), 'spindrift-page-'));
  cpSync(pageDir, folder, {recursive: true});
  const server = await servePage(folder);
  const browser = await launchBrowser(browserName);
  t.after(async () => {
    await browser.close();
    server.stop();
    rmSync(folder, {recursive: true, force: true});
  });
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const fetched = [];
  // A data: address (Firefox asks for a font of its own so for the page's board box) carries its
  // bytes in itself: no download.
  page.on('requestfinished', request => {
    const url = new URL(request.url());
    if (url.protocol !== 'data:') fetched.push(url.pathname.slice(1));
  });
  await page.goto(server.origin, {waitUntil: 'load'});
  await until('the menu', () => menuShown(page));
  return {folder, server, page, fetched};
}

// The page's build cache, once its worker runs the page and has cached what a start needs.
function keptBuild(page) {
  return until('the page kept for offline play', () => page.evaluate(async () => {
    if (!navigator.serviceWorker.controller) return null;
    const names = (await caches.keys()).filter(name => name.startsWith('spindrift-'));
    if (names.length !== 1) return null;
    const cached = await (await caches.open(names[0])).keys();
    return cached.length >= 10 && {name: names[0], cached: cached.map(request => request.url)};
  }));
}

const compressedSize = file => gzipSync(readFileSync(file), {level: 9}).length;

for (const browserName of browsers) {
  test(`${browserName}: a first visit on a small canvas downloads under 2.5 MiB and no largest-tier picture`, async t => {
    const {folder, fetched} = await visit(browserName, small, t);
    const files = [...new Set(fetched.map(path => path || 'index.html'))];
    assert.ok(files.includes('spindrift.data'), `fetched: ${files}`);
    assert.ok(!files.some(file => file.startsWith('largest-tier')), `fetched: ${files}`);
    const total = files.reduce((sum, file) => sum + compressedSize(join(folder, file)), 0);
    console.log(`# ${browserName}: first download ${total} bytes compressed (${files.join(', ')})`);
    assert.ok(total < firstDownloadLimit, `${total} bytes`);
  });

  test(`${browserName}: a large canvas fetches the largest tier once, into the data folder, and plays on`, async t => {
    const {page, fetched} = await visit(browserName, large, t);
    await until('the largest tier in the data folder', () => page.evaluate(paths => paths.every(path =>
      FS.analyzePath('/spindrift/data/' + path).exists), largestTier.map(picture => picture.path)));
    await until('the bar gone', () => page.$eval('#largest-tier', bar => getComputedStyle(bar).display === 'none'));
    await until('the menu at the largest tier', () => menuShown(page));
    for (const picture of largestTier)
      assert.equal(fetched.filter(path => path === `largest-tier/${picture.path}`).length, 1, picture.path);
  });

  test(`${browserName}: after one visit the page starts and plays with its server gone`, async t => {
    const {server, page} = await visit(browserName, small, t);
    await keptBuild(page);
    server.stop();
    await page.reload({waitUntil: 'load'});
    await until('the menu, offline', () => menuShown(page));
    await page.focus('#canvas');
    await page.keyboard.press('Enter', {delay: 120});
    await until('a round, offline', () => roundMoving(page));
  });

  test(`${browserName}: after one visit on a large canvas the largest tier plays offline too`, async t => {
    const {server, page} = await visit(browserName, large, t);
    const paths = largestTier.map(picture => `largest-tier/${picture.path}`);
    await until('the largest tier kept for offline play', async () => {
      const {cached} = await keptBuild(page);
      return paths.every(path => cached.some(url => url.endsWith(`/${path}`)));
    });
    server.stop();
    await page.reload({waitUntil: 'load'});
    await until('the largest tier in the data folder, offline', () => page.evaluate(() => largestTier === 'ready'));
    await until('the menu at the largest tier, offline', () => menuShown(page));
  });

  test(`${browserName}: a new build's worker replaces the cache of the build before`, async t => {
    const {folder, page} = await visit(browserName, small, t);
    const before = await keptBuild(page);
    appendFileSync(join(folder, 'index.html'), '<!-- the next build -->\n');
    const stamp = spawnSync('cmake', [`-DPAGE=${folder}`, `-DTEMPLATE=${join(source, 'web', 'sw.js')}`, '-P',
                                      join(source, 'cmake', 'web_service_worker.cmake')], {encoding: 'utf8'});
    assert.equal(stamp.status, 0, stamp.stderr);
    await page.reload({waitUntil: 'load'});
    const after = await until('the next build kept', async () => {
      const kept = await keptBuild(page);
      return kept.name !== before.name && kept;
    });
    const index = await page.evaluate(name => caches.open(name).then(cache => cache.match('index.html'))
                                                .then(response => response.text()), after.name);
    assert.match(index, /the next build/);
  });
}

test('chromium: the page can be installed as an app', {skip: !browsers.includes('chromium') && 'Chromium not tested'},
     async t => {
  const {page} = await visit('chromium', small, t);
  await keptBuild(page);
  const client = await page.createCDPSession();
  const manifest = await client.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  assert.match(manifest.url, /manifest\.json$/);
  const {installabilityErrors} = await client.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
});
