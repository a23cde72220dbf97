"""The command line through the real program: tambrix [--help | -h] [--version] [--picture PICTURE] [FILE].

Every case of the table runs the program without a terminal and checks its exit status, its standard output and
standard error, and every file of its folder byte for byte before and after. A FILE run must leave what the model
works out, and, where the name fits the prompt's 12 characters, exactly what typing it leaves: the same status,
output, standard error and files. The cases after the table run in a terminal.
"""

import datetime
import re
import shutil
import sys
from pathlib import Path

import harness
import model
from fixtures import EUROPE, symmetric, write_project
from harness import check

SOURCE_DIR = Path(__file__).resolve().parents[2]
USAGE_START = b"Usage: tambrix [--help | -h] [--version] [--picture PICTURE] [--export FILE]...\n"
OUTPUT_TABLES = ("temp.dbf", "geo.dbf")


def project_version():
    text = (SOURCE_DIR / "CMakeLists.txt").read_text()
    found = re.search(r"project\(tambrix VERSION ([0-9.]+)", text)
    check(found is not None, "CMakeLists.txt gives no project version")
    return found.group(1).encode()


def check_usage(text, label):
    check(text.startswith(USAGE_START), f"{label} does not start with the usage: {text[:200]!r}")
    for needed in (b"coocc.dbf", b"vorlaxen.kml", b"FILE", b".txt", b"latitude", b"Alt+C", b"Exit status",
                   b"man tambrix"):
        check(needed in text, f"{label} does not mention {needed!r}")
    check(text.endswith(b"\n") and max(len(line) for line in text.split(b"\n")) <= 80, f"{label} is not 80 wide")


def check_files(folder, expected, label):
    actual = harness.folder_files(folder)
    check(sorted(actual) == sorted(expected), f"{label}: files {sorted(actual)}, expected {sorted(expected)}")
    for name, data in expected.items():
        if callable(data):
            data(folder / name)
        else:
            harness.check_bytes(folder / name, data, f"{label}: {name}")


# ---------------------------------------------------------------------------------------------------------------
# What a case expects

def untouched(status, stdout, stderr):
    """Nothing is opened, created or changed: only the status and the two outputs."""
    def expect(scratch, arguments, before):
        got = harness.run_piped(scratch.path, arguments)
        check(got[0] == status, f"exit status {got[0]}, expected {status}; stderr {got[2]!r}")
        for label, text, wanted in (("standard output", got[1], stdout), ("standard error", got[2], stderr)):
            if callable(wanted):
                wanted(text, label)
            else:
                check(text == wanted, f"{label}\n  got      {text!r}\n  expected {wanted!r}")
        check_files(scratch.path, before, "after the run")
    return expect


MISUSE_HINT = b"tambrix --help shows the usage.\n"


def usage_on_stderr(problem):
    """A misuse: the problem, then one line pointing at --help, not the whole usage that would bury it."""
    return b"tambrix: " + problem + b"\n" + MISUSE_HINT


def as_typed(geocoder, typed=None, status=0):
    """A run on FILE: the files the model works out for the geocoder file `geocoder` (inside the folder) and, on
    standard output, the closing line; when `typed` is given, typing it at the prompt gives the very same."""
    def expect(scratch, arguments, before):
        expected = model.Expected(scratch.path, geocoder, harness.constants())
        twin = None
        if typed is not None:
            twin = scratch.path.parent / (scratch.path.name + "-typed")
            shutil.copytree(scratch.path, twin)
        started = datetime.date.today()
        got = harness.run_piped(scratch.path, arguments)
        dates = {started, datetime.date.today()}
        check(got[0] == status, f"exit status {got[0]}, expected {status}; stderr {got[2]!r}")
        if status == 0:
            check(got[2] == b"", f"standard error not empty: {got[2]!r}")
            check(got[1] == harness.document_summary(scratch.path) + b"\n", f"standard output {got[1]!r}")
            files = dict(before)
            files["temp.dbf"] = lambda path: harness.check_table(path, model.temp_dbf, dates)
            files["geo.dbf"] = lambda path: harness.check_table(path, expected.geo_dbf, dates)
            files["temp.txt"] = expected.temp_txt()
            files["vorlaxen.kml"] = expected.kml()
            check_files(scratch.path, files, "after the run")
        if twin is not None:
            typed_run = harness.run_piped(twin, keys=typed + b"\n")
            check(typed_run[0] == got[0], f"typed: status {typed_run[0]}, on the command line {got[0]}")
            check(typed_run[1] == got[1], f"typed: standard output {typed_run[1]!r}, on the command line {got[1]!r}")
            check(typed_run[2] == got[2], f"typed: standard error {typed_run[2]!r}, on the command line {got[2]!r}")
            typed_files, given_files = harness.folder_files(twin), harness.folder_files(scratch.path)
            check(sorted(typed_files) == sorted(given_files), f"typed: files {sorted(typed_files)}")
            for name in typed_files:
                check(typed_files[name] == given_files[name], f"{name} differs from the one the typed name gives")
    return expect


# ---------------------------------------------------------------------------------------------------------------
# The table

def example(scratch):
    scratch.copy_example()


def example_in(folder):
    def setup(scratch):
        scratch.copy_example()
        (scratch.path / folder).mkdir(parents=True)
        (scratch.path / "geo.txt").rename(scratch.path / folder / "geo.txt")
    return setup


