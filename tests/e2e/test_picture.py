"""--picture through the real program: what the command line refuses, the picture of a complete run in each format,
and a picture that cannot be created, answered in the alert.

A picture never changes the run: every case that draws one also checks the document byte for byte against the
model, and the closing line is the run's own with "; picture NAME" after it.
"""

import os
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zlib

import harness
import model
from fixtures import symmetric, write_project
from harness import check

SVG = "{http://www.w3.org/2000/svg}"
# cairo spells the colours as percentages of each channel: the dots' (1F3A93), and the strokes that are not
# links: the coast (B5AE9A), the borders (B9B2A4) and the leader lines of names (222222).
DOT_FILL = "fill:rgb(12.156863%,22.745098%,57.647059%)"
OTHER_STROKES = ("stroke:rgb(70.980392%,68.235294%,60.392157%)", "stroke:rgb(72.54902%,69.803922%,64.313725%)",
                 "stroke:rgb(13.333333%,13.333333%,13.333333%)")
LEGEND = 3  # the legend's dots, and its lines when the links are stroked
MOST_STROKED = 2000  # picture.h's kMostStrokedLinks


def check_usage_refused(problem, arguments):
    """Refused before anything is touched: the problem and one line pointing at --help, status 2."""
    def case(scratch):
        scratch.copy_example()
        before = harness.folder_files(scratch.path)
        status, out, err = harness.run_piped(scratch.path, arguments)
        check(status == 2, f"exit status {status}, expected 2")
        check(out == b"", f"standard output {out!r}")
        check(err == b"tambrix: " + problem + b"\ntambrix --help shows the usage.\n", f"standard error {err!r}")
        check(harness.folder_files(scratch.path) == before, "a file was touched")
    return case


def drawn(scratch, arguments, picture):
    """A piped run with `arguments`: the model's files, the closing line naming `picture`; the picture's bytes."""
    expected = model.Expected(scratch.path, "geo.txt", harness.constants())
    status, out, err = harness.run_piped(scratch.path, arguments)
    check(status == 0, f"exit status {status}; stderr {err!r}")
    check(err == b"", f"standard error {err!r}")
    check(out == harness.document_summary(scratch.path) + b"; picture " + picture.encode() + b"\n",
          f"standard output {out!r}")
    harness.check_bytes(scratch.path / "vorlaxen.kml", expected.kml())
    left = sorted(path.name for path in scratch.path.iterdir())
    check(picture + ".tmp" not in left, f"the temporary picture was left: {left}")
    return (scratch.path / picture).read_bytes()


def link_strokes(paths):
    return sum(1 for style in paths if "stroke:rgb(" in style and not any(other in style for other in OTHER_STROKES))


def svg_elements(path):
    """The SVG checked well-formed by xmllint, then its paths and images."""
    checked = subprocess.run(["xmllint", "--noout", str(path)], capture_output=True)
    check(checked.returncode == 0, f"xmllint: {checked.stderr[:500]!r}")
    root = ElementTree.parse(path).getroot()
    check(root.tag == SVG + "svg", f"root element {root.tag}")
    paths = [element.get("style", "") for element in root.iter(SVG + "path")]
    return paths, list(root.iter(SVG + "image"))


def kml_counts(folder):
    kml = (folder / "vorlaxen.kml").read_bytes()
    return kml.count(b"\r\n       <Point>\r\n"), kml.count(b"\r\n        <LineString>\r\n")


def example_svg(scratch):
    scratch.copy_example()
    drawn(scratch, ["--picture=map.svg", "geo.txt"], "map.svg")
    paths, images = svg_elements(scratch.path / "map.svg")
    points, links = kml_counts(scratch.path)
    check(links <= MOST_STROKED, "the example has more links than are stroked")
    dots = sum(1 for style in paths if DOT_FILL + ";" in style)
    lines = link_strokes(paths)
    check(dots == points + LEGEND, f"{dots} dots for {points} places")
    check(lines == links + LEGEND, f"{lines} lines for {links} links")
    check(not images, "an image in a picture of strokes")
    # The names are text, the most mentioned place's among them.
    root = ElementTree.parse(scratch.path / "map.svg").getroot()
    texts = [element.text for element in root.iter(SVG + "text")]
    check("Amsterdam" in texts, f"names {texts[:20]}")


