// The map page's arithmetic, under node's test runner.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const G = require(path.join(__dirname, '../../src/map/page/geometry.js'));

const world = { west: -180, east: 180, south: -90, north: 90, width: 1600, height: 800 };
// A frame across the 180th meridian, as the picture frames a network in the Pacific.
const pacific = { west: 150, east: 250, south: -50, north: 10, width: 1600, height: 960 };

function near(actual, expected, within = 1e-6) {
  assert.ok(Math.abs(actual - expected) <= within, `${actual} is not ${expected}`);
}

test('a place falls where the frame puts it, east of the 180th meridian unwrapped', () => {
  const cases = [
    [world, [-180, 90], [0, 0]],
    [world, [0, 0], [800, 400]],
    [world, [90, -45], [1200, 600]],
    [pacific, [150, 10], [0, 0]],
    [pacific, [-170, -20], [640, 480]],  // 190 degrees east
    [pacific, [-110, -50], [1600, 960]],
  ];
  for (const [frame, [lon, lat], [x, y]] of cases) {
    const [px, py] = G.project(frame, lon, lat);
    near(px, x);
    near(py, y);
  }
});

test('a great circle runs the short way, through the points it must pass', () => {
  // Along the equator and along a meridian it stays on them.
  for (const point of G.greatCircle([0, 0], [90, 0])) near(point[1], 0);
  for (const point of G.greatCircle([10, -40], [10, 40])) near(point[0], 10);
  // London to Tokyo passes north of 60 degrees, as a straight line on the map would not.
  const arc = G.greatCircle([-0.1276, 51.5072], [139.6917, 35.6895]);
  assert.ok(Math.max(...arc.map((p) => p[1])) > 60);
  // The ends are the places, and no step is longer than the step asked for, along the globe.
  assert.deepEqual(arc[0], [-0.1276, 51.5072]);
  near(arc[arc.length - 1][0], 139.6917);
  near(arc[arc.length - 1][1], 35.6895);
  const degrees = Math.PI / 180;
  for (let k = 1; k < arc.length; ++k) {
    const [[lon0, lat0], [lon1, lat1]] = [arc[k - 1], arc[k]];
    const cosine = Math.sin(lat0 * degrees) * Math.sin(lat1 * degrees) +
                   Math.cos(lat0 * degrees) * Math.cos(lat1 * degrees) * Math.cos((lon1 - lon0) * degrees);
    assert.ok(Math.acos(Math.min(1, cosine)) / degrees <= 2 + 1e-9);
  }
  assert.ok(arc.length > 40);
  // The same place twice, and two places on opposite sides of the globe, make a line of their own ends.
  assert.deepEqual(G.greatCircle([5, 5], [5, 5]), [[5, 5], [5, 5]]);
  assert.equal(G.greatCircle([0, 0], [180, 0]).length, 2);
});

test('a link across the 180th meridian goes on past it instead of across the map', () => {
  // Fiji to Samoa, either way round.
  for (const [a, b] of [[[178.4, -18.1], [-171.8, -13.8]], [[-171.8, -13.8], [178.4, -18.1]]]) {
    const arc = G.greatCircle(a, b);
    for (let k = 1; k < arc.length; ++k) assert.ok(Math.abs(arc[k][0] - arc[k - 1][0]) < 3);
    near(Math.abs(arc[arc.length - 1][0] - arc[0][0]), 9.8, 0.01);
  }
  // In the Pacific frame it is one short line; in the whole world it reaches past the right edge and is
  // drawn again a turn to the west, entering at the left edge.
  const inPacific = G.arcInFrame(pacific, [178.4, -18.1], [-171.8, -13.8]);
  near(inPacific[0], (178.4 - 150) * 16);
  near(inPacific[inPacific.length - 2], (188.2 - 150) * 16);
  assert.deepEqual(G.copies(pacific, inPacific[0], inPacific[inPacific.length - 2]), [0]);
  const inWorld = G.arcInFrame(world, [178.4, -18.1], [-171.8, -13.8]);
  const end = inWorld[inWorld.length - 2];
  assert.ok(end > 1600);
  assert.deepEqual(G.copies(world, inWorld[0], end), [-1600, 0]);
  assert.deepEqual(G.copies(world, 100, 900), [0]);
});

