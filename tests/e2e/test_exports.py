"""--export through the real program, each output opened by the reader a user opens it with: GeoJSON and KMZ by
ogrinfo (gdal-bin), GEXF and GraphML by networkx, the CSV tables by Python's csv module, the KMZ also unzipped.

An export never changes the run: every complete case checks the document byte for byte against the model, and the
closing line is the run's own with "; exported NAME, ..." after it. The counts each reader finds are the closing
line's; each link's weight is the co-occurrence count coocc.dbf holds for its two places, read here from the tables.
"""

import csv
import io
import re
import subprocess
import sys
import zipfile

import networkx

import harness
import model
from fixtures import EUROPE, symmetric, write_project
from harness import check

EVERY_EXPORT = ["map.geojson", "map.gexf", "map.graphml", "map.csv", "map.kmz"]
WRITTEN = ["map.geojson", "map.gexf", "map.graphml", "map.csv", "map-edges.csv", "map.kmz"]
UNLOCATED = [("0", "0", name) for name in ("Atlantis", "Lemuria", "Mu")]


def exported(scratch, exports, written, against_model):
    """A piped run asking for `exports`: the closing line naming `written`, and the model's document when
    `against_model` (the model takes minutes over a large project, whose document other cases check)."""
    expected = model.Expected(scratch.path, "geo.txt", harness.constants()) if against_model else None
    arguments = [argument for name in exports for argument in ("--export", name)] + ["geo.txt"]
    status, out, err = harness.run_piped(scratch.path, arguments)
    check(status == 0, f"exit status {status}; stderr {err!r}")
    check(err == b"", f"standard error {err!r}")
    check(out == harness.document_summary(scratch.path) + b"; exported " + ", ".join(written).encode() + b"\n",
          f"standard output {out!r}")
    if expected:
        harness.check_bytes(scratch.path / "vorlaxen.kml", expected.kml())
    left = [path.name for path in scratch.path.iterdir() if path.name.endswith(".tmp")]
    check(not left, f"temporary files left: {left}")


def summary_counts(folder):
    line = harness.document_summary(folder)
    places, links = re.match(rb"vorlaxen\.kml: (\d+) places?, .*?, (\d+) lines?", line).groups()
    return int(places), int(links)


def first_point(folder):
    kml = (folder / "vorlaxen.kml").read_bytes()
    lon, lat = re.search(rb"<coordinates>([^,<]+), ([^<]+)</coordinates>", kml).groups()
    return float(lon), float(lat)


def counts_of_coocc(folder):
    """Each link's co-occurrence count by its places' records, from geo.dbf's VARNAME and coocc.dbf: place i's
    column at the row of place j."""
    geo = model.read_dbf(folder / "geo.dbf")
    coocc = model.read_dbf(folder / "coocc.dbf")

    def count(i, j):
        column = geo.raw(i - 1, "VARNAME").strip(b" ").decode()
        return float(coocc.raw(j - 1, column).strip(b" "))
    return count


def ogr(path, options, layers=()):
    result = subprocess.run(["ogrinfo", "-ro", *options, str(path), *layers], capture_output=True, timeout=120)
    check(result.returncode == 0, f"ogrinfo {path.name}: {result.stderr[:300]!r}")
    return result.stdout.decode()


def check_geojson(folder, places, links):
    summary = ogr(folder / "map.geojson", ["-so", "-al"])
    check(f"Feature Count: {places + links}\n" in summary, f"ogrinfo's summary: {summary[:400]!r}")
    feature = ogr(folder / "map.geojson", ["-q", "-fid", "0"], ["map"])
    point = re.search(r"POINT \(([-0-9.e]+) ([-0-9.e]+)\)", feature)
    check(point is not None, f"no point in feature 0: {feature!r}")
    check((float(point.group(1)), float(point.group(2))) == first_point(folder),
          f"feature 0 at {point.groups()}, the document's first place at {first_point(folder)}")


