"""The documentation against the program it describes.

Every command that README, CONTRIBUTING.md and docs/*.md show in a `sh` block, and every command line of the manual
page's examples, runs as shown: the lines of a block as one shell script, with `tambrix` the program under test
and `build` its build folder, in a scratch copy of the bundled example (or in the source tree, for a block that
names its scripts or tests). A block whose first line is a comment saying "your own" is an example of the user's own:
its `tambrix` lines are checked to be command lines the program accepts, not run. Commands too long or too deep to
run inside a test (the whole test run, the benchmarks, the fuzz campaigns) are checked to exist with the options
shown. The synopsis the documents quote is the usage's own first line.

The figures README quotes each name the command that gives them in their paragraph, and are measured again: the
installed binary's size (within a twentieth), and the example's closing line.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import harness
from harness import check

SOURCE = harness.SOURCE_DIR
MARKDOWN = ["README.md", "CONTRIBUTING.md", "docs/usage.md", "docs/formats.md", "docs/guarantees.md",
            "docs/testing.md", "docs/benchmarks.md"]
MANUAL = "docs/tambrix.1"

# Commands that cannot run inside a test: the whole build and test run (the test would run itself), the
# interactive example, the benchmarks and fuzz campaigns (minutes, gigabytes), a build while the tests use it.
LONG = ("scripts/test", "scripts/example", "scripts/fuzz", "bench/run", "cmake --build")
# Where each program of a command that is run looks for its files: the source tree for these, else the example.
IN_SOURCE_TREE = ("scripts/", "bench/", "tests/", "python3", "cmake", "ctest", ".ci/")
# How many commands each document shows at least: a document that loses its commands, or a parse that stops
# finding them, fails instead of passing with nothing checked.
FLOORS = {"README.md": 3, "CONTRIBUTING.md": 3, "docs/usage.md": 2, "docs/testing.md": 4, "docs/benchmarks.md": 3,
          MANUAL: 6}

FIGURE = re.compile(r"\b\d[\d,]*(?:\.\d+)?\s?(?:MB|KB|GB|ms|s|%)(?![\w])")
INLINE_CODE = re.compile(r"`([^`]+)`")


class Block:
    def __init__(self, document, line, language, lines):
        self.document, self.line, self.language, self.lines = document, line, language, lines

    def commands(self):
        return [line for line in self.lines if line.strip() and not line.lstrip().startswith("#")]

    def own(self):
        first = next((line for line in self.lines if line.strip()), "")
        return first.lstrip().startswith("#") and "your own" in first

    def where(self):
        return f"{self.document}:{self.line}"


def markdown_blocks(document):
    """The fenced blocks of a Markdown file, with their language."""
    blocks, current = [], None
    for number, line in enumerate((SOURCE / document).read_text().splitlines(), 1):
        if current is None and line.startswith("```"):
            current = Block(document, number, line[3:].strip(), [])
        elif current is not None and line.startswith("```"):
            blocks.append(current)
            current = None
        elif current is not None:
            current.lines.append(line)
    check(current is None, f"{document}: a block opened at line {current.line if current else 0} is never closed")
    return blocks


def unescaped(line):
    return (line.replace("\\-", "-").replace("\\en", "\\n").replace("\\e", "\\").replace("\\(dq", '"')
            .replace("\\(lq", '"').replace("\\(rq", '"'))


def manual_blocks():
    """The no-fill blocks of the manual page, each line a command when its program is one (the others are
    samples of output: a closing line, an alert's report)."""
    blocks, current = [], None
    for number, line in enumerate((SOURCE / MANUAL).read_text().splitlines(), 1):
        if line.startswith(".nf"):
            current = Block(MANUAL, number, "sh", [])
        elif line.startswith(".fi") and current is not None:
            current.lines = [line for line in current.lines if is_command(line)]
            if current.lines:
                blocks.append(current)
            current = None
        elif current is not None and not line.startswith("."):
            current.lines.append(unescaped(line))
    return blocks


def program_of(command):
    """The first word of a command that is not an assignment."""
    for word in shlex.split(command, comments=True):
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*=.*", word):
            return word
    return ""


def is_command(line):
    try:
        program = program_of(line)
    except ValueError:
        return False
    return program == "tambrix" or shutil.which(program) is not None or (SOURCE / program).is_file()


def in_build(command, build):
    """`command` with the word `build`, as a path, naming the build folder the tests were given."""
    return re.sub(r"(?<![\w./-])build(?=/|\s|$)", str(build), command)


def environment(home):
    env = dict(os.environ, HOME=str(home), MANPAGER="cat", PAGER="cat", MANWIDTH="80",
               PATH=f"{harness.tambrix_path().parent}{os.pathsep}{os.environ.get('PATH', '')}")
    env.pop("MANPATH", None)
    return env


def check_long(command, where):
    """A command that is not run: its program is there, and the options it is shown with are the program's."""
    words = shlex.split(command)
    while words and re.fullmatch(r"[A-Za-z_]\w*=.*", words[0]):
        words.pop(0)
    program = words[0]
    if (SOURCE / program).is_file():
        check(os.access(SOURCE / program, os.X_OK), f"{where}: {program} is not executable")
        text = (SOURCE / program).read_text()
        for option in (word.split("=")[0] for word in words[1:] if word.startswith("--")):
            check(option in text, f"{where}: {program} has no option {option}")
    else:
        check(shutil.which(program) is not None, f"{where}: no program {program}")


def test_names(build):
    names = ["e2e." + path.stem for path in (SOURCE / "tests/e2e").glob("test_*.py")]
    for binary in sorted(Path(build).glob("*_tests")):
        listed = subprocess.run([str(binary), "--gtest_list_tests"], capture_output=True, text=True, check=True)
        suite = ""
        for line in listed.stdout.splitlines():
            if not line.startswith(" "):
                suite = line.strip()
            else:
                names.append(suite + line.split("#")[0].strip())
    return names


def check_ctest(command, where, names):
    """A ctest line is not run inside the tests (it would write over their log): its -R must pick tests."""
    words = shlex.split(command)
    check("-R" in words, f"{where}: a ctest line without -R: {command}")
    pattern = re.compile(words[words.index("-R") + 1])
    check(any(pattern.search(name) for name in names), f"{where}: -R {pattern.pattern} picks no test")


def check_accepted(command, where):
    """A command line of the user's own: `tambrix` with what it shows and --version after it answers the version,
    which it does only when every option before is one it accepts."""
    for part in re.split(r"\|", command):
        words = shlex.split(part.split("<")[0].split(">")[0])
        if not words or words[0] != "tambrix":
            continue
        got = subprocess.run([str(harness.tambrix_path()), *words[1:], "--version"], capture_output=True,
                             stdin=subprocess.DEVNULL, timeout=harness.RUN_TIMEOUT)
        check(got.returncode == 0 and got.stdout.startswith(b"tambrix "),
              f"{where}: `{part.strip()}` is refused: {got.stderr!r}")


def run_block(block, scratch, build):
    commands = block.commands()
    in_tree = any(program_of(command).startswith(IN_SOURCE_TREE) for command in commands)
    folder = SOURCE if in_tree else scratch.path
    if not in_tree:
        scratch.copy_example()
    home = Path(tempfile.mkdtemp(prefix="home-", dir=scratch.path.parent))
    script = "set -e -o pipefail\n" + "\n".join(in_build(command, build) for command in commands) + "\n"
    got = subprocess.run(["bash", "-c", script], cwd=folder, env=environment(home), stdin=subprocess.DEVNULL,
                         capture_output=True, timeout=120)
    check(got.returncode == 0, f"{block.where()}: status {got.returncode} for\n{script}stdout {got.stdout[-800:]!r}\n"
                               f"stderr {got.stderr[-800:]!r}")
    return got.stdout


def every_block():
    blocks = [block for document in MARKDOWN for block in markdown_blocks(document) if block.language == "sh"]
    return blocks + manual_blocks()


def commands_run_as_shown(scratch):
    build = harness.build_dir()
    names = test_names(build)
    counted = {}
    for number, block in enumerate(every_block()):
        counted[block.document] = counted.get(block.document, 0) + len(block.commands())
        check(block.commands(), f"{block.where()}: a sh block without a command")
        runnable = []
        for command in block.commands():
            where = f"{block.where()} `{command}`"
            if command.startswith(LONG) or program_of(command).startswith(LONG):
                check_long(command, where)
            elif program_of(command) == "ctest":
                check_ctest(command, where, names)
            elif block.own():
                check_accepted(command, where)
            else:
                runnable.append(command)
        if runnable:
            run_block(Block(block.document, block.line, "sh", runnable), harness.Scratch(scratch.path, str(number)),
                      build)
    for document, floor in FLOORS.items():
        check(counted.get(document, 0) >= floor, f"{document} shows {counted.get(document, 0)} commands, "
                                                 f"fewer than the {floor} it did")


def long_commands_are_shown(scratch):
    """The list of commands the test does not run stays the documents' own: each is shown somewhere."""
    shown = [command for block in every_block() for command in block.commands()]
    for long in LONG:
        check(any(command.startswith(long) or program_of(command).startswith(long) for command in shown),
              f"{long} is listed as too long to run but no document shows it")


def usage_first_line():
    """The usage's synopsis, its continuation lines joined."""
    shown = subprocess.run([str(harness.tambrix_path()), "--help"], capture_output=True, text=True, check=True).stdout
    return " ".join(shown.split("\n\n")[0].split()).removeprefix("Usage: ")


def synopsis_is_the_usage(scratch):
    usage = usage_first_line()
    found = 0
    for document in MARKDOWN:
        for line in (SOURCE / document).read_text().splitlines():
            if re.match(r"\s*tambrix \[", line):
                found += 1
                check(line.strip() == usage, f"{document}: synopsis {line.strip()!r}, the usage says {usage!r}")
    check(found >= 1, "no document quotes the synopsis")


def paragraphs(document):
    """README's prose paragraphs, outside code blocks."""
    text = re.sub(r"```.*?```", "\n\n", (SOURCE / document).read_text(), flags=re.S)
    return [paragraph for paragraph in re.split(r"\n\s*\n", text) if paragraph.strip()]


def names_a_command(paragraph):
    return any(is_command(code) for code in INLINE_CODE.findall(paragraph))


def installed_size():
    with tempfile.TemporaryDirectory() as prefix:
        done = subprocess.run(["cmake", "--install", str(harness.build_dir()), "--prefix", prefix],
                              capture_output=True, text=True)
        check(done.returncode == 0, f"cmake --install: {done.stderr}")
        return (Path(prefix) / "bin" / "tambrix").stat().st_size


def default_build():
    """The build README's figures are of: a sanitized or debug build is larger and slower by design."""
    cache = (harness.build_dir() / "CMakeCache.txt").read_text()
    other_type = re.search(r"CMAKE_BUILD_TYPE:STRING=(?!RelWithDebInfo\n|\n)", cache)
    return "TAMBRIX_SANITIZE:BOOL=ON" not in cache and not other_type


def readme_figures_hold(scratch):
    measured = 0
    measuring = default_build()
    for paragraph in paragraphs("README.md"):
        figures = FIGURE.findall(paragraph)
        if not figures:
            continue
        check(names_a_command(paragraph), f"README quotes {figures} without the command that gives them:\n{paragraph}")
        for figure in figures:
            megabytes = re.fullmatch(r"([\d.]+) MB", figure)
            check(megabytes and "stat -c %s DIR/bin/tambrix" in paragraph and "cmake --install" in paragraph,
                  f"README quotes {figure}, which this test does not measure again")
            measured += 1
            if not measuring:
                continue
            # Within a twentieth: a figure that no longer holds, not every change of a few kilobytes.
            size = installed_size() / 1e6
            check(abs(size - float(megabytes.group(1))) <= size / 20,
                  f"README says {figure}, the installed binary is {size:.2f} MB")
    if not measuring:
        print("  (a sanitized or debug build: the installed binary's size is measured in the default build only)")
    check(measured >= 1, "README quotes no size of the installed binary")


def readme_closing_line_is_the_examples(scratch):
    text = (SOURCE / "README.md").read_text()
    found = re.search(r"((?:[^\n]+\n)+)\n```text\n(vorlaxen\.kml: [^\n]*)\n```", text)
    check(found is not None, "README shows no closing line of the example")
    check("`scripts/example`" in found.group(1), f"the closing line does not name its command: {found.group(1)!r}")
    scratch.copy_example()
    got = subprocess.run([str(harness.tambrix_path())], cwd=scratch.path, input=b"geo.txt\n", capture_output=True,
                         timeout=harness.RUN_TIMEOUT)
    check(got.returncode == 0, f"the example: status {got.returncode}, {got.stderr!r}")
    check(got.stdout.decode().rstrip("\n") == found.group(2),
          f"README: {found.group(2)!r}; the example prints {got.stdout!r}")


CASES = [
    ("commands_run_as_shown", commands_run_as_shown),
    ("long_commands_are_shown", long_commands_are_shown),
    ("synopsis_is_the_usage", synopsis_is_the_usage),
    ("readme_figures_hold", readme_figures_hold),
    ("readme_closing_line_is_the_examples", readme_closing_line_is_the_examples),
]

if __name__ == "__main__":
    sys.exit(harness.main(CASES))
