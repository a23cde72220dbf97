#!/usr/bin/env python3
"""Writes world_outline_data.cpp, beside this script, from the npm package world-atlas: TopoJSON made from Natural
Earth's 1:110m land polygons and country boundaries (public domain). Run it once when the outline is to change;
the build only compiles its result.

    src/picture/make_world_outline.py        packs world-atlas@2.0.2 with npm in a temporary folder first
    src/picture/make_world_outline.py DIR    the package already unpacked in DIR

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


def main(argv):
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