def check_graph(graph, places, links, count, what):
    check(graph.number_of_nodes() == places and graph.number_of_edges() == links,
          f"{what}: {graph.number_of_nodes()} nodes, {graph.number_of_edges()} edges")
    for node, data in graph.nodes(data=True):
        check(isinstance(data.get("latitude"), float) and isinstance(data.get("longitude"), float),
              f"{what}: node {node} has {data}")
    edges = list(graph.edges(data=True))
    # Every edge of a small map; of a large one an even spread of 2,000, as the model reads slowly.
    for a, b, data in edges[::max(1, len(edges) // 2000)]:
        i, j = sorted((int(a), int(b)))
        check(data["weight"] == count(i, j), f"{what}: edge {a}-{b} weighs {data['weight']}, coocc.dbf {count(i, j)}")


def check_tables(folder, places, links):
    with open(folder / "map.csv", newline="", encoding="utf-8") as table:
        rows = list(csv.reader(table))
    check(rows[0] == ["Id", "Label", "latitude", "longitude", "mentions"], f"node header {rows[0]}")
    check(len(rows) - 1 == places, f"{len(rows) - 1} node rows")
    with open(folder / "map-edges.csv", newline="", encoding="utf-8") as table:
        rows = list(csv.reader(table))
    check(rows[0] == ["Source", "Target", "Type", "Weight", "lat0", "lng0", "lat1", "lng1"], f"edge header {rows[0]}")
    check(len(rows) - 1 == links, f"{len(rows) - 1} edge rows")


def check_kmz(folder, places, links):
    with zipfile.ZipFile(folder / "map.kmz") as archive:
        check(archive.namelist() == ["doc.kml"], f"entries {archive.namelist()}")
        check(archive.testzip() is None, "a damaged entry")
        check(archive.read("doc.kml") == (folder / "vorlaxen.kml").read_bytes(), "doc.kml is not vorlaxen.kml")
    summary = ogr(folder / "map.kmz", ["-so", "-al"])
    check(f"Feature Count: {places + links}\n" in summary, f"ogrinfo's summary of the KMZ: {summary[:400]!r}")


def check_every_reader(scratch, against_model=True):
    folder = scratch.path
    exported(scratch, EVERY_EXPORT, WRITTEN, against_model)
    places, links = summary_counts(folder)
    count = counts_of_coocc(folder)
    check_geojson(folder, places, links)
    check_graph(networkx.read_gexf(folder / "map.gexf", version="1.3"), places, links, count, "GEXF")
    check_graph(networkx.read_graphml(folder / "map.graphml"), places, links, count, "GraphML")
    check_tables(folder, places, links)
    check_kmz(folder, places, links)
    return places, links


def example(scratch):
    scratch.copy_example()
    check(check_every_reader(scratch)[0] == 44, "the example's 44 places")


def two_thousand_places(scratch):
    subprocess.run([str(harness.build_dir() / "make_example"), "--places", "2000", "--mentions", "20000",
                    "--density", "10", "--seed", "1", str(scratch.path)], check=True, stdout=subprocess.DEVNULL)
    places, links = check_every_reader(scratch, against_model=False)
    check(places == 2000 and links > 150000, f"{places} places, {links} links")


def places_not_located(scratch):
    # The places left off are no nodes, and no line reaches them.
    write_project(scratch, EUROPE[:2] + UNLOCATED + EUROPE[2:5], symmetric)
    places, links = check_every_reader(scratch)
    check(places == 5 and links > 0, f"{places} places, {links} links")
    names = {row[1] for row in csv.reader(io.StringIO((scratch.path / "map.csv").read_text(encoding="utf-8")))}
    check(not names & {name for _, _, name in UNLOCATED}, f"a place left off among the nodes: {names}")


def check_usage_refused(problem, arguments):
    def case(scratch):
        scratch.copy_example()
        before = harness.folder_files(scratch.path)
        status, out, err = harness.run_piped(scratch.path, arguments)
        check(status == 2, f"exit status {status}")
        check(out == b"", f"standard output {out!r}")
        first, _, rest = err.partition(b"\n")
        check(first == b"tambrix: " + problem, f"first line of standard error {first!r}")
        check(rest == b"tambrix --help shows the usage.\n", f"not the line pointing at --help after it: {rest[:120]!r}")
        check(harness.folder_files(scratch.path) == before, "a file was touched")
    return case


def create_error(answer, status, stderr_lines):
    """An export in a folder that does not exist beside one that can be written, in a terminal: the alert as for
    any file that cannot be created; Default leaves only that export out, Quit ends the run with status 1."""
    def case(scratch):
        write_project(scratch, [("52.37", "4.90", "Amsterdam"), ("48.86", "2.35", "Paris")], symmetric)
        expected = model.Expected(scratch.path, "geo.txt", harness.constants())
        program = harness.Program(scratch.path, arguments=["--export", "nowhere/map.gexf", "--export", "map.geojson",
                                                           "geo.txt"])
        program.wait_for(b"Create error: nowhere/map.gexf.tmp", what="the export's create-error alert")
        for choice in (b"Quit", b"Retry", b"Default"):
            program.wait_for(choice, what=f"the choice {choice!r}")
        program.send(answer)
        got = program.finish()
        check(got == status, f"exit status {got}, expected {status}; stderr {program.stderr()!r}")
        harness.check_bytes(scratch.path / "vorlaxen.kml", expected.kml())
        check(not (scratch.path / "nowhere").exists(), "the missing folder was made")
        check(program.stderr().split(b"\r\n") == stderr_lines, f"standard error {program.stderr()!r}")
        check((scratch.path / "map.geojson").exists() == (status == 0), "the other export")
        summary = harness.document_summary(scratch.path)
        shown = program.text()
        check((summary + b"; exported map.geojson" in shown) == (status == 0), f"closing line shown: {shown[-300:]!r}")
        check(status != 0 or b"nowhere/map.gexf" not in shown.split(b"vorlaxen.kml: ")[-1],
              "the closing line names the export left out")
    return case


NOT_AN_EXPORT = b"not a .geojson, .gexf, .graphml, .csv, .kmz or .html name"

CASES = [
    ("example", example),
    ("two_thousand_places", two_thousand_places),
    ("places_not_located", places_not_located),
    ("unknown_extension", check_usage_refused(b"--export map.json: " + NOT_AN_EXPORT,
                                              ["--export", "map.geojson", "--export", "map.json", "geo.txt"])),
    ("no_extension", check_usage_refused(b"--export map: " + NOT_AN_EXPORT, ["--export", "map", "geo.txt"])),
    ("missing_file", check_usage_refused(b"--export needs a FILE", ["geo.txt", "--export"])),
    ("over_the_answer", check_usage_refused(b"--export geo.csv: geo.csv would write over the answer geo.csv",
                                            ["--export", "geo.csv", "geo.csv"])),
    ("create_error_default", create_error(b"d", 0, [b""])),
    ("create_error_quit", create_error(b"\r", 1, [b"", b"Error BASE/2031  Create error: nowhere/map.gexf.tmp (DOS Error 3)",
                                                  b"Called from EXPORT(0)  "])),
]

if __name__ == "__main__":
    sys.exit(harness.main(CASES))
