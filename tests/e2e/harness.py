"""Runs the real tambrix in an 80 x 25 pseudo-terminal, in a scratch folder, and checks what it leaves behind.

Every run goes through a small shell wrapper inside the pseudo-terminal, which records the terminal settings before
and after the program, the program's standard error (apart from the screen) and its exit status. Waits have time
limits: a program that never shows what a case waits for fails that case with what the screen showed, and the
program is killed.
"""

import datetime
import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

import pexpect

import model

SOURCE_DIR = Path(__file__).resolve().parents[2]
EXAMPLE_DIR = SOURCE_DIR / "examples"
COMPANIONS = ("coocc.dbf", "words.dbf", "cs2.dbf")
OUTPUTS = ("temp.dbf", "geo.dbf", "temp.txt", "vorlaxen.kml", "vorlaxen.txt")

# A run of the bundled example takes well under a second; these limits only stop a program that hangs.
PROMPT_TIMEOUT = 10
RUN_TIMEOUT = 30

ESCAPES = re.compile(rb"\x1b(\[[0-9;?<=>!]*[ -/]*[@-~]|\][^\x07\x1b]*(\x07|\x1b\\)|[()][0-9A-Za-z]|[@-Z\\-_])")

WRAPPER = r'''
meta="$1"
shift
stty -g > "$meta/stty.before"
"$0" "$@" 2> "$meta/stderr"
echo $? > "$meta/status"
stty -g > "$meta/stty.after"
'''


class CaseFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CaseFailed(message)


def tambrix_path():
    return Path(sys.argv[1]).resolve()


def build_dir():
    return Path(sys.argv[2]).resolve()


def constants():
    return model.run_constants(SOURCE_DIR)


class Program:
    """One run of tambrix in folder `work` with the command-line `arguments`, its bookkeeping kept in a sibling
    folder."""

    def __init__(self, work, preexec=None, env=None, arguments=()):
        self.work = Path(work)
        self.meta = Path(tempfile.mkdtemp(prefix="meta-", dir=self.work.parent))
        environment = dict(os.environ, TERM=os.environ.get("TERM", "xterm") if os.environ.get("TERM") not in (None, "", "dumb") else "xterm")
        environment.update(env or {})
        self.date_before = datetime.date.today()
        self.child = pexpect.spawn("/bin/sh", ["-c", WRAPPER, str(tambrix_path()), str(self.meta), *arguments],
                                   cwd=str(self.work),
                                   dimensions=(25, 80), env=environment, timeout=RUN_TIMEOUT, maxread=65536,
                                   preexec_fn=preexec)
        self.output = b""
        self.date_after = None

    # -- what the screen shows, as a stream with the terminal's control sequences taken out
    def text(self):
        return ESCAPES.sub(b"", self.output)

    def _pump(self, timeout):
        try:
            chunk = self.child.read_nonblocking(65536, timeout=timeout)
            self.output += chunk
            # A terminal answers a cursor-position query; the program may ask one at start.
            if b"\x1b[6n" in chunk:
                self.child.send(b"\x1b[1;1R")
            return True
        except pexpect.TIMEOUT:
            return True
        except pexpect.EOF:
            return False

    def wait_for(self, text, timeout=PROMPT_TIMEOUT, what=None):
        text = text if isinstance(text, bytes) else text.encode()
        deadline = time.monotonic() + timeout
        while text not in self.text():
            if time.monotonic() > deadline:
                self.kill()
                raise CaseFailed(f"timed out after {timeout} s waiting for {what or text!r}; screen text so far:\n"
                                 f"{self.text()[-1500:]!r}")
            if not self._pump(0.1):
                if text in self.text():
                    break
                status = self.status()
                raise CaseFailed(f"program ended (status {status}) before showing {what or text!r}; stderr "
                                 f"{self.stderr()!r}; screen text:\n{self.text()[-1500:]!r}")

    def wait_prompt(self):
        self.wait_for(model.PROMPT.rstrip(), what="the file-name prompt")

    def send(self, keys):
        self.child.send(keys if isinstance(keys, bytes) else keys.encode())

    def pid(self):
        """The process id of tambrix itself (the wrapper shell's child)."""
        shell = self.child.pid
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            try:
                children = Path(f"/proc/{shell}/task/{shell}/children").read_text().split()
            except OSError:
                children = []
            if children:
                return int(children[0])
            time.sleep(0.02)
        raise CaseFailed("tambrix process not found")

    def finish(self, timeout=RUN_TIMEOUT):
        """Waits for the end; returns the exit status of tambrix."""
        deadline = time.monotonic() + timeout
        while self._pump(0.2):
            if time.monotonic() > deadline:
                self.kill()
                raise CaseFailed(f"program still running after {timeout} s; screen text:\n{self.text()[-1500:]!r}")
        self.child.close()
        self.date_after = datetime.date.today()
        return self.status()

    def kill(self):
        try:
            os.kill(self.pid(), signal.SIGKILL)
        except (CaseFailed, OSError):
            pass
        self.child.close(force=True)

    def status(self):
        path = self.meta / "status"
        for _ in range(50):
            if path.exists() and path.read_text().strip():
                return int(path.read_text())
            time.sleep(0.02)
        return None

    def stderr(self):
        path = self.meta / "stderr"
        return path.read_bytes() if path.exists() else b""

    def terminal_restored(self):
        before, after = self.meta / "stty.before", self.meta / "stty.after"
        return before.exists() and after.exists() and before.read_text() == after.read_text()

    def dates(self):
        return {self.date_before, self.date_after or datetime.date.today()}


