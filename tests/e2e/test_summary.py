"""The line a complete run ends with: what went onto the map, its figures those of the document it wrote.

Its figures are worked out from the files the run left (the points and links of vorlaxen.kml, the places geo.dbf
marks as not located, the places on the map no record of cs2.dbf mentions), and checked against the model where the
case knows them. In a terminal the line comes
below the screen's last row; through a pipe it is plain text with a line feed. A run that does not end normally
prints none.
"""

import sys

import harness
import model
from fixtures import EUROPE, HEADER, geocoder_text, symmetric, write_project
from model import Field
from harness import check

UNLOCATED = [("0", "0", name) for name in ("Atlantis", "Lemuria", "Mu", "Thule", "Hyperborea", "Avalon", "El Dorado")]
MORE = [("59.9138688", "10.7522454", "Oslo"), ("41.9027835", "12.4963655", "Roma")]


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
    # Namur is the example's one place that no record of cs2.dbf mentions; PARIS and amsterdam are mentions of
    # Paris and Amsterdam in another case.
    scratch.copy_example()
    expected = model.Expected(scratch.path, "geo.txt", harness.constants())
    links = sum(1 for line in expected.lines if line == b"        <LineString>")
    piped_run(scratch, b"vorlaxen.kml: 44 places, 0 not located, %d lines, 1 never mentioned in cs2.dbf (Namur)"
                       b", 2 mentions matched by case or spacing" % links)


def places_not_located(scratch):
    # Seven not located, among the places and with trailing spaces in the answer: five named, two counted.
    # Place k is mentioned k % 4 times: Amsterdam (0) and Brussel (4) never.
    places = [EUROPE[0]] + UNLOCATED[:3] + EUROPE[1:4] + [(lat, lon, name + "  ") for lat, lon, name in UNLOCATED[3:]]
    write_project(scratch, places, lambda i, j: 0 if i == j else 1 + (i + j) % 4)
    piped_run(scratch, b"vorlaxen.kml: 4 places, 7 not located (Atlantis, Lemuria, Mu, Thule, Hyperborea and 2 more)"
                       b", 6 lines, 2 never mentioned in cs2.dbf (Amsterdam, Brussel)")


def one_of_each(scratch):
    places = [EUROPE[0], UNLOCATED[0], EUROPE[1]]
    write_project(scratch, places, lambda i, j: 3 if {i, j} == {0, 2} else 0,
                  mentions=["Atlantis", "Brussel", "Brussel"])
    piped_run(scratch, b"vorlaxen.kml: 2 places, 1 not located (Atlantis), 1 line, 1 never mentioned in cs2.dbf "
                       b"(Amsterdam)")


def answer_line(lat, lon, name):
    """A line of the geocoder's answer with the name in double quotes, which keeps spaces before it."""
    return b'%s,%s,"%s","%s, XX",,Google,city/town\r\n' % (lat.encode(), lon.encode(), name, name)


ZURICH, KRAKOW = "Z\u00fcrich", "Krak\u00f3w"
ZURICH_DECOMPOSED, KRAKOW_DECOMPOSED = "Zu\u0308rich", "Krako\u0301w"

# Place names of the answer, the COUNTRY of each record of cs2.dbf, and the clause the line must end with: a
# mention counts when its COUNTRY, trailing spaces taken off, has exactly the bytes of the place's name, or is
# equal to it as text (blanks at the ends, case and composed accents aside), which the line counts apart.
NEVER_MENTIONED = [
    ("names_padded",
     ["  " + ZURICH, "Paris   ", "Amsterdam", "Brussel"],
     [ZURICH, "Paris", "  Amsterdam", "Brussel   "],
     ", 2 mentions matched by case or spacing"),
    ("other_case",
     [ZURICH, KRAKOW, "Paris"],
     [ZURICH.upper(), ZURICH.lower(), KRAKOW.upper(), "Paris"],
     ", 3 mentions matched by case or spacing"),
    ("accents_decomposed_and_precomposed",
     [ZURICH, KRAKOW_DECOMPOSED, "Paris"],
     [ZURICH_DECOMPOSED, KRAKOW, "Paris"],
     ", 2 mentions matched by case or spacing"),
    ("names_that_differ_as_text",
     [ZURICH, KRAKOW, "Paris"],
     ["Zurich", "Krakau", "Paris", "PARIS"],
     ", 2 never mentioned in cs2.dbf (%s, %s), 1 mention matched by case or spacing" % (ZURICH, KRAKOW)),
    ("every_place_mentioned",
     [ZURICH, KRAKOW_DECOMPOSED, "  Paris"],
     [KRAKOW_DECOMPOSED, "  Paris", ZURICH + "  ", "Roma"],
     ""),
]


def never_mentioned_case(names, mentions, clause):
    def case(scratch):
        coordinates = [(lat, lon) for lat, lon, _ in EUROPE]
        places = [(lat, lon, name) for (lat, lon), name in zip(coordinates, names)]
        write_project(scratch, places, mentions=mentions)
        # The names go in double quotes, so that spaces before a name are the name's.
        scratch.write("geo.txt", HEADER + b"\r\n" + b"".join(answer_line(lat, lon, name.encode())
                                                             for lat, lon, name in places))
        piped_run(scratch, b"vorlaxen.kml: %d places, 0 not located, 0 lines" % len(names) + clause.encode())
    return case


