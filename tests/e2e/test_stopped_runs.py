"""Runs stopped or starved partway, through the real program without a terminal (the answer named on the command
line, no keys, so that an alert takes Quit), in one table:

- SIGTERM, SIGHUP and SIGKILL at moments spread evenly over a whole run (and SIGTERM and SIGHUP once the
  finishing phase has copied 1 MB of the document into vorlaxen.txt) of a generated project of a few hundred
  places, over a folder holding an earlier run's files: vorlaxen.kml is afterwards exactly the earlier map or
  exactly the complete new one, never absent and never part of one; a signal sent before the new map took its
  name ends the run (SIGTERM and SIGHUP with 128 + n and their report), the companion tables stay as they were,
  and no table claims a record its file lacks; SIGINT, which waits for a key wait, lets such a run complete;
- a full disk (a small tmpfs, as root) at the write of temp.dbf, geo.dbf, temp.txt and vorlaxen.txt: DOS error 39,
  exit status 1, the earlier map kept, each table's header counting exactly the whole records its file holds;
- a named pipe, a socket, /dev/zero and /dev/urandom as the answer or a companion table: refused at once as DOS
  error 5, nothing grown; a signal while the refusal's alert waits for a key that never comes, and one inside an
  answer's line that never ends;
- a companion table cut short by another program while the run reads it: never a signal, but the run it would
  have been, or a Read error naming the table;
- a read-only coocc.dbf (immutable, or not writable by the program's user): a complete run.

The moments are fractions of the run's own time, measured first on the same binary from the moment its signal
handlers are in place (a kill before that is the platform's, not the program's), so a slower build spreads them
over its own longer run. Rows that need a mount, chattr or a second user print SKIP where these are not to be had.
"""

import errno
import hashlib
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import harness
import model
from harness import CaseFailed, check

# Long enough a run that eight moments over it fall in every phase: about 0.08 s in a release build, 0.7 s under
# the sanitizers (most of it writing the 20 MB document, then its copy).
PLACES, MENTIONS, DENSITY, SEED = 500, 50000, 30, 7
MOMENTS = 8
CUT_TO = 4096
NOBODY = 65534


def tambrix():
    return str(harness.tambrix_path())


def make_example(*arguments):
    subprocess.run([str(harness.build_dir() / "make_example"), *map(str, arguments)], check=True,
                   stdout=subprocess.DEVNULL)


def start(folder, arguments=("geo.txt",), stdin=subprocess.DEVNULL, **popen):
    return subprocess.Popen([tambrix(), *arguments], cwd=str(folder), stdin=stdin, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, **popen)


def finish(process, timeout=harness.RUN_TIMEOUT):
    """(status, standard output, standard error) once the program has ended; a program still running after
    `timeout` is killed and fails the case."""
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        out, err = process.communicate()
        raise CaseFailed(f"still running after {timeout} s; stderr {err[-300:]!r}")
    return process.returncode, out, err


def run(folder, arguments=("geo.txt",), timeout=harness.RUN_TIMEOUT, **popen):
    return finish(start(folder, arguments, **popen), timeout)


def caught(pid):
    """The signals the process has handlers for, as a mask (bit n - 1 for signal n); None once it has ended."""
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("SigCgt:"):
                return int(line.split()[1], 16)
    except OSError:
        pass
    return None


def wait_ready(process):
    """The moment the program handles SIGTERM and SIGHUP (or has ended)."""
    wanted = 1 << (signal.SIGTERM - 1) | 1 << (signal.SIGHUP - 1)
    deadline = time.monotonic() + harness.PROMPT_TIMEOUT
    while time.monotonic() < deadline:
        mask = caught(process.pid)
        if mask is None or mask & wanted == wanted or process.poll() is not None:
            return time.monotonic()
        time.sleep(0.0002)
    process.kill()
    raise CaseFailed("the program never set up its signal handlers")