def example_png(scratch):
    scratch.copy_example()
    data = drawn(scratch, ["--picture", "Map.PNG", "geo.txt"], "Map.PNG")
    check(data.startswith(b"\x89PNG\r\n\x1a\n") and data[12:16] == b"IHDR", "not a PNG")
    width, height = struct.unpack(">II", data[16:24])
    check(width == 1600 and 0 < height <= 1600 + 64, f"{width} x {height}")
    # Every chunk whole with its checksum, and the rows, inflated, exactly the image's: 8-bit RGB, a filter
    # byte before each row.
    at, chunks, deflated = 8, [], b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        check(struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0] == zlib.crc32(kind + body),
              f"checksum of {kind}")
        chunks.append(kind)
        if kind == b"IDAT":
            deflated += body
        at += 12 + length
    check(chunks[0] == b"IHDR" and chunks[-1] == b"IEND" and b"IDAT" in chunks, f"chunks {chunks}")
    check(data[24:26] == bytes([8, 2]), "not 8-bit RGB")
    rows = zlib.decompress(deflated)
    check(len(rows) == height * (1 + 3 * width), f"{len(rows)} bytes of rows")


def dense_svg(scratch):
    # Every pair of 70 places linked: more links than are stroked, so one embedded image holds them.
    subprocess.run([str(harness.build_dir() / "make_example"), "--places", "70", "--mentions", "2000",
                    "--density", "100", "--seed", "4", str(scratch.path)], check=True, stdout=subprocess.DEVNULL)
    drawn(scratch, ["--picture", "dense.svg", "geo.txt"], "dense.svg")
    paths, images = svg_elements(scratch.path / "dense.svg")
    points, links = kml_counts(scratch.path)
    check(links > MOST_STROKED, f"only {links} links")
    check(sum(1 for style in paths if DOT_FILL + ";" in style) == points + LEGEND, "not a dot a place")
    check(link_strokes(paths) == 0, "links stroked above the threshold")
    check(len(images) == 2, f"{len(images)} images: not the layer and the legend's shades")


def starts_without_drawing_library(scratch):
    """The drawing library and the many it needs are loaded when a picture is drawn, not at every start: the
    program's start lists the libraries the loader loads before it runs (the loader's own listing)."""
    environment = dict(os.environ, LD_TRACE_LOADED_OBJECTS="1")
    listing = subprocess.run([str(harness.tambrix_path())], env=environment, capture_output=True,
                             timeout=harness.RUN_TIMEOUT, check=True).stdout
    check(b"libc.so" in listing, f"not the loader's listing: {listing!r}")
    for library in (b"libcairo", b"libfontconfig", b"libpng"):
        check(library not in listing, f"{library.decode()} loaded at start: {listing!r}")


def create_error(answer, status, stderr_lines):
    """A picture in a folder that does not exist: the alert as for any file that cannot be created, in a terminal."""
    def case(scratch):
        write_project(scratch, [("52.37", "4.90", "Amsterdam"), ("48.86", "2.35", "Paris")], symmetric)
        expected = model.Expected(scratch.path, "geo.txt", harness.constants())
        before = scratch.checksums()
        program = harness.Program(scratch.path, arguments=["--picture", "nowhere/map.png", "geo.txt"])
        program.wait_for(b"Create error: nowhere/map.png.tmp", what="the picture's create-error alert")
        for choice in (b"Quit", b"Retry", b"Default"):
            program.wait_for(choice, what=f"the choice {choice!r}")
        program.send(answer)
        got = program.finish()
        check(got == status, f"exit status {got}, expected {status}; stderr {program.stderr()!r}")
        harness.check_bytes(scratch.path / "vorlaxen.kml", expected.kml())
        check(not (scratch.path / "nowhere").exists(), "the missing folder was made")
        check(scratch.checksums() == before, "a companion table changed")
        check(program.stderr().split(b"\r\n") == stderr_lines, f"standard error {program.stderr()!r}")
        summary = harness.document_summary(scratch.path)
        shown = program.text()
        check((summary in shown) == (status == 0), f"closing line shown: {summary in shown}")
        check(b"; picture" not in shown, "the closing line names a picture")
    return case


