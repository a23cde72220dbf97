"""The line a complete run ends with: what went onto the map, its figures those of the document it wrote.

Its figures are worked out from the files the run left (the points and links of vorlaxen.kml, the places geo.dbf
marks as not located), and checked against the model where the case knows them. In a terminal the line comes
below the screen's last row; through a pipe it is plain text with a line feed. A run that does not end normally
prints none.
"""

import sys

import harness
import model
from fixtures import EUROPE, geocoder_text, symmetric, write_project
from harness import check

UNLOCATED = [("0", "0", name) for name in ("Atlantis", "Lemuria", "Mu", "Thule", "Hyperborea", "Avalon", "El Dorado")]


def piped_run(scratch, expected_line):
    """Runs FILE geo.txt without a terminal; its standard output must be the document's summary, which must be
    `expected_line`."""
    expected = model.Expected(scratch.path, "geo.txt", harness.constants())
    status, stdout, stderr = harness.run_piped(scratch.path, ["geo.txt"])
    check(status == 0 and stderr == b"", f"exit status {status}, stderr {stderr!r}")
    harness.check_bytes(scratch.path / "vorlaxen.kml", expected.kml())
    summary = harness.document_summary(scratch.path)
    check(summary == expected_line, f"the document's figures {summary!r}, the case expects {expected_line!r}")
    check(stdout == summary + b"\n", f"standard output {stdout!r}, expected {summary + b'n'!r}")


def example(scratch):
    scratch.copy_example()
    expected = model.Expected(scratch.path, "geo.txt", harness.constants())
    links = sum(1 for line in expected.lines if line == b"        <LineString>")
    piped_run(scratch, b"vorlaxen.kml: 44 places, 0 not located, %d lines" % links)


def places_not_located(scratch):
    # Seven not located, among the places and with trailing spaces in the answer: five named, two counted.
    places = [EUROPE[0]] + UNLOCATED[:3] + EUROPE[1:4] + [(lat, lon, name + "  ") for lat, lon, name in UNLOCATED[3:]]
    write_project(scratch, places, lambda i, j: 0 if i == j else 1 + (i + j) % 4)
    piped_run(scratch, b"vorlaxen.kml: 4 places, 7 not located (Atlantis, Lemuria, Mu, Thule, Hyperborea and 2 more)"
                       b", 6 lines")


def one_of_each(scratch):
    places = [EUROPE[0], UNLOCATED[0], EUROPE[1]]
    write_project(scratch, places, lambda i, j: 3 if {i, j} == {0, 2} else 0)
    piped_run(scratch, b"vorlaxen.kml: 2 places, 1 not located (Atlantis), 1 line")


def no_place(scratch):
    write_project(scratch, EUROPE, symmetric)
    scratch.write("geo.txt", geocoder_text([]))
    piped_run(scratch, b"vorlaxen.kml: 0 places, 0 not located, 0 lines")


def in_a_terminal(scratch):
    # Right below the screen's output, after the screen is left, and the shell's prompt after it.
    scratch.copy_example()
    expected = model.Expected(scratch.path, "geo.txt", harness.constants())
    before = scratch.checksums()
    program, status = harness.run_to_end(scratch)
    harness.check_complete_run(scratch, program, status, expected, before)
    line = harness.document_summary(scratch.path)
    # The console leaves the cursor at column 0 of the row below its output, visible; the line goes there.
    ending = b"\x1b[?25h" + line + b"\r\n"
    # The terminal's own output processing may put a CR before each line feed.
    output = program.output.replace(b"\r\r\n", b"\r\n")
    check(output.endswith(ending), f"the terminal output ends {output[-160:]!r}, expected {ending!r}")


def no_line_after_quit(scratch):
    scratch.copy_example()
    (scratch.path / "coocc.dbf").unlink()
    status, stdout, stderr = harness.run_piped(scratch.path, ["geo.txt"])
    check(status == 1 and b"Open error: coocc.dbf" in stderr, f"exit status {status}, stderr {stderr!r}")
    check(stdout == b"", f"standard output after Quit: {stdout!r}")


def no_line_after_a_cancel(scratch):
    # A cancel ends with status 0 too, but the map was not made.
    scratch.copy_example()
    program = harness.Program(scratch.path)
    program.wait_prompt()
    program.send(b"\x1bc")  # Alt+C
    status = program.finish()
    check(status == 0 and b"Cancelled at" in program.stderr(), f"exit status {status}, stderr {program.stderr()!r}")
    check(b"vorlaxen.kml:" not in program.text(), f"a summary after the cancel: {program.text()[-200:]!r}")


def no_line_after_a_failure_in_the_walk(scratch):
    # The points are written, then a blank column name stops the link walk: the counts so far are not shown.
    write_project(scratch, EUROPE, symmetric, varnames=["C001", "", "C003", "C004", "C005", "C006"])
    status, stdout, stderr = harness.run_piped(scratch.path, ["geo.txt"])
    check(status == 1 and b"Syntax error: &" in stderr, f"exit status {status}, stderr {stderr!r}")
    check(stdout == b"", f"standard output after Quit: {stdout!r}")


CASES = [
    ("example", example),
    ("places_not_located", places_not_located),
    ("one_of_each", one_of_each),
    ("no_place", no_place),
    ("in_a_terminal", in_a_terminal),
    ("no_line_after_quit", no_line_after_quit),
    ("no_line_after_a_cancel", no_line_after_a_cancel),
    ("no_line_after_a_failure_in_the_walk", no_line_after_a_failure_in_the_walk),
]

if __name__ == "__main__":
    sys.exit(harness.main(CASES))
