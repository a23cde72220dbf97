"""What the user sees, read back from a real terminal emulator (tmux, 80 x 25): the introduction and prompt, the entry
field's cursor, and the alert box for a missing table."""

import shutil
import subprocess
import sys
import time

import harness
import model
from harness import check

SOCKET = "tambrix-e2e"


def tmux(*args):
    return subprocess.run(["tmux", "-L", SOCKET, *args], capture_output=True, text=True)


def screen():
    return tmux("capture-pane", "-p", "-t", "run").stdout.split("\n")[:25]


def wait_screen(predicate, what, timeout=harness.PROMPT_TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        rows = screen()
        if predicate(rows):
            return rows
        time.sleep(0.1)
    raise harness.CaseFailed(f"timed out waiting for {what}; screen:\n" + "\n".join(screen()))


def start(scratch):
    tmux("kill-server")
    result = tmux("new-session", "-d", "-s", "run", "-x", "80", "-y", "25", "-c", str(scratch.path),
                  f"{harness.tambrix_path()} 2>stderr; sleep 30")
    check(result.returncode == 0, f"tmux: {result.stderr}")


def expected_intro_screen():
    """The screen after the introduction and prompt: line output wraps at the right edge, the prompt at 16, 1."""
    rows = [bytearray(b" " * 80) for _ in range(25)]
    row, col = 0, 0
    for line in model.introduction(harness.constants()):
        row, col = row + 1, 0
        for byte in line:
            rows[row][col] = byte
            col += 1
            if col == 80:
                row, col = row + 1, 0
    rows[16][1:1 + len(model.PROMPT)] = model.PROMPT
    return [bytes(r).decode().rstrip() for r in rows]


def intro_and_entry_field(scratch):
    scratch.copy_example()
    start(scratch)
    try:
        rows = wait_screen(lambda rows: len(rows) > 16 and rows[16].startswith(" Provide"), "the prompt")
        expected = expected_intro_screen()
        for k, (got, want) in enumerate(zip(rows, expected)):
            check(got.rstrip() == want, f"row {k}:\n  got      {got!r}\n  expected {want!r}")
        cursor = tmux("display-message", "-p", "-t", "run", "#{cursor_x} #{cursor_y}").stdout.split()
        check(cursor == ["63", "16"], f"entry cursor at column, row {cursor}, expected 63 16")
        tmux("send-keys", "-t", "run", "-l", "geo.txt")
        rows = wait_screen(lambda rows: "geo.txt" in rows[16], "the typed name")
        check(rows[16][63:70] == "geo.txt", f"typed name not at column 63: {rows[16]!r}")
    finally:
        tmux("kill-server")


def missing_table_alert(scratch):
    scratch.copy_example()
    (scratch.path / "coocc.dbf").unlink()
    start(scratch)
    try:
        rows = wait_screen(lambda rows: len(rows) > 13 and "Open error" in rows[10], "the alert box")
        check(rows[10][20:60] == "Error DBFNTX/1001  Open error: coocc.dbf", f"row 10: {rows[10]!r}")
        check(rows[11][34:47] == "(DOS Error 2)", f"row 11: {rows[11]!r}")
        check(rows[13][27:52].split() == ["Quit", "Retry", "Default"], f"row 13: {rows[13]!r}")
        check(rows[13][28:32] == "Quit" and rows[13][36:41] == "Retry" and rows[13][45:52] == "Default",
              f"button columns on row 13: {rows[13]!r}")
        check(rows[9][18] != " " and rows[14][61] != " " and rows[9][17] == " ", "frame not at rows 9-14, cols 18-61")
    finally:
        tmux("kill-server")


CASES = [
    ("intro_and_entry_field", intro_and_entry_field),
    ("missing_table_alert", missing_table_alert),
]

if __name__ == "__main__":
    if shutil.which("tmux") is None:
        print("tmux not installed")
        sys.exit(1)
    sys.exit(harness.main(CASES))
