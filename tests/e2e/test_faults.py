"""Faults during a run: a full disk, signals, a second program in the same folder. Each leaves the companion tables as
they were and the terminal as it was found, and ends with the status its cause calls for. Every other file fault is
produced in process by the fault sweep (tests/run/file_fault_sweep_test.cpp); the full disk here is a real one (a
file-size limit), met by the real program."""

import os
import resource
import signal
import subprocess
import sys
import time

import harness
import model
from harness import Program, check, check_complete_run


def file_size_limit(limit):
    """A full disk without mounting anything: writes past `limit` bytes fail, and SIGXFSZ does not kill."""
    def preexec():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return preexec


def settled(scratch, program, status, before, expected_status, stderr_start):
    check(status == expected_status, f"exit status {status}, expected {expected_status}; stderr {program.stderr()!r}")
    check(program.stderr().startswith(stderr_start), f"stderr {program.stderr()!r}, expected to start {stderr_start!r}")
    check(scratch.checksums() == before, "a companion table changed")
    check(program.terminal_restored(), "terminal settings not restored")
    check(not (scratch.path / "vorlaxen.kml").exists(), "vorlaxen.kml left after a fault")
    check(not (scratch.path / "vorlaxen.txt").exists(), "vorlaxen.txt left after a fault")


def disk_full(limit, message):
    def case(scratch):
        scratch.copy_example()
        before = scratch.checksums()
        program = Program(scratch.path, preexec=file_size_limit(limit))
        program.wait_prompt()
        program.send(b"geo.txt\r")
        program.wait_for(message.split(b"  ", 1)[1], timeout=harness.RUN_TIMEOUT, what=message)
        program.send(b"\r")
        settled(scratch, program, program.finish(), before, 1, b"\r\n" + message)
    return case


def copy_cannot_be_created(scratch):
    scratch.copy_example()
    (scratch.path / "vorlaxen.txt").mkdir()
    before = scratch.checksums()
    program = Program(scratch.path)
    program.wait_prompt()
    program.send(b"geo.txt\r")
    program.wait_for(b"Create error: vorlaxen.txt", timeout=harness.RUN_TIMEOUT, what="the create error")
    program.send(b"\r")
    status = program.finish()
    check(status == 1, f"exit status {status}")
    check(program.stderr().startswith(b"\r\nError BASE/2020  Create error: vorlaxen.txt"), f"{program.stderr()!r}")
    check(scratch.checksums() == before, "a companion table changed")
    check(not (scratch.path / "vorlaxen.kml").exists(), "vorlaxen.kml left")


def signal_at_prompt(number, expected_status, expected_stderr):
    def case(scratch):
        scratch.copy_example()
        before = scratch.checksums()
        program = Program(scratch.path)
        program.wait_prompt()
        os.kill(program.pid(), number)
        status = program.finish()
        check(status == expected_status, f"exit status {status}, expected {expected_status}")
        check(program.stderr() == expected_stderr, f"stderr {program.stderr()!r}, expected {expected_stderr!r}")
        check(scratch.checksums() == before, "a companion table changed")
        check(program.terminal_restored(), "terminal settings not restored")
        check(not (scratch.path / "temp.txt").exists(), "temp.txt written")
    return case


def big_project(scratch):
    # The widest matrix a table can hold: its link walk lasts long after the first link is on the screen, even
    # in a fast build, so the signal always comes while the document is being written.
    tool = harness.build_dir() / "make_example"
    subprocess.run([str(tool), "--places", "2000", "--mentions", "200000", "--density", "10", "--seed", "2",
                    str(scratch.path)], check=True)


def sigterm_during_kml(scratch):
    big_project(scratch)
    before = scratch.checksums()
    program = Program(scratch.path)
    program.wait_prompt()
    program.send(b"geo.txt\r")
    program.wait_for(b"<LineString>", timeout=harness.RUN_TIMEOUT, what="the first link placemark")
    os.kill(program.pid(), signal.SIGTERM)
    status = program.finish()
    settled(scratch, program, status, before, 128 + 15, b"\r\nTerminated by signal 15")
    captured = (scratch.path / "temp.txt").read_bytes()
    check(captured.endswith(b"\x1a") and captured.startswith(b"\r\n<?xml"), "temp.txt not closed with its 0x1A")


def sighup_during_import(scratch):
    scratch.copy_example()
    # Enough lines that the import is still running when the signal comes.
    scratch.write("geo.txt", b"52.1,4.2,Somewhere,x\r\n" * 3_000_000)
    before = scratch.checksums()
    program = Program(scratch.path)
    program.wait_prompt()
    program.send(b"geo.txt\r")
    time.sleep(0.5)
    os.kill(program.pid(), signal.SIGHUP)
    settled(scratch, program, program.finish(), before, 128 + 1, b"\r\nTerminated by signal 1")


def second_program_in_same_folder(scratch):
    # The first run holds the folder from its start; the second is refused it before it opens anything.
    scratch.copy_example()
    before = scratch.checksums()
    expected = model.Expected(scratch.path, "geo.txt", harness.constants())
    first = Program(scratch.path)
    first.wait_prompt()
    held = harness.folder_files(scratch.path)
    second = Program(scratch.path)
    second.wait_for(b"Folder in use by another run: .", what="the second program's alert")
    check(b"Create error" not in second.text() and b"Open error" not in second.text(), "a file error was shown")
    second.send(b"\r")
    status = second.finish()
    check(status == 1, f"second program: exit status {status}")
    check(second.stderr() == b"\r\nError TAMBRIX/10  Folder in use by another run: .\r\nCalled from TAMBRIX(0)  ",
          f"second program: stderr {second.stderr()!r}")
    check(harness.folder_files(scratch.path) == held, "the second program touched a file")
    first.send(b"geo.txt\r")
    check_complete_run(scratch, first, first.finish(), expected, before)


CASES = [
    ("disk_full_writing_temp_txt", disk_full(20000, b"Error TERM/2014  Write error: temp.txt")),
    ("copy_cannot_be_created", copy_cannot_be_created),
    ("sigterm_at_prompt", signal_at_prompt(signal.SIGTERM, 143, b"\r\nTerminated by signal 15")),
    ("sighup_at_prompt", signal_at_prompt(signal.SIGHUP, 129, b"\r\nTerminated by signal 1")),
    ("sigint_at_prompt", signal_at_prompt(signal.SIGINT, 0, b"\r\nCancelled at: READMODAL (0)\r\nTAMBRIX (51)\r\n")),
    ("sigterm_during_kml", sigterm_during_kml),
    ("sighup_during_import", sighup_during_import),
    ("second_program_in_same_folder", second_program_in_same_folder),
]

if __name__ == "__main__":
    sys.exit(harness.main(CASES))
