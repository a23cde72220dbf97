"""What the run writes is written as files of its own: a link at the name of a file it creates is replaced, never
written through; an output named over one of the run's inputs or fixed files is refused before anything is
touched; and one run at a time works in a folder, a second meeting an alert before it touches anything.
"""

import fcntl
import os
import sys
import time

import harness
import model
from fixtures import symmetric, write_project
from harness import Program, check, check_complete_run

PLACES = [("52.37", "4.90", "Amsterdam"), ("48.86", "2.35", "Paris"), ("51.51", "-0.13", "London")]
EARLIER_MAP = b"<kml>an earlier map</kml>\r\n"
IN_USE = b"\r\nError TAMBRIX/10  Folder in use by another run: .\r\nCalled from TAMBRIX(0)  "
OUTSIDE_BYTES = b"a file outside the folder\n"


def project(scratch):
    write_project(scratch, PLACES, symmetric)
    scratch.write("vorlaxen.kml", EARLIER_MAP)
    # A file elsewhere that a link in the folder can lead to.
    outside = scratch.path.parent / (scratch.path.name + "-outside.txt")
    outside.write_bytes(OUTSIDE_BYTES)
    return outside


def make_link(kind, target, name):
    if kind == "symbolic":
        os.symlink(target, name)
    else:
        os.link(target, name)


def own_file(path):
    info = os.lstat(path)
    return os.path.isfile(path) and not os.path.islink(path) and info.st_nlink == 1


def temporary_picture_link(kind, target):
    """map.png.tmp a link to `target`: the link goes, the target keeps its bytes, the picture is drawn."""
    def case(scratch):
        outside = project(scratch)
        target_path = outside if target == "outside" else scratch.path / target
        target_bytes = target_path.read_bytes()
        make_link(kind, target_path, scratch.path / "map.png.tmp")
        expected = model.Expected(scratch.path, "geo.txt", harness.constants())
        status, out, err = harness.run_piped(scratch.path, ["--picture", "map.png", "geo.txt"])
        check(status == 0, f"exit status {status}; stderr {err!r}")
        check(out == harness.document_summary(scratch.path) + b"; picture map.png\n", f"standard output {out!r}")
        if target == "vorlaxen.kml":
            # The map the link led to is replaced by the run's own, as it always is.
            harness.check_bytes(scratch.path / "vorlaxen.kml", expected.kml())
        else:
            harness.check_bytes(target_path, target_bytes)
            harness.check_bytes(scratch.path / "vorlaxen.kml", expected.kml())
            check(os.lstat(target_path).st_nlink == 1, f"{target} still has a second name")
        check(own_file(scratch.path / "map.png"), "the picture is not a file of its own")
        check((scratch.path / "map.png").read_bytes().startswith(b"\x89PNG\r\n\x1a\n"), "the picture is no PNG")
        check(not os.path.lexists(scratch.path / "map.png.tmp"), "the temporary picture was left")
    return case


def geocode_table_link(kind, target):
    """geo.dbf a link to the answer or to a file elsewhere: the link goes, the target keeps its bytes, the run
    completes as the model says."""
    def case(scratch):
        outside = project(scratch)
        scratch.path.joinpath("vorlaxen.kml").unlink()
        target_path = outside if target == "outside" else scratch.path / target
        target_bytes = target_path.read_bytes()
        make_link(kind, target_path, scratch.path / "geo.dbf")
        expected = model.Expected(scratch.path, "geo.txt", harness.constants())
        before = scratch.checksums()
        program, status = harness.run_to_end(scratch)
        check_complete_run(scratch, program, status, expected, before)
        harness.check_bytes(target_path, target_bytes)
        check(own_file(scratch.path / "geo.dbf"), "geo.dbf is not a file of its own")
    return case


