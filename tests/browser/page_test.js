// The map page in headless Chromium: for the bundled example as the program exports it (what its network is
// read from the program's GeoJSON export of the same run, its closing line from standard output), and for
// generated networks of 300 and 2,000 places (make_test_page, whose facts file says what each network is),
// the page asks for nothing outside its file and shows what the network holds.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { launch, open, pixelOfPng } = require('./browser.js');

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tambrix-page-'));
const generatedSearches = [['krak', 'Kraków'], ['ZURICH', 'Zürich & <Baden>'], ['</script', '</script> Suva']];
const projects = [
  { name: 'the example', places: 44, searches: [['krak', 'Kraków'], ['ZURICH', 'Zürich'], ['istan', 'İstanbul']] },
  { name: '300 places, 5 %', places: 300, percent: 5, searches: generatedSearches },
  { name: '2,000 places, 10 %', places: 2000, percent: 10, searches: generatedSearches },
];

// The example's page as the program writes it, and its facts: the closing line, and each place's partners
// with their counts from the GeoJSON export of the same run (its lines name their places by record).
function examplePage(folder) {
  fs.cpSync(path.join(__dirname, '../../examples'), folder, { recursive: true });
  const output = execFileSync(path.resolve(process.env.TAMBRIX), ['--export', 'map.html', '--export', 'map.geojson', 'geo.txt'],
                              { cwd: folder, stdio: ['ignore', 'pipe', 'pipe'] }).toString();
  const figures = output.split('\n').find((line) => line.startsWith('vorlaxen.kml:'));
  const features = JSON.parse(fs.readFileSync(path.join(folder, 'map.geojson'), 'utf8')).features;
  const points = features.filter((feature) => feature.geometry.type === 'Point');
  const indexOf = new Map(points.map((point, p) => [point.properties.record, p]));
  const places = points.map((point) => ({ name: point.properties.name, partners: [] }));
  for (const feature of features) {
    if (feature.geometry.type === 'Point') continue;
    const { source, target, count } = feature.properties;
    places[indexOf.get(source)].partners.push([indexOf.get(target), count]);
    places[indexOf.get(target)].partners.push([indexOf.get(source), count]);
  }
  return [path.join(folder, 'map.html'), { figures, places }];
}

function generatedPage(prefix, project) {
  execFileSync(process.env.MAKE_TEST_PAGE, [String(project.places), String(project.percent), prefix]);
  return [`${prefix}.html`, JSON.parse(fs.readFileSync(`${prefix}.json`, 'utf8'))];
}

// "vorlaxen.kml: 300 places, 1 not located (Atlantis), 2242 lines": the closing line's figures.
function closingFigures(line) {
  const figure = (word) => {
    const found = line.match(new RegExp(`(\\d+) ${word}`));
    return found ? Number(found[1]) : 0;
  };
  return { places: figure('places?'), links: figure('lines?'), notLocated: figure('not located') };
}

// The place whose dot lies farthest from every other dot, well inside the map and not under the legend.
async function loneliestPlace(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('map');
    const box = canvas.getBoundingClientRect();
    const pixels = Array.from({ length: window.mapPage.places }, (_, p) => window.mapPage.pixelOf(p));
    let best = -1;
    let bestGap = -1;
    pixels.forEach(([x, y], p) => {
      if (x < box.left + 40 || x > box.right - 40 || y < box.top + 40 || y > box.bottom - 40) return;
      if (document.elementFromPoint(x, y) !== canvas) return;
      let gap = Infinity;
      pixels.forEach(([ox, oy], o) => { if (o !== p) gap = Math.min(gap, Math.hypot(ox - x, oy - y)); });
      if (gap > bestGap) {
        best = p;
        bestGap = gap;
      }
    });
    return { place: best, pixel: pixels[best], gap: bestGap };
  });
}

const nextFrame = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));
// Every link drawn for the map where it stands.
const settled = (page) => page.evaluate(() => window.mapPage.settled());

