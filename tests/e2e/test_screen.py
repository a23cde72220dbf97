"""What the user sees, read back from a real terminal emulator (tmux, 80 x 25): the introduction and prompt, the entry
field's cursor, and the alert box for a missing table; and, in a window shrunk below 75 x 17, the size notice instead,
until the window grows back."""

import os
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

import harness
import model
from harness import check

# A server of this run's own: another run of these tests at the same time (another build) must not kill it.
SOCKET = f"tambrix-e2e-screen-{os.getpid()}"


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


def stop():
    """Ends the case's window. The program still running in it is killed first rather than hung up on with the
    window: a sanitized build's leak check at the end of a run can meet the hangup's SIGCONT and then wait for
    itself for ever, a program left spinning after the tests."""
    shell = tmux("display-message", "-p", "-t", "run", "#{pane_pid}").stdout.strip()
    # Listed by name, each read apart: a process of the machine may end between the listing and the read,
    # which a glob's own look at each entry would raise outside the guard.
    for pid in (name for name in os.listdir("/proc") if name.isdigit()):
        try:
            parent = (Path("/proc") / pid / "stat").read_text().rsplit(")", 1)[1].split()[1]
            if parent == shell:
                os.kill(int(pid), signal.SIGKILL)
        except (OSError, IndexError):
            pass
    tmux("kill-server")


def start(scratch, columns=80, rows=25):
    tmux("kill-server")
    result = tmux("new-session", "-d", "-s", "run", "-x", str(columns), "-y", str(rows), "-c", str(scratch.path),
                  f"{harness.tambrix_path()} 2>stderr; sleep 30")
    check(result.returncode == 0, f"tmux: {result.stderr}")


def resize(columns, rows):
    result = tmux("resize-window", "-t", "run", "-x", str(columns), "-y", str(rows))
    check(result.returncode == 0, f"tmux: {result.stderr}")


def expected_intro_screen(columns=80, rows=25, typed=b""):
    """The 25 rows of an 80 x 25 window after the introduction and prompt on a screen of `columns` x `rows` (at
    most 80 x 25, in the window's top left corner): line output wraps at the screen's right edge, the prompt at
    16, 1, and `typed` in the entry field after it."""
    cells = [bytearray(b" " * 80) for _ in range(25)]
    row, col = 0, 0
    for line in model.introduction(harness.constants()):
        row, col = row + 1, 0
        for byte in line:
            cells[row][col] = byte
            col += 1
            if col == columns:
                row, col = row + 1, 0
    check(row < min(rows, 16), "the introduction no longer fits above the prompt: this model does not scroll")
    cells[16][1:1 + len(model.PROMPT)] = model.PROMPT
    cells[16][63:63 + len(typed)] = typed
    return [bytes(r).decode().rstrip() for r in cells]


def check_rows(rows, expected):
    for k, (got, want) in enumerate(zip(rows, expected)):
        check(got.rstrip() == want, f"row {k}:\n  got      {got!r}\n  expected {want!r}")


def check_notice_alone(rows, columns, count):
    notice = f"tambrix needs 75 x 17, terminal is {columns} x {count}"
    check(rows[0] == notice, f"row 0: {rows[0]!r}, expected {notice!r}")
    check(all(row == "" for row in rows[1:count]), "more than the notice shows:\n" + "\n".join(rows))


def intro_and_entry_field(scratch):
    scratch.copy_example()
    start(scratch)
    try:
        rows = wait_screen(lambda rows: len(rows) > 16 and rows[16].startswith(" Provide"), "the prompt")
        check_rows(rows, expected_intro_screen())
        cursor = tmux("display-message", "-p", "-t", "run", "#{cursor_x} #{cursor_y}").stdout.split()
        check(cursor == ["63", "16"], f"entry cursor at column, row {cursor}, expected 63 16")
        tmux("send-keys", "-t", "run", "-l", "geo.txt")
        # The prompt itself says "(e.g, geo.txt)", so only the entry's own columns tell that the keys arrived.
        rows = wait_screen(lambda rows: "geo.txt" in rows[16][63:], "the typed name")
        check(rows[16][63:70] == "geo.txt", f"typed name not at column 63: {rows[16]!r}")
    finally:
        stop()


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
        stop()


def too_small_then_grown(scratch):
    """Started in a 60 x 12 window, the program shows the notice alone, takes the name typed meanwhile, shows its
    screen (laid out 75 x 17, the least it needs) once the window is 80 x 25, and runs to its end."""
    scratch.copy_example()
    start(scratch, 60, 12)
    try:
        rows = wait_screen(lambda rows: rows[0].startswith("tambrix needs"), "the size notice")
        check_notice_alone(rows, 60, 12)
        tmux("send-keys", "-t", "run", "-l", "geo.txt")
        resize(80, 25)
        rows = wait_screen(lambda rows: len(rows) > 16 and "geo.txt" in rows[16][60:], "the prompt and the name")
        check_rows(rows, expected_intro_screen(75, 17, b"geo.txt"))
        cursor = tmux("display-message", "-p", "-t", "run", "#{cursor_x} #{cursor_y}").stdout.split()
        check(cursor == ["70", "16"], f"entry cursor at column, row {cursor}, expected 70 16")
        tmux("send-keys", "-t", "run", "Enter")
        wait_screen(lambda rows: any(row.startswith("vorlaxen.kml: ") for row in rows), "the closing summary",
                    harness.RUN_TIMEOUT)
        check((scratch.path / "stderr").read_bytes() == b"", "standard error not empty")
        check((scratch.path / "vorlaxen.kml").is_file(), "vorlaxen.kml missing")
    finally:
        stop()


def alert_through_a_small_window(scratch):
    """The alert box up, the window shrinks to 60 x 12 (the notice alone) and grows back: the same screen as before,
    and the box still answers."""
    scratch.copy_example()
    (scratch.path / "coocc.dbf").unlink()
    start(scratch)
    try:
        before = wait_screen(lambda rows: len(rows) > 13 and "Open error" in rows[10], "the alert box")
        resize(60, 12)
        rows = wait_screen(lambda rows: rows[0].startswith("tambrix needs"), "the size notice")
        check_notice_alone(rows, 60, 12)
        resize(80, 25)
        rows = wait_screen(lambda rows: len(rows) > 13 and "Open error" in rows[10], "the alert box again")
        check_rows(rows, [row.rstrip() for row in before])
        tmux("send-keys", "-t", "run", "q")
        stderr = scratch.path / "stderr"
        wait_screen(lambda rows: b"Open error: coocc.dbf" in stderr.read_bytes(), "the report of Quit")
    finally:
        stop()


CASES = [
    ("intro_and_entry_field", intro_and_entry_field),
    ("missing_table_alert", missing_table_alert),
    ("too_small_then_grown", too_small_then_grown),
    ("alert_through_a_small_window", alert_through_a_small_window),
]

if __name__ == "__main__":
    if shutil.which("tmux") is None:
        print("tmux not installed")
        sys.exit(1)
    sys.exit(harness.main(CASES))
