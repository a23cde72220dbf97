"""The installed program: `cmake --install` puts the binary, stripped, and its manual page under a prefix, the
binary converts the bundled example when run from there, and the page renders."""

import os
import subprocess
import sys
import tempfile
from pathlib import Path

import harness
import model
from harness import check


def install(prefix):
    result = subprocess.run(["cmake", "--install", str(harness.build_dir()), "--prefix", str(prefix)],
                            capture_output=True, text=True)
    check(result.returncode == 0, f"cmake --install: {result.stdout}{result.stderr}")


def installed_binary_runs_the_example(scratch):
    with tempfile.TemporaryDirectory(dir=scratch.path.parent) as prefix:
        install(prefix)
        binary = Path(prefix) / "bin" / "tambrix"
        check(binary.is_file() and os.access(binary, os.X_OK), f"{binary} not installed")
        scratch.copy_example()
        expected = model.Expected(scratch.path, "geo.txt", harness.constants())
        before = scratch.checksums()
        run = subprocess.run([str(binary)], cwd=scratch.path, input=b"geo.txt\n", capture_output=True,
                             timeout=harness.RUN_TIMEOUT)
        check(run.returncode == 0 and run.stderr == b"", f"exit status {run.returncode}, stderr {run.stderr!r}")
        harness.check_bytes(scratch.path / "vorlaxen.kml", expected.kml())
        check(scratch.checksums() == before, "a companion table changed")


def installed_binary_is_stripped(scratch):
    with tempfile.TemporaryDirectory(dir=scratch.path.parent) as prefix:
        install(prefix)
        binary = Path(prefix) / "bin" / "tambrix"
        sections = subprocess.run(["readelf", "--section-headers", "--wide", str(binary)], capture_output=True,
                                  text=True)
        check(sections.returncode == 0, f"readelf: {sections.stderr}")
        names = [line.split("]", 1)[1].split()[0] for line in sections.stdout.splitlines()
                 if line.lstrip().startswith("[") and "]" in line and line.split("]", 1)[1].split()]
        check(".text" in names, f"no sections read from {binary}: {sections.stdout[:500]}")
        kept = [name for name in names if name.startswith(".debug") or name == ".symtab"]
        check(not kept, f"the installed binary keeps {kept}")
        built = harness.tambrix_path().stat().st_size
        check(binary.stat().st_size < built, f"installed {binary.stat().st_size} bytes, built {built}")


def manual_page_renders(scratch):
    with tempfile.TemporaryDirectory(dir=scratch.path.parent) as prefix:
        install(prefix)
        page = Path(prefix) / "share" / "man" / "man1" / "tambrix.1"
        check(page.is_file(), f"{page} not installed")
        shown = subprocess.run(["man", "--warnings", "-l", str(page)], capture_output=True, text=True,
                               env=dict(os.environ, MANPAGER="cat", PAGER="cat", MANWIDTH="80", LC_ALL="C.UTF-8"))
        check(shown.returncode == 0 and shown.stderr == "", f"man -l: status {shown.returncode}, {shown.stderr}")
        for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "THE GEOCODER'S ANSWER", "OPTIONS", "KEYS", "SCRIPTED USE",
                        "FAILURES", "EXIT STATUS", "EXAMPLES", "SEE ALSO"):
            check(f"\n{heading}\n" in shown.stdout, f"the page has no {heading} section:\n{shown.stdout}")
        check("vorlaxen.kml" in shown.stdout and "Alt+C" in shown.stdout, "the page does not describe the program")
        check("--help" in shown.stdout and "FILE" in shown.stdout and "not located" in shown.stdout,
              "the page does not describe the options and the closing line")


CASES = [
    ("installed_binary_runs_the_example", installed_binary_runs_the_example),
    ("installed_binary_is_stripped", installed_binary_is_stripped),
    ("manual_page_renders", manual_page_renders),
]

if __name__ == "__main__":
    sys.exit(harness.main(CASES))