def renamed(name):
    def setup(scratch):
        scratch.copy_example()
        (scratch.path / "geo.txt").rename(scratch.path / name)
    return setup


def with_places_not_located(scratch):
    places = EUROPE[:2] + [("0", "0", "Atlantis")] + EUROPE[2:]
    write_project(scratch, places, symmetric)


LONG_NAME = "geocoder-answer-of-2026.txt"  # more than the prompt's 12 characters

CASES_TABLE = [
    # name, set-up, arguments (a function of the folder for an absolute path), expectation
    ("help", example, ["--help"], untouched(0, check_usage, b"")),
    ("h", example, ["-h"], untouched(0, check_usage, b"")),
    ("help_before_a_file", example, ["-h", "geo.txt"], untouched(0, check_usage, b"")),
    ("version", example, ["--version"], None),  # filled in below, from CMakeLists.txt
    ("unknown_option", example, ["--verbose"], untouched(2, b"", usage_on_stderr(b"unknown option --verbose"))),
    ("unknown_option_after_help", example, ["--help", "-x"], untouched(2, b"", usage_on_stderr(b"unknown option -x"))),
    ("two_files", example, ["geo.txt", "other.txt"],
     untouched(2, b"", usage_on_stderr(b"more than one FILE: geo.txt and other.txt"))),
    ("value_given_to_help", example, ["--help=all"], untouched(2, b"", usage_on_stderr(b"--help takes no value"))),
    ("dash_dash_before_a_dash_name", renamed("-geo.txt"), ["--", "-geo.txt"], as_typed("-geo.txt", b"-geo.txt")),
    ("relative", example_in("answers"), ["answers/geo.txt"], as_typed("answers/geo.txt", b"answers/geo")),
    ("relative_upwards", example_in("answers"), ["./answers/../answers/geo.txt"], as_typed("answers/geo.txt")),
    ("absolute", example_in("answers"), lambda folder: [str(folder / "answers" / "geo.txt")],
     as_typed("answers/geo.txt")),
    ("without_extension", example, ["geo"], as_typed("geo.txt", b"geo")),
    ("spaces_around", example, ["  geo.txt "], as_typed("geo.txt", b"  geo.txt")),
    ("longer_than_12", renamed(LONG_NAME), [LONG_NAME], as_typed(LONG_NAME)),
    ("places_not_located", with_places_not_located, ["geo.txt"], as_typed("geo.txt", b"geo.txt")),
    # The import's "Open error": without a terminal the end of input answers Quit, as it does for the typed name.
    ("missing", example, ["nosuch"], as_typed("nosuch.txt", b"nosuch", status=1)),
    ("empty", example, [""], as_typed(".txt", b"", status=1)),
    # Beyond ASCII: FILE is the file system's spelling already, and fails as the typed name fails.
    ("beyond_ascii", renamed("zürich.txt"), ["zürich"], as_typed("zürich.txt", "zürich".encode())),
    ("beyond_ascii_missing", example, ["über"], as_typed("über.txt", "über".encode(), status=1)),
    ("beyond_the_screens_code_page", renamed("北京.txt"), ["北京.txt"], as_typed("北京.txt")),
]


def table_case(setup, arguments, expect):
    def case(scratch):
        setup(scratch)
        before = harness.folder_files(scratch.path)
        expect(scratch, arguments(scratch.path) if callable(arguments) else arguments, before)
    return case


# ---------------------------------------------------------------------------------------------------------------
# In a terminal

def file_skips_the_prompt(scratch):
    scratch.copy_example()
    expected = model.Expected(scratch.path, "geo.txt", harness.constants())
    before = scratch.checksums()
    program = harness.Program(scratch.path, arguments=["geo"])
    status = program.finish()
    harness.check_complete_run(scratch, program, status, expected, before)
    check(model.PROMPT.rstrip() not in program.text(), "the prompt was shown")
    check(b"This program reads" not in program.text(), "the introduction was shown")


def missing_file_has_the_choices(scratch):
    # The same alert as for a typed name that is missing; Default reads an answer of no place, which the count
    # against words.dbf refuses in turn, and Default there goes on with no place.
    scratch.copy_example()
    expected = model.Expected(scratch.path, "nosuch.txt", harness.constants(), checked=False)
    before = scratch.checksums()
    program = harness.Program(scratch.path, arguments=["nosuch"])
    program.wait_for(b"Open error: nosuch.txt", what="the import's open-error alert")
    for choice in (b"Quit", b"Retry", b"Default"):
        program.wait_for(choice, what=f"the choice {choice!r}")
    program.send(b"d")
    program.wait_for(b"Places not matching words.dbf:", what="the count's alert")
    program.send(b"d")
    harness.check_complete_run(scratch, program, program.finish(), expected, before)
    shown = program.text().replace(b"\r\r\n", b"\r\n")  # the terminal may put a CR before each line feed
    check(shown.endswith(b"vorlaxen.kml: 0 places, 0 not located, 0 lines\r\n"), f"no summary of the empty map: "
          f"{shown[-200:]!r}")


def cases():
    version = project_version()
    table = []
    for name, setup, arguments, expect in CASES_TABLE:
        if expect is None:
            expect = untouched(0, b"tambrix " + version + b"\n", b"")
        table.append((name, table_case(setup, arguments, expect)))
    return table + [
        ("file_skips_the_prompt", file_skips_the_prompt),
        ("missing_file_has_the_choices", missing_file_has_the_choices),
    ]


if __name__ == "__main__":
    sys.exit(harness.main(cases()))
