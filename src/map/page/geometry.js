// The map page's own arithmetic, apart from the document so that node's test runner can check it: where a
// place falls in the frame, a link's great circle the short way round, copies across the 180th meridian, the
// outline's runs, the filter of links by their count, a place's partners, the search and the view's zoom.
//
// Coordinates in the frame are pixels of the frame's own size (frame.width by frame.height, 0 at its top left
// corner), as the picture places them: an equirectangular projection whose east-west scale the frame's size
// already holds. The view maps them to the canvas by one scale and one offset.
(function (exports) {
  'use strict';

  const TURN = 360;
  const RADIAN = Math.PI / 180;

  // The whole number nearest v, halves to the even one, as the picture rounds.
  function nearest(v) {
    const floor = Math.floor(v);
    const rest = v - floor;
    if (rest !== 0.5) return Math.round(v);
    return floor % 2 === 0 ? floor : floor + 1;
  }

  // `lon` moved by whole turns to the one nearest the frame's middle.
  function unwrapped(frame, lon) {
    const middle = (frame.west + frame.east) / 2;
    return lon + TURN * nearest((middle - lon) / TURN);
  }

  function frameX(frame, lon) {
    return (lon - frame.west) * frame.width / (frame.east - frame.west);
  }

  function frameY(frame, lat) {
    return (frame.north - lat) * frame.height / (frame.north - frame.south);
  }

  // A place's pixel in the frame.
  function project(frame, lon, lat) {
    return [frameX(frame, unwrapped(frame, lon)), frameY(frame, lat)];
  }

  // The width of a whole turn of longitude, in the frame's pixels.
  function turnPixels(frame) {
    return TURN * frame.width / (frame.east - frame.west);
  }

  function unitVector(lon, lat) {
    const c = Math.cos(lat * RADIAN);
    return [c * Math.cos(lon * RADIAN), c * Math.sin(lon * RADIAN), Math.sin(lat * RADIAN)];
  }

  // The great circle from a to b ([lon, lat] each) as points at most about `step` degrees apart, a's
  // longitude first as it is and every next one moved by whole turns to lie within half a turn of the one
  // before: the line goes on past the 180th meridian instead of jumping back across the map. Two points
  // on opposite sides of the globe have no one short way; they are joined straight.
  function greatCircle(a, b, step = 2) {
    const u = unitVector(a[0], a[1]);
    const v = unitVector(b[0], b[1]);
    const dot = Math.max(-1, Math.min(1, u[0] * v[0] + u[1] * v[1] + u[2] * v[2]));
    const angle = Math.acos(dot);
    const sine = Math.sin(angle);
    const points = [[a[0], a[1]]];
    const pieces = sine < 1e-9 ? 1 : Math.max(1, Math.ceil(angle / RADIAN / step));
    for (let k = 1; k <= pieces; ++k) {
      let lon;
      let lat;
      if (k === pieces) {
        lon = b[0];
        lat = b[1];
      } else {
        const t = k / pieces;
        const p = Math.sin((1 - t) * angle) / sine;
        const q = Math.sin(t * angle) / sine;
        const x = p * u[0] + q * v[0];
        const y = p * u[1] + q * v[1];
        const z = p * u[2] + q * v[2];
        lon = Math.atan2(y, x) / RADIAN;
        lat = Math.atan2(z, Math.hypot(x, y)) / RADIAN;
      }
      const previous = points[points.length - 1][0];
      points.push([lon + TURN * Math.round((previous - lon) / TURN), lat]);
    }
    return points;
  }

  // A link's arc in the frame's pixels, flat (x0, y0, x1, y1, ...), its first point where its place is.
  function arcInFrame(frame, a, b, step = 2) {
    const points = greatCircle(a, b, step);
    const shift = unwrapped(frame, a[0]) - a[0];
    const flat = new Float64Array(points.length * 2);
    points.forEach(([lon, lat], k) => {
      flat[2 * k] = frameX(frame, lon + shift);
      flat[2 * k + 1] = frameY(frame, lat);
    });
    return flat;
  }

  // The shifts, in pixels, by which a run spanning [low, high] in x is drawn again so that every part of it
  // that falls within a whole turn of the frame shows: 0 alone unless it reaches past an edge of a frame that
  // is wide enough to show the part beyond again.
  function copies(frame, low, high) {
    const turn = turnPixels(frame);
    const shifts = [];
    for (let k = Math.floor(-high / turn); k <= Math.ceil((frame.width - low) / turn); ++k) {
      const shift = k * turn;
      if (high + shift >= 0 && low + shift <= frame.width) shifts.push(shift);
    }
    return shifts;
  }

  // The outline's runs from the page's data: for every run its point count n, its first point, then n - 1
  // steps, in thousandths of a degree, longitude first.
  function decodeRuns(numbers) {
    const runs = [];
    let at = 0;
    while (at + 3 <= numbers.length) {
      const count = numbers[at];
      let x = numbers[at + 1];
      let y = numbers[at + 2];
      at += 3;
      const points = new Float64Array(count * 2);
      points[0] = x / 1000;
      points[1] = y / 1000;
      let west = points[0];
      let east = points[0];
      for (let k = 1; k < count && at + 2 <= numbers.length; ++k, at += 2) {
        x += numbers[at];
        y += numbers[at + 1];
        points[2 * k] = x / 1000;
        points[2 * k + 1] = y / 1000;
        west = Math.min(west, points[2 * k]);
        east = Math.max(east, points[2 * k]);
      }
      runs.push({ points, west, east });
    }
    return runs;
  }

  // The whole turns by which a run is drawn so that it shows wherever it overlaps the frame.
  function runTurns(frame, run) {
    const turns = [];
    for (let k = Math.floor((frame.west - run.east) / TURN); k <= Math.ceil((frame.east - run.west) / TURN); ++k) {
      if (run.east + k * TURN >= frame.west && run.west + k * TURN <= frame.east) turns.push(k);
    }
    return turns;
  }

  // The links' indices from the weakest to the strongest (ties in their order), so that the links of at
  // least n co-occurrences are the end of it and the strong ones are drawn last, on top.
  function byCount(counts) {
    const order = Array.from(counts, (_, k) => k);
    order.sort((p, q) => counts[p] - counts[q] || p - q);
    return Uint32Array.from(order);
  }

  // Where in `order` (byCount) the links of at least `least` co-occurrences start.
  function firstAtLeast(counts, order, least) {
    let low = 0;
    let high = order.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (counts[order[middle]] < least) low = middle + 1; else high = middle;
    }
    return low;
  }

  // The least count a link needs to be drawn at first: every link when there are at most `budget`, else the
  // strongest `budget` or fewer, the ties at the cut left out; but never so high that no link is left.
  function defaultLeast(counts, order, budget) {
    if (order.length === 0) return 1;
    const strongest = counts[order[order.length - 1]];
    if (order.length <= budget) return Math.max(1, Math.min(strongest, counts[order[0]]));
    const cut = counts[order[order.length - 1 - budget]];
    return Math.min(cut + 1, strongest);
  }

  // Each place's links: partners[p] lists [partner, count, link] sorted by count, the strongest first, then by
  // the partner's name.
  function partners(placeCount, a, b, counts, names) {
    const lists = Array.from({ length: placeCount }, () => []);
    for (let k = 0; k < counts.length; ++k) {
      lists[a[k]].push([b[k], counts[k], k]);
      if (b[k] !== a[k]) lists[b[k]].push([a[k], counts[k], k]);
    }
    for (const list of lists) {
      list.sort((p, q) => q[1] - p[1] || compareText(names[p[0]], names[q[0]]) || p[0] - q[0]);
    }
    return lists;
  }

  // A name as the search compares it: without accents, in lower case.
  function folded(text) {
    return text.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().trim();
  }

  function compareText(p, q) {
    return p < q ? -1 : p > q ? 1 : 0;
  }

  // The places whose names hold `query` (folded), those that start with it first, each group by name; at
  // most `most` of them.
  function search(foldedNames, query, most = 12) {
    const wanted = folded(query);
    if (wanted === '') return [];
    const starting = [];
    const holding = [];
    foldedNames.forEach((name, k) => {
      const at = name.indexOf(wanted);
      if (at === 0) starting.push(k); else if (at > 0) holding.push(k);
    });
    const byName = (p, q) => compareText(foldedNames[p], foldedNames[q]) || p - q;
    return starting.sort(byName).concat(holding.sort(byName)).slice(0, most);
  }

  // Row indices sorted by a column's values (numbers or texts), ties in row order; `descending` turns it.
  function sortedRows(values, descending) {
    const rows = Array.from(values, (_, k) => k);
    const sign = descending ? -1 : 1;
    rows.sort((p, q) => {
      const order = typeof values[p] === 'string' ? compareText(values[p], values[q]) : values[p] - values[q];
      return sign * order || p - q;
    });
    return rows;
  }

  // The view: canvas pixel = frame pixel * scale + offset. The fit shows the whole frame, centred.
  function fittedView(frame, width, height) {
    const scale = Math.min(width / frame.width, height / frame.height);
    return { scale, x: (width - frame.width * scale) / 2, y: (height - frame.height * scale) / 2, fit: scale };
  }

  const LEAST_ZOOM = 0.5;
  const MOST_ZOOM = 64;

  // The view zoomed by `factor` about the canvas pixel (px, py), which stays where it is; the zoom is kept
  // between half and 64 times the fit.
  function zoomedView(view, factor, px, py) {
    const scale = Math.max(view.fit * LEAST_ZOOM, Math.min(view.fit * MOST_ZOOM, view.scale * factor));
    const applied = scale / view.scale;
    return { scale, x: px - (px - view.x) * applied, y: py - (py - view.y) * applied, fit: view.fit };
  }

  // A dot's radius in canvas pixels: its area grows with the icon scale as the picture's does, and a little
  // with the zoom.
  function dotRadius(scale, zoom) {
    return Math.sqrt(4 + 9 * Math.max(0, scale)) * Math.min(2, Math.max(0.6, Math.sqrt(zoom)));
  }

  // The distance from (x, y) to a polyline given flat.
  function distanceToLine(flat, x, y) {
    let best = Infinity;
    for (let k = 0; k + 3 < flat.length; k += 2) {
      const ax = flat[k];
      const ay = flat[k + 1];
      const dx = flat[k + 2] - ax;
      const dy = flat[k + 3] - ay;
      const length = dx * dx + dy * dy;
      const t = length === 0 ? 0 : Math.max(0, Math.min(1, ((x - ax) * dx + (y - ay) * dy) / length));
      best = Math.min(best, Math.hypot(x - ax - t * dx, y - ay - t * dy));
    }
    return best;
  }

  Object.assign(exports, {
    unwrapped, project, turnPixels, greatCircle, arcInFrame, copies, decodeRuns, runTurns, byCount,
    firstAtLeast, defaultLeast, partners, folded, search, sortedRows, fittedView, zoomedView, dotRadius,
    distanceToLine,
  });
})(typeof module === 'object' && module.exports ? module.exports : (globalThis.mapGeometry = {}));
