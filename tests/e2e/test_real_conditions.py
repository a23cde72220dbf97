"""Answers and conditions people really have, through the real program, in one table: an answer saved in
Windows-1252, names longer than WORD in UTF-8, control bytes, a byte-order mark, a folder where a file should be, a
typed name beyond ASCII; standard streams closed at the start (closed_streams.py); and how the program leaves a
terminal however it ends (leaving_terminal.py, in a tmux pane).

Every complete run is checked byte for byte against the model, and its vorlaxen.kml must be well-formed to xmllint and
read by GDAL with the places and widths the case expects; every failure must leave the companion tables and the
previous map as they were.
"""

import re
import shutil
import subprocess
import sys

import closed_streams
import harness
import leaving_terminal
import model
from fixtures import EUROPE, geocoder_text, symmetric, write_project
from harness import Program, check, check_complete_run, check_failed_run

BOM = b"\xef\xbb\xbf"
PREVIOUS_MAP = b"<kml>the previous map</kml>\r\n"
# 19 characters of three bytes each: WORD's 50 bytes cut the 17th after its second byte.
LONG_ADDRESS = "北京市东城区东长安街天安门广场人民大会堂附近"


def matrix(i, j):
    return 0 if i == j else 1 + (min(i, j) * 5 + max(i, j) * 3) % 11


def places(*names):
    return [(f"{40 + k}.{k}1", f"{k}.{k}2", name) for k, name in enumerate(names)]


def well_formed_to_xmllint(path):
    result = subprocess.run(["xmllint", "--noout", str(path)], capture_output=True)
    check(result.returncode == 0, f"xmllint refuses {path.name}: {result.stderr[:400]!r}")


def gdal_view(path):
    """(point names, point scales, link descriptions, link widths) as GDAL reads the document; None without GDAL."""
    if shutil.which("ogrinfo") is None:
        return None
    result = subprocess.run(["ogrinfo", "-ro", "-al", "-q", str(path)], capture_output=True)
    check(result.returncode == 0 and b"ERROR" not in result.stderr,
          f"GDAL refuses {path.name}: {result.stderr[:400]!r}")
    text = result.stdout.decode("utf-8")
    names = re.findall(r"^  Name \(String\) = (.*)$", text, re.M)
    scales = re.findall(r"SYMBOL\(id:\"[^\"]*\",s:([0-9.]+)\)", text)
    descriptions = [d.strip() for d in re.findall(r"description \(String\) = (.*?)\n  tessellate", text, re.S)]
    widths = re.findall(r"PEN\(c:#[0-9A-F]+,w:([0-9.]+)px\)", text)
    return names, [float(s) for s in scales], descriptions, [float(w) for w in widths]


def expected_links(names, values, located=None):
    located = located if located is not None else [True] * len(names)
    links = []
    for i in range(len(names)):
        for j in range(i + 1, len(names)):
            if located[i] and located[j] and values(i, j) > 0:
                links.append((f"{names[i]}---{names[j]}", float(model.log_text(values(i, j) + 1))))
    return links


def complete(setup, on_map, values=matrix, typed=b"geo.txt", geocoder="geo.txt"):
    """A run to its end: the model's bytes, then the document as xmllint and GDAL read it against `on_map`, the
    names of the points in order as the reader shows them."""
    def case(scratch):
        setup(scratch)
        scratch.write("vorlaxen.kml", PREVIOUS_MAP)
        before = scratch.checksums()
        expected = model.Expected(scratch.path, geocoder, harness.constants())
        program = Program(scratch.path)
        program.wait_prompt()
        program.send(typed + b"\r")
        check_complete_run(scratch, program, program.finish(), expected, before)
        document = scratch.path / "vorlaxen.kml"
        well_formed_to_xmllint(document)
        view = gdal_view(document)
        if view is None:
            return
        names, _, descriptions, widths = view
        if on_map is None:
            return
        check(names == on_map, f"GDAL shows the places {names!r}, expected {on_map!r}")
        links = expected_links(on_map, values)
        check(descriptions == [d for d, _ in links], f"GDAL shows the links {descriptions!r}")
        check(widths == [w for _, w in links], f"GDAL shows the widths {widths!r}")
    return case


