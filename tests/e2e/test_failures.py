"""Failure paths through the real program: the alert, the user's answer, standard error, exit status, files left."""

import fcntl
import os
import shutil
import struct
import sys

import harness
import model
from model import Field
from fixtures import EUROPE, symmetric, write_project
from harness import Program, check, check_complete_run, check_failed_run

COOCC_MISSING = (b"\r\nError DBFNTX/1001  Open error: coocc.dbf (DOS Error 2)"
                 b"\r\nCalled from DBUSEAREA(0)  \r\nCalled from TAMBRIX(4)  ")
CANCEL_REPORT = b"\r\nCancelled at: READMODAL (0)\r\nTAMBRIX (51)\r\n"
F_OFD_SETLK = getattr(fcntl, "F_OFD_SETLK", 37)


def nothing_of_the_run(scratch):
    left = [name for name in harness.OUTPUTS if (scratch.path / name).exists()]
    check(not left, f"files of the run created: {left}")


def coocc_missing_quit(scratch):
    scratch.copy_example()
    (scratch.path / "coocc.dbf").unlink()
    before = scratch.checksums()
    program = Program(scratch.path)
    program.wait_for(b"Open error: coocc.dbf", what="the open-error alert")
    program.wait_for(b"(DOS Error 2)", what="the DOS note")
    program.send(b"\r")  # Quit is the first button and current
    status = program.finish()
    check_failed_run(scratch, program, status, COOCC_MISSING, before)
    nothing_of_the_run(scratch)


def coocc_missing_retry(scratch):
    scratch.copy_example()
    (scratch.path / "coocc.dbf").unlink()
    program = Program(scratch.path)
    program.wait_for(b"Open error: coocc.dbf", what="the open-error alert")
    shutil.copyfile(harness.EXAMPLE_DIR / "coocc.dbf", scratch.path / "coocc.dbf")
    before = scratch.checksums()
    expected = model.Expected(scratch.path, "geo.txt", harness.constants())
    program.send(b"r")
    program.wait_prompt()
    program.send(b"geo.txt\r")
    check_complete_run(scratch, program, program.finish(), expected, before)


def expect_relation_failure(scratch, program, before):
    """Work area 1 empty: the point placemarks are written, then relating it fails at line 101."""
    expected = model.Expected(scratch.path, "geo.txt", harness.constants())
    check(expected.failure is not None and b"DBSETRELATION" in expected.failure.message, "model disagrees")
    program.wait_prompt()
    program.send(b"geo.txt\r")
    program.wait_for(b"Workarea not in use: DBSETRELATION", timeout=harness.RUN_TIMEOUT, what="the relation alert")
    program.send(b"q")
    status = program.finish()
    check_failed_run(scratch, program, status, expected.failure.stderr(), before,
                     temp_txt=model.captured_text(expected.failure.lines), geo_records=expected.records)


def coocc_missing_default(scratch):
    scratch.copy_example()
    (scratch.path / "coocc.dbf").unlink()
    before = scratch.checksums()
    program = Program(scratch.path)
    program.wait_for(b"Open error: coocc.dbf", what="the open-error alert")
    program.send(b"d")
    expect_relation_failure(scratch, program, before)


def coocc_held_by_another_program(scratch):
    scratch.copy_example()
    before = scratch.checksums()
    descriptor = os.open(scratch.path / "coocc.dbf", os.O_RDWR)
    try:
        fcntl.fcntl(descriptor, F_OFD_SETLK, struct.pack("hhqqi4x", fcntl.F_WRLCK, os.SEEK_SET, 0, 0, 0))
        # The open is refused silently: the run goes on with work area 1 empty, as after Default.
        expected = model.Expected(scratch.path, "geo.txt", harness.constants(), absent=("coocc.dbf",))
        program = Program(scratch.path)
        program.wait_prompt()
        check(b"Open error" not in program.text(), "an alert was shown for the held table")
        program.send(b"geo.txt\r")
        program.wait_for(b"Workarea not in use: DBSETRELATION", timeout=harness.RUN_TIMEOUT, what="the relation alert")
        program.send(b"q")
        status = program.finish()
        check_failed_run(scratch, program, status, expected.failure.stderr(), before,
                         temp_txt=model.captured_text(expected.failure.lines), geo_records=expected.records)
    finally:
        os.close(descriptor)