def process_state(pid):
    """The program's state as the kernel shows it (R, S, T, Z, ...), or None once it is gone."""
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def wait_idle(process, quiet=0.1):
    """Waits until the program has slept (waiting for a key, or blocked) for `quiet` seconds on end."""
    wait_ready(process)
    deadline = time.monotonic() + harness.PROMPT_TIMEOUT
    asleep_since = None
    while time.monotonic() < deadline and process.poll() is None:
        state = process_state(process.pid)
        if state is None:
            return
        now = time.monotonic()
        asleep_since = (asleep_since or now) if state == "S" else None
        if asleep_since is not None and now - asleep_since >= quiet:
            return
        time.sleep(0.005)


def paused(process):
    """Stops the program (SIGSTOP) and waits until it stands still or has ended, so that what the folder shows
    next is what the program will have done when a signal sent meanwhile reaches it."""
    try:
        os.kill(process.pid, signal.SIGSTOP)
    except ProcessLookupError:
        return
    deadline = time.monotonic() + harness.PROMPT_TIMEOUT
    while process_state(process.pid) not in (None, "T", "t", "Z", "X") and time.monotonic() < deadline:
        time.sleep(0.0002)


def resumed(process):
    try:
        os.kill(process.pid, signal.SIGCONT)
    except ProcessLookupError:
        pass


def digest(path):
    sha = hashlib.sha256()
    with open(path, "rb") as data:
        while block := data.read(1 << 20):
            sha.update(block)
    return sha.hexdigest()


def header_counts(path):
    """(the header's record count, the whole records the file holds) of a table, or None for a file too short to
    hold the counts."""
    data = Path(path).read_bytes()
    if len(data) < 12:
        return None
    count, header_length, record_length = struct.unpack_from("<IHH", data, 4)
    whole = 0 if record_length == 0 or len(data) <= header_length else (len(data) - header_length) // record_length
    return count, whole


def check_tables(folder, exact):
    """No written table claims a record its file lacks; with `exact`, each counts every whole record it holds."""
    for name in ("temp.dbf", "geo.dbf"):
        path = Path(folder) / name
        counts = header_counts(path) if path.is_file() else None
        if counts is None:
            continue
        count, whole = counts
        check(count <= whole, f"{name}'s header counts {count} records, its file holds {whole} whole")
        check(not exact or count == whole, f"{name}'s header counts {count} records, its file holds {whole} whole")