def failed_open(setup, shown, report, typed=b"geo.txt"):
    """An alert naming the file with DOS error 2, answered Quit: status 1, the report on standard error, the
    companion tables and the previous map untouched."""
    def case(scratch):
        setup(scratch)
        scratch.write("vorlaxen.kml", PREVIOUS_MAP)
        before = scratch.checksums()
        program = Program(scratch.path)
        if b"DELIM" in report:
            program.wait_prompt()
            program.send(typed + b"\r")
        program.wait_for(shown, what=shown)
        program.wait_for(b"(DOS Error 2)", what="the DOS note of a missing file")
        program.send(b"\r")  # Quit: the first button, current
        status = program.finish()
        check(status == 1, f"exit status {status}; stderr {program.stderr()!r}")
        check(program.stderr() == report, f"standard error\n  got      {program.stderr()!r}\n  expected {report!r}")
        check(scratch.checksums() == before, "a companion table changed")
        check((scratch.path / "vorlaxen.kml").read_bytes() == PREVIOUS_MAP, "the previous map was replaced")
        check(program.terminal_restored(), "terminal settings not restored")
    return case


def project(names, answer=None, mentions=None):
    def setup(scratch):
        write_project(scratch, places(*names), matrix, mentions=mentions)
        if answer is not None:
            scratch.write("geo.txt", answer(places(*names)))
    return setup


def windows_1252(name):
    """The bytes a spreadsheet saves; U+0081 stands for the byte Windows-1252 leaves undefined."""
    return b"\x81".join(part.encode("cp1252") for part in name.split("\x81"))


def in_windows_1252(places_):
    return geocoder_text([(lat, lon, windows_1252(name)) for lat, lon, name in places_])


def with_bom(header):
    return lambda places_: BOM + geocoder_text(places_, header=header)


def folder_named(name):
    def setup(scratch):
        scratch.copy_example()
        (scratch.path / name).unlink()
        (scratch.path / name).mkdir()
    return setup


def typed_name_file(file_name):
    def setup(scratch):
        scratch.copy_example()
        shutil.move(scratch.path / "geo.txt", scratch.path / file_name)
    return setup


def trace(*levels):
    return b"".join(b"\r\nCalled from " + level + b"  " for level in levels)


EUROPE_NAMES = [name for _, _, name in EUROPE]
WINDOWS_NAMES = ["Zürich", "São Paulo", "Bogotá", "€uro \x81dd", "Œuvre ‰ “q”"]

CASES = [
    # The mentions are saved the same way, so the counts (which compare bytes) find them.
    ("windows_1252_answer", complete(project(WINDOWS_NAMES, in_windows_1252,
                                             mentions=[windows_1252(n) for n in WINDOWS_NAMES for _ in range(3)]),
                                     WINDOWS_NAMES)),
    ("long_utf8_name_cut_by_word",
     complete(project(["Amsterdam", LONG_ADDRESS, "Paris"]), ["Amsterdam", LONG_ADDRESS[:16], "Paris"])),
    ("control_bytes_in_names", complete(project(["Ams\x01ter\x1fdam", "Tab\there", "Paris"]),
                                        ["Amsterdam", "Tab\there", "Paris"])),
    ("byte_order_mark_without_header", complete(project(EUROPE_NAMES, with_bom(False)), EUROPE_NAMES)),
    ("byte_order_mark_with_header", complete(project(EUROPE_NAMES, with_bom(True)), EUROPE_NAMES)),
    ("typed_name_beyond_ascii", complete(typed_name_file("zürich.txt"), None, typed="zürich.txt".encode(),
                                         geocoder="zürich.txt")),
    ("geocoder_is_a_folder",
     failed_open(folder_named("geo.txt"), b"Open error: geo.txt",
                 b"\r\nError DELIM/1001  Open error: geo.txt (DOS Error 2)" +
                 trace(b"__DBAPP(0)", b"__DBDELIM(0)", b"TAMBRIX(56)"))),
    ("words_table_is_a_folder",
     failed_open(folder_named("words.dbf"), b"Open error: words.dbf",
                 b"\r\nError DBFNTX/1001  Open error: words.dbf (DOS Error 2)" +
                 trace(b"DBUSEAREA(0)", b"TAMBRIX(6)"))),
    ("typed_name_beyond_ascii_missing",
     failed_open(lambda scratch: scratch.copy_example(), "Open error: zürich.txt".encode(),
                 "\r\nError DELIM/1001  Open error: zürich.txt (DOS Error 2)".encode() +
                 trace(b"__DBAPP(0)", b"__DBDELIM(0)", b"TAMBRIX(56)"), typed="zürich".encode())),
]


CASES += [(name, closed_streams.closed_stream(*row)) for name, *row in closed_streams.CASES]
CASES += [(name, leaving_terminal.leaving(*row)) for name, *row in leaving_terminal.CASES]

if __name__ == "__main__":
    if shutil.which("tmux") is None:
        print("tmux is not installed (scripts/setup installs it)")
        sys.exit(1)
    sys.exit(harness.main(CASES))