def renames_replace_links(scratch):
    """vorlaxen.kml and the picture as symbolic links to files elsewhere: the renames replace the links, and the
    files they led to keep their bytes."""
    outside = project(scratch)
    scratch.path.joinpath("vorlaxen.kml").unlink()
    second = outside.with_name(outside.name + "-second")
    second.write_bytes(OUTSIDE_BYTES)
    os.symlink(outside, scratch.path / "vorlaxen.kml")
    os.symlink(second, scratch.path / "map.svg")
    expected = model.Expected(scratch.path, "geo.txt", harness.constants())
    status, out, err = harness.run_piped(scratch.path, ["--picture", "map.svg", "geo.txt"])
    check(status == 0, f"exit status {status}; stderr {err!r}")
    harness.check_bytes(scratch.path / "vorlaxen.kml", expected.kml())
    for name in ("vorlaxen.kml", "map.svg"):
        check(own_file(scratch.path / name), f"{name} is not a file of its own")
    harness.check_bytes(outside, OUTSIDE_BYTES)
    harness.check_bytes(second, OUTSIDE_BYTES)


def output_over_input(arguments, problem, prepare):
    """An output named over an input: status 2, the problem and the usage, no file touched. `arguments` may be a
    function of the folder; `prepare` makes what the names stand for."""
    def case(scratch):
        project(scratch)
        prepare(scratch.path)
        before = harness.folder_files(scratch.path)
        given = arguments(scratch.path) if callable(arguments) else arguments
        status, out, err = harness.run_piped(scratch.path, given)
        check(status == 2, f"exit status {status}, expected 2; stderr {err!r}")
        check(out == b"", f"standard output {out!r}")
        first, _, rest = err.partition(b"\n")
        check(first == b"tambrix: " + problem, f"first line of standard error {first!r}")
        check(rest == b"tambrix --help shows the usage.\n", f"not the line pointing at --help after it: {rest[:120]!r}")
        check(harness.folder_files(scratch.path) == before, "a file was touched")
    return case


def copy_answer_to(name):
    return lambda folder: (folder / name).write_bytes((folder / "geo.txt").read_bytes())


def typed_answer_refused(scratch, name, note, arguments=()):
    """The answer typed at the prompt, `name`, is a file the run writes: the answer's open alert with `note`, Quit
    and Retry only; Quit leaves the answer and the earlier map as they were."""
    answer = (scratch.path / name).read_bytes()
    program = Program(scratch.path, arguments=list(arguments))
    program.wait_prompt()
    program.send(name.encode() + b"\r")
    program.wait_for(b"Open error: " + name.encode(), what="the answer's open alert")
    program.wait_for(note, what="the note naming the file the run writes")
    program.wait_for(b"Retry", what="the choice Retry")
    check(b"Default" not in program.text(), "Default offered")
    program.send(b"\r")
    status = program.finish()
    check(status == 1, f"exit status {status}; stderr {program.stderr()!r}")
    expected = b"\r\nError DELIM/1001  Open error: " + name.encode() + b" " + note + b"\r\nCalled from TAMBRIX(56)"
    check(program.stderr().startswith(expected), f"standard error {program.stderr()!r}")
    harness.check_bytes(scratch.path / name, answer)
    harness.check_bytes(scratch.path / "vorlaxen.kml", EARLIER_MAP)


def typed_answer_over_output(scratch):
    """The answer typed at the prompt is the picture's temporary file."""
    project(scratch)
    scratch.write("map.png.tmp", (scratch.path / "geo.txt").read_bytes())
    typed_answer_refused(scratch, "map.png.tmp", b"(the same file as map.png.tmp of --picture map.png)",
                         ["--picture", "map.png"])


def typed_answer_is_a_fixed_file(scratch):
    """The answer typed at the prompt is temp.txt, which the run writes anew."""
    project(scratch)
    copy_answer_to("temp.txt")(scratch.path)
    typed_answer_refused(scratch, "temp.txt", b"(the same file as the run's own temp.txt)")


