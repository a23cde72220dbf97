"""Complete runs of the real program: every file it writes compared byte for byte with the worked-out result."""

import subprocess
import sys

import harness
import model
from fixtures import EUROPE, symmetric, write_project
from harness import check


def bundled_example(scratch):
    expected = harness.complete_case(scratch.copy_example())
    placemarks = sum(1 for line in expected.lines if line == b"     <Placemark>")
    check(placemarks > 44, f"the example should give its 44 places and links, model gives {placemarks} placemarks")
    xml = subprocess.run(["xmllint", "--noout", str(scratch.path / "vorlaxen.kml")], capture_output=True)
    check(xml.returncode == 0, f"xmllint: {xml.stderr.decode(errors='replace')}")


def header_only(scratch):
    # A project without a place: its answer is the header alone, and the map has no place.
    write_project(scratch, [], symmetric)
    scratch.write("geo.txt", b"latitude,longitude,name,desc,color,source,precision\r\n")
    expected = harness.complete_case(scratch)
    check(len(expected.records) == 0, "header-only answer should leave no place")


def zero_coordinates_and_names(scratch):
    # 0,0 is a place the geocoder did not find: it keeps its record, marked. One zero coordinate is a real place.
    # Only the header line goes, so namur, namen and Namur stay; the blank lines at the end are no places.
    places = [("0", "0", "Nowhere"), ("0", "4.5", "On the equator"), ("52.1", "0", "On the meridian"),
              ("50.4673883", "4.8719854", "namur"), ("51.8425", "5.8528", "namen"), ("50.4673883", "4.8719854", "Namur"),
              ("-0.0000001", "0.000004", "Rounded to zero")]
    write_project(scratch, places, symmetric)
    data = (scratch.path / "geo.txt").read_bytes()
    scratch.write("geo.txt", data + b" , ,\r\n\r\n")
    expected = harness.complete_case(scratch)
    names = [r[21:71].rstrip() for r in expected.records if r[:1] == b" "]
    check(names == [b"On the equator", b"On the meridian", b"namur", b"namen", b"Namur"],
          f"model kept {names}")


def word_table_one_shorter(scratch):
    # The import's check finds a place more than words.dbf has; with Default the last place gets a blank VARNAME,
    # and its column is never read since no record follows it.
    write_project(scratch, EUROPE, symmetric, varnames=[f"C{k + 1:03d}" for k in range(len(EUROPE) - 1)])
    refused = model.Expected(scratch.path, "geo.txt", harness.constants()).failure
    check(refused is not None and refused.note == b"(6 places, 5 records)", "model should find the count wrong")
    expected = model.Expected(scratch.path, "geo.txt", harness.constants(), checked=False)
    before = scratch.checksums()
    program = harness.Program(scratch.path)
    program.wait_prompt()
    program.send(b"geo.txt\r")
    program.wait_for(b"Places not matching words.dbf: geo.txt", what="the count's alert")
    program.send(b"d")
    harness.check_complete_run(scratch, program, program.finish(), expected, before)
    check(expected.records[-1][71:81] == b" " * 10, "the last place should have no VARNAME")


def empty_cooccurrence(scratch):
    # A matrix of another length than words.dbf is refused; Default draws what the tables give.
    write_project(scratch, EUROPE, symmetric, coocc_records=0)
    expected = harness.complete_case(scratch, defaults=[b"Rows not matching words.dbf: coocc.dbf"])
    check(b"       <visibility>1</visibility>" not in expected.lines, "no link expected")


def cooccurrence_longer(scratch):
    # Records past the geocode table give links to a nameless end at 0.00000, 0.00000.
    write_project(scratch, EUROPE[:4], lambda i, j: 1 + (i + j) % 3, coocc_records=6)
    expected = harness.complete_case(scratch, defaults=[b"Rows not matching words.dbf: coocc.dbf"])
    check(b"           0.00000, 0.00000, 0" in expected.lines, "model should write links to the missing places")


def names_needing_escapes(scratch):
    places = [("43.8563", "18.4131", "Bosnia & Herzegovina"), ("1.5", "2.5", "a<b>c"), ("3.5", "4.5", "x]]>y"),
              ("5.5", "6.5", "end]]"), ("7.5", "8.5", "Straße ÄÖÜ")]
    write_project(scratch, places, lambda i, j: 2 if i != j else 0,
                  mentions=["Bosnia & Herzegovina", "a<b>c", "a<b>c", "x]]>y"])
    harness.complete_case(scratch)
    xml = subprocess.run(["xmllint", "--noout", str(scratch.path / "vorlaxen.kml")], capture_output=True)
    check(xml.returncode == 0, f"xmllint: {xml.stderr.decode(errors='replace')}")


def two_runs_alike(scratch):
    scratch.copy_example()
    harness.complete_case(scratch)
    first = (scratch.path / "vorlaxen.kml").read_bytes()
    harness.complete_case(scratch)
    check((scratch.path / "vorlaxen.kml").read_bytes() == first, "second run gave another vorlaxen.kml")


def lf_line_ends_and_typed_name(scratch):
    # An answer saved with LF line ends, and the name typed with spaces around it and without its extension.
    write_project(scratch, EUROPE, symmetric, line_end=b"\n")
    expected = harness.complete_case(scratch, name="  geo", geocoder="geo.txt")
    check(len(expected.records) == len(EUROPE), "every LF line should be a place")


def alt_enter_keeps_the_name(scratch):
    # A terminal sends Alt+Enter as ESC CR: one key that does nothing, not Esc (which would throw the name away)
    # followed by Enter. The Enter after it ends the entry with the name typed.
    scratch.copy_example()
    expected = model.Expected(scratch.path, "geo.txt", harness.constants())
    before = scratch.checksums()
    program, status = harness.run_to_end(scratch, "geo.txt", keys_after=b"\x1b\r\r")
    harness.check_complete_run(scratch, program, status, expected, before)


def generated_project(scratch):
    tool = harness.build_dir() / "make_example"
    check(tool.exists(), f"make_example not built in {tool.parent}")
    subprocess.run([str(tool), "--places", "60", "--mentions", "3000", "--density", "20", "--seed", "5",
                    str(scratch.path)], check=True)
    expected = harness.complete_case(scratch)
    check(len(expected.records) == 60, "generator should give 60 places, all found")


def example_into_a_new_folder(scratch):
    # make_example creates the folder it is given, and the folders above it.
    tool = harness.build_dir() / "make_example"
    folder = scratch.path / "new" / "project"
    made = subprocess.run([str(tool), "--example", str(folder)], capture_output=True)
    check(made.returncode == 0, f"make_example: status {made.returncode}, {made.stderr!r}")
    for name in harness.COMPANIONS + ("geo.txt",):
        harness.check_bytes(folder / name, (harness.EXAMPLE_DIR / name).read_bytes())


CASES = [
    ("bundled_example", bundled_example),
    ("header_only", header_only),
    ("zero_coordinates_and_names", zero_coordinates_and_names),
    ("word_table_one_shorter", word_table_one_shorter),
    ("empty_cooccurrence", empty_cooccurrence),
    ("cooccurrence_longer", cooccurrence_longer),
    ("names_needing_escapes", names_needing_escapes),
    ("two_runs_alike", two_runs_alike),
    ("lf_line_ends_and_typed_name", lf_line_ends_and_typed_name),
    ("alt_enter_keeps_the_name", alt_enter_keeps_the_name),
    ("generated_project", generated_project),
    ("example_into_a_new_folder", example_into_a_new_folder),
]

if __name__ == "__main__":
    sys.exit(harness.main(CASES))