def more_than_five_never_mentioned(scratch):
    # Seven of the eight on the map never mentioned, beside two not located: each list names its own five.
    places = EUROPE[:2] + UNLOCATED[:2] + EUROPE[2:] + MORE
    write_project(scratch, places, mentions=["Paris", "Atlantis", "Paris "])
    piped_run(scratch, b"vorlaxen.kml: 8 places, 2 not located (Atlantis, Lemuria), 0 lines, 7 never mentioned in "
                       b"cs2.dbf (Amsterdam, Brussel, Sydney, San Francisco, Z\xc3\xbcrich and 2 more)")


# Place names, and mentions of them written in the code pages a dBase table's mark may name: each is equal to its
# place as text only when the table's mark names its page, or one that writes it alike.
MARKED_PLACES = ["Z\u00fcrich", "\u00c5rhus", "\u0141\u00f3d\u017a", "\u041c\u043e\u0441\u043a\u0432\u0430",
                 "\u0391\u03b8\u03ae\u03bd\u03b1", "\u0130zmir", "\u05d7\u05d9\u05e4\u05d4", "R\u012bga",
                 "\u0e20\u0e39\u0e40\u0e01\u0e47\u0e15", "Reykjav\u00edk", "Troms\u00f8", "Qu\u00e9bec", "Set\u00fabal",
                 "\u0639\u0645\u0627\u0646"]
MARKED_MENTIONS = [
    b"Z\x81rich", b"\x8frhus",  # 437, 850 and the DOS pages that write them alike
    b"\x9d\xa2d\xab", b"\xa3\xf3d\x9f",  # 852, 1250
    b"\xcc\xee\xf1\xea\xe2\xe0", b"\x8c\xae\xe1\xaa\xa2\xa0",  # 1251, 866
    b"\xc1\xe8\xde\xed\xe1", b"\x80\x9f\xe3\xa4\x98",  # 1253, 737
    b"\xddzmir", b"\x98zmir",  # 1254, 857
    b"\xe7\xe9\xf4\xe4",  # 1255
    b"R\xeega",  # 1257
    b"\xc0\xd9\xe0\xa1\xe7\xb5",  # 874
    b"Reykjav\xa1k", b"Troms\x9b", b"Qu\x82bec", b"Set\xa3bal",  # 861, 865, 863, 860 and others alike
    b"\xda\xe3\xc7\xe4",  # 1256
    b"Z\xfcrich",  # Windows-1252 and what writes it alike
]


def every_code_page_mark(scratch):
    # The same mentions under every mark byte 29 of cs2.dbf can hold: the program must count what the model counts
    # (whose list of marked code pages is its own), and enough marks must change what is counted.
    places = [(f"{40 + k}.5", f"{k}.25", name) for k, name in enumerate(MARKED_PLACES)]
    write_project(scratch, places, mentions=MARKED_MENTIONS)
    table = bytearray((scratch.path / "cs2.dbf").read_bytes())
    lines = {}
    for mark in range(256):
        table[29] = mark
        scratch.write("cs2.dbf", bytes(table))
        expected = model.Expected(scratch.path, "geo.txt", harness.constants())
        status, stdout, stderr = harness.run_piped(scratch.path, ["geo.txt"])
        check(status == 0 and stderr == b"", f"mark {mark:#04x}: exit status {status}, stderr {stderr!r}")
        harness.check_bytes(scratch.path / "vorlaxen.kml", expected.kml(), f"mark {mark:#04x}: vorlaxen.kml")
        summary = harness.document_summary(scratch.path)
        check(stdout == summary + b"\n", f"mark {mark:#04x}: closing line {stdout!r}, expected {summary!r}")
        lines[mark] = summary
    marked = sorted(mark for mark, line in lines.items() if line != lines[0])
    check(len(marked) >= 45, f"only the marks {[hex(mark) for mark in marked]} change what is counted")


def no_place(scratch):
    write_project(scratch, [], symmetric)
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
    # The points are written, then a numeric matrix column named like the run's width variable stops the link
    # walk at the first link: the counts so far are not shown.
    write_project(scratch, EUROPE, symmetric, extra_columns=[(Field("VWIDTH", "N", 3), lambda j: 1)])
    status, stdout, stderr = harness.run_piped(scratch.path, ["geo.txt"])
    check(status == 1 and b"Argument error: +" in stderr, f"exit status {status}, stderr {stderr!r}")
    check(stdout == b"", f"standard output after Quit: {stdout!r}")


CASES = [
    ("example", example),
    ("places_not_located", places_not_located),
    ("one_of_each", one_of_each),
    *((name, never_mentioned_case(names, mentions, clause)) for name, names, mentions, clause in NEVER_MENTIONED),
    ("more_than_five_never_mentioned", more_than_five_never_mentioned),
    ("every_code_page_mark", every_code_page_mark),
    ("no_place", no_place),
    ("in_a_terminal", in_a_terminal),
    ("no_line_after_quit", no_line_after_quit),
    ("no_line_after_a_cancel", no_line_after_a_cancel),
    ("no_line_after_a_failure_in_the_walk", no_line_after_a_failure_in_the_walk),
]

if __name__ == "__main__":
    sys.exit(harness.main(CASES))