test('the outline decodes its runs and repeats them a turn away where the frame reaches', () => {
  // Two runs: a triangle, and a line from 170 to 190 degrees east.
  const runs = G.decodeRuns([4, 0, 0, 1000, 0, 0, 1000, -1000, -1000, 2, 170000, 60000, 20000, 0]);
  assert.equal(runs.length, 2);
  assert.deepEqual(Array.from(runs[0].points), [0, 0, 1, 0, 1, 1, 0, 0]);
  assert.deepEqual([runs[1].west, runs[1].east], [170, 190]);
  assert.deepEqual(G.runTurns(world, runs[1]), [-1, 0]);
  assert.deepEqual(G.runTurns(pacific, runs[1]), [0]);
  assert.deepEqual(G.runTurns(pacific, runs[0]), []);  // at 360 degrees, beyond 250: not drawn
  assert.deepEqual(G.runTurns({ ...pacific, east: 370 }, runs[0]), [1]);
  assert.deepEqual(G.runTurns({ ...world, west: 10, east: 20 }, runs[0]), []);
});

test('the filter keeps the strongest links, the ties at the cut left out, never none', () => {
  const counts = [5, 1, 9, 3, 3, 7, 1];
  const order = G.byCount(counts);
  assert.deepEqual(Array.from(order), [1, 6, 3, 4, 0, 5, 2]);
  const shown = (least) => order.length - G.firstAtLeast(counts, order, least);
  assert.deepEqual([1, 2, 3, 4, 8, 9, 10].map(shown), [7, 5, 5, 3, 1, 1, 0]);
  const cases = [
    [10, 1],  // all fit
    [7, 1],
    [4, 4],  // the fifth strongest has 3: links of 4 and more
    [3, 4],
    [2, 6],
    [1, 8],
    [0, 9],  // at least the strongest
  ];
  for (const [budget, least] of cases) {
    assert.equal(G.defaultLeast(counts, order, budget), least, `budget ${budget}`);
    assert.ok(shown(least) <= Math.max(budget, 1));
  }
  assert.equal(G.defaultLeast([4, 4, 4], G.byCount([4, 4, 4]), 2), 4);
  assert.equal(G.defaultLeast([], G.byCount([]), 10), 1);
});

test('a place lists its partners, the strongest first, ties by name', () => {
  const names = ['Bern', 'Zug', 'Aarau', 'Chur'];
  const lists = G.partners(4, [0, 0, 1, 0], [1, 2, 2, 3], [2, 5, 7, 2], names);
  assert.deepEqual(lists[0], [[2, 5, 1], [3, 2, 3], [1, 2, 0]]);
  assert.deepEqual(lists[2], [[1, 7, 2], [0, 5, 1]]);
  assert.deepEqual(lists[3], [[0, 2, 3]]);
});

test('the search finds names without regard to case or accents, those starting with it first', () => {
  const names = ['Zürich', 'Winterthur', 'Bad Zurzach', 'ZUG', 'Kraków'].map(G.folded);
  assert.deepEqual(G.search(names, 'zu'), [3, 0, 2]);
  assert.deepEqual(G.search(names, 'KRAKOW'), [4]);
  assert.deepEqual(G.search(names, 'thur '), [1]);
  assert.deepEqual(G.search(names, '  '), []);
  assert.deepEqual(G.search(names, 'z', 2), [3, 0]);
});

test('the table sorts numbers as numbers and texts as texts, ties in their order', () => {
  assert.deepEqual(G.sortedRows([10, 9, 100, 9], false), [1, 3, 0, 2]);
  assert.deepEqual(G.sortedRows([10, 9, 100, 9], true), [2, 0, 1, 3]);
  assert.deepEqual(G.sortedRows(['b', 'a', 'B'], false), [2, 1, 0]);
});

test('a zoom keeps the pixel it is about in place, within its bounds', () => {
  const view = G.fittedView(world, 800, 600);
  assert.deepEqual(view, { scale: 0.5, x: 0, y: 100, fit: 0.5 });
  const zoomed = G.zoomedView(view, 2, 200, 300);
  assert.equal(zoomed.scale, 1);
  // The frame pixel under (200, 300) before is under it after.
  near((200 - view.x) / view.scale, (200 - zoomed.x) / zoomed.scale);
  near((300 - view.y) / view.scale, (300 - zoomed.y) / zoomed.scale);
  assert.equal(G.zoomedView(view, 1000, 0, 0).scale, 32);
  assert.equal(G.zoomedView(view, 0.001, 0, 0).scale, 0.25);
});

test('a dot grows with its scale, and the distance to a line is to its nearest piece', () => {
  assert.ok(G.dotRadius(0, 1) < G.dotRadius(1, 1));
  near(G.dotRadius(0, 1), 2);
  near(G.distanceToLine(Float64Array.from([0, 0, 10, 0, 10, 10]), 5, 3), 3);
  near(G.distanceToLine(Float64Array.from([0, 0, 10, 0, 10, 10]), 14, 12), Math.hypot(4, 2));
});