# ---------------------------------------------------------------------------------------------------------------
# Scratch folders and fixtures

class Scratch:
    def __init__(self, root, name):
        self.path = Path(root) / name
        self.path.mkdir(parents=True)

    def copy_example(self):
        for name in COMPANIONS + ("geo.txt",):
            shutil.copyfile(EXAMPLE_DIR / name, self.path / name)
        return self

    def write(self, name, data):
        (self.path / name).write_bytes(data)
        return self

    def checksums(self):
        return {name: hashlib.sha256((self.path / name).read_bytes()).hexdigest()
                for name in COMPANIONS if (self.path / name).is_file()}


def first_difference(actual, expected):
    for k, (a, b) in enumerate(zip(actual, expected)):
        if a != b:
            return k
    return min(len(actual), len(expected))


def check_bytes(path, expected, label=None):
    label = label or path.name
    check(path.exists(), f"{label} missing")
    actual = path.read_bytes()
    if actual != expected:
        k = first_difference(actual, expected)
        line = actual[:k].count(b"\n") + 1
        raise CaseFailed(f"{label} differs at byte {k}, line {line} "
                         f"(sizes {len(actual)} vs expected {len(expected)}):\n"
                         f"  got      {actual[max(0, k - 60):k + 60]!r}\n  expected {expected[max(0, k - 60):k + 60]!r}")


def check_table(path, make_expected, dates, label=None):
    """A table the run writes: byte for byte, the date bytes against the dates before and after the run."""
    check(path.exists(), f"{path.name} missing")
    actual = path.read_bytes()
    for date in sorted(dates):
        if actual == make_expected((date.year, date.month, date.day)):
            return
    date = max(dates)
    check_bytes(path, make_expected((date.year, date.month, date.day)), label)


def check_complete_run(scratch, program, status, expected, checksums_before):
    """A run that went to its end: exit status 0, nothing on standard error, every file as worked out."""
    folder = scratch.path
    check(expected.failure is None, f"the model expects a failure here: {expected.failure}")
    check(status == 0, f"exit status {status}, stderr {program.stderr()!r}")
    check(program.stderr() == b"", f"standard error not empty: {program.stderr()!r}")
    check_table(folder / "temp.dbf", model.temp_dbf, program.dates())
    check_table(folder / "geo.dbf", expected.geo_dbf, program.dates())
    check_bytes(folder / "temp.txt", expected.temp_txt())
    check_bytes(folder / "vorlaxen.kml", expected.kml())
    check(not (folder / "vorlaxen.txt").exists(), "vorlaxen.txt left behind")
    check(scratch.checksums() == checksums_before, "a companion table changed")
    check(program.terminal_restored(), "terminal settings not restored")


def check_failed_run(scratch, program, status, expected_stderr, checksums_before, temp_txt=None, geo_records=None):
    """A run ended by Quit after a failure: exit status 1, the message and trace on standard error."""
    folder = scratch.path
    check(status == 1, f"exit status {status}, expected 1; stderr {program.stderr()!r}")
    check(program.stderr() == expected_stderr,
          f"standard error\n  got      {program.stderr()!r}\n  expected {expected_stderr!r}")
    check(scratch.checksums() == checksums_before, "a companion table changed")
    check(not (folder / "vorlaxen.kml").exists(), "vorlaxen.kml exists after a failure")
    check(not (folder / "vorlaxen.txt").exists(), "vorlaxen.txt exists after a failure")
    if temp_txt is not None:
        check_bytes(folder / "temp.txt", temp_txt)
    if geo_records is not None:
        check_table(folder / "geo.dbf", lambda date: model.geo_dbf(geo_records, date), program.dates())
    check(program.terminal_restored(), "terminal settings not restored")


def run_to_end(scratch, name="geo.txt", keys_after=b"\r", defaults=()):
    """Starts tambrix, answers the prompt with `name`, answers Default to each alert that `defaults` names in turn
    (a text of its message), and waits for the end."""
    program = Program(scratch.path)
    program.wait_prompt()
    program.send(name.encode() + keys_after if isinstance(name, str) else name + keys_after)
    for text in defaults:
        program.wait_for(text, what=f"the alert {text!r}")
        program.send(b"d")
    return program, program.finish()


def complete_case(scratch, name="geo.txt", geocoder=None, defaults=()):
    """The whole normal path: the model's expectations, a run, every check. With `defaults`, the tables' or the
    answer's check refuses them and is answered Default: the run goes on unchecked."""
    expected = model.Expected(scratch.path, geocoder if geocoder is not None else name.strip(), constants(),
                              checked=not defaults)
    before = scratch.checksums()
    program, status = run_to_end(scratch, name, defaults=defaults)
    check_complete_run(scratch, program, status, expected, before)
    return expected


