"""Places the geocoder could not locate (written at 0,0) keep their record, so that record n of geo.dbf is still place n
of the word and matrix tables; they are marked for deletion and left off the map.

Every case runs the real program and compares each file with the model; the table of cases adds what each case is
about: which places are on the map, which records of geo.dbf are marked, and what an ordinary dBase reader shows.
"""

import shutil
import subprocess
import sys
from pathlib import Path

import harness
import model
from fixtures import EUROPE, geocoder_text, write_project
from harness import check

NOT_FOUND = b"0,0,Atlantis,-,,Google,not found"
HEADER = b"latitude,longitude,name,desc,color,source,precision"


def matrix(i, j):
    """Every pair co-occurs, each with its own value, so a shifted row or column shows in the widths."""
    return 0 if i == j else 1 + (min(i, j) * 5 + max(i, j) * 3) % 11


def answer(lines, line_end=b"\r\n"):
    return b"".join(line + line_end for line in lines)


def place_line(place):
    return geocoder_text([place], header=False).rstrip(b"\r\n")


def project(scratch, places, geocoder_lines, values=matrix):
    """The companion tables for `places` (one record each, found or not, in order) and the geocoder's answer."""
    write_project(scratch, places, values)
    scratch.write("geo.txt", answer(geocoder_lines))


def dbase_reader_view(path):
    """The WORD of every record an ordinary dBase reader shows (it hides the marked ones), or None without one."""
    python = shutil.which("python3", path="/usr/bin")
    if python is None:
        return None
    script = ("import sys, dbfread\n"
              "for r in dbfread.DBF(sys.argv[1], encoding='latin-1'): print(r['WORD'])\n")
    result = subprocess.run([python, "-c", script, str(path)], capture_output=True)
    if b"No module named" in result.stderr:
        return None
    check(result.returncode == 0, f"dbfread failed: {result.stderr!r}")
    return result.stdout.decode("latin-1").splitlines()


def marks(path):
    table = model.read_dbf(path)
    return [record[:1] == b"*" for record in table.records]


def run_case(scratch, places, geocoder_lines, on_map, marked, links=None, values=matrix):
    project(scratch, places, geocoder_lines, values)
    expected = harness.complete_case(scratch)
    kml = (scratch.path / "vorlaxen.kml").read_bytes()
    names = [line.strip()[len(b"<name>"):-len(b"</name>")] for line in kml.split(b"\r\n")
             if line.strip().startswith(b"<name>")]
    check(names == on_map, f"points on the map {names}, expected {on_map}")
    geo = scratch.path / "geo.dbf"
    check(marks(geo) == marked, f"marks in geo.dbf {marks(geo)}, expected {marked}")
    check(b"0.00000, 0.00000" not in kml, "a line or point at 0,0")
    if links is not None:
        found = [line.strip() for line in kml.split(b"\r\n") if b"CDATA[" in line or b"<width>" in line]
        check(found == links, f"links {found}, expected {links}")
    shown = dbase_reader_view(geo)
    if shown is not None:
        check(shown == [n.decode("latin-1") for n in on_map], f"a dBase reader shows {shown}, expected {on_map}")
    return expected


AMSTERDAM, ROTTERDAM, UTRECHT = EUROPE[0], ("51.9244201", "4.4777325", "Rotterdam"), ("52.0907374", "5.1214201",
                                                                                       "Utrecht")
ATLANTIS = ("0", "0", "Atlantis")
LEMURIA = ("0", "0", "Lemuria")


def three_places(scratch):
    # The geocoder's own style: header, a blank line, Atlantis not found between Amsterdam and Rotterdam.
    places = [AMSTERDAM, ATLANTIS, ROTTERDAM]
    lines = [HEADER, b"", place_line(AMSTERDAM), NOT_FOUND, place_line(ROTTERDAM)]
    # Amsterdam and Rotterdam co-occur 7 times; their values with Atlantis must not move onto them.
    values = lambda i, j: {(0, 1): 2, (0, 2): 7, (1, 2): 3}.get((min(i, j), max(i, j)), 0)  # noqa: E731
    run_case(scratch, places, lines, [b"Amsterdam", b"Rotterdam"], [False, True, False],
             links=[b"<![CDATA[Amsterdam---Rotterdam]]>", b"<width>2.08</width>"], values=values)