def library_not_loaded(answer, status, stderr_lines):
    """A drawing library the loader cannot load (here a file of its name that is no library, found first on the
    loader's path): an alert naming the library and the loader's reason, with the picture's choices. Retry, once
    the file is gone, looks again and finds the real one."""
    def case(scratch):
        scratch.copy_example()
        expected = model.Expected(scratch.path, "geo.txt", harness.constants())
        libraries = scratch.path.parent / (scratch.path.name + "-libraries")
        libraries.mkdir()
        (libraries / "libcairo.so.2").write_bytes(b"no library\n")
        program = harness.Program(scratch.path, env={"LD_LIBRARY_PATH": str(libraries)},
                                  arguments=["--picture=map.png", "geo.txt"])
        program.wait_for(b"Error BASE/2030  Picture library not loaded:", what="the library's alert")
        program.wait_for(b"libcairo.so.2", what="the library's name")
        program.wait_for(b"(file too short)", what="the loader's reason")
        for choice in (b"Quit", b"Retry", b"Default"):
            program.wait_for(choice, what=f"the choice {choice!r}")
        (libraries / "libcairo.so.2").unlink()
        program.send(answer)
        got = program.finish()
        check(got == status, f"exit status {got}, expected {status}; stderr {program.stderr()!r}")
        harness.check_bytes(scratch.path / "vorlaxen.kml", expected.kml())
        check(program.stderr().split(b"\r\n") == stderr_lines, f"standard error {program.stderr()!r}")
        drawn_now = (scratch.path / "map.png").exists()
        check(drawn_now == (answer == b"r"), f"picture drawn: {drawn_now}")
        summary = harness.document_summary(scratch.path)
        shown = program.text()
        if status == 0:
            check(summary + (b"; picture map.png" if drawn_now else b"") in shown, "the closing line")
    return case


CASES = [
    ("bad_extension", check_usage_refused(b"--picture map.jpg: not a .png or .svg name",
                                          ["--picture", "map.jpg", "geo.txt"])),
    ("no_extension", check_usage_refused(b"--picture map: not a .png or .svg name", ["--picture", "map"])),
    ("missing_picture", check_usage_refused(b"--picture needs a PICTURE", ["geo.txt", "--picture"])),
    ("empty_picture", check_usage_refused(b"--picture needs a PICTURE", ["--picture=", "geo.txt"])),
    ("two_pictures", check_usage_refused(b"more than one --picture",
                                         ["--picture", "a.png", "--picture", "b.svg", "geo.txt"])),
    ("example_svg", example_svg),
    ("example_png", example_png),
    ("dense_svg", dense_svg),
    ("starts_without_drawing_library", starts_without_drawing_library),
    ("create_error_default", create_error(b"d", 0, [b""])),
    ("library_not_loaded_retry", library_not_loaded(b"r", 0, [b""])),
    ("library_not_loaded_quit", library_not_loaded(b"\r", 1, [
        b"", b"Error BASE/2030  Picture library not loaded: libcairo.so.2 (file too short)", b"Called from PICTURE(0)  "])),
    ("create_error_quit", create_error(b"\r", 1, [b"", b"Error BASE/2030  Create error: nowhere/map.png.tmp (DOS Error 3)",
                                                  b"Called from PICTURE(0)  "])),
]

if __name__ == "__main__":
    sys.exit(harness.main(CASES))
