// The page on the world score board, in each browser (browsers.mjs): a real spindrift-board on
// loopback, on a database of its own in the PostgreSQL that pg_virtualenv runs, serves the page at
// /play/. A round played before joining sends nothing; after joining, the round played is verified
// by the board and listed with its score; the board's page links it to the page, which plays it
// to that score; the choice and its key outlive the reload; a round the board does not have is
// said so over the menu; leaving stops sending and keeps the key.
//
// SPINDRIFT_PAGE names the built page (build/web), SPINDRIFT_BOARD the board server and
// SPINDRIFT_DESKTOP the desktop program, the board's verifier. SPINDRIFT_WEB_SHOTS, when set, gets
// pictures of the page joined, of its menu with the world rank, of the board's page and of the
// watched round.
import {describe, test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {spawn, spawnSync} from 'node:child_process';
import {browsers, launchBrowser} from './browsers.mjs';
import {buttonSelected, canvasPicture, menuShare, shoot, until} from './game.mjs';

const database = `board_web_${process.pid}`;
let board, origin, boardLog = '';

// The board on a free port; its log is kept, one line per request.
async function startBoard() {
  const made = spawnSync('createdb', [database], {encoding: 'utf8'});
  assert.equal(made.status, 0, `createdb (run under pg_virtualenv): ${made.stderr}`);
  board = spawn(process.env.SPINDRIFT_BOARD,
                ['--db', `dbname=${database}`, '--port', '0', '--workers', '1', '--verifier',
                 process.env.SPINDRIFT_DESKTOP, '--play', process.env.SPINDRIFT_PAGE],
                {stdio: ['ignore', 'pipe', 'pipe']});
  board.stdout.on('data', bytes => boardLog += bytes);
  board.stderr.on('data', bytes => boardLog += bytes);
  const port = await until('the board to listen', () => /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(boardLog)?.[1]);
  origin = `http://127.0.0.1:${port}`;
}

const boardRequests = pathStart => boardLog.split('\n').filter(line => line.split(' ')[2]?.startsWith(pathStart));

const getJson = async path => (await fetch(origin + path)).json();

// A file of the page's working folder as IndexedDB keeps it (bytes), or null.
const kept = (page, path) => page.evaluate(path => new Promise(resolve => {
  const open = indexedDB.open('/saves');
  open.onerror = () => resolve(null);
  open.onsuccess = () => {
    const get = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').get(path);
    get.onerror = () => resolve(null);
    get.onsuccess = () => resolve(get.result?.contents ? Array.from(get.result.contents) : null);
  };
}), path);

const keptFiles = page => page.evaluate(() => new Promise(resolve => {
  const open = indexedDB.open('/saves');
  open.onsuccess = () => {
    const keys = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
    keys.onsuccess = () => resolve(keys.result);
  };
}));

const text = bytes => bytes && Buffer.from(bytes).toString('utf8');

// The choice file's fields, from IndexedDB once the game's copy is there.
async function keptChoice(page) {
  const file = text(await kept(page, '/saves/.spindrift-board'));
  return file && Object.fromEntries(file.trim().split('\n').map(line => [line.slice(0, line.indexOf(' ')),
                                                                             line.slice(line.indexOf(' ') + 1)]));
}

// A recorded round's difficulty and score, from its file's header.
function roundOf(bytes) {
  const file = Buffer.from(bytes);
  const at = 11 + file[10];
  return {difficulty: ['easy', 'normal', 'hard'][file[at] - 1], score: file.readInt32LE(at + 2)};
}

const press = (page, key) => page.keyboard.press(key, {delay: 120});
const menuShown = async page => menuShare(await canvasPicture(page)) > 0.5;

// A short round: started by a key, a few rows added, quit from the pause screen.
async function playRound(page) {
  await page.focus('#canvas');
  await press(page, 'Enter');
  await until('the round', async () => menuShare(await canvasPicture(page)) < 0.1);
  for (let i = 0; i < 6; ++i) await press(page, 'KeyC');
  await press(page, 'Escape');
  await until('the pause screen', async () => buttonSelected(await canvasPicture(page), 0));
  await press(page, 'ArrowDown');
  await until('Quit to be selected', async () => buttonSelected(await canvasPicture(page), 1));
  await press(page, 'Enter');
  await until('the menu again', () => menuShown(page));
}

// The page from the board, with the focus a player's click gives it (a watched round pauses while
// the page has none).
async function openPlay(page, query = '') {
  await page.goto(`${origin}/play/${query}`, {waitUntil: 'load'});
  await page.focus('#canvas');
}

before(startBoard);

after(() => {
  board?.kill('SIGTERM');
  spawnSync('dropdb', ['--force', '--if-exists', database]);
});

for (const name of browsers) describe(`in ${name}`, () => {
  const player = `Page ${name}`;
  let browser, page, requests, key, listed;

  before(async () => {
    browser = await launchBrowser(name);
    page = await browser.newPage();
    await page.setViewport({width: 960, height: 640});
    requests = [];
    page.on('request', request => requests.push(new URL(request.url()).pathname));
    page.on('console', message => console.log(`${name}: ${message.text()}`));
  });
  after(() => browser?.close());

  test('the board serves the page at /play/, which offers to join', async () => {
    await openPlay(page);
    await until('the menu', () => menuShown(page));
    assert.match(await page.$eval('#board summary', summary => summary.textContent), /off/);
  });

  test('a round played before joining sends nothing to the board', async () => {
    const apiBefore = boardRequests('/api/').length;
    await playRound(page);
    await until('the round kept in IndexedDB', () => kept(page, '/saves/replays/last.replay'));
    assert.deepEqual(requests.filter(path => path.startsWith('/api/')), []);
    assert.equal(boardRequests('/api/').length, apiBefore);
  });

  test('joining keeps the page\'s own address, the name and a key the game made', async () => {
    await page.click('#board summary');
    await page.type('#board-name', player);
    await page.click('#board-join');
    const choice = await until('the choice in IndexedDB', () => keptChoice(page));
    assert.equal(choice.url, origin);
    assert.equal(choice.name, player);
    assert.match(choice.key, /^[0-9A-Za-z_-]{43}$/);
    key = choice.key;
    assert.match(await page.$eval('#board summary', summary => summary.textContent), new RegExp(`on, as ${player}`));
    await shoot(page, name, 'board-joined.png');
  });

  test('a round played after joining is verified and listed with its score', async () => {
    await playRound(page);
    const round = roundOf(await until('the round\'s replay', () => kept(page, '/saves/replays/last.replay')));
    listed = await until('the round on the board', async () => {
      const {entries} = await getJson(`/api/board?difficulty=${round.difficulty}&limit=100`);
      return entries.find(entry => entry.name === player);
    });
    assert.equal(listed.score, round.score);
    // Sent, it leaves the outbox, in IndexedDB too.
    await until('the outbox emptied', async () => !(await keptFiles(page)).some(path => path.includes('/outbox/')));
    await shoot(page, name, 'board-ranked.png');
  });

  test('the board\'s page links the round to the page, which plays it to the board\'s score', async () => {
    const id = /\/replays\/(\d+)\.replay/.exec(listed.replay)[1];
    const boardPage = await (await fetch(`${origin}/`)).text();
    const watch = `/play/?replay=${id}`;
    assert.ok(boardPage.includes(`href="${watch}"`), 'the board page links the page');
    if (process.env.SPINDRIFT_WEB_SHOTS) {
      await page.goto(`${origin}/`);
      await shoot(page, name, 'board-page.png');
    }
    await openPlay(page, watch.slice('/play/'.length));
    await until('the watched round', async () => menuShare(await canvasPicture(page)) < 0.1);
    await shoot(page, name, 'board-watched.png');
    const notice = await until('the watched round\'s end', () => page.$eval('#notice', n => /ended with a score of (\d+)/.exec(n.textContent)?.[1]));
    assert.equal(Number(notice), listed.score);
    await until('the menu after it', () => menuShown(page));
  });

  test('the choice and its key outlive the reload', async () => {
    assert.equal((await keptChoice(page)).key, key);
    assert.match(await page.$eval('#board summary', summary => summary.textContent), new RegExp(`on, as ${player}`));
  });

  test('a round the board does not have is said so, over the menu', async () => {
    await openPlay(page, '?replay=999999999');
    await until('the note', () => page.$eval('#notice', n => /could not be fetched/.test(n.textContent)));
    await until('the menu', () => menuShown(page));
  });

  test('leaving stops sending and keeps the key for joining again', async () => {
    await page.click('#board summary');
    await page.click('#board-leave-button');
    await until('the board forgotten in IndexedDB', async () => (await keptChoice(page))?.url === '');
    assert.equal((await keptChoice(page)).key, key);
    assert.match(await page.$eval('#board summary', summary => summary.textContent), /off/);
  });
});
