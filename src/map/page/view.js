// The map page: the data block drawn on a canvas in the frame the picture uses, and the controls around it.
// Everything it needs is in the page; it asks nothing of the network.
(function () {
  'use strict';

  const G = globalThis.mapGeometry;
  // Links drawn at first: at most this many, the strongest. Drawing them again once the map stands still
  // takes about a tenth of a second in headless Chromium (bench/map_page), each link some 30 microseconds.
  const DRAWN_AT_FIRST = 3000;
  // A link's great circle is drawn as pieces of at most this many degrees: finer ones cost the stroke more,
  // and only far into a zoom does a long arc show its corners.
  const ARC_STEP = 4;
  // Above this many links drawn, hovering looks for places only.
  const MOST_HOVERED_LINKS = 20000;
  const HOVER_REACH = 4;  // canvas pixels around a line or a dot
  const SELECTED_COLOUR = '#e8590c';
  const HOVER_COLOUR = '#111';

  const data = JSON.parse(document.getElementById('map-data').textContent);
  const frame = {
    west: data.frame[0], east: data.frame[1], south: data.frame[2], north: data.frame[3],
    width: data.frame[4], height: data.frame[5],
  };
  const places = data.places;
  const links = data.links;
  const placeCount = places.name.length;
  const linkCount = links.a.length;
  const colours = data.colours;

  // Where each place falls in the frame.
  const placeX = new Float64Array(placeCount);
  const placeY = new Float64Array(placeCount);
  for (let p = 0; p < placeCount; ++p) {
    [placeX[p], placeY[p]] = G.project(frame, places.lon[p], places.lat[p]);
  }
  // The big dots first, so that a small one is not hidden under a big one.
  const dotOrder = G.sortedRows(places.scale, true);
  const partnerLists = G.partners(placeCount, links.a, links.b, links.count, places.name);
  const foldedNames = places.name.map(G.folded);
  const order = G.byCount(links.count);
  const strongest = linkCount ? links.count[order[linkCount - 1]] : 1;

  // A link's arc, in the frame's pixels, with the shifts it is drawn at; made when first drawn.
  const arcs = new Array(linkCount);
  function arcOf(k) {
    let arc = arcs[k];
    if (!arc) {
      const a = links.a[k];
      const b = links.b[k];
      const points = G.arcInFrame(frame, [places.lon[a], places.lat[a]], [places.lon[b], places.lat[b]], ARC_STEP);
      let low = Infinity;
      let high = -Infinity;
      for (let j = 0; j < points.length; j += 2) {
        low = Math.min(low, points[j]);
        high = Math.max(high, points[j]);
      }
      arc = arcs[k] = { points, shifts: G.copies(frame, low, high) };
    }
    return arc;
  }

  function addArc(path, k) {
    const { points, shifts } = arcOf(k);
    for (const shift of shifts) {
      path.moveTo(points[0] + shift, points[1]);
      for (let j = 2; j < points.length; j += 2) path.lineTo(points[j] + shift, points[j + 1]);
    }
  }

  function outlinePath(runs, close) {
    const path = new Path2D();
    const perDegree = frame.width / (frame.east - frame.west);
    const perLat = frame.height / (frame.north - frame.south);
    for (const run of runs) {
      for (const turn of G.runTurns(frame, run)) {
        const offset = (turn * 360 - frame.west) * perDegree;
        const p = run.points;
        path.moveTo(p[0] * perDegree + offset, (frame.north - p[1]) * perLat);
        for (let j = 2; j < p.length; j += 2) path.lineTo(p[j] * perDegree + offset, (frame.north - p[j + 1]) * perLat);
        if (close) path.closePath();
      }
    }
    return path;
  }
  const landPath = outlinePath(G.decodeRuns(data.land), true);
  const borderPath = outlinePath(G.decodeRuns(data.borders), false);

  const canvas = document.getElementById('map');
  const context = canvas.getContext('2d');
  const tooltip = document.getElementById('tooltip');
  const slider = document.getElementById('least');
  const sliderLabel = document.getElementById('least-label');
  const shownCaption = document.getElementById('shown');

  const state = {
    least: G.defaultLeast(links.count, order, DRAWN_AT_FIRST),
    first: 0,  // where in `order` the links drawn start
    chunks: [],  // the links drawn in pieces of CHUNK: each [width, Path2D] once made
    selected: -1,
    selectedPath: null,
    hovered: null,  // {place} or {link}
    view: null,
    size: [0, 0],
    moving: false,
  };

  // The links are drawn into a layer of their own, in pieces of CHUNK links (the weakest first, so that the
  // strong ones lie on top) for as long as a frame allows, so that the page answers between pieces.
  // While the map moves the layer is shown moved and scaled with it, and drawn again once the map has stood
  // still for SETTLE_MS: a pan or a zoom redraws the outline and the dots alone.
  const CHUNK = 750;
  const FRAME_MS = 30;
  const SETTLE_MS = 150;
  const layer = document.createElement('canvas');
  const layerContext = layer.getContext('2d');
  const drawing = { view: null, done: 0, job: 0 };

  function chunkCount() {
    return Math.ceil((linkCount - state.first) / CHUNK);
  }

  // Piece c: the links of order[from, to), counted from the weakest drawn, each [width, Path2D]. (A path a
  // link strokes faster than one path of many links of a width: their overlaps cost the stroke more.)
  function chunk(c) {
    if (!state.chunks[c]) {
      const from = state.first + c * CHUNK;
      const to = Math.min(linkCount, from + CHUNK);
      const piece = [];
      for (let j = from; j < to; ++j) {
        const path = new Path2D();
        addArc(path, order[j]);
        piece.push([links.width[order[j]], path]);
      }
      state.chunks[c] = piece;
    }
    return state.chunks[c];
  }

  function linksDrawn() {
    return Math.min(linkCount - state.first, drawing.done * CHUNK);
  }

  function rebuildLinks() {
    state.first = G.firstAtLeast(links.count, order, state.least);
    state.chunks = [];
    drawing.view = null;
    const shown = linkCount - state.first;
    slider.value = String(state.least);
    sliderLabel.textContent = `Links of at least ${cooccurrenceWord(state.least)}`;
    shownCaption.textContent = `${shown} shown of ${linkCount}`;
  }

  function sameView(p, q) {
    return p !== null && q !== null && p.scale === q.scale && p.x === q.x && p.y === q.y;
  }

  // Draws pieces into the layer until the frame's time is up; true when every piece is drawn.
  function drawLinkPieces(deadline) {
    const ratio = layer.width / state.size[0];
    const { scale, x, y } = state.view;
    if (!sameView(drawing.view, state.view)) {
      layerContext.setTransform(1, 0, 0, 1, 0, 0);
      layerContext.clearRect(0, 0, layer.width, layer.height);
      drawing.view = { ...state.view };
      drawing.done = 0;
    }
    layerContext.setTransform(ratio * scale, 0, 0, ratio * scale, ratio * x, ratio * y);
    layerContext.strokeStyle = colours.line;
    layerContext.globalAlpha = colours.lineAlpha * 0.6;
    layerContext.lineCap = 'round';
    const count = chunkCount();
    while (drawing.done < count) {
      for (const [width, path] of chunk(drawing.done)) {
        layerContext.lineWidth = Math.max(0.5, width) / scale;
        layerContext.stroke(path);
      }
      ++drawing.done;
      if (performance.now() >= deadline) break;
    }
    return drawing.done >= count;
  }

  function drawLinksLater() {
    if (drawing.job) return;
    drawing.job = requestAnimationFrame(() => {
      drawing.job = 0;
      if (state.moving) return;
      const done = drawLinkPieces(performance.now() + FRAME_MS);
      draw();
      if (!done) drawLinksLater();
    });
  }

  function rebuildSelected() {
    state.selectedPath = null;
    if (state.selected < 0) return;
    const path = new Path2D();
    for (const [, , k] of partnerLists[state.selected]) addArc(path, k);
    state.selectedPath = path;
  }

  // The canvas is as wide as the page and as tall as the frame's shape asks, within the window's height.
  function resize() {
    const width = Math.max(200, canvas.parentElement.clientWidth);
    const height = Math.round(Math.max(200, Math.min(width * frame.height / frame.width, window.innerHeight * 0.8)));
    const ratio = window.devicePixelRatio || 1;
    canvas.style.height = `${height}px`;
    canvas.width = layer.width = Math.round(width * ratio);
    canvas.height = layer.height = Math.round(height * ratio);
    drawing.view = null;
    const fitted = G.fittedView(frame, width, height);
    if (state.view && state.view.fit) {
      // Keep the zoom and the map's middle.
      const zoom = state.view.scale / state.view.fit;
      const middleX = (state.size[0] / 2 - state.view.x) / state.view.scale;
      const middleY = (state.size[1] / 2 - state.view.y) / state.view.scale;
      const scale = fitted.scale * zoom;
      state.view = { scale, x: width / 2 - middleX * scale, y: height / 2 - middleY * scale, fit: fitted.scale };
    } else {
      state.view = fitted;
    }
    state.size = [width, height];
  }

  function draw() {
    const ratio = canvas.width / state.size[0];
    const { scale, x, y } = state.view;
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.globalAlpha = 1;
    context.fillStyle = colours.sea;
    context.fillRect(0, 0, state.size[0], state.size[1]);
    context.setTransform(ratio * scale, 0, 0, ratio * scale, ratio * x, ratio * y);
    context.fillStyle = colours.land;
    context.fill(landPath, 'nonzero');
    context.strokeStyle = colours.border;
    context.lineWidth = 0.7 / scale;
    context.stroke(borderPath);
    context.lineCap = 'round';
    context.lineJoin = 'round';

    // The links' layer, where it was drawn, moved and scaled to where the map is now.
    if (drawing.view) {
      const factor = scale / drawing.view.scale;
      context.setTransform(factor, 0, 0, factor, ratio * (x - drawing.view.x * factor),
                           ratio * (y - drawing.view.y * factor));
      context.globalAlpha = state.selected >= 0 ? 0.4 : 1;
      context.drawImage(layer, 0, 0);
      context.globalAlpha = 1;
    }
    if (!sameView(drawing.view, state.view) || drawing.done < chunkCount()) drawLinksLater();
    context.setTransform(ratio * scale, 0, 0, ratio * scale, ratio * x, ratio * y);
    if (state.selectedPath) {
      context.strokeStyle = SELECTED_COLOUR;
      context.lineWidth = 1.6 / scale;
      context.stroke(state.selectedPath);
    }
    if (state.hovered && state.hovered.link !== undefined) {
      const path = new Path2D();
      addArc(path, state.hovered.link);
      context.strokeStyle = HOVER_COLOUR;
      context.lineWidth = (Math.max(0.5, links.width[state.hovered.link]) + 2) / scale;
      context.stroke(path);
    }

    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    const zoom = scale / state.view.fit;
    const dots = new Path2D();
    for (const p of dotOrder) {
      const r = G.dotRadius(places.scale[p], zoom);
      const px = placeX[p] * scale + x;
      const py = placeY[p] * scale + y;
      if (px < -r || py < -r || px > state.size[0] + r || py > state.size[1] + r) continue;
      dots.moveTo(px + r, py);
      dots.arc(px, py, r, 0, 2 * Math.PI);
    }
    context.fillStyle = colours.dot;
    context.fill(dots);
    context.strokeStyle = 'rgba(255, 255, 255, 0.8)';
    context.lineWidth = 0.6;
    context.stroke(dots);
    for (const p of [state.selected, state.hovered && state.hovered.place]) {
      if (p === undefined || p === null || p < 0) continue;
      const r = G.dotRadius(places.scale[p], zoom) + 1.5;
      context.beginPath();
      context.arc(placeX[p] * scale + x, placeY[p] * scale + y, r, 0, 2 * Math.PI);
      context.fillStyle = p === state.selected ? SELECTED_COLOUR : colours.dot;
      context.fill();
      context.strokeStyle = '#fff';
      context.lineWidth = 1.5;
      context.stroke();
    }
    canvas.dataset.links = String(linksDrawn());
  }

  let pending = false;
  function redraw() {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      draw();
    });
  }

  let settling = 0;
  function setView(view) {
    state.view = view;
    state.moving = true;
    clearTimeout(settling);
    settling = setTimeout(() => {
      state.moving = false;
      redraw();
    }, SETTLE_MS);
    redraw();
  }

  function zoomBy(factor, px = state.size[0] / 2, py = state.size[1] / 2) {
    setView(G.zoomedView(state.view, factor, px, py));
  }

  function panBy(dx, dy) {
    setView({ ...state.view, x: state.view.x + dx, y: state.view.y + dy });
  }

  function reset() {
    state.view = null;
    resize();
    redraw();
  }

  // The place or link under a canvas pixel, or null.
  function under(cx, cy) {
    const { scale, x, y } = state.view;
    const zoom = scale / state.view.fit;
    let best = null;
    let bestDistance = Infinity;
    for (let p = 0; p < placeCount; ++p) {
      const d = Math.hypot(placeX[p] * scale + x - cx, placeY[p] * scale + y - cy);
      const reach = G.dotRadius(places.scale[p], zoom) + HOVER_REACH;
      if (d <= reach && d < bestDistance) {
        best = { place: p };
        bestDistance = d;
      }
    }
    if (best) return best;
    const shown = linkCount - state.first;
    if (shown > MOST_HOVERED_LINKS) return null;
    const fx = (cx - x) / scale;
    const fy = (cy - y) / scale;
    // The strongest first: the one drawn on top wins a tie.
    for (let j = linkCount - 1; j >= state.first; --j) {
      const k = order[j];
      const { points, shifts } = arcOf(k);
      for (const shift of shifts) {
        const d = G.distanceToLine(points, fx - shift, fy) * scale;
        const reach = Math.max(0.5, links.width[k]) / 2 + HOVER_REACH;
        if (d <= reach && d < bestDistance) {
          best = { link: k };
          bestDistance = d;
        }
      }
    }
    return best;
  }

  function linkWord(count) { return count === 1 ? '1 link' : `${count} links`; }
  function mentionWord(count) { return count === 1 ? '1 mention' : `${count} mentions`; }
  function cooccurrenceWord(count) { return count === 1 ? '1 co-occurrence' : `${count} co-occurrences`; }

  function showTooltip(found, cx, cy) {
    if (!found) {
      tooltip.hidden = true;
      return;
    }
    if (found.place !== undefined) {
      const p = found.place;
      tooltip.textContent =
        `${places.name[p]}: ${mentionWord(places.mentions[p])}, ${linkWord(partnerLists[p].length)}`;
    } else {
      const k = found.link;
      tooltip.textContent =
        `${places.name[links.a[k]]} \u2013 ${places.name[links.b[k]]}: ${cooccurrenceWord(links.count[k])}`;
    }
    tooltip.hidden = false;
    const left = Math.min(cx + 12, state.size[0] - tooltip.offsetWidth - 4);
    tooltip.style.left = `${Math.max(0, left)}px`;
    tooltip.style.top = `${cy + 14}px`;
  }

  function hover(cx, cy) {
    const found = under(cx, cy);
    const same = JSON.stringify(found) === JSON.stringify(state.hovered);
    state.hovered = found;
    showTooltip(found, cx, cy);
    if (!same) redraw();
  }

  const panel = document.getElementById('partners');
  const tableBody = document.querySelector('#places tbody');
  const rows = [];

  function select(p) {
    if (state.selected >= 0 && rows[state.selected]) rows[state.selected].classList.remove('selected');
    state.selected = p;
    rebuildSelected();
    if (p < 0) {
      panel.hidden = true;
      redraw();
      return;
    }
    rows[p].classList.add('selected');
    document.getElementById('partners-name').textContent = places.name[p];
    document.getElementById('partners-figures').textContent =
      `${mentionWord(places.mentions[p])}, ${linkWord(partnerLists[p].length)}`;
    const list = document.getElementById('partners-list');
    list.replaceChildren(...partnerLists[p].map(([partner, count]) => {
      const item = document.createElement('li');
      item.dataset.place = String(partner);
      const name = document.createElement('span');
      name.className = 'name';
      name.textContent = places.name[partner];
      const figure = document.createElement('span');
      figure.className = 'count';
      figure.textContent = String(count);
      item.append(name, ' ', figure);
      return item;
    }));
    panel.hidden = false;
    redraw();
  }

  // The view moved so that place p lies in the middle, zoomed in to at least four times the fit.
  function centreOn(p) {
    const scale = Math.max(state.view.scale, state.view.fit * 4);
    setView({ scale, x: state.size[0] / 2 - placeX[p] * scale, y: state.size[1] / 2 - placeY[p] * scale,
              fit: state.view.fit });
  }

  // Pointers: one drags the map, two pinch it; a press that hardly moved is a click.
  const pointers = new Map();
  let pressedAt = null;
  let moved = false;
  function canvasPoint(event) {
    const box = canvas.getBoundingClientRect();
    return [event.clientX - box.left, event.clientY - box.top];
  }
  canvas.addEventListener('pointerdown', (event) => {
    canvas.setPointerCapture(event.pointerId);
    pointers.set(event.pointerId, canvasPoint(event));
    if (pointers.size === 1) {
      pressedAt = canvasPoint(event);
      moved = false;
    }
    canvas.classList.add('dragging');
  });
  canvas.addEventListener('pointermove', (event) => {
    const point = canvasPoint(event);
    if (!pointers.has(event.pointerId)) {
      hover(point[0], point[1]);
      return;
    }
    const before = [...pointers.values()];
    const last = pointers.get(event.pointerId);
    pointers.set(event.pointerId, point);
    if (pressedAt && Math.hypot(point[0] - pressedAt[0], point[1] - pressedAt[1]) > 4) moved = true;
    if (pointers.size === 1) {
      panBy(point[0] - last[0], point[1] - last[1]);
    } else if (pointers.size === 2) {
      const after = [...pointers.values()];
      const span = (pair) => Math.hypot(pair[0][0] - pair[1][0], pair[0][1] - pair[1][1]);
      const middle = (pair) => [(pair[0][0] + pair[1][0]) / 2, (pair[0][1] + pair[1][1]) / 2];
      const [mx0, my0] = middle(before);
      const [mx1, my1] = middle(after);
      const view = G.zoomedView(state.view, span(after) / Math.max(1, span(before)), mx0, my0);
      setView({ ...view, x: view.x + mx1 - mx0, y: view.y + my1 - my0 });
      moved = true;
    }
    tooltip.hidden = true;
  });
  function release(event) {
    if (!pointers.has(event.pointerId)) return;
    pointers.delete(event.pointerId);
    if (pointers.size === 0) {
      canvas.classList.remove('dragging');
      if (!moved && event.type === 'pointerup') {
        const [cx, cy] = canvasPoint(event);
        const found = under(cx, cy);
        select(found && found.place !== undefined ? found.place : -1);
      }
      pressedAt = null;
    }
  }
  canvas.addEventListener('pointerup', release);
  canvas.addEventListener('pointercancel', release);
  canvas.addEventListener('pointerleave', () => {
    if (pointers.size) return;
    tooltip.hidden = true;
    if (state.hovered) {
      state.hovered = null;
      redraw();
    }
  });
  canvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    const [cx, cy] = canvasPoint(event);
    const lines = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? 400 : 1;
    zoomBy(Math.exp(-event.deltaY * lines * 0.002), cx, cy);
  }, { passive: false });

  document.addEventListener('keydown', (event) => {
    if (event.target instanceof HTMLInputElement || event.ctrlKey || event.metaKey || event.altKey) return;
    const step = 60;
    const moves = {
      '+': () => zoomBy(1.5), '=': () => zoomBy(1.5), '-': () => zoomBy(1 / 1.5), '0': reset,
      ArrowLeft: () => panBy(step, 0), ArrowRight: () => panBy(-step, 0),
      ArrowUp: () => panBy(0, step), ArrowDown: () => panBy(0, -step),
      Escape: () => select(-1),
    };
    const move = moves[event.key];
    if (!move) return;
    event.preventDefault();
    move();
  });
  document.getElementById('zoom-in').addEventListener('click', () => zoomBy(1.5));
  document.getElementById('zoom-out').addEventListener('click', () => zoomBy(1 / 1.5));
  document.getElementById('reset').addEventListener('click', reset);
  document.getElementById('partners-close').addEventListener('click', () => select(-1));
  document.getElementById('partners-list').addEventListener('click', (event) => {
    const item = event.target.closest('li');
    if (!item) return;
    const p = Number(item.dataset.place);
    select(p);
    centreOn(p);
  });

  slider.min = String(linkCount ? Math.floor(Math.min(1, links.count[order[0]])) : 1);
  slider.max = String(Math.max(1, strongest));
  slider.addEventListener('input', () => {
    state.least = Number(slider.value);
    rebuildLinks();
    redraw();
  });

  // The search lists the places whose names hold what is typed; Enter or a click takes one.
  const searchBox = document.getElementById('search');
  const results = document.getElementById('results');
  function take(p) {
    results.replaceChildren();
    searchBox.value = places.name[p];
    select(p);
    centreOn(p);
  }
  searchBox.addEventListener('input', () => {
    results.replaceChildren(...G.search(foldedNames, searchBox.value).map((p, k) => {
      const item = document.createElement('li');
      item.dataset.place = String(p);
      item.textContent = places.name[p];
      if (k === 0) item.classList.add('active');
      return item;
    }));
  });
  searchBox.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && results.firstElementChild) take(Number(results.firstElementChild.dataset.place));
    if (event.key === 'Escape') results.replaceChildren();
  });
  results.addEventListener('click', (event) => {
    const item = event.target.closest('li');
    if (item) take(Number(item.dataset.place));
  });

  // The table of places, sorted by a click on a column's heading (a second click turns the order).
  const columns = {
    record: places.record, name: places.name, lat: places.lat, lon: places.lon, mentions: places.mentions,
    links: partnerLists.map((list) => list.length),
  };
  const fragment = document.createDocumentFragment();
  for (let p = 0; p < placeCount; ++p) {
    const row = document.createElement('tr');
    row.dataset.place = String(p);
    for (const column of ['record', 'name', 'lat', 'lon', 'mentions', 'links']) {
      const cell = document.createElement('td');
      cell.textContent = String(columns[column][p]);
      row.append(cell);
    }
    rows.push(row);
    fragment.append(row);
  }
  tableBody.append(fragment);
  tableBody.addEventListener('click', (event) => {
    const row = event.target.closest('tr');
    if (!row) return;
    const p = Number(row.dataset.place);
    select(p);
    centreOn(p);
    canvas.scrollIntoView({ block: 'nearest' });
  });
  document.querySelector('#places thead').addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (!button) return;
    const descending = button.dataset.sorted === 'up';
    for (const other of document.querySelectorAll('#places th button')) delete other.dataset.sorted;
    button.dataset.sorted = descending ? 'down' : 'up';
    tableBody.append(...G.sortedRows(columns[button.dataset.column], descending).map((p) => rows[p]));
  });

  // The legend: dots of the least and most mentioned places, the thinnest and the widest link.
  function legend() {
    const box = document.getElementById('legend');
    const svg = (width, body) => `<svg width="${width}" height="22" viewBox="0 0 ${width} 22">${body}</svg>`;
    const entries = [];
    if (placeCount) {
      const least = dotOrder[dotOrder.length - 1];
      const most = dotOrder[0];
      for (const p of least === most ? [most] : [least, most]) {
        const r = Math.min(10, G.dotRadius(places.scale[p], 1));
        entries.push([svg(22, `<circle cx="11" cy="11" r="${r}" fill="${colours.dot}"/>`),
                      `a place, ${mentionWord(places.mentions[p])}`]);
      }
    }
    if (linkCount) {
      const thin = order[0];
      const wide = order[linkCount - 1];
      for (const k of thin === wide ? [wide] : [thin, wide]) {
        const width = Math.min(10, Math.max(0.5, links.width[k]));
        const line = `<line x1="1" y1="11" x2="21" y2="11" stroke="${colours.line}" stroke-width="${width}"/>`;
        entries.push([svg(22, line),
                      `a link, ${cooccurrenceWord(links.count[k])}`]);
      }
      entries.push([svg(22, `<line x1="1" y1="11" x2="21" y2="11" stroke="${SELECTED_COLOUR}" stroke-width="2"/>`),
                    'links of the place clicked']);
    }
    box.replaceChildren(...entries.map(([picture, words]) => {
      const entry = document.createElement('div');
      entry.innerHTML = picture;
      entry.append(words);
      return entry;
    }));
  }

  document.getElementById('figures').textContent = data.figures;
  document.getElementById('counts').textContent =
    `On this map: ${placeCount === 1 ? '1 place' : `${placeCount} places`}, ${linkWord(linkCount)}` +
    (data.notLocated ? `; ${data.notLocated} not located` : '');
  legend();
  window.addEventListener('resize', () => {
    resize();
    redraw();
  });
  resize();
  rebuildLinks();
  drawLinkPieces(Infinity);
  draw();
  performance.mark('map-drawn');

  // What the tests and the benchmark ask of the page: figures, a place's pixel in the window, and the
  // drawing's steps one at a time.
  window.mapPage = {
    places: placeCount,
    links: linkCount,
    notLocated: data.notLocated,
    defaultLeast: G.defaultLeast(links.count, order, DRAWN_AT_FIRST),
    least: () => state.least,
    // The links in the layer as it is drawn for the map where it stands.
    drawnLinks: () => (sameView(drawing.view, state.view) ? linksDrawn() : 0),
    // Resolves once every link is drawn for the map where it stands.
    settled() {
      return new Promise((resolve) => {
        const look = () => {
          if (!state.moving && !pending && sameView(drawing.view, state.view) && drawing.done >= chunkCount()) resolve();
          else setTimeout(look, 20);
        };
        look();
      });
    },
    pixelOf(p) {
      const box = canvas.getBoundingClientRect();
      return [box.left + placeX[p] * state.view.scale + state.view.x, box.top + placeY[p] * state.view.scale + state.view.y];
    },
    // The map moved (panned by dx, dy, then zoomed by factor about the middle) and drawn at once as while it
    // moves, the links' layer as it was.
    drawMoved(dx = 0, dy = 0, factor = 1) {
      state.view = G.zoomedView({ ...state.view, x: state.view.x + dx, y: state.view.y + dy }, factor,
                                state.size[0] / 2, state.size[1] / 2);
      draw();
      cancelAnimationFrame(drawing.job);
      drawing.job = 0;
    },
    // Every link drawn into the layer at once for the map where it stands.
    drawLinks() {
      drawLinkPieces(Infinity);
      draw();
    },
  };
})();
