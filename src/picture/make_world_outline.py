#!/usr/bin/env python3
"""Writes world_outline_data.cpp, beside this script, from the npm package world-atlas: TopoJSON made from Natural
Earth's 1:110m land polygons and country boundaries (public domain); and with --fine world_outline_fine_data.cpp
from the Debian package r-cran-rnaturalearthdata: Natural Earth's 1:50m countries (public domain), read through
R (r-base-core, r-cran-sp). Run it once when the outline is to change; the build only compiles its result.

    src/picture/make_world_outline.py         packs world-atlas@2.0.2 with npm in a temporary folder first
    src/picture/make_world_outline.py DIR     the package already unpacked in DIR
    src/picture/make_world_outline.py --fine  the 1:50m outline from the installed Debian package

It decodes the arcs (quantized, delta-coded), joins the land's rings, takes as borders the arcs two countries
share, and unwraps every ring and line across the 180th meridian, so that each is one continuous run of
longitudes (a ring that goes round a pole is closed along it). Points are kept in thousandths of a degree, the
first of each run as it is and the others as the step from the one before.
"""

import json
import math
import subprocess
import sys
import tarfile
import tempfile
from pathlib import Path

PACKAGE = "world-atlas@2.0.2"
UNIT = 1000  # points per degree in the data file
OUTPUT = Path(__file__).with_name("world_outline_data.cpp")
FINE_OUTPUT = Path(__file__).with_name("world_outline_fine_data.cpp")
FINE_PACKAGE = "r-cran-rnaturalearthdata"
# Every ring of every country of the 1:50m data set: "ring HOLE N", then N lines "LON LAT".
DUMP_RINGS = r"""
suppressMessages(library(sp))
e <- new.env()
data("countries50", package = "rnaturalearthdata", envir = e)
for (country in e$countries50@polygons) {
  for (ring in country@Polygons) {
    xy <- ring@coords
    cat("ring", if (ring@hole) 1 else 0, nrow(xy), "\n")
    cat(sprintf("%.6f %.6f\n", xy[, 1], xy[, 2]), sep = "")
  }
}
"""


def unpacked(argv):
    if len(argv) > 1:
        return Path(argv[1])
    folder = Path(tempfile.mkdtemp(prefix="world-atlas-"))
    name = subprocess.run(["npm", "pack", PACKAGE], cwd=folder, check=True, capture_output=True,
                          text=True).stdout.split()[-1]
    with tarfile.open(folder / name) as packed:
        packed.extractall(folder)
    return folder / "package"