let browser;
test.before(async () => { browser = await launch(); });
test.after(async () => {
  await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

for (const project of projects) {
  test(project.name, async (t) => {
    const prefix = path.join(scratch, `p${project.places}`);
    const [file, facts] = project.percent ? generatedPage(prefix, project) : examplePage(prefix);
    const { page, outside, errors } = await open(browser, file);

    await t.test("the page's counts are the closing line's", async () => {
      const expected = closingFigures(facts.figures);
      assert.equal(expected.places, project.places);
      const shown = await page.evaluate(() => ({
        places: window.mapPage.places, links: window.mapPage.links, notLocated: window.mapPage.notLocated,
        figures: document.getElementById('figures').textContent, counts: document.getElementById('counts').textContent,
      }));
      assert.deepEqual({ places: shown.places, links: shown.links, notLocated: shown.notLocated }, expected);
      // The closing line goes on to name what was exported, the page among them.
      assert.ok(facts.figures.startsWith(shown.figures) && shown.figures.includes(' places, '), shown.figures);
      assert.ok(shown.counts.includes(`${expected.places} places, ${expected.links} links`), shown.counts);
      assert.equal(await page.locator('#places tbody tr').count(), expected.places);
    });

    const lone = await loneliestPlace(page);
    assert.ok(lone.place >= 0 && lone.gap > 8, `no place stands alone: ${JSON.stringify(lone)}`);
    const loneName = facts.places[lone.place].name;

    await t.test('a hovered dot shows its name', async () => {
      await page.mouse.move(lone.pixel[0], lone.pixel[1]);
      const tooltip = page.locator('#tooltip');
      await tooltip.waitFor({ state: 'visible' });
      const text = await tooltip.textContent();
      const links = facts.places[lone.place].partners.length;
      assert.ok(text.startsWith(`${loneName}: `) && text.endsWith(`, ${links} link${links === 1 ? '' : 's'}`), text);
      await page.mouse.move(1, 1);
      await tooltip.waitFor({ state: 'hidden' });
    });

    await t.test('a screenshot has the dot colour at a place\'s pixel', async () => {
      await settled(page);
      const shot = await page.screenshot();
      const [x, y] = lone.pixel.map(Math.round);
      const dot = await page.evaluate(() => JSON.parse(document.getElementById('map-data').textContent).colours.dot);
      const want = [1, 3, 5].map((k) => parseInt(dot.slice(k, k + 2), 16));
      const got = pixelOfPng(shot, x, y);
      for (let k = 0; k < 3; ++k) assert.ok(Math.abs(got[k] - want[k]) <= 3, `${got} at ${x},${y}, not ${want}`);
    });

    await t.test('the slider hides the weaker links, and its caption says how many are shown', async () => {
      const total = facts.places.reduce((sum, place) => sum + place.partners.length, 0) / 2;
      const drawn = () => page.evaluate(() => window.mapPage.drawnLinks());
      const first = await drawn();
      assert.ok(first > 0 && first <= Math.max(4000, 1));
      assert.equal(await page.locator('#shown').textContent(), `${first} shown of ${total}`);
      const strongest = Number(await page.locator('#least').getAttribute('max'));
      await page.locator('#least').fill(String(strongest));
      await settled(page);
      const fewer = await drawn();
      assert.ok(fewer > 0 && fewer < first, `${fewer} of ${first}`);
      const atStrongest = facts.places.reduce(
        (sum, place) => sum + place.partners.filter(([, count]) => count >= strongest).length, 0) / 2;
      assert.equal(fewer, atStrongest);
      await page.locator('#least').fill(await page.locator('#least').getAttribute('min'));
      await settled(page);
      assert.equal(await drawn(), total);
      assert.equal(await page.locator('#shown').textContent(), `${total} shown of ${total}`);
      await page.locator('#least').fill(String(await page.evaluate(() => window.mapPage.defaultLeast)));
      await settled(page);
      assert.equal(await drawn(), first);
    });

    await t.test('a clicked place lists its partners with their counts, the strongest first', async () => {
      await page.mouse.click(lone.pixel[0], lone.pixel[1]);
      await page.locator('#partners').waitFor({ state: 'visible' });
      assert.equal(await page.locator('#partners-name').textContent(), loneName);
      const listed = await page.locator('#partners-list li').evaluateAll((items) => items.map((item) => [
        item.querySelector('.name').textContent, Number(item.querySelector('.count').textContent)]));
      const expected = facts.places[lone.place].partners.map(([partner, count]) => [facts.places[partner].name, count]);
      assert.ok(expected.length > 0);
      assert.deepEqual([...listed].sort(), [...expected].sort());
      for (let k = 1; k < listed.length; ++k) assert.ok(listed[k - 1][1] >= listed[k][1]);
      await page.keyboard.press('Escape');
      await page.locator('#partners').waitFor({ state: 'hidden' });
    });

    await t.test('a search finds a place whatever its accents and case, and centres the map on it', async () => {
      for (const [typed, name] of project.searches) {
        await page.locator('#search').fill(typed);
        assert.equal(await page.locator('#results li').first().textContent(), name);
        await page.locator('#search').press('Enter');
        assert.equal(await page.locator('#partners-name').textContent(), name);
        const place = facts.places.findIndex((candidate) => candidate.name === name);
        const [centre, pixel] = await page.evaluate((p) => {
          const box = document.getElementById('map').getBoundingClientRect();
          return [[box.left + box.width / 2, box.top + box.height / 2], window.mapPage.pixelOf(p)];
        }, place);
        assert.ok(Math.hypot(centre[0] - pixel[0], centre[1] - pixel[1]) < 1, `${pixel} is not ${centre}`);
      }
      await page.keyboard.press('Escape');
    });

    await t.test('keys, a drag, the wheel and a pinch move the map; 0 puts it back', async () => {
      await page.locator('#map').focus();
      await page.keyboard.press('0');
      await nextFrame(page);
      const at = () => page.evaluate((p) => window.mapPage.pixelOf(p), lone.place);
      const home = await at();
      const centre = await page.evaluate(() => {
        const box = document.getElementById('map').getBoundingClientRect();
        return [box.left + box.width / 2, box.top + box.height / 2];
      });
      await page.keyboard.press('+');
      const zoomed = await at();
      for (let k = 0; k < 2; ++k) assert.ok(Math.abs((zoomed[k] - centre[k]) - 1.5 * (home[k] - centre[k])) < 0.5);
      await page.keyboard.press('0');
      await page.mouse.move(centre[0], centre[1]);
      await page.mouse.down();
      await page.mouse.move(centre[0] + 50, centre[1] + 20, { steps: 4 });
      await page.mouse.up();
      const dragged = await at();
      assert.ok(Math.abs(dragged[0] - home[0] - 50) < 0.5 && Math.abs(dragged[1] - home[1] - 20) < 0.5);
      await page.mouse.wheel(0, -200);
      await nextFrame(page);
      const wheeled = await at();
      assert.ok(Math.hypot(wheeled[0] - centre[0], wheeled[1] - centre[1]) >
                Math.hypot(dragged[0] - centre[0], dragged[1] - centre[1]));
      await page.keyboard.press('0');
      assert.deepEqual(await at(), home);
      // Two fingers moving from 40 to 80 pixels apart about the middle zoom the map twice about it.
      const touches = await page.context().newCDPSession(page);
      const touch = (type, apart) => touches.send('Input.dispatchTouchEvent', {
        type, touchPoints: type === 'touchEnd' ? [] : [{ x: centre[0] - apart / 2, y: centre[1], id: 1 },
                                                       { x: centre[0] + apart / 2, y: centre[1], id: 2 }],
      });
      await touch('touchStart', 40);
      for (const apart of [50, 60, 70, 80]) await touch('touchMove', apart);
      await touch('touchEnd');
      const pinched = await at();
      for (let k = 0; k < 2; ++k) assert.ok(Math.abs((pinched[k] - centre[k]) - 2 * (home[k] - centre[k])) < 0.5);
      await touches.detach();
      await page.keyboard.press('0');
    });

    await t.test('the table sorts by a column', async () => {
      await page.locator('#places th button[data-column="mentions"]').click();
      await page.locator('#places th button[data-column="mentions"]').click();
      const first = Number(await page.locator('#places tbody tr:first-child td:nth-child(5)').textContent());
      const most = await page.evaluate(() => Math.max(...JSON.parse(
        document.getElementById('map-data').textContent).places.mentions));
      assert.equal(first, most);
    });

    await t.test('nothing outside the file was asked for, and the page raised no error', async () => {
      assert.deepEqual(outside, []);
      assert.deepEqual(await page.evaluate(() => window.refusedByPolicy), []);
      assert.deepEqual(errors, []);
    });
    await page.close();
  });
}