class Generated:
    """A generated project, an earlier run's files and what a complete run of the project leaves, made once."""

    def __init__(self, root, places=PLACES, mentions=MENTIONS, density=DENSITY, seed=SEED):
        self.folder = Path(root) / f"project-{places}"
        make_example("--places", places, "--mentions", mentions, "--density", density, "--seed", seed, self.folder)
        self.inputs = harness.COMPANIONS + ("geo.txt",)
        self.checksums = {name: digest(self.folder / name) for name in harness.COMPANIONS}
        # The earlier run: the same project with its first place elsewhere, so that the two maps differ.
        earlier = Path(root) / f"earlier-{places}"
        earlier.mkdir()
        self.copy_inputs(earlier)
        lines = (self.folder / "geo.txt").read_bytes().split(b"\r\n")
        lines[1] = b"10.5,20.25," + lines[1].split(b",", 2)[2]
        (earlier / "geo.txt").write_bytes(b"\r\n".join(lines))
        process = start(earlier)
        ready = wait_ready(process)
        status, _, err = finish(process)
        times = [time.monotonic() - ready]  # as long as the new project's run, within a place
        check(status == 0, f"the earlier run failed: {status} {err[-300:]!r}")
        self.earlier = {name: (earlier / name).read_bytes() for name in ("temp.dbf", "geo.dbf", "temp.txt",
                                                                        "vorlaxen.kml")}
        # The complete run, and the time of a run from its handlers set up to its end: the shortest of three, so
        # that the last moments fall inside a run too (one run can take twice as long as the next on a busy
        # machine).
        reference = Path(root) / f"reference-{places}"
        reference.mkdir()
        for _ in range(2):
            self.lay_out(reference)
            process = start(reference)
            ready = wait_ready(process)
            status, self.summary, err = finish(process)
            times.append(time.monotonic() - ready)
            check(status == 0 and err == b"", f"the reference run failed: {status} {err[-300:]!r}")
        self.seconds = min(times)
        self.complete = (reference / "vorlaxen.kml").read_bytes()
        self.sizes = {name: (reference / name).stat().st_size for name in ("temp.dbf", "geo.dbf", "temp.txt")}
        self.sizes["vorlaxen.txt"] = len(self.complete)
        check(self.complete != self.earlier["vorlaxen.kml"], "the earlier project makes the same map")
        self.cut_outcomes = {}

    def copy_inputs(self, folder):
        for name in self.inputs:
            shutil.copyfile(self.folder / name, Path(folder) / name)

    def lay_out(self, folder):
        """The project and the earlier run's files in `folder`, nothing else."""
        for path in Path(folder).iterdir():
            path.unlink()
        self.copy_inputs(folder)
        for name, data in self.earlier.items():
            (Path(folder) / name).write_bytes(data)

    def map_state(self, folder):
        path = Path(folder) / "vorlaxen.kml"
        if not path.exists():
            return "absent"
        data = path.read_bytes()
        if data == self.earlier["vorlaxen.kml"]:
            return "earlier"
        if data == self.complete:
            return "complete"
        return f"neither map ({len(data)} bytes; the earlier has {len(self.earlier['vorlaxen.kml'])}, the new " \
               f"{len(self.complete)})"

    def check_one_whole_map(self, folder):
        state = self.map_state(folder)
        check(state in ("earlier", "complete"), f"vorlaxen.kml is {state}")
        return state

    def check_companions(self, folder, but=()):
        for name in harness.COMPANIONS:
            if name not in but:
                check(digest(Path(folder) / name) == self.checksums[name], f"{name} changed")

    def cut_outcome(self, table):
        """What a run over the project with `table` already cut to CUT_TO bytes ends in: (status, the first line
        of standard error, the map)."""
        if table not in self.cut_outcomes:
            folder = self.folder.parent / f"cut-{table}"
            folder.mkdir()
            self.lay_out(folder)
            os.truncate(folder / table, CUT_TO)
            status, _, err = run(folder)
            self.cut_outcomes[table] = (status, first_line(err), (folder / "vorlaxen.kml").read_bytes())
        return self.cut_outcomes[table]


_generated = {}


def generated(scratch, **size):
    key = tuple(sorted(size.items()))
    if key not in _generated:
        _generated[key] = Generated(scratch.path.parent, **size)
    return _generated[key]


def tidy(folder):
    """Empties the folder of a case that passed: each holds some 50 MB, and there are dozens."""
    for path in Path(folder).iterdir():
        path.unlink()


def first_line(err):
    return err.lstrip(b"\r\n").split(b"\r\n", 1)[0]


# ---------------------------------------------------------------------------------------------------------------
# Signals over a whole run

def wait_for_copy(process, copy, size):
    """Waits until the copy holds `size` bytes (or the program has ended)."""
    deadline = time.monotonic() + harness.RUN_TIMEOUT
    while process.poll() is None and time.monotonic() < deadline:
        try:
            if copy.stat().st_size >= size:
                return
        except FileNotFoundError:
            pass
        time.sleep(0.0002)


