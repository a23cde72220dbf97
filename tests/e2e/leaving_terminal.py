"""How the program leaves a terminal: however it ends, the shell's next output starts at column 0 of a row below
every row the program wrote on, and nothing the program wrote is overwritten. The terminal is a real emulator (a
tmux pane of 80 x 25); a wrapper runs the program as a shell would and prints a stand-in for the shell's prompt
right after it, and the test reads the pane's rows once the prompt is out."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import harness
import model
from harness import check

PROMPT = "PROMPT$"
COLUMNS = 80  # the pane's width: a longer line goes on in the row below
WRAPPER = r'''
cd "$1"
T="$2"
META="$3"
printf '$ tambrix\n'
eval "$4"
echo "$?" > "$META/status"
printf '%s ' "$5"
touch "$META/done"
exec sleep 600
'''
# The program as the shell starts it, its process id kept for a signal.
INTERACTIVE = 'sh -c \'echo $$ > "$1/pid"; exec "$0"\' "$T" "$META"'
# Standard output away from the terminal, the keys from a pipe (ë typed as UTF-8): only standard error shows on the
# terminal.
SCREEN_REDIRECTED = 'printf "g\\303\\253o\\r\\r" | "$T" > /dev/null'


class Pane:
    """One tmux server with one 80 x 25 pane running the wrapper."""

    def __init__(self, work, run):
        self.meta = Path(tempfile.mkdtemp(prefix="meta-", dir=work.parent))
        self.socket = f"tambrix-e2e-{os.getpid()}-{work.name}"
        self.tmux("-f", "/dev/null", "new-session", "-d", "-s", "case", "-x", str(COLUMNS), "-y", "25",
                  "/bin/sh", "-c", WRAPPER, "wrapper", str(work), str(harness.tambrix_path()), str(self.meta), run,
                  PROMPT)

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-L", self.socket, *arguments], check=True, capture_output=True,
                              timeout=10).stdout.decode("utf-8", "replace")

    def rows(self):
        return [line.rstrip() for line in self.tmux("capture-pane", "-p", "-t", "case").split("\n")[:25]]

    def wait_for(self, text, timeout=harness.PROMPT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while not any(text in row for row in self.rows()):
            if time.monotonic() > deadline:
                raise harness.CaseFailed(f"timed out waiting for {text!r}; pane:\n" + "\n".join(self.rows()))
            time.sleep(0.05)

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "case", *keys)

    def pid(self):
        path = self.meta / "pid"
        deadline = time.monotonic() + 5
        while not (path.exists() and path.read_text().strip()):
            check(time.monotonic() < deadline, "the program's process id never came")
            time.sleep(0.02)
        return int(path.read_text())

    def finish(self):
        """Waits for the wrapper's prompt; the exit status and the pane's rows."""
        deadline = time.monotonic() + harness.RUN_TIMEOUT
        while not (self.meta / "done").exists():
            if time.monotonic() > deadline:
                raise harness.CaseFailed("the program did not end; pane:\n" + "\n".join(self.rows()))
            time.sleep(0.05)
        time.sleep(0.1)  # the prompt's bytes on their way through the pane
        return int((self.meta / "status").read_text()), self.rows()

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)
        shutil.rmtree(self.meta, ignore_errors=True)


def complete(pane):
    pane.wait_for(model.PROMPT.decode().rstrip())
    pane.keys("geo.txt", "Enter")


def quit_alert(pane):
    pane.wait_for("Open error: words.dbf")
    pane.keys("Enter")


def quit_alert_named_in_code_page(pane):
    pane.wait_for(model.PROMPT.decode().rstrip())
    pane.keys("-l", "gëo")
    pane.keys("Enter")
    pane.wait_for("Open error: gëo.txt")
    pane.keys("Enter")


def alt_c(pane):
    pane.wait_for(model.PROMPT.decode().rstrip())
    pane.keys("M-c")


def sigterm(pane):
    pane.wait_for(model.PROMPT.decode().rstrip())
    os.kill(pane.pid(), signal.SIGTERM)


def nothing(pane):
    pass


SUMMARY = "the closing summary"  # stands for the line the run's own files give, in as many rows as it fills
GEO_MISSING = ["Error DELIM/1001  Open error: gëo.txt (DOS Error 2)", "Called from __DBAPP(0)",
               "Called from __DBDELIM(0)", "Called from TAMBRIX(56)"]

# The rows test_real_conditions.py runs, among the other real conditions.
CASES = [
    # name, tables removed, how the program runs, what is done to it, exit status, the last rows of its output
    ("complete_run", (), INTERACTIVE, complete, 0, ["</kml>", SUMMARY]),
    ("quit_after_missing_table", ("words.dbf",), INTERACTIVE, quit_alert, 1,
     ["Error DBFNTX/1001  Open error: words.dbf (DOS Error 2)", "Called from DBUSEAREA(0)",
      "Called from TAMBRIX(6)"]),
    ("quit_report_in_code_page", (), INTERACTIVE, quit_alert_named_in_code_page, 1, GEO_MISSING),
    ("quit_report_with_screen_redirected", (), SCREEN_REDIRECTED, nothing, 1, GEO_MISSING),
    ("alt_c_at_prompt", (), INTERACTIVE, alt_c, 0, ["Cancelled at: READMODAL (0)", "TAMBRIX (51)"]),
    ("sigterm_at_prompt", (), INTERACTIVE, sigterm, 143, ["Terminated by signal 15"]),
]


def summary_rows(scratch):
    """The closing summary as the pane shows it: a row of COLUMNS characters at a time, without trailing spaces."""
    summary = harness.document_summary(scratch.path).decode()
    return [summary[at:at + COLUMNS].rstrip(" ") for at in range(0, len(summary), COLUMNS)]


def leaving(removed, run, act, status, last_rows):
    def case(scratch):
        scratch.copy_example()
        for name in removed:
            (scratch.path / name).unlink()
        before = scratch.checksums()
        pane = Pane(scratch.path, run)
        try:
            act(pane)
            got, rows = pane.finish()
        finally:
            pane.close()
        screen = "\n".join(f"{k:2} |{row}" for k, row in enumerate(rows))
        check(got == status, f"exit status {got}, expected {status}; pane:\n{screen}")
        check(scratch.checksums() == before, "a companion table changed")
        marks = [k for k, row in enumerate(rows) if PROMPT in row]
        check(marks, f"the shell's prompt is not on the screen:\n{screen}")
        mark = marks[-1]
        check(rows[mark] == PROMPT, f"the shell's prompt shares row {mark} with the program's output:\n{screen}")
        check(not any(rows[mark + 1:]), f"the program's output goes on below the shell's prompt:\n{screen}")
        ending = [part for row in last_rows for part in (summary_rows(scratch) if row == SUMMARY else [row])]
        top = mark - len(ending)
        check(top >= 0 and rows[top:mark] == ending,
              f"the rows right above the shell's prompt are not the end of the program's output {ending}:\n"
              f"{screen}")
    return case
