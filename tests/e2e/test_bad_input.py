"""Bad input through the real program: each damaged table or geocoder file gives the failure its kind calls for (or
the sound result), the companion tables stay byte for byte as they were, and the terminal is given back."""

import random
import struct
import sys

import harness
import model
from fixtures import EUROPE, symmetric, write_project
from harness import Program, check, check_complete_run, check_failed_run
from model import Field, dbf_bytes


def trace(*levels):
    return b"".join(b"\r\nCalled from " + level + b"  " for level in levels)


def open_failure(message, line):
    return b"\r\n" + message + trace(b"DBUSEAREA(0)", b"TAMBRIX(" + str(line).encode() + b")")


def damage(name, edit):
    def setup(scratch):
        scratch.copy_example()
        path = scratch.path / name
        path.write_bytes(edit(bytearray(path.read_bytes())))
    return setup


def set_bytes(offset, value):
    def edit(data):
        data[offset:offset + len(value)] = value
        return bytes(data)
    return edit


def cut(length):
    return lambda data: bytes(data[:length])


def cut_inside_last_record(data):
    return bytes(data[:-3])


def memo_without_memo_file(scratch):
    scratch.copy_example()
    fields = [Field("WORD", "C", 40), Field("VARNAME", "C", 10), Field("NOTES", "M", 10)]
    data = bytearray(dbf_bytes(fields, []))
    data[0] = 0x83
    scratch.write("words.dbf", bytes(data))


# Tables that cannot be opened: the alert before the prompt, Quit, and nothing of the run created.
OPEN_CASES = [
    ("coocc_cut_in_header", damage("coocc.dbf", cut(20)), b"Error DBFNTX/1010  Read error: coocc.dbf", 4),
    ("words_cut_in_descriptor", damage("words.dbf", cut(32 + 20)), b"Error DBFNTX/1012  Corruption detected: words.dbf", 6),
    ("cs2_version_not_accepted", damage("cs2.dbf", set_bytes(0, b"\x02")),
     b"Error DBFNTX/1012  Corruption detected: cs2.dbf", 8),
    ("words_empty_field_name", damage("words.dbf", set_bytes(32, b"\0" * 11)),
     b"Error DBFNTX/1012  Corruption detected: words.dbf", 6),
    ("coocc_unknown_type", damage("coocc.dbf", set_bytes(32 + 11, b"X")),
     b"Error DBFNTX/1012  Corruption detected: coocc.dbf", 4),
    ("cs2_header_length_past_end", damage("cs2.dbf", set_bytes(8, struct.pack("<H", 60000))),
     b"Error DBFNTX/1012  Corruption detected: cs2.dbf", 8),
    ("words_memo_file_missing", memo_without_memo_file, b"Error DBFNTX/1002  Open error: words.dbt (DOS Error 2)", 6),
]


def open_case(setup, message, line):
    def case(scratch):
        setup(scratch)
        before = scratch.checksums()
        program = Program(scratch.path)
        program.wait_for(message.split(b"  ", 1)[1].split(b" (DOS")[0], what=message)
        program.send(b"\r")
        check_failed_run(scratch, program, program.finish(), open_failure(message, line), before)
        left = [name for name in harness.OUTPUTS if (scratch.path / name).exists()]
        check(not left, f"files of the run created: {left}")
    return case


def run_case(setup, geocoder_name="geo.txt", typed=None):
    """The model decides: a complete run, or a failure whose alert is answered with Quit."""
    def case(scratch):
        setup(scratch)
        before = scratch.checksums()
        expected = model.Expected(scratch.path, geocoder_name, harness.constants())
        program = Program(scratch.path)
        program.wait_prompt()
        program.send((typed or geocoder_name).encode() + b"\r")
        if expected.failure is None:
            check_complete_run(scratch, program, program.finish(), expected, before)
            return
        program.wait_for(expected.failure.message.split(b"  ", 1)[1], timeout=harness.RUN_TIMEOUT,
                         what=expected.failure.message)
        program.send(b"\r")
        # A failure of the import comes before the KML phase opens temp.txt.
        captured = model.captured_text(expected.failure.lines) if expected.failure.lines else None
        check_failed_run(scratch, program, program.finish(), expected.failure.stderr(), before, temp_txt=captured,
                         geo_records=expected.records)
        if captured is None:
            check(not (scratch.path / "temp.txt").exists(), "temp.txt written although the import failed")
    return case


