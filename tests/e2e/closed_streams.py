"""A standard stream closed when the program starts: standard input closed reads as an empty pipe, standard
output closed as output to /dev/null, standard error closed loses the report but keeps the exit status. No file
of the program ever takes one of the three descriptors, so the companion tables stay byte for byte as they were,
and no file in the folder receives the report."""

import subprocess
import sys

import harness
import model
from harness import check

WORDS_MISSING = (b"\r\nError DBFNTX/1001  Open error: words.dbf (DOS Error 2)"
                 b"\r\nCalled from DBUSEAREA(0)  \r\nCalled from TAMBRIX(6)  ")
CANCEL_AT_END_OF_INPUT = b"\r\nCancelled at: READMODAL (0)\r\nTAMBRIX (51)\r\n"
ERROR_FILE = "stderr.out"


def closed_stream(redirections, keys, remove, status, stderr, complete):
    """`redirections` follow the program in a shell command; standard error goes to a file unless they close it.
    `stderr` is what that file must hold, None when standard error is closed."""
    def case(scratch):
        scratch.copy_example()
        for name in remove:
            (scratch.path / name).unlink()
        expected = model.Expected(scratch.path, "geo.txt", harness.constants()) if complete else None
        before = scratch.checksums()
        error_file = scratch.path.parent / (scratch.path.name + "-" + ERROR_FILE)
        command = f'"$0" {redirections}'.replace("STDERR", f'"{error_file}"')
        ran = subprocess.run(["/bin/sh", "-c", command, str(harness.tambrix_path())], cwd=scratch.path, input=keys,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=harness.RUN_TIMEOUT)
        check(ran.returncode == status, f"exit status {ran.returncode}, expected {status}")
        check(scratch.checksums() == before, "a companion table changed")
        if stderr is not None:
            got = error_file.read_bytes()
            check(got == stderr, f"standard error\n  got      {got!r}\n  expected {stderr!r}")
        for path in scratch.path.iterdir():
            check(b"Error DBFNTX" not in path.read_bytes() and b"Cancelled at" not in path.read_bytes(),
                  f"{path.name} received the report")
        if complete:
            harness.check_bytes(scratch.path / "vorlaxen.kml", expected.kml())
        else:
            check(not (scratch.path / "vorlaxen.kml").exists(), "vorlaxen.kml written")
    return case


# The rows test_real_conditions.py runs, among the other real conditions.
CASES = [
    # name, redirections, keys, tables removed, exit status, standard error, a complete map
    ("stdin_closed", "<&- >/dev/null 2>STDERR", None, (), 1, CANCEL_AT_END_OF_INPUT, False),
    ("stdout_closed", ">&- 2>STDERR", b"geo.txt\n", (), 0, b"", True),
    ("stderr_open_words_missing", ">/dev/null 2>STDERR", b"geo.txt\n", ("words.dbf",), 1, WORDS_MISSING, False),
    ("stderr_closed_words_missing", ">/dev/null 2>&-", b"geo.txt\n", ("words.dbf",), 1, None, False),
    ("stdout_and_stderr_closed_words_missing", ">&- 2>&-", b"geo.txt\n", ("words.dbf",), 1, None, False),
    ("all_three_closed", "<&- >&- 2>&-", None, (), 1, None, False),
]