def answer_a_second_name_of_a_fixed_file(scratch):
    """temp.txt and the answer are one file under two names: the run writes temp.txt as a file of its own, so
    the answer keeps its bytes and the run is complete."""
    project(scratch)
    answer = (scratch.path / "geo.txt").read_bytes()
    os.link(scratch.path / "geo.txt", scratch.path / "temp.txt")
    expected = model.Expected(scratch.path, "geo.txt", harness.constants())
    before = scratch.checksums()
    program = Program(scratch.path, arguments=["geo.txt"])
    check_complete_run(scratch, program, program.finish(), expected, before)
    harness.check_bytes(scratch.path / "geo.txt", answer)


def held_folder(fd_holder):
    """Holds the folder as a run does, from outside the program."""
    fd = os.open(fd_holder, os.O_RDONLY | os.O_DIRECTORY)
    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    return fd


def folder_in_use_touches_nothing(scratch):
    project(scratch)
    before = harness.folder_files(scratch.path)
    fd = held_folder(scratch.path)
    try:
        status, out, err = harness.run_piped(scratch.path, ["--picture", "map.png", "geo.txt"], keys=b"\r")
    finally:
        os.close(fd)
    check(status == 1, f"exit status {status}; stderr {err!r}")
    check(err == IN_USE, f"standard error {err!r}")
    check(out == b"", f"standard output {out!r}")
    check(harness.folder_files(scratch.path) == before, "a file was touched")


def folder_in_use_retried(scratch):
    """Quit and Retry only; Retry once the other holder is gone goes on to a complete run."""
    project(scratch)
    expected = model.Expected(scratch.path, "geo.txt", harness.constants())
    before = scratch.checksums()
    fd = held_folder(scratch.path)
    try:
        program = Program(scratch.path)
        program.wait_for(b"Folder in use by another run: .", what="the alert")
        program.wait_for(b"Retry", what="the choice Retry")
        check(b"Default" not in program.text(), "Default offered")
    finally:
        os.close(fd)
    program.send(b"r")
    program.wait_prompt()
    program.send(b"geo.txt\r")
    check_complete_run(scratch, program, program.finish(), expected, before)


def wait_for_either(program, texts, what):
    deadline = time.monotonic() + harness.PROMPT_TIMEOUT
    while True:
        for text in texts:
            if text in program.text():
                return text
        if time.monotonic() > deadline or not program._pump(0.05):
            program.kill()
            raise harness.CaseFailed(f"{what}: neither {texts!r} shown; screen {program.text()[-600:]!r}")


def quick(program):
    """Without the pauses pexpect makes before each send and after each close: twenty pairs of runs would spend
    most of their time in them."""
    program.child.delaybeforesend = None
    program.child.delayafterclose = 0
    program.child.ptyproc.delayafterclose = 0
    return program


def two_runs_together(scratch):
    """Two runs started together in one folder, 20 times: one holds the folder and completes, the other meets the
    alert before it touches anything; the folder holds the earlier map or the new one, never neither."""
    project(scratch)
    expected = model.Expected(scratch.path, "geo.txt", harness.constants())
    before = scratch.checksums()
    prompt, alert = model.PROMPT.rstrip(), b"Folder in use by another run: ."
    for attempt in range(20):
        scratch.write("vorlaxen.kml", EARLIER_MAP)
        runs = [quick(Program(scratch.path)), quick(Program(scratch.path))]
        shown = [wait_for_either(run, (prompt, alert), f"run {k + 1} of attempt {attempt + 1}")
                 for k, run in enumerate(runs)]
        check(sorted(shown) == sorted([prompt, alert]), f"attempt {attempt + 1}: the runs showed {shown!r}")
        winner, loser = (runs[0], runs[1]) if shown[0] == prompt else (runs[1], runs[0])
        check((scratch.path / "vorlaxen.kml").read_bytes() == EARLIER_MAP, "the earlier map went")
        loser.send(b"\r")
        status = loser.finish()
        check(status == 1 and loser.stderr() == IN_USE, f"attempt {attempt + 1}: the refused run ended {status}, "
                                                         f"{loser.stderr()!r}")
        winner.send(b"geo.txt\r")
        check_complete_run(scratch, winner, winner.finish(), expected, before)