def project(**options):
    return lambda scratch: write_project(scratch, EUROPE, symmetric, **options)


def character_column(scratch):
    write_project(scratch, EUROPE, symmetric, varnames=["TEXT"] + [f"C{k:03d}" for k in range(2, 7)])
    fields = [Field(f"C{k:03d}", "N", 4) for k in range(1, 7)] + [Field("TEXT", "C", 5)]
    scratch.write("coocc.dbf", dbf_bytes(fields, [[symmetric(i, j) for i in range(6)] + ["1"] for j in range(6)]))


def mentions_with(fields, row):
    def setup(scratch):
        write_project(scratch, EUROPE, symmetric)
        scratch.write("cs2.dbf", dbf_bytes(fields, [row(k) for k in range(5)]))
    return setup


def mention_field_named_vword(scratch):
    # With a field VWORD the one-pass tally does not apply and the count is evaluated record by record:
    # TRIM(COUNTRY) == VWORD then compares each record with itself, so every place counts all 5 records.
    mentions_with([Field("COUNTRY", "C", 5), Field("VWORD", "C", 5)], lambda k: ["Paris", "Paris"])(scratch)
    before = scratch.checksums()
    program, status = harness.run_to_end(scratch)
    check(status == 0, f"exit status {status}, stderr {program.stderr()!r}")
    scales = [line for line in (scratch.path / "vorlaxen.kml").read_bytes().split(b"\r\n") if b"<scale>" in line]
    check(scales and all(line.strip() == b"<scale>1.79</scale>" for line in scales), f"scales {scales!r}")
    check(scratch.checksums() == before, "a companion table changed")
    check(program.terminal_restored(), "terminal settings not restored")


def zero_field_mentions(scratch):
    write_project(scratch, EUROPE, symmetric)
    scratch.write("cs2.dbf", dbf_bytes([], []))


def geocoder(data):
    def setup(scratch):
        scratch.copy_example()
        scratch.write("geo.txt", data() if callable(data) else data)
    return setup


def garbage():
    generator = random.Random(9)
    return bytes(generator.randrange(256) for _ in range(30000))


def one_long_line():
    return b"52.1,4.2,Longname" + b"x" * (100 << 20) + b"\r\n48.856614,2.3522219,Paris,\"Paris, FR\"\r\n"


RUN_CASES = [
    ("coocc_cut_inside_record", run_case(damage("coocc.dbf", cut_inside_last_record))),
    ("cs2_cut_inside_record", run_case(damage("cs2.dbf", cut_inside_last_record))),
    ("zero_fields_in_mentions", run_case(zero_field_mentions)),
    ("mention_field_named_vword", mention_field_named_vword),
    ("varname_character_column", run_case(character_column)),
    ("varname_names_nothing", run_case(project(varnames=["nosuch", "C002", "C003", "C004", "C005", "C006"]))),
    ("varname_memory_variable", run_case(project(varnames=["vrecno", "C002", "C003", "C004", "C005", "C006"]))),
    ("country_missing", run_case(mentions_with([Field("DOC", "N", 4), Field("PLACE", "C", 30)],
                                               lambda k: [k, "Paris"]))),
    ("country_numeric", run_case(mentions_with([Field("DOC", "N", 4), Field("COUNTRY", "N", 4)],
                                               lambda k: [k, k]))),
    ("geocoder_garbage", run_case(geocoder(garbage))),
    ("geocoder_nul_bytes", run_case(geocoder(b"\0" * 65536))),
    ("geocoder_one_line_of_100_mb", run_case(geocoder(one_long_line))),
]

CASES = [(name, open_case(setup, message, line)) for name, setup, message, line in OPEN_CASES] + RUN_CASES

if __name__ == "__main__":
    sys.exit(harness.main(CASES))
