// What the browser tests read off the game's page: waiting for a condition, and what the canvas
// shows; and pictures of the page for SPINDRIFT_WEB_SHOTS.
import {mkdirSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {decodePng} from './png.mjs';

// A picture of the page as SPINDRIFT_WEB_SHOTS/<browser>/<name>, when that folder is named.
export async function shoot(page, browserName, name) {
  const folder = process.env.SPINDRIFT_WEB_SHOTS;
  if (!folder) return;
  mkdirSync(join(folder, browserName), {recursive: true});
  writeFileSync(join(folder, browserName, name), await page.screenshot({type: 'png'}));
}

// Conditions are waited for this long at most: generous, so that a busy machine only slows a test.
const patience = 90_000;

export async function until(what, condition) {
  const end = Date.now() + patience;
  for (;;) {
    const result = await condition();
    if (result) return result;
    if (Date.now() > end) throw new Error(`gave up waiting: ${what}`);
    await new Promise(resolve => setTimeout(resolve, 100));
  }
}

// The page's canvas as a picture (it covers the page).
export async function canvasPicture(page) {
  const {width, height} = page.viewport();
  return decodePng(Buffer.from(await page.screenshot({type: 'png', clip: {x: 0, y: 0, width, height}})));
}

export function pixel(picture, x, y) {
  const at = (Math.round(y) * picture.width + Math.round(x)) * 4;
  return [...picture.rgba.subarray(at, at + 3)];
}

export const near = (colour, expected, tolerance) => colour.every((c, i) => Math.abs(c - expected[i]) <= tolerance);

const menuBackground = [20, 80, 160];

// The share of a grid of points over the canvas that shows the menu's background colour.
export function menuShare(picture) {
  let hits = 0, points = 0;
  for (let y = 0.05; y < 1; y += 0.1)
    for (let x = 0.05; x < 0.75; x += 0.05, ++points)
      if (near(pixel(picture, x * picture.width, y * picture.height), menuBackground, 6)) ++hits;
  return hits / points;
}

export const menuShown = async page => menuShare(await canvasPicture(page)) > 0.5;

// Bytes of two pictures' pixels that differ by more than a shade.
export const differingBytes = (a, b) => a.reduce((count, byte, i) => count + (Math.abs(byte - b[i]) > 8 ? 1 : 0), 0);

// Whether the pause screen's button `row` (0 Resume, 1 Quit) is the selected one: a blue bar
// behind its label, 70 + 40 x row units below the middle of the screen. The game's virtual screen
// is 480 units high on a page wider than 4:3.
export function buttonSelected(picture, row) {
  const y = picture.height * (0.5 + (70 + 40 * row) / 480);
  let blue = 0;
  for (const dx of [-110, -90, -70, 70, 90, 110]) {
    const [r, g, b] = pixel(picture, picture.width / 2 + dx, y);
    if (b > 120 && r < 60 && b > g + 40) ++blue;
  }
  return blue >= 4;
}

// Whether a round shows and moves: no menu, and the shaft scrolls between two pictures.
export async function roundMoving(page) {
  const before = await canvasPicture(page);
  await new Promise(resolve => setTimeout(resolve, 300));
  const after = await canvasPicture(page);
  return menuShare(before) < 0.1 && menuShare(after) < 0.1 && differingBytes(before.rgba, after.rgba) > 1000;
}
