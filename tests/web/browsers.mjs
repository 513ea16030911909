// The browsers the page's tests run in, how each is started, and the loopback server that gives
// them a page.
//
// SPINDRIFT_BROWSERS names the browsers to run, separated by commas (chromium, firefox; both when
// unset). Firefox has WebGL only on an X display (Xvfb), never headless: run the tests under
// xvfb-run.
import puppeteer from 'puppeteer-core';
import {mkdtempSync, rmSync} from 'node:fs';
import {readFile} from 'node:fs/promises';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {extname, join, normalize} from 'node:path';

const known = ['chromium', 'firefox'];

export const browsers = (process.env.SPINDRIFT_BROWSERS || known.join(',')).split(',')
                            .map(name => name.trim());
for (const name of browsers)
  if (!known.includes(name))
    throw new Error(`SPINDRIFT_BROWSERS: no browser called '${name}' (${known.join(', ')})`);

// Chromium draws WebGL with SwiftShader, headless.
function launchChromium({webgl}) {
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           ...(webgl ? [] : ['--disable-webgl', '--disable-3d-apis'])],
  });
}

// Firefox draws WebGL with Mesa's llvmpipe on the X display, driven over WebDriver BiDi. With no
// sound device here its audio contexts would never start: it plays into its own stand-in device,
// as Chromium does headless. Its clock is left as fine as Chromium's, not rounded to the
// millisecond, so that the pages' timings mean something. It writes to its home folder beside its
// profile: both are its own, and go when it closes.
async function launchFirefox({webgl}) {
  if (!process.env.DISPLAY)
    throw new Error('Firefox needs an X display for WebGL: run the tests under xvfb-run');
  const home = mkdtempSync(join(tmpdir(), 'spindrift-firefox-'));
  try {
    const browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: '/usr/bin/firefox-esr',
      headless: false,
      env: {...process.env, HOME: home},
      extraPrefsFirefox: {
        'media.cubeb.force_mock_context': true,
        'privacy.reduceTimerPrecision': false,
        ...(webgl ? {} : {'webgl.disabled': true}),
      },
    });
    browser.once('disconnected', () => rmSync(home, {recursive: true, force: true}));
    return browser;
  } catch (error) {
    rmSync(home, {recursive: true, force: true});
    throw error;
  }
}

// A browser by its name; {webgl: false} starts it with WebGL turned off.
export function launchBrowser(name, {webgl = true} = {}) {
  return (name === 'firefox' ? launchFirefox : launchChromium)({webgl});
}

const contentTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.json': 'application/json',
  '.png': 'image/png', '.data': 'application/octet-stream',
};

// Serves `folder` on a free loopback port until stop(), which also drops the connections the
// browser keeps open. The page is cross-origin isolated, which gives it Chromium's fine clock
// (5 microseconds, not 100) for the frame costs the tests print.
export async function servePage(folder) {
  const server = createServer(async (request, response) => {
    let path = decodeURIComponent(new URL(request.url, 'http://page').pathname);
    if (path.endsWith('/')) path += 'index.html';
    const file = join(folder, normalize(path));
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': contentTypes[extname(file)] ?? 'application/octet-stream',
        'Cross-Origin-Opener-Policy': 'same-origin',
        'Cross-Origin-Embedder-Policy': 'require-corp',
      });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    stop: () => {
      server.close();
      server.closeAllConnections();
    },
  };
}