CASES = [
    *[(f"picture_tmp_{kind}_link_to_{target.replace('.', '_')}", temporary_picture_link(kind, target))
      for kind in ("symbolic", "hard") for target in ("coocc.dbf", "geo.txt", "vorlaxen.kml", "outside")],
    *[(f"geo_dbf_{kind}_link_to_{target.replace('.', '_')}", geocode_table_link(kind, target))
      for kind in ("symbolic", "hard") for target in ("geo.txt", "outside")],
    ("renames_replace_links", renames_replace_links),
    ("picture_is_the_answer", output_over_input(["--picture", "geo.png", "geo.png"],
                                                b"--picture geo.png: geo.png would write over the answer geo.png",
                                                copy_answer_to("geo.png"))),
    ("picture_is_the_answer_spelt_otherwise",
     output_over_input(lambda folder: ["--picture", "./geo.png", f"../{folder.name}/geo.png"],
                       b"--picture ./geo.png: ./geo.png would write over the answer ../picture_is_the_answer_spelt_"
                       b"otherwise/geo.png", copy_answer_to("geo.png"))),
    ("answer_is_the_temporary_picture",
     output_over_input(["--picture", "map.png", "map.png.tmp"],
                       b"--picture map.png: its temporary file map.png.tmp would write over the answer map.png.tmp",
                       copy_answer_to("map.png.tmp"))),
    ("answer_links_to_the_temporary_picture",
     output_over_input(["--picture", "map.png", "answer.txt"],
                       b"--picture map.png: its temporary file map.png.tmp would write over the answer answer.txt",
                       lambda folder: (copy_answer_to("map.png.tmp")(folder),
                                       os.symlink("map.png.tmp", folder / "answer.txt")))),
    ("picture_links_to_a_table",
     output_over_input(["--picture", "coocc.png", "geo.txt"],
                       b"--picture coocc.png: coocc.png would write over the table coocc.dbf",
                       lambda folder: os.symlink("coocc.dbf", folder / "coocc.png"))),
    ("picture_is_a_second_name_of_the_map",
     output_over_input(["--picture", "map.png", "geo.txt"],
                       b"--picture map.png: map.png would write over the run's own vorlaxen.kml",
                       lambda folder: os.link(folder / "vorlaxen.kml", folder / "map.png"))),
    *[(f"answer_is_{name.replace('.', '_')}",
       output_over_input([name], b"FILE " + name.encode() + b": the run's own " + name.encode() +
                         b" would write over the answer " + name.encode(), copy_answer_to(name)))
      for name in harness.OUTPUTS],
    ("answer_is_a_fixed_file_spelt_otherwise",
     output_over_input(lambda folder: [f"../{folder.name}/vorlaxen.kml"],
                       b"FILE ../answer_is_a_fixed_file_spelt_otherwise/vorlaxen.kml: the run's own vorlaxen.kml "
                       b"would write over the answer ../answer_is_a_fixed_file_spelt_otherwise/vorlaxen.kml",
                       copy_answer_to("vorlaxen.kml"))),
    ("answer_is_a_fixed_file_in_another_case",
     output_over_input(["TEMP.TXT"], b"FILE TEMP.TXT: the run's own temp.txt would write over the answer TEMP.TXT",
                       copy_answer_to("temp.txt"))),
    ("answer_links_to_a_fixed_file",
     output_over_input(["answer.txt"], b"FILE answer.txt: the run's own geo.dbf would write over the answer answer.txt",
                       lambda folder: (copy_answer_to("geo.dbf")(folder), os.symlink("geo.dbf", folder / "answer.txt")))),
    ("answer_a_second_name_of_a_fixed_file", answer_a_second_name_of_a_fixed_file),
    ("typed_answer_is_the_temporary_picture", typed_answer_over_output),
    ("typed_answer_is_a_fixed_file", typed_answer_is_a_fixed_file),
    ("folder_in_use_touches_nothing", folder_in_use_touches_nothing),
    ("folder_in_use_retried", folder_in_use_retried),
    ("two_runs_together_20_times", two_runs_together),
]

if __name__ == "__main__":
    sys.exit(harness.main(CASES))