def stopped_by(number, moment=None, copied=None):
    """`number` sent at `moment` (a fraction) of the measured run, or once the finishing phase's copy
    vorlaxen.txt holds `copied` bytes."""
    def case(scratch):
        project = generated(scratch)
        project.lay_out(scratch.path)
        earlier = (scratch.path / "vorlaxen.kml").stat().st_ino
        process = start(scratch.path)
        ready = wait_ready(process)
        if copied is None:
            delay = ready + project.seconds * moment - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            when = f"at {moment:.0%} of {project.seconds:.3f} s"
        else:
            wait_for_copy(process, scratch.path / "vorlaxen.txt", copied)
            when = f"with {copied} bytes of vorlaxen.txt copied"
        # Whether the new map had taken the name yet when the signal was sent: until then the run cannot
        # have completed. The program stands still from the look to the signal, so it cannot take the name
        # in between, however long this process is kept from running.
        paused(process)
        try:
            before_the_map = (scratch.path / "vorlaxen.kml").stat().st_ino == earlier
        except FileNotFoundError:
            before_the_map = False
        try:
            os.kill(process.pid, number)
        except ProcessLookupError:
            pass
        resumed(process)
        status, out, err = finish(process)
        state = project.check_one_whole_map(scratch.path)
        project.check_companions(scratch.path)
        check_tables(scratch.path, exact=False)
        check(copied is None or before_the_map, "the copy was renamed before the signal could be sent")
        if number == signal.SIGINT:
            # Ctrl+Break's stand-in waits for the next key wait, and a run named on the command line has none.
            check(status == 0, f"exit status {status} after SIGINT; stderr {err[-300:]!r}")
        elif before_the_map:
            check(status != 0, "the signal came before the new map took its name, yet the run completed")
        if status == 0:
            check(state == "complete", f"exit status 0 with the {state} map")
            check(out == project.summary and err == b"", f"a complete run printed {out!r}, {err[-300:]!r}")
        elif number == signal.SIGKILL:
            check(status == -signal.SIGKILL, f"exit status {status} after SIGKILL; stderr {err[-300:]!r}")
        else:
            check(status == 128 + number, f"exit status {status}, expected {128 + number}; stderr {err[-300:]!r}")
            check(err == b"\r\nTerminated by signal %d" % number, f"stderr {err[-300:]!r}")
            check(not (scratch.path / "vorlaxen.txt").exists(), "vorlaxen.txt left")
            check(out == b"", f"standard output {out!r}")
        print(f"  {signal.Signals(number).name} {when}, {'before' if before_the_map else 'after'} the new map took its name: status {status}, the {state} "
              f"map", flush=True)
        tidy(scratch.path)
    return case


# ---------------------------------------------------------------------------------------------------------------
# A full disk

def can_mount():
    folder = tempfile.mkdtemp(prefix="tambrix-mount-")
    try:
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", folder], capture_output=True)
        if result.returncode != 0:
            return f"mounting a tmpfs is not permitted here ({result.stderr.decode(errors='replace').strip()})"
        subprocess.run(["umount", folder], check=True)
        return None
    except OSError as error:
        return f"mounting a tmpfs is not possible here ({error})"
    finally:
        os.rmdir(folder)


def fill(disk, leave):
    """Fills the file system at `disk` but for `leave` bytes."""
    filler = Path(disk) / "filler"
    block = b"\0" * 65536
    with open(filler, "wb", buffering=0) as out:
        try:
            while True:
                out.write(block)
        except OSError as error:
            if error.errno != errno.ENOSPC:
                raise
    size = filler.stat().st_size
    check(size > leave, f"the disk is too small to leave {leave} bytes")
    os.truncate(filler, size - leave)


# The written files in the order the run writes them, and the first line Quit reports when the disk fills up
# during the write of each.
WRITTEN = ("temp.dbf", "geo.dbf", "temp.txt", "vorlaxen.txt")
FULL_DISK_REPORTS = {
    "temp.dbf": b"Error DBFNTX/1011  Write error: temp.dbf (DOS Error 39)",
    "geo.dbf": b"Error DBFNTX/1011  Write error: geo.dbf (DOS Error 39)",
    "temp.txt": b"Error TERM/2014  Write error: temp.txt (DOS Error 39)",
    "vorlaxen.txt": b"Error BASE/2020  Write error: vorlaxen.txt (DOS Error 39)",
}