def geocoder_missing_default(scratch):
    scratch.copy_example()
    before = scratch.checksums()
    expected = model.Expected(scratch.path, "nosuch.txt", harness.constants(), checked=False)
    program = Program(scratch.path)
    program.wait_prompt()
    program.send(b"nosuch\r")
    program.wait_for(b"Open error: nosuch.txt", what="the import's open-error alert")
    program.send(b"d")
    # An answer of no place, which the count against words.dbf refuses; Default goes on with it.
    program.wait_for(b"Places not matching words.dbf:", what="the count's alert")
    program.send(b"d")
    check_complete_run(scratch, program, program.finish(), expected, before)
    check(b"<Placemark>" not in (scratch.path / "vorlaxen.kml").read_bytes(), "placemarks without places")


def blank_varname(scratch):
    # The second place has no column name: the tables' check refuses it; after Default the links of the first
    # are written, then "&" of nothing fails.
    write_project(scratch, EUROPE, symmetric, varnames=["C001", "", "C003", "C004", "C005", "C006"])
    before = scratch.checksums()
    expected = model.Expected(scratch.path, "geo.txt", harness.constants(), checked=False)
    check(expected.failure is not None and expected.failure.message == b"Error BASE/1449  Syntax error: &",
          "model disagrees")
    program = Program(scratch.path)
    program.wait_prompt()
    program.send(b"geo.txt\r")
    program.wait_for(b"Column not in coocc.dbf", what="the tables' alert")
    program.send(b"d")
    program.wait_for(b"Syntax error: &", timeout=harness.RUN_TIMEOUT, what="the syntax-error alert")
    program.send(b"\r")
    status = program.finish()
    check_failed_run(scratch, program, status, b"\r\nError BASE/1449  Syntax error: &\r\nCalled from TAMBRIX(113)  ",
                     before, temp_txt=model.captured_text(expected.failure.lines), geo_records=expected.records)


def column_named_like_a_variable(name, kind, line):
    """A matrix column named like a variable the link lines read: while the matrix table is current the plain
    name reads the column. A number joined to the line's text fails for "+" at that line; a string is joined."""
    def case(scratch):
        field = Field(name, kind, 8)
        write_project(scratch, EUROPE, symmetric,
                      extra_columns=[(field, (lambda j: j + 1) if kind == "N" else (lambda j: f"col {j}"))])
        if kind == "C":
            expected = harness.complete_case(scratch)
            check(any(b"col " in text for text in expected.lines), "model should write the column's text")
            return
        before = scratch.checksums()
        expected = model.Expected(scratch.path, "geo.txt", harness.constants())
        stderr = b"\r\nError BASE/1081  Argument error: +\r\nCalled from TAMBRIX(%d)  " % line
        check(expected.failure is not None and expected.failure.stderr() == stderr, "model disagrees")
        program = Program(scratch.path)
        program.wait_prompt()
        program.send(b"geo.txt\r")
        program.wait_for(b"Argument error: +", timeout=harness.RUN_TIMEOUT, what="the argument-error alert")
        program.send(b"\r")  # Quit is the only choice
        status = program.finish()
        check_failed_run(scratch, program, status, stderr, before, temp_txt=model.captured_text(expected.failure.lines),
                         geo_records=expected.records)
    return case


VARIABLE_COLUMNS = [(f"{name.lower()}_{'numeric' if kind == 'N' else 'character'}_column",
                     column_named_like_a_variable(name, kind, line))
                    for name, line in (("VWORD", 119), ("VWIDTH", 124), ("VLONGIT", 130), ("VLATIT", 130))
                    for kind in ("N", "C")]


def alt_c_at_prompt(scratch):
    scratch.copy_example()
    before = scratch.checksums()
    program = Program(scratch.path)
    program.wait_prompt()
    program.send(b"\x1bc")
    status = program.finish()
    check(status == 0, f"exit status {status}")
    check(program.stderr() == CANCEL_REPORT, f"cancel report {program.stderr()!r}")
    harness.check_table(scratch.path / "temp.dbf", model.temp_dbf, program.dates())
    harness.check_table(scratch.path / "geo.dbf", lambda date: model.geo_dbf([], date), program.dates())
    for name in ("temp.txt", "vorlaxen.kml", "vorlaxen.txt"):
        check(not (scratch.path / name).exists(), f"{name} written after a cancel")
    check(scratch.checksums() == before, "a companion table changed")
    check(program.terminal_restored(), "terminal settings not restored")


CASES = [
    ("coocc_missing_quit", coocc_missing_quit),
    ("coocc_missing_retry", coocc_missing_retry),
    ("coocc_missing_default", coocc_missing_default),
    ("coocc_held_by_another_program", coocc_held_by_another_program),
    ("geocoder_missing_default", geocoder_missing_default),
    ("blank_varname", blank_varname),
    ("alt_c_at_prompt", alt_c_at_prompt),
    *VARIABLE_COLUMNS,
]

if __name__ == "__main__":
    sys.exit(harness.main(CASES))
