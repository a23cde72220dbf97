// Headless Chromium for the map page's tests and benchmark: Debian's chromium found on PATH, driven by
// playwright-core, every request for anything but the page's own file blocked and counted.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { pathToFileURL } = require('node:url');
const { chromium } = require('playwright-core');

const FLAGS = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
               '--disable-component-update', '--disable-sync'];

function chromiumOnPath() {
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(folder, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not in this folder
      }
    }
  }
  throw new Error('chromium is not on PATH (scripts/setup installs it)');
}

// A browser in a new, empty profile; close() ends it and removes the profile.
async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tambrix-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumOnPath(), headless: true, args: FLAGS, viewport: { width: 1280, height: 900 },
    deviceScaleFactor: 1,
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The page at `file` opened in a new tab; `outside` lists every request for anything else, each blocked,
// and every request the page's content policy refused.
async function open(browser, file) {
  const address = pathToFileURL(path.resolve(file)).href;
  const page = await browser.context.newPage();
  const outside = [];
  await page.route('**/*', (route) => {
    const url = route.request().url();
    if (url === address) return route.continue();
    outside.push(url);
    return route.abort('blockedbyclient');
  });
  page.on('request', (request) => {
    if (request.url() !== address && !outside.includes(request.url())) outside.push(request.url());
  });
  await page.addInitScript(() => {
    window.refusedByPolicy = [];
    document.addEventListener('securitypolicyviolation', (event) => window.refusedByPolicy.push(event.blockedURI));
  });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(address, { waitUntil: 'load' });
  await page.waitForFunction(() => window.mapPage !== undefined);
  return { page, outside, errors };
}

// The colour [r, g, b] of pixel (x, y) of a PNG screenshot (8 bits, RGB or RGBA, not interlaced).
function pixelOfPng(png, x, y) {
  let at = 8;
  let width = 0;
  let channels = 0;
  const parts = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('an 8-bit PNG, not interlaced, was expected');
      channels = { 2: 3, 6: 4 }[body[9]];
    } else if (type === 'IDAT') {
      parts.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(parts));
  const stride = width * channels;
  let previous = Buffer.alloc(stride);
  let row = null;
  for (let r = 0; r <= y; ++r) {
    const filter = raw[r * (stride + 1)];
    const line = raw.subarray(r * (stride + 1) + 1, (r + 1) * (stride + 1));
    row = Buffer.alloc(stride);
    for (let k = 0; k < stride; ++k) {
      const left = k >= channels ? row[k - channels] : 0;
      const up = previous[k];
      const corner = k >= channels ? previous[k - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      row[k] = (line[k] + predicted) & 0xFF;
    }
    previous = row;
  }
  return [row[x * channels], row[x * channels + 1], row[x * channels + 2]];
}

module.exports = { launch, open, pixelOfPng };