def decoded_arcs(topology):
    (sx, sy), (tx, ty) = topology["transform"]["scale"], topology["transform"]["translate"]
    arcs = []
    for arc in topology["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x, y = x + dx, y + dy
            points.append((x * sx + tx, y * sy + ty))
        arcs.append(points)
    return arcs


def joined(arcs, indices):
    """One ring from its arcs; ~i is arc i backwards, and each arc starts where the one before ended."""
    points = []
    for index in indices:
        arc = arcs[index] if index >= 0 else arcs[~index][::-1]
        points.extend(arc if not points else arc[1:])
    return points


def unwrapped(points):
    """Longitudes moved by whole turns so that no step is longer than half a turn."""
    result = [points[0]]
    for lon, lat in points[1:]:
        previous = result[-1][0]
        lon += 360 * round((previous - lon) / 360)
        result.append((lon, lat))
    return result


def land_rings(topology):
    arcs = decoded_arcs(topology)
    rings = []
    for geometry in topology["objects"]["land"]["geometries"]:
        polygons = geometry["arcs"] if geometry["type"] == "MultiPolygon" else [geometry["arcs"]]
        for polygon in polygons:
            for ring in polygon:
                points = unwrapped(joined(arcs, ring))
                turn = points[-1][0] - points[0][0]
                if abs(turn) > 180:  # round a pole: close the ring along it
                    pole = -90.0 if sum(lat for _, lat in points) < 0 else 90.0
                    points += [(points[-1][0], pole), (points[0][0], pole), points[0]]
                rings.append(points)
    return rings


def border_lines(topology):
    """The arcs that two different countries share: land borders, without the coasts."""
    arcs = decoded_arcs(topology)
    users = {}

    def note(item, country):
        if isinstance(item, int):
            users.setdefault(item if item >= 0 else ~item, set()).add(country)
        else:
            for part in item:
                note(part, country)

    for country, geometry in enumerate(topology["objects"]["countries"]["geometries"]):
        note(geometry.get("arcs", []), country)
    return [unwrapped(arcs[index]) for index in sorted(users) if len(users[index]) > 1]


def encoded(runs):
    """n, x0, y0, then n - 1 steps, for every run; consecutive points that round to one are kept once."""
    numbers = []
    for points in runs:
        kept = []
        for lon, lat in points:
            point = (round(lon * UNIT), round(lat * UNIT))
            if not kept or kept[-1] != point:
                kept.append(point)
        # A run starts at its westernmost turn: its smallest longitude lies in [-180, 180).
        shift = 360 * UNIT * math.floor((min(x for x, _ in kept) + 180 * UNIT) / (360 * UNIT))
        kept = [(x - shift, y) for x, y in kept]
        numbers += [len(kept), *kept[0]]
        for (x0, y0), (x1, y1) in zip(kept, kept[1:]):
            numbers += [x1 - x0, y1 - y0]
    return numbers


def array_text(name, numbers):
    lines, line = [], "   "
    for number in numbers:
        item = f" {number},"
        if len(line) + len(item) > 118:
            lines.append(line)
            line = "   "
        line += item
    lines.append(line)
    return f"extern const std::int32_t {name}[] = {{\n" + "\n".join(lines) + "\n};\n" + \
        f"extern const std::size_t {name}Size = {len(numbers)};\n"


def country_rings():
    text = subprocess.run(["Rscript", "-e", DUMP_RINGS], check=True, capture_output=True, text=True).stdout
    rings, ring = [], None
    for line in text.splitlines():
        if line.startswith("ring"):
            ring = []
            rings.append(ring)
        else:
            lon, lat = map(float, line.split())
            ring.append((lon, lat))
    return rings


def key(point):
    """A point as the countries share it, the 180th meridian's two sides as one."""
    lon, lat = round(point[0] * 100000), round(point[1] * 100000)
    return (18000000 if lon == -18000000 else lon, lat)


def on_meridian(a, b):
    return abs(abs(a[0]) - 180) < 1e-9 and abs(abs(b[0]) - 180) < 1e-9


def dissolved(rings):
    """The land's rings and the land borders from the countries' rings: an edge of one country only is coast,
    one two countries share is a border, one where a country is cut at the 180th meridian neither. The coast's
    edges are chained into rings in their own direction (outer rings and holes wind opposite ways), the
    borders' into lines."""
    users = {}
    for ring in rings:
        for a, b in zip(ring, ring[1:]):
            if key(a) != key(b):
                users.setdefault(frozenset((key(a), key(b))), []).append((a, b))
    coast, border = {}, {}
    for edges in users.values():
        a, b = edges[0]
        if len(edges) == 1:
            coast.setdefault(key(a), []).append((a, b))
        elif not on_meridian(a, b):
            border.setdefault(key(a), []).append(b)
            border.setdefault(key(b), []).append(a)
    land = []
    while coast:
        start = next(iter(coast))
        a, b = coast[start].pop()
        points = [a, b]
        while key(points[-1]) != start and coast.get(key(points[-1])):
            points.append(coast[key(points[-1])].pop()[1])
        for k in [k for k, edges in coast.items() if not edges]:
            del coast[k]
        points = unwrapped(points)
        turn = points[-1][0] - points[0][0]
        if abs(turn) > 180:  # round a pole: close the ring along it
            pole = -90.0 if sum(lat for _, lat in points) < 0 else 90.0
            points += [(points[-1][0], pole), (points[0][0], pole), points[0]]
        land.append(points)
    borders = []

    def take(here, there_point):
        """The border edge from `here` to `there_point` taken out; the point of `here` as the other end has it."""
        border[here].remove(there_point)
        there = key(there_point)
        back = next(point for point in border[there] if key(point) == here)
        border[there].remove(back)
        return back

    ends = {k for k, others in border.items() if len(others) != 2}
    for start in sorted(ends) + sorted(border):
        while border[start]:
            other = border[start][-1]
            points = [take(start, other), other]
            while key(points[-1]) not in ends and border[key(points[-1])]:
                following = border[key(points[-1])][-1]
                take(key(points[-1]), following)
                points.append(following)
            borders.append(unwrapped(points))
    return land, borders


def main_fine():
    land, borders = dissolved(country_rings())
    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", FINE_PACKAGE], check=True, capture_output=True,
                             text=True).stdout
    FINE_OUTPUT.write_text(
        f"// Written by make_world_outline.py --fine from the Debian package {FINE_PACKAGE} {version} (Natural\n"
        "// Earth 1:50m countries, public domain, their coasts and the borders they share); run it again rather than\n"
        "// editing this file. world_outline.h tells the layout.\n\n"
        "#include <cstddef>\n#include <cstdint>\n\nnamespace tambrix::picture::outline_data {\n\n" +
        array_text("kFineLand", encoded(land)) + "\n" + array_text("kFineBorders", encoded(borders)) +
        "\n}  // namespace tambrix::picture::outline_data\n")
    print(f"{FINE_OUTPUT.name}: {len(land)} land rings, {len(borders)} border lines")
    return 0


def main(argv):
    if argv[1:] == ["--fine"]:
        return main_fine()
    folder = unpacked(argv)
    land = land_rings(json.loads((folder / "land-110m.json").read_text()))
    borders = border_lines(json.loads((folder / "countries-110m.json").read_text()))
    OUTPUT.write_text(
        "// Written by make_world_outline.py from " + PACKAGE + " (Natural Earth 1:110m land polygons and country\n"
        "// borders, public domain); run it again rather than editing this file. world_outline.h tells the layout.\n\n"
        "#include <cstddef>\n#include <cstdint>\n\nnamespace tambrix::picture::outline_data {\n\n" +
        array_text("kLand", encoded(land)) + "\n" + array_text("kBorders", encoded(borders)) +
        "\n}  // namespace tambrix::picture::outline_data\n")
    print(f"{OUTPUT.name}: {len(land)} land rings, {len(borders)} border lines")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