def document_summary(folder):
    """The closing line a complete run must print, worked out from what it left: the points and links of
    vorlaxen.kml, the places of geo.dbf marked as not located, and the places on the map that no record of
    cs2.dbf mentions (of each list the first five named)."""
    kml = (Path(folder) / "vorlaxen.kml").read_bytes()
    points, links = kml.count(b"\r\n       <Point>\r\n"), kml.count(b"\r\n        <LineString>\r\n")
    geo = model.read_dbf(Path(folder) / "geo.dbf")
    words = [(record[:1] == b"*", geo.raw(k, "WORD").rstrip(b" ")) for k, record in enumerate(geo.records)]
    missing = [word for deleted, word in words if deleted]
    # A place's mentions are the records whose COUNTRY has its bytes or is equal to it as text (the model's
    # mentions_of); a name padded at either end, or empty, is quoted.
    cs2 = model.read_dbf(Path(folder) / "cs2.dbf")
    counted = {word: model.mentions_of(cs2, word) for deleted, word in words if not deleted}
    unmentioned = [word if word and word.strip(b" ") == word else b'"' + word + b'"'
                   for deleted, word in words if not deleted and counted[word][0] == 0]
    as_text_only = sum(counted[word][1] for deleted, word in words if not deleted)

    def named(names):
        more = b" and %d more" % (len(names) - 5) if len(names) > 5 else b""
        return b" (" + b", ".join(names[:5]) + more + b")" if names else b""

    line = b"vorlaxen.kml: %d place%s, %d not located" % (points, b"" if points == 1 else b"s", len(missing))
    line += named(missing) + b", %d line%s" % (links, b"" if links == 1 else b"s")
    if unmentioned:
        line += b", %d never mentioned in cs2.dbf" % len(unmentioned) + named(unmentioned)
    if as_text_only:
        line += b", %d mention%s matched by case or spacing" % (as_text_only, b"" if as_text_only == 1 else b"s")
    # A place whose name is not its record's WORD in words.dbf (compared as text) is named by both.
    words = model.read_dbf(Path(folder) / "words.dbf")
    if words.field("WORD")[1] is not None:
        # The word as its table's code page spells it.
        renamed = [model.well_formed(model.decoded(model.without_blanks(words.raw(k, "WORD")),
                                                   words.code_page_mark).encode("utf-8")) + b": " +
                   model.well_formed(model.without_blanks(geo.raw(k, "WORD")))
                   for k in range(min(len(geo.records), len(words.records)))
                   if model.as_text(words.raw(k, "WORD"), words.code_page_mark)
                   != model.as_text(geo.raw(k, "WORD"))]
        if renamed:
            line += b", %d named otherwise than in words.dbf" % len(renamed) + named(renamed)
    return line


def run_piped(folder, arguments=(), keys=b""):
    """tambrix run with `arguments` in `folder` without a terminal, `keys` its standard input: (status, standard
    output, standard error)."""
    result = subprocess.run([str(tambrix_path()), *arguments], cwd=str(folder), input=keys, capture_output=True,
                            timeout=RUN_TIMEOUT)
    return result.returncode, result.stdout, result.stderr


def folder_files(folder):
    """Every file under `folder`, by its path inside it, with its bytes."""
    folder = Path(folder)
    return {str(path.relative_to(folder)): path.read_bytes() for path in sorted(folder.rglob("*")) if path.is_file()}


# ---------------------------------------------------------------------------------------------------------------
# Running a table of cases

def main(cases):
    """Runs every case in its own scratch folder; prints one line per case and the totals; exit 0 when all pass.
    Words after the two paths pick the cases whose names contain one of them; a word that picks none fails."""
    if len(sys.argv) < 3:
        print("usage: test_x.py <path-to-tambrix> <build-dir> [CASE-WORD...]")
        return 2
    if not tambrix_path().exists():
        print(f"tambrix not built: {tambrix_path()}")
        return 1
    words = sys.argv[3:]
    unmatched = [word for word in words if not any(word in name for name, _ in cases)]
    if unmatched:
        print(f"no case matches {unmatched}")
        return 1
    if words:
        cases = [(name, case) for name, case in cases if any(word in name for word in words)]
    root = Path(tempfile.mkdtemp(prefix="tambrix-e2e-"))
    passed = failed = 0
    for name, case in cases:
        started = time.monotonic()
        try:
            case(Scratch(root, name))
            passed += 1
            print(f"PASS {name} ({time.monotonic() - started:.1f} s)", flush=True)
        except CaseFailed as failure:
            failed += 1
            print(f"FAIL {name}: {failure}", flush=True)
        except Exception:  # a fault of the test itself is a failure too, with its trace
            failed += 1
            print(f"FAIL {name}: {traceback.format_exc()}", flush=True)
    if failed == 0:
        shutil.rmtree(root, ignore_errors=True)
    else:
        print(f"scratch folders kept in {root}")
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1
