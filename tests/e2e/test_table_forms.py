"""Tables and names as other programs leave them, through the real program: every version byte of the layout (with
the memo file its version names), binary integer, double, currency and date-and-time fields, the null flags, what a
table holds after its end-of-file byte, the later layout that is refused, and companion tables and answers whose
names are in another case.

The tables are written by this test's own small writer; an ordinary dBase reader (python3-dbfread) reads every one
back, so that each is a table other programs read too. Every complete run is compared with the model, byte for byte.
"""

import datetime
import hashlib
import shutil
import struct
import subprocess
import sys

import harness
import model
from fixtures import EUROPE, geocoder_text, symmetric
from harness import Program, check, check_complete_run, check_failed_run

ALL_VERSIONS = [0x03, 0x04, 0x30, 0x31, 0x32, 0x43, 0x7B, 0x83, 0x8B, 0x8E, 0xCB, 0xF5, 0xFB]
# The versions that say their table has memo fields, and the memo file each names.
MEMO_FILES = {0x30: ".fpt", 0x7B: ".dbt", 0x83: ".dbt", 0x8B: ".dbt", 0xCB: ".dbt", 0xF5: ".fpt"}
LATER_KINDS = (0x30, 0x31, 0x32)  # whose memo pointers are 4-byte binary numbers
NULLABLE = 0x02
EOF = b"\x1a"
JULIAN_DAY_OF_ORDINAL_1 = 1721426


class Null:
    """A null value: its null bit set, and still the bytes of `stored` in the field, which a reader that overlooked
    the bit would read."""

    def __init__(self, stored):
        self.stored = stored


class Column:
    def __init__(self, name, kind, width, decimals=0, nullable=False):
        self.name, self.kind, self.width, self.decimals, self.nullable = name, kind, width, decimals, nullable


def encode(column, value, version):
    """The bytes of `value` in `column`: text for C and N, little-endian binary for I, B, Y and T."""
    if isinstance(value, Null):
        value = value.stored
    if column.kind == "M":  # no memo: a blank pointer, or a zero one in the later kinds
        return b"\0" * 4 if version in LATER_KINDS else b" " * column.width
    if value is None:
        return (b"\0" if column.kind in "IBYT" else b" ") * column.width
    if column.kind == "C":
        raw = value.encode("utf-8") if isinstance(value, str) else value
        return raw[:column.width].ljust(column.width, b" ")
    if column.kind == "N":
        text = f"{value:.{column.decimals}f}" if column.decimals else str(value)
        return text.encode().rjust(column.width, b" ")
    if column.kind == "I":
        return struct.pack("<i", value)
    if column.kind == "B":
        return struct.pack("<d", value)
    if column.kind == "Y":
        return struct.pack("<q", round(value * 10000))
    if column.kind == "T":
        return struct.pack("<ii", value.toordinal() - 1 + JULIAN_DAY_OF_ORDINAL_1, 12 * 3600 * 1000)
    raise ValueError(column.kind)