def disk_full_at(written):
    """The disk fills up halfway through the write of `written` (by its pages, as a tmpfs gives them)."""
    def case(scratch):
        project = generated(scratch, places=100, mentions=2000, density=30, seed=3)
        page = os.sysconf("SC_PAGE_SIZE")
        pages = {name: -(-size // page) for name, size in project.sizes.items()}
        before = WRITTEN[:WRITTEN.index(written)]
        check(written == "temp.dbf" or pages[written] >= 2, f"{written} fills a single page")
        leave = page * (sum(pages[name] for name in before) + pages[written] // 2)
        disk = scratch.path / "disk"
        disk.mkdir()
        inputs = sum(len((project.folder / name).read_bytes()) for name in project.inputs)
        room = inputs + len(project.earlier["vorlaxen.kml"]) + 2 * len(project.complete) + (1 << 20)
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={room // 1024 + 1}k", "tmpfs", str(disk)], check=True)
        try:
            project.copy_inputs(disk)
            (disk / "vorlaxen.kml").write_bytes(project.earlier["vorlaxen.kml"])
            fill(disk, leave)
            status, out, err = run(disk)
            check(status == 1, f"exit status {status}; stderr {err[-300:]!r}")
            check(first_line(err) == FULL_DISK_REPORTS[written],
                  f"reported {first_line(err)!r}, expected {FULL_DISK_REPORTS[written]!r}")
            check(out == b"", f"standard output {out!r}")
            state = project.map_state(disk)
            check(state == "earlier", f"vorlaxen.kml is {state}")
            check(not (disk / "vorlaxen.txt").exists(), "vorlaxen.txt left")
            project.check_companions(disk)
            check_tables(disk, exact=True)
        finally:
            if subprocess.run(["umount", str(disk)], capture_output=True).returncode != 0:
                subprocess.run(["umount", "-l", str(disk)], capture_output=True)
    return case


# ---------------------------------------------------------------------------------------------------------------
# What is not a regular file

def fifo(path):
    os.mkfifo(path)


def bound_socket(path):
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(str(path))
    _sockets.append(listener)


_sockets = []


def symlink_to(target):
    def make(path):
        os.symlink(target, path)
    return make


def not_regular(name, make, report):
    """`name` made by `make` (a named pipe, a socket, a device): refused at once, nothing appended or grown."""
    def case(scratch):
        scratch.copy_example()
        (scratch.path / name).unlink()
        make(scratch.path / name)
        (scratch.path / "vorlaxen.kml").write_bytes(b"<kml>the earlier map</kml>\r\n")
        started = time.monotonic()
        status, out, err = run(scratch.path, timeout=10)
        check(status == 1, f"exit status {status}; stderr {err[-300:]!r}")
        check(first_line(err) == report, f"reported {first_line(err)!r}, expected {report!r}")
        check(out == b"", f"standard output {out!r}")
        check((scratch.path / "vorlaxen.kml").read_bytes() == b"<kml>the earlier map</kml>\r\n", "the map changed")
        geo = scratch.path / "geo.dbf"
        check(not geo.exists() or header_counts(geo) == (0, 0), "geo.dbf holds records")
        grown = [path.name for path in scratch.path.iterdir() if path.is_file() and not path.is_symlink()
                 and path.stat().st_size > 1 << 20]
        check(not grown, f"grown: {grown}")
        print(f"  refused in {time.monotonic() - started:.2f} s", flush=True)
    return case


def ended_by_signal(process, number):
    """Sends `number` to `process`, which must then end instead of waiting on (a program still running at the
    prompt's time-out has hung): (status, standard output, standard error)."""
    os.kill(process.pid, number)
    return finish(process, timeout=harness.PROMPT_TIMEOUT)


def signal_at_refusal(number, expected_status, expected_err):
    """A named pipe as the answer, the refusal's alert waiting for a key that never comes (standard input a pipe
    held open): `number` ends the program promptly."""
    def case(scratch):
        scratch.copy_example()
        (scratch.path / "geo.txt").unlink()
        os.mkfifo(scratch.path / "geo.txt")
        process = start(scratch.path, stdin=subprocess.PIPE)
        try:
            wait_idle(process)
            check(process.poll() is None, f"ended (status {process.returncode}) before the signal came")
            status, out, err = ended_by_signal(process, number)
        finally:
            if process.poll() is None:
                process.kill()
        check(status == expected_status, f"exit status {status}, expected {expected_status}; stderr {err!r}")
        check(err.startswith(expected_err), f"stderr {err!r}, expected to start {expected_err!r}")
        check(header_counts(scratch.path / "geo.dbf") == (0, 0), "geo.dbf holds records")
    return case


def bytes_read(pid):
    try:
        for line in Path(f"/proc/{pid}/io").read_text().splitlines():
            if line.startswith("rchar:"):
                return int(line.split()[1])
    except OSError:
        pass
    return None


def signal_inside_a_long_line(number):
    """An answer whose one place line never ends (16 GiB of zeros after its first values, a sparse file that
    takes no room): `number`, once 64 MB of it are read, ends the program promptly, inside the line."""
    def case(scratch):
        scratch.copy_example()
        scratch.write("vorlaxen.kml", b"<kml>the earlier map</kml>\r\n")
        answer = scratch.path / "geo.txt"
        answer.write_bytes(b"latitude,longitude,name\r\n52.1,4.2,")
        os.truncate(answer, 1 << 34)
        process = start(scratch.path)
        try:
            wait_ready(process)
            deadline = time.monotonic() + harness.RUN_TIMEOUT
            while (bytes_read(process.pid) or 0) < 64 << 20:
                check(process.poll() is None, f"ended (status {process.returncode}) inside the line, unasked")
                check(time.monotonic() < deadline, "64 MB of the answer not read in time")
                time.sleep(0.002)
            status, out, err = ended_by_signal(process, number)
        finally:
            if process.poll() is None:
                process.kill()
        check(status == 128 + number, f"exit status {status}, expected {128 + number}; stderr {err[-300:]!r}")
        check(err == b"\r\nTerminated by signal %d" % number, f"stderr {err[-300:]!r}")
        check((scratch.path / "vorlaxen.kml").read_bytes() == b"<kml>the earlier map</kml>\r\n", "the map changed")
        check(header_counts(scratch.path / "geo.dbf") == (0, 0), "geo.dbf holds records")
        answer.unlink()
    return case


# ---------------------------------------------------------------------------------------------------------------
# A companion table cut short while it is read

def cut_during_run(table, moment):
    def case(scratch):
        project = generated(scratch)
        cut_status, cut_report, cut_map = project.cut_outcome(table)
        project.lay_out(scratch.path)
        process = start(scratch.path)
        ready = wait_ready(process)
        delay = ready + project.seconds * moment - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        os.truncate(scratch.path / table, CUT_TO)
        status, out, err = finish(process)
        check(0 <= status < 128, f"ended by a signal: status {status}; stderr {err[-300:]!r}")
        project.check_companions(scratch.path, but=(table,))
        path = scratch.path / "vorlaxen.kml"
        document = path.read_bytes() if path.exists() else None
        # A cut that came before the run opened the table (a slow start on a loaded machine) gives the run
        # over the cut table: a complete map of what the table then holds, which is neither map of the project.
        if (status, first_line(err)) == (cut_status, cut_report) and (status != 0 or document == cut_map):
            if status != 0:
                project.check_one_whole_map(scratch.path)
            outcome = "the run over the table cut before it was read"
        elif status == 0 and project.check_one_whole_map(scratch.path) == "complete":
            outcome = "a complete run, the table read before the cut"
        else:
            state = project.check_one_whole_map(scratch.path)
            check(status == 1 and b"  Read error: " + table.encode() in first_line(err),
                  f"exit status {status}, reported {first_line(err)!r}")
            check(state == "earlier", f"a Read error left the {state} map")
            outcome = first_line(err).decode()
        check_tables(scratch.path, exact=False)
        print(f"  cut at {moment:.0%} of {project.seconds:.3f} s: {outcome}", flush=True)
        tidy(scratch.path)
    return case


# ---------------------------------------------------------------------------------------------------------------
# A read-only coocc.dbf

def can_chattr():
    folder = Path(tempfile.mkdtemp(prefix="tambrix-chattr-"))
    probe = folder / "probe"
    probe.write_bytes(b"x")
    try:
        if shutil.which("chattr") is None:
            return "chattr is not installed"
        result = subprocess.run(["chattr", "+i", str(probe)], capture_output=True)
        if result.returncode != 0:
            return f"chattr +i is refused here ({result.stderr.decode(errors='replace').strip()})"
        try:
            open(probe, "r+b").close()
            return "an immutable file still opens for writing here"
        except PermissionError:
            return None
    finally:
        subprocess.run(["chattr", "-i", str(probe)], capture_output=True)
        shutil.rmtree(folder, ignore_errors=True)


def can_run_as_nobody():
    folder = Path(tempfile.mkdtemp(prefix="tambrix-nobody-"))
    try:
        os.chmod(folder, 0o755)
        result = subprocess.run([tambrix(), "--version"], cwd=str(folder), capture_output=True, user=NOBODY,
                                group=NOBODY, extra_groups=[])
        return None if result.returncode == 0 else f"the program does not start as user {NOBODY}"
    except (OSError, subprocess.SubprocessError) as error:
        return f"the program cannot run as user {NOBODY} ({error})"
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def check_complete_piped(scratch, status, out, err, expected, before):
    check(status == 0, f"exit status {status}; stderr {err[-300:]!r}")
    check(err == b"", f"standard error {err!r}")
    check(out == harness.document_summary(scratch.path) + b"\n", f"standard output {out!r}")
    harness.check_bytes(scratch.path / "vorlaxen.kml", expected.kml())
    harness.check_bytes(scratch.path / "temp.txt", expected.temp_txt())
    check(scratch.checksums() == before, "a companion table changed")


def immutable_coocc(scratch):
    scratch.copy_example()
    scratch.write("vorlaxen.kml", b"<kml>the earlier map</kml>\r\n")
    coocc = scratch.path / "coocc.dbf"
    os.chmod(coocc, 0o444)
    expected = model.Expected(scratch.path, "geo.txt", harness.constants())
    before = scratch.checksums()
    subprocess.run(["chattr", "+i", str(coocc)], check=True)
    try:
        status, out, err = run(scratch.path)
    finally:
        subprocess.run(["chattr", "-i", str(coocc)], check=True)
    check_complete_piped(scratch, status, out, err, expected, before)


def coocc_not_writable_by_its_user(scratch):
    # The program runs as another user, who owns the folder and every file but coocc.dbf, which it may only read.
    scratch.copy_example()
    scratch.write("vorlaxen.kml", b"<kml>the earlier map</kml>\r\n")
    os.chmod(scratch.path.parent, 0o711)
    for path in [scratch.path, *scratch.path.iterdir()]:
        os.chown(path, NOBODY, NOBODY)
    coocc = scratch.path / "coocc.dbf"
    os.chown(coocc, 0, 0)
    os.chmod(coocc, 0o444)
    expected = model.Expected(scratch.path, "geo.txt", harness.constants())
    before = scratch.checksums()
    status, out, err = run(scratch.path, user=NOBODY, group=NOBODY, extra_groups=[])
    check_complete_piped(scratch, status, out, err, expected, before)


# ---------------------------------------------------------------------------------------------------------------

def cases():
    table = []
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGKILL):
        for k in range(MOMENTS):
            table.append((f"{signal.Signals(number).name.lower()}_at_moment_{k + 1}_of_{MOMENTS}",
                          stopped_by(number, (k + 0.5) / MOMENTS)))
    skipped = []
    mount = can_mount()
    if mount is None:
        table += [(f"disk_full_writing_{name.replace('.', '_')}", disk_full_at(name)) for name in WRITTEN]
    else:
        skipped += [(f"disk_full_writing_{name.replace('.', '_')}", mount) for name in WRITTEN]
    answer_refused = b"Error DELIM/1001  Open error: geo.txt (DOS Error 5)"
    table += [
        ("fifo_as_answer", not_regular("geo.txt", fifo, answer_refused)),
        ("socket_as_answer", not_regular("geo.txt", bound_socket, answer_refused)),
        ("dev_zero_as_answer", not_regular("geo.txt", symlink_to("/dev/zero"), answer_refused)),
        ("dev_urandom_as_answer", not_regular("geo.txt", symlink_to("/dev/urandom"), answer_refused)),
        ("fifo_as_cs2_dbf", not_regular("cs2.dbf", fifo, b"Error DBFNTX/1001  Open error: cs2.dbf (DOS Error 5)")),
        ("socket_as_cs2_dbf", not_regular("cs2.dbf", bound_socket,
                                          b"Error DBFNTX/1001  Open error: cs2.dbf (DOS Error 5)")),
        ("dev_zero_as_coocc_dbf", not_regular("coocc.dbf", symlink_to("/dev/zero"),
                                              b"Error DBFNTX/1001  Open error: coocc.dbf (DOS Error 5)")),
        ("sigterm_at_fifo_refusal", signal_at_refusal(signal.SIGTERM, 143, b"\r\nTerminated by signal 15")),
        ("sighup_at_fifo_refusal", signal_at_refusal(signal.SIGHUP, 129, b"\r\nTerminated by signal 1")),
        ("sigint_at_fifo_refusal", signal_at_refusal(signal.SIGINT, 0, b"\r\nCancelled at: ")),
        ("sigterm_inside_a_long_line", signal_inside_a_long_line(signal.SIGTERM)),
        ("sighup_inside_a_long_line", signal_inside_a_long_line(signal.SIGHUP)),
    ]
    for k in range(3):
        table.append((f"sigint_at_moment_{k + 1}_of_3", stopped_by(signal.SIGINT, (2 * k + 1) / 6)))
    for number in (signal.SIGTERM, signal.SIGHUP):
        table.append((f"{signal.Signals(number).name.lower()}_during_the_copy",
                      stopped_by(number, copied=1 << 20)))
    for moment in (0.01, 0.03, 0.06, 0.1, 0.2):
        table.append((f"cs2_dbf_cut_at_{round(moment * 100)}_percent", cut_during_run("cs2.dbf", moment)))
    for moment in (0.1, 0.3, 0.5, 0.7):
        table.append((f"coocc_dbf_cut_at_{round(moment * 100)}_percent", cut_during_run("coocc.dbf", moment)))
    immutable = can_chattr()
    if immutable is None:
        table.append(("immutable_coocc_dbf", immutable_coocc))
    else:
        skipped.append(("immutable_coocc_dbf", immutable))
    other_user = can_run_as_nobody() if os.geteuid() == 0 else "not run as root"
    if other_user is None:
        table.append(("coocc_dbf_not_writable_by_its_user", coocc_not_writable_by_its_user))
    else:
        skipped.append(("coocc_dbf_not_writable_by_its_user", other_user))
    for name, reason in skipped:
        print(f"SKIP {name}: {reason}", flush=True)
    return table


if __name__ == "__main__":
    sys.exit(harness.main(cases()) if len(sys.argv) >= 3 else harness.main([]))