def answered(places, on_map, marked, head=(HEADER,), tail=()):
    """A case whose geocoder answer is `head`, one line per place, then `tail`."""
    def case(scratch):
        run_case(scratch, places, list(head) + [place_line(p) for p in places] + list(tail), on_map, marked)
    return case


def without_header_first_not_found(scratch):
    # A first line whose coordinates are numbers is a place, not a header, even at 0,0: it keeps its record and
    # nothing after it shifts.
    places = [ATLANTIS, AMSTERDAM, ROTTERDAM]
    expected = run_case(scratch, places, [place_line(p) for p in places], [b"Amsterdam", b"Rotterdam"],
                        [True, False, False])
    check([r[71:81].rstrip() for r in expected.records] == [b"C001", b"C002", b"C003"], "the places shifted")


def none_found(scratch):
    places = [ATLANTIS, LEMURIA]
    expected = run_case(scratch, places, [HEADER] + [place_line(p) for p in places], [], [True, True])
    check(b"     <Placemark>" not in expected.lines, "no placemark when nothing was found")


# What the program writes for the bundled example, an answer in which every place was found: these bytes must not
# change (they did once, when PARIS and amsterdam in cs2.dbf began to count for Paris and Amsterdam). temp.txt holds the same lines, after the line
# break line output puts before the first and with the end-of-file byte the alternate file ends with.
ALL_FOUND_KML = Path(__file__).resolve().parent / "expected" / "example_vorlaxen.kml"


def every_place_found(scratch):
    harness.complete_case(scratch.copy_example())
    kml = ALL_FOUND_KML.read_bytes()
    harness.check_bytes(scratch.path / "vorlaxen.kml", kml, "vorlaxen.kml, every place found,")
    harness.check_bytes(scratch.path / "temp.txt", b"\r\n" + kml + b"\x1a", "temp.txt, every place found,")
    check(not any(marks(scratch.path / "geo.dbf")), "a found place was marked")


FOUND_THREE = [b"Amsterdam", b"Rotterdam", b"Utrecht"]

CASES = [
    ("three_places", three_places),
    ("first_after_header",
     answered([ATLANTIS, AMSTERDAM, ROTTERDAM, UTRECHT], FOUND_THREE, [True, False, False, False])),
    ("last",
     answered([AMSTERDAM, ROTTERDAM, UTRECHT, ATLANTIS], FOUND_THREE, [False, False, False, True])),
    ("two_in_a_row",
     answered([AMSTERDAM, ATLANTIS, LEMURIA, ROTTERDAM, UTRECHT], FOUND_THREE, [False, True, True, False, False])),
    # A header naming lat and lon but no name column: the places' names come from its first other column.
    ("header_read_as_zero",
     answered([AMSTERDAM, ATLANTIS, ROTTERDAM], [b"Amsterdam", b"Rotterdam"], [False, True, False],
              head=[b"lat,lon,place,desc"])),
    ("blank_lines_after_header_and_at_end",
     answered([AMSTERDAM, ROTTERDAM, ATLANTIS, UTRECHT], FOUND_THREE, [False, False, True, False],
              head=[b"", HEADER, b"", b""], tail=[b"", b""])),
    ("without_header",
     answered([AMSTERDAM, ATLANTIS, ROTTERDAM, UTRECHT], FOUND_THREE, [False, True, False, False], head=[])),
    ("without_header_first_not_found", without_header_first_not_found),
    # Only the first record can be the header: a later place named "name" is a place.
    ("place_named_name",
     answered([AMSTERDAM, ("50.1", "5.2", "name"), ATLANTIS, ROTTERDAM], [b"Amsterdam", b"name", b"Rotterdam"],
              [False, False, True, False])),
    ("one_coordinate_zero_is_located",
     answered([("0", "4.5", "On the equator"), ATLANTIS, ("52.1", "0", "On the meridian")],
              [b"On the equator", b"On the meridian"], [False, True, False])),
    ("none_found", none_found),
    ("every_place_found", every_place_found),
]

if __name__ == "__main__":
    sys.exit(harness.main(CASES))