def table_bytes(version, columns, rows, after=EOF):
    """A table of `version`; `rows` are lists of values (Null for a null one). A table with nullable columns gets
    the null flags field (type 0) last, one bit per nullable column in order."""
    nullable = [c for c in columns if c.nullable]
    stored = list(columns)
    if nullable:
        stored.append(Column("_NullFlags", "0", (len(nullable) + 7) // 8))
    length = 1 + sum(c.width for c in stored)
    header_length = 32 + 32 * len(stored) + 1 + (263 if version in LATER_KINDS else 1)
    body = bytearray(struct.pack("<BBBBIHH20x", version, 124, 5, 1, len(rows), header_length, length))
    for c in stored:
        name = c.name.encode()
        low, high = (c.width & 0xFF, c.width >> 8) if c.kind == "C" else (c.width, c.decimals)
        flags = 0x05 if c.kind == "0" else NULLABLE if c.nullable else 0
        body += name + b"\0" * (11 - len(name)) + c.kind.encode() + b"\0" * 4 + bytes([low, high, flags]) + b"\0" * 13
    body += b"\r" + b"\0" * (header_length - len(body) - 1)
    for row in rows:
        body += b" "
        bits = 0
        for c, value in zip(columns, row):
            if c.nullable and isinstance(value, Null):
                bits |= 1 << nullable.index(c)
            body += encode(c, value, version)
        if nullable:
            body += bits.to_bytes(stored[-1].width, "little")
    return bytes(body) + after


def memo_file(extension):
    """An empty memo file: its header block only (a block size of 64 where the kind keeps one)."""
    header = bytearray(512)
    if extension == ".fpt":
        header[0:4] = struct.pack(">I", 8)
        header[6:8] = struct.pack(">H", 64)
    else:
        header[0:4] = struct.pack("<I", 1)
    return bytes(header)


class Project:
    """The companion tables of a project over the European places, their rows kept to compare with what an ordinary
    reader reads back."""

    def __init__(self, version=0x03, matrix_kind=("N", 4, 0), memo=None, nullable=False, mention_date=False,
                 names=None, values=symmetric, null_cells=(), null_mentions=(), cs2_after=EOF):
        self.version = version
        self.memo = MEMO_FILES.get(version) if memo is None else memo
        self.names = names or {"coocc.dbf": "coocc.dbf", "words.dbf": "words.dbf", "cs2.dbf": "cs2.dbf",
                               "geo.txt": "geo.txt"}
        places = len(EUROPE)
        kind, width, decimals = matrix_kind

        def cell(i, j):
            value = values(i, j)
            if (i, j) in null_cells or (j, i) in null_cells:
                return Null(99)
            return value + 0.5 if kind in "BY" and decimals and value else value

        memo_column = [Column("NOTES", "M", 4 if version in LATER_KINDS else 10)] if self.memo else []
        self.tables = {
            "words.dbf": ([Column("WORD", "C", 40, nullable=nullable), Column("VARNAME", "C", 10, nullable=nullable)]
                          + memo_column,
                          [[p[2], f"C{k + 1:03d}"] + [None] * len(memo_column) for k, p in enumerate(EUROPE)]),
            "coocc.dbf": ([Column(f"C{k + 1:03d}", kind, width, decimals, nullable=nullable) for k in range(places)]
                          + memo_column,
                          [[cell(i, j) for i in range(places)] + [None] * len(memo_column) for j in range(places)]),
            "cs2.dbf": ([Column("DOC", "N", 4), Column("COUNTRY", "C", 30, nullable=nullable)]
                        + ([Column("SEEN", "T", 8)] if mention_date else []) + memo_column,
                        [[k + 1, Null(name) if k in null_mentions else name]
                         + ([datetime.date(2024, 2, 29) + datetime.timedelta(days=k)] if mention_date else [])
                         + [None] * len(memo_column)
                         for k, name in enumerate(p[2] for n, p in enumerate(EUROPE) for _ in range(n % 4 + 1))]),
        }
        self.cs2_after = cs2_after

    def write(self, scratch):
        for table, (columns, rows) in self.tables.items():
            name = self.names[table]
            scratch.write(name, table_bytes(self.version, columns, rows, self.cs2_after if table == "cs2.dbf" else EOF))
            if self.memo:
                scratch.write(name[:-4] + (self.memo.upper() if name[-4:].isupper() else self.memo),
                              memo_file(self.memo))
        scratch.write(self.names["geo.txt"], geocoder_text(EUROPE))


def reader_rows(path):
    """The records an ordinary dBase reader reads, as dictionaries; None without the reader."""
    python = shutil.which("python3", path="/usr/bin")
    if python is None:
        return None
    script = ("import sys, dbfread\n"
              "for r in dbfread.DBF(sys.argv[1], encoding='utf-8'): print(repr(dict(r)))\n")
    result = subprocess.run([python, "-c", script, str(path)], capture_output=True)
    if b"No module named" in result.stderr:
        return None
    check(result.returncode == 0, f"dbfread failed on {path.name}: {result.stderr.decode(errors='replace')}")
    import decimal  # noqa: F401  (the reader's currency values are printed as Decimal)
    return [eval(line, {"Decimal": decimal.Decimal, "datetime": datetime}) for line in result.stdout.decode().splitlines()]


def check_reader_reads(scratch, project):
    """python3-dbfread reads each table back with the values written (a null one as the reader shows it)."""
    for table, (columns, rows) in project.tables.items():
        read = reader_rows(scratch.path / project.names[table])
        if read is None:
            return
        check(len(read) == len(rows), f"dbfread reads {len(read)} records of {table}, written {len(rows)}")
        for record, row in zip(read, rows):
            for column, value in zip(columns, row):
                if column.kind == "M" or value is None or isinstance(value, Null):
                    continue
                got = record[column.name]
                if column.kind == "T":
                    got = got.date()
                elif column.kind in "NIBY":
                    got = float(got)
                    value = float(value)
                check(got == value, f"dbfread reads {column.name} of {table} as {got!r}, written {value!r}")


def checksums(scratch):
    return {p.name: hashlib.sha256(p.read_bytes()).hexdigest() for p in scratch.path.iterdir() if p.is_file()}


def complete(project, typed="geo.txt"):
    """A complete run, compared with the model; the tables read back by an ordinary reader; every file the run does
    not write (companion tables in any case, memo files) left as it was."""
    def case(scratch):
        project.write(scratch)
        for table in project.tables:
            refusal = model.open_refusal(scratch.path / project.names[table])
            check(refusal is None, f"the model refuses {table}: {refusal!r}")
        check_reader_reads(scratch, project)
        before = checksums(scratch)
        harness.complete_case(scratch, typed)
        after = checksums(scratch)
        check(all(after.get(name) == digest for name, digest in before.items()), "a file the run only reads changed")
    return case


def trace(*levels):
    return b"".join(b"\r\nCalled from " + level + b"  " for level in levels)


def refused(setup, message, note, levels, typed=None):
    """An alert at the open, answered Quit: status 1, message and trace on standard error, nothing read changed."""
    def case(scratch):
        setup(scratch)
        before = checksums(scratch)
        companions = scratch.checksums()
        program = Program(scratch.path)
        if typed is not None:
            program.wait_prompt()
            program.send(typed + b"\r")
        program.wait_for(message.split(b"  ", 1)[1], what=message)
        program.wait_for(note, what=note)
        program.send(b"\r")
        check_failed_run(scratch, program, program.finish(), b"\r\n" + message + b" " + note + trace(*levels),
                         companions)
        check(checksums(scratch).items() >= before.items(), "a file the program only reads changed")
    return case


def later_layout(scratch):
    """coocc.dbf saved in the later layout: 68 header bytes, 48-byte descriptors."""
    Project().write(scratch)
    head = bytearray(68)
    head[0] = 0x04
    columns = [(f"C{k + 1:03d}".encode(), b"N", 4) for k in range(len(EUROPE))]
    header_length = 68 + 48 * len(columns) + 1
    head[8:12] = struct.pack("<HH", header_length, 1 + 4 * len(columns))
    head[32:40] = b"DBWINUS0"
    for name, letter, width in columns:
        descriptor = bytearray(48)
        descriptor[:len(name)] = name
        descriptor[32:34] = letter + bytes([width])
        head += descriptor
    records = b"".join(b" " + b"".join(b"%4d" % symmetric(i, j) for i in range(len(columns))) for j in range(len(columns)))
    scratch.write("coocc.dbf", bytes(head) + b"\r" + records + EOF)
    message = model.open_refusal(scratch.path / "coocc.dbf")
    check(message is not None, "the model reads a table of the later layout")


def with_names(**names):
    base = {"coocc.dbf": "coocc.dbf", "words.dbf": "words.dbf", "cs2.dbf": "cs2.dbf", "geo.txt": "geo.txt"}
    base.update({key.replace("_", "."): value for key, value in names.items()})
    return base


def two_spellings(table, first, second):
    def setup(scratch):
        Project(names=with_names(**{table.replace(".", "_"): first})).write(scratch)
        shutil.copyfile(scratch.path / first, scratch.path / second)
    return setup


# An old copy of the mentions after the end-of-file byte (a table cut shorter in place leaves them): one record of
# Paris, shifted by the end-of-file byte, which must not count.
STALE_MENTION = b"   9" + b"Paris".ljust(30)

CASES = [(f"version_{version:02x}", complete(Project(version=version))) for version in ALL_VERSIONS] + [
    ("integer_matrix", complete(Project(version=0x30, matrix_kind=("I", 4, 0)))),
    ("double_matrix", complete(Project(version=0x30, matrix_kind=("B", 8, 0)))),
    ("double_matrix_with_fractions", complete(Project(version=0x30, matrix_kind=("B", 8, 2)))),
    ("currency_matrix", complete(Project(version=0x30, matrix_kind=("Y", 8, 4)))),
    ("null_flags", complete(Project(version=0x30, nullable=True))),
    ("null_cells_and_mentions", complete(Project(version=0x30, nullable=True, null_cells={(0, 1), (2, 5)},
                                                 null_mentions={0, 3}))),
    ("mentions_with_a_date_and_time", complete(Project(version=0x30, mention_date=True))),
    ("stale_records_after_the_end", complete(Project(cs2_after=EOF + STALE_MENTION + b"\0" * 40))),
    ("tables_in_upper_case", complete(Project(names=with_names(coocc_dbf="COOCC.DBF", words_dbf="WORDS.DBF",
                                                               cs2_dbf="CS2.DBF")))),
    ("memo_tables_in_upper_case", complete(Project(version=0x8B, names=with_names(
        coocc_dbf="COOCC.DBF", words_dbf="WORDS.DBF", cs2_dbf="CS2.DBF")))),
    ("answer_in_upper_case", complete(Project(names=with_names(geo_txt="GEO.TXT")))),
    ("answer_typed_in_upper_case", complete(Project(), typed="GEO.TXT")),
    ("later_layout_refused", refused(later_layout, b"Error DBFNTX/1013  Table layout not supported: coocc.dbf",
                                     b"(dBase 7: save it as dBase III or IV)", (b"DBUSEAREA(0)", b"TAMBRIX(4)"))),
    ("table_in_two_spellings", refused(two_spellings("cs2.dbf", "CS2.DBF", "Cs2.dbf"),
                                       b"Error DBFNTX/1001  Open error: cs2.dbf", b"(found as CS2.DBF and Cs2.dbf)",
                                       (b"DBUSEAREA(0)", b"TAMBRIX(8)"))),
    ("answer_in_two_spellings", refused(two_spellings("geo.txt", "GEO.TXT", "Geo.TXT"),
                                        b"Error DELIM/1001  Open error: geo.txt", b"(found as GEO.TXT and Geo.TXT)",
                                        (b"__DBAPP(0)", b"__DBDELIM(0)", b"TAMBRIX(56)"), typed=b"geo.txt")),
]

if __name__ == "__main__":
    sys.exit(harness.main(CASES))
