"""Tables that do not belong together, as people really have them, through the real program in one table: a matrix
of another length (a totals row, an earlier run's, a copy cut short), rows or places in another order (a table
sorted in a browser or a spreadsheet), a matrix that is no co-occurrence (directed counts, numbers too wide for
their field, negative scores), a VARNAME of no column, a header the reading does not know, an answer whose name was
mistyped. Each is refused at the import with its alert and note (exit status 1, the earlier map byte for byte in
place, geo.dbf without a place, the companion tables unchanged); answered Default it gives the map the tables make
unchecked; Retry after mending reads everything again. Headers as exports write them, and a place the geocoder named
otherwise, are read right.

Every row's alert is also what the model (model.py) finds on its own; the program's and the model's header words are
compared.
"""

import datetime
import re
import sys
import unicodedata
from collections import namedtuple

import harness
import model
from fixtures import EUROPE, geocoder_text, symmetric, write_project
from harness import Program, check
from model import Field, dbf_bytes
from test_table_forms import Project as LaterKinds

PREVIOUS_MAP = b"<kml>the previous map</kml>\r\n"
IMPORT_TRACE = b"".join(b"\r\nCalled from " + level + b"  " for level in (b"__DBAPP(0)", b"__DBDELIM(0)",
                                                                             b"TAMBRIX(56)"))
PLACES = len(EUROPE)
NAMES = [name for _, _, name in EUROPE]


# ---------------------------------------------------------------------------------------------------------------
# The tables, as the companion program leaves them and as they are then changed

def matrix_fields(extra=()):
    return [Field(f"C{k + 1:03d}", "N", 4) for k in range(PLACES)] + list(extra)


def matrix_rows(values):
    """Row j of the matrix: the value of place i's column for every i (0-based), as write_project writes it."""
    return [[values(i, j) for i in range(PLACES)] for j in range(PLACES)]


def with_matrix(rows, fields=None):
    def setup(scratch):
        write_project(scratch, EUROPE, symmetric)
        scratch.write("coocc.dbf", dbf_bytes(fields or matrix_fields(), rows))
    return setup


def totals_row():
    rows = matrix_rows(symmetric)
    return rows + [[sum(row[i] for row in rows) for i in range(PLACES)]]


def cut_inside_a_record(scratch):
    # A copy that failed: the file ends three bytes before its last record does (and its end-of-file byte).
    write_project(scratch, EUROPE, symmetric)
    data = (scratch.path / "coocc.dbf").read_bytes()
    scratch.write("coocc.dbf", data[:-4])


def padded_with_zeros(scratch):
    # Tables written without their end-of-file byte, then copied in whole blocks of 512 bytes padded with zeros.
    write_project(scratch, EUROPE, symmetric)
    for name in ("coocc.dbf", "words.dbf", "cs2.dbf"):
        data = (scratch.path / name).read_bytes()[:-1]
        scratch.write(name, data + bytes(-len(data) % 512))


def words_sorted_by_word(scratch):
    # Sorted by WORD in a table browser, each VARNAME moving with its word; the matrix and the answer were not.
    write_project(scratch, EUROPE, symmetric)
    words = sorted(zip(NAMES, [f"C{k + 1:03d}" for k in range(PLACES)]))
    scratch.write("words.dbf", dbf_bytes([Field("WORD", "C", 40), Field("VARNAME", "C", 10)],
                                         [[name, varname] for name, varname in words]))


def matrix_sorted_by_label(scratch):
    # The companion program's label column beside the counts, and the rows sorted by it.
    write_project(scratch, EUROPE, symmetric)
    rows = [row + [name] for row, name in zip(matrix_rows(symmetric), NAMES)]
    scratch.write("coocc.dbf", dbf_bytes(matrix_fields([Field("LABEL", "C", 20)]), sorted(rows, key=lambda r: r[-1])))


def directed(i, j):
    """How often place j follows place i: the pairs' counts one way, other counts the other way."""
    return 0 if i == j else symmetric(i, j) + (i > j) * (1 + (i + j) % 2)


def scores(i, j):
    """Association scores of the pairs, below 0 where two places meet less often than chance."""
    return 0 if i == j else symmetric(i, j) - 3


def cell(j, i, text):
    """The matrix with `text` written in row j, column i (0-based) and in row i, column j: still symmetric."""
    rows = matrix_rows(symmetric)
    rows[j][i] = rows[i][j] = text
    return rows


def varnames_with(index, varname):
    def setup(scratch):
        varnames = [f"C{k + 1:03d}" for k in range(PLACES)]
        varnames[index] = varname
        write_project(scratch, EUROPE, symmetric, varnames=varnames)
    return setup


def answer(data):
    def setup(scratch):
        write_project(scratch, EUROPE, symmetric)
        scratch.write("geo.txt", data)
    return setup


def headed(header, order, delimiter=b","):
    """The answer under `header`, each place's values in `order` (of "lat", "lon", "name")."""
    lines = [header.encode()]
    for latitude, longitude, name in EUROPE:
        value = {"lat": latitude, "lon": longitude, "name": name}
        lines.append(delimiter.join(value[column].encode() for column in order))
    return b"".join(line + b"\r\n" for line in lines)


def sorted_by_name(data):
    lines = data.split(b"\r\n")
    return b"\r\n".join([lines[0]] + sorted(lines[1:-1], key=lambda line: line.split(b",")[2]) + [b""])


def renamed_by_the_geocoder(scratch):
    # The place list said Bombay; the geocoder answered with the name it knows the city by.
    places = EUROPE[:3] + [("19.0759837", "72.8776559", "Mumbai")] + EUROPE[4:]
    write_project(scratch, EUROPE[:3] + [("19.0759837", "72.8776559", "Bombay")] + EUROPE[4:], symmetric)
    scratch.write("geo.txt", geocoder_text(places))


# A place whose name has letters beyond Latin-1 and an accent (Łódź), beside Zürich.
NAMED_APART = EUROPE[:1] + [("51.7592485", "19.4559833", "Łódź")] + EUROPE[2:]


def words_spelled(spelling, swapped=False):
    """words.dbf's WORDs spelled otherwise than the answer's names though equal as text (in upper case, or with
    their accents as combining marks); `swapped`: the answer's Łódź and Zürich trade lines."""
    def setup(scratch):
        write_project(scratch, NAMED_APART, symmetric)
        scratch.write("words.dbf", dbf_bytes([Field("WORD", "C", 40), Field("VARNAME", "C", 10)],
                                             [[spelling(name), f"C{k + 1:03d}"]
                                              for k, (_, _, name) in enumerate(NAMED_APART)]))
        if swapped:
            places = list(NAMED_APART)
            places[1], places[5] = places[5], places[1]
            scratch.write("geo.txt", geocoder_text(places))
    return setup


def windows_1252_answer_swapped(scratch):
    """An answer saved in Windows-1252, Paris and Zürich trading lines."""
    write_project(scratch, EUROPE, symmetric)
    places = [(lat, lon, name.encode("cp1252")) for lat, lon, name in EUROPE]
    places[2], places[5] = places[5], places[2]
    scratch.write("geo.txt", geocoder_text(places))


def decomposed(name):
    return unicodedata.normalize("NFD", name)


def dos_words_renamed_by_the_geocoder(scratch):
    # words.dbf from a DOS program, in code page 850 and marked so (byte 29); the geocoder answered Zurich.
    write_project(scratch, EUROPE, symmetric)
    table = bytearray(dbf_bytes([Field("WORD", "C", 40), Field("VARNAME", "C", 10)],
                                [[name.encode("cp850"), f"C{k + 1:03d}"] for k, name in enumerate(NAMES)]))
    table[29] = 0x02
    scratch.write("words.dbf", bytes(table))
    scratch.write("geo.txt", geocoder_text(EUROPE[:5] + [(*EUROPE[5][:2], "Zurich")]))


# The points of EUROPE as the document writes them: longitude, latitude, five decimals.
EUROPE_POINTS = [b"4.89517, 52.37022", b"4.35171, 50.85034", b"2.35222, 48.85661", b"151.20930, -33.86882",
                 b"-122.41941, 37.77493", b"8.54169, 47.37689"]


# ---------------------------------------------------------------------------------------------------------------
# The table

Row = namedtuple("Row", "name setup alert reply points summary", defaults=(None, None, None, None))
# setup(scratch): the project, geo.txt among it; alert: the first line of the alert with its note, which without a
# reply is what standard error holds after Quit; reply: "default" or "retry" (after the companion program's tables
# and answer are put back), in a terminal; points: the coordinates of every point, in order; summary: a part the
# closing line must end with.

ROWS = [
    # The matrix another length than the word table.
    Row("totals_row_under_the_matrix", with_matrix(totals_row()),
        b"Error TAMBRIX/4  Rows not matching words.dbf: coocc.dbf (7 rows, 6 records)"),
    Row("totals_row_default", with_matrix(totals_row()),
        b"Error TAMBRIX/4  Rows not matching words.dbf: coocc.dbf (7 rows, 6 records)", "default"),
    Row("totals_row_mended_and_retried", with_matrix(totals_row()),
        b"Error TAMBRIX/4  Rows not matching words.dbf: coocc.dbf (7 rows, 6 records)", "retry"),
    Row("matrix_of_an_earlier_run", with_matrix(matrix_rows(symmetric)[:5]),
        b"Error TAMBRIX/4  Rows not matching words.dbf: coocc.dbf (5 rows, 6 records)"),
    Row("matrix_cut_inside_a_record", cut_inside_a_record,
        b"Error TAMBRIX/4  Rows not matching words.dbf: coocc.dbf (5 rows, 6 records)"),
    Row("tables_padded_with_zeros", padded_with_zeros, points=EUROPE_POINTS),
    # Rows or places in another order.
    Row("words_sorted_by_word", words_sorted_by_word,
        b"Error TAMBRIX/6  Matrix not symmetric: coocc.dbf (row 1, column C005: 0; row 4, column C001: 7)"),
    Row("matrix_sorted_by_a_label", matrix_sorted_by_label,
        b"Error TAMBRIX/6  Matrix not symmetric: coocc.dbf (row 1, column C004: 7; row 4, column C001: 0)"),
    Row("answer_sorted_by_name", answer(sorted_by_name(geocoder_text(EUROPE))),
        b"Error TAMBRIX/8  Places in another order than words.dbf: geo.txt (line 5: San Francisco is record 5 there)"),
    Row("answer_swapped_words_in_upper_case", words_spelled(str.upper, swapped=True),
        b"Error TAMBRIX/8  Places in another order than words.dbf: geo.txt (line 3: Z\xc3\xbcrich is record 6 there)"),
    Row("answer_swapped_words_decomposed", words_spelled(decomposed, swapped=True),
        b"Error TAMBRIX/8  Places in another order than words.dbf: geo.txt (line 3: Z\xc3\xbcrich is record 6 there)"),
    Row("answer_swapped_words_decomposed_default", words_spelled(decomposed, swapped=True),
        b"Error TAMBRIX/8  Places in another order than words.dbf: geo.txt (line 3: Z\xc3\xbcrich is record 6 there)",
        "default"),
    Row("answer_in_windows_1252_swapped", windows_1252_answer_swapped,
        b"Error TAMBRIX/8  Places in another order than words.dbf: geo.txt (line 4: Z\xc3\xbcrich is record 6 there)"),
    Row("answer_sorted_by_name_default", answer(sorted_by_name(geocoder_text(EUROPE))),
        b"Error TAMBRIX/8  Places in another order than words.dbf: geo.txt (line 5: San Francisco is record 5 there)",
        "default"),
    # A matrix that is no co-occurrence.
    Row("directed_counts", with_matrix(matrix_rows(directed)),
        b"Error TAMBRIX/6  Matrix not symmetric: coocc.dbf (row 1, column C002: 8; row 2, column C001: 6)"),
    Row("directed_counts_default", with_matrix(matrix_rows(directed)),
        b"Error TAMBRIX/6  Matrix not symmetric: coocc.dbf (row 1, column C002: 8; row 2, column C001: 6)",
        "default"),
    Row("count_too_wide_for_its_field", with_matrix(cell(2, 4, "****")),
        b"Error TAMBRIX/7  Not a count: coocc.dbf (row 3, column C005: ****)"),
    Row("negative_association_scores", with_matrix(matrix_rows(scores)),
        b"Error TAMBRIX/7  Not a count: coocc.dbf (row 1, column C003: -3)"),
    Row("negative_association_scores_default", with_matrix(matrix_rows(scores)),
        b"Error TAMBRIX/7  Not a count: coocc.dbf (row 1, column C003: -3)", "default"),
    # The same in binary matrices of the later kinds, read by their numbers.
    Row("negative_scores_in_a_double_matrix", LaterKinds(version=0x30, matrix_kind=("B", 8, 0), values=scores).write,
        b"Error TAMBRIX/7  Not a count: coocc.dbf (row 1, column C003: -3)"),
    Row("directed_counts_in_an_integer_matrix", LaterKinds(version=0x30, matrix_kind=("I", 4, 0), values=directed).write,
        b"Error TAMBRIX/6  Matrix not symmetric: coocc.dbf (row 1, column C002: 8; row 2, column C001: 6)"),
    # A VARNAME of no column: in the middle, and as the last place, whose column the link walk never reads.
    Row("varname_mistyped", varnames_with(2, "C0O3"),
        b"Error TAMBRIX/5  Column not in coocc.dbf: C0O3 (words.dbf record 3)"),
    Row("varname_of_the_last_place", varnames_with(5, "V6"),
        b"Error TAMBRIX/5  Column not in coocc.dbf: V6 (words.dbf record 6)"),
    Row("varname_of_the_last_place_default", varnames_with(5, "V6"),
        b"Error TAMBRIX/5  Column not in coocc.dbf: V6 (words.dbf record 6)", "default"),
    # Headers as exports write them, the longitude first: read right.
    Row("gis_export_x_y_name", answer(headed("X,Y,NAME", ("lon", "lat", "name"))), points=EUROPE_POINTS),
    Row("german_spreadsheet", answer(headed("Länge;Breite;Ort", ("lon", "lat", "name"), b";")), points=EUROPE_POINTS),
    Row("datum_after_the_words",
        answer(headed("Longitude (WGS84),Latitude (WGS84),Name", ("lon", "lat", "name"))), points=EUROPE_POINTS),
    Row("units_after_the_words", answer(headed("name,lat_deg,LON_DD", ("name", "lat", "lon"))), points=EUROPE_POINTS),
    Row("columns_a_gis_adds", answer(headed("NAME,POINT_X,POINT_Y", ("name", "lon", "lat"))), points=EUROPE_POINTS),
    Row("biodiversity_record_names",
        answer(headed("locality,decimalLongitude,decimalLatitude", ("name", "lon", "lat"))), points=EUROPE_POINTS),
    # A header the reading does not know: refused, never guessed.
    Row("header_of_unknown_words", answer(headed("E,N,Name", ("lon", "lat", "name"))),
        b"Error TAMBRIX/9  Header not understood: geo.txt (line 1)"),
    Row("header_of_unknown_words_default", answer(headed("E,N,Name", ("lon", "lat", "name"))),
        b"Error TAMBRIX/9  Header not understood: geo.txt (line 1)", "default"),
    # Words equal to the answer's names as text, though not as bytes: in order, and not named otherwise.
    Row("words_in_upper_case", words_spelled(str.upper), 
        summary=b", 8 lines, 2 never mentioned in cs2.dbf (Amsterdam, San Francisco)"),
    Row("words_decomposed", words_spelled(decomposed), 
        summary=b", 8 lines, 2 never mentioned in cs2.dbf (Amsterdam, San Francisco)"),
    # A place the geocoder named otherwise: no alert; the closing line names it.
    Row("place_named_otherwise", renamed_by_the_geocoder,
        summary=b", 1 named otherwise than in words.dbf (Bombay: Mumbai)"),
    Row("place_named_otherwise_in_a_dos_word_table", dos_words_renamed_by_the_geocoder,
        summary=b", 1 named otherwise than in words.dbf (Z\xc3\xbcrich: Zurich)"),
]


def set_up(scratch, row):
    row.setup(scratch)
    scratch.write("vorlaxen.kml", PREVIOUS_MAP)


def modelled(scratch, row):
    """The model's expectations, which must agree with the row about the run being refused and how."""
    expected = model.Expected(scratch.path, "geo.txt", harness.constants())
    got = expected.failure.stderr() if expected.failure else None
    check(got == (b"\r\n" + row.alert + IMPORT_TRACE if row.alert else None), f"the model disagrees: {got!r}")
    return expected


def check_refused(scratch, status, stderr, alert, before, dates):
    check(status == 1, f"exit status {status}, expected 1; stderr {stderr!r}")
    wanted = b"\r\n" + alert + IMPORT_TRACE
    check(stderr == wanted, f"standard error\n  got      {stderr!r}\n  expected {wanted!r}")
    check((scratch.path / "vorlaxen.kml").read_bytes() == PREVIOUS_MAP, "the previous map was replaced")
    harness.check_table(scratch.path / "geo.dbf", lambda date: model.geo_dbf([], date), dates, "geo.dbf with no place")
    for name in ("temp.txt", "vorlaxen.txt"):
        check(not (scratch.path / name).exists(), f"{name} written although the import failed")
    check(scratch.checksums() == before, "a companion table changed")


def piped(scratch, row):
    """FILE on the command line, no terminal: the map, or the alert answered Quit by the end of input."""
    expected = modelled(scratch, row)
    before = scratch.checksums()
    started = datetime.date.today()
    status, stdout, stderr = harness.run_piped(scratch.path, ["geo.txt"])
    dates = {started, datetime.date.today()}
    if row.alert is not None:
        check_refused(scratch, status, stderr, row.alert, before, dates)
        return
    check(status == 0 and stderr == b"", f"exit status {status}; stderr {stderr!r}")
    harness.check_table(scratch.path / "geo.dbf", expected.geo_dbf, dates)
    harness.check_bytes(scratch.path / "vorlaxen.kml", expected.kml())
    check(stdout == harness.document_summary(scratch.path) + b"\n", f"closing line {stdout!r}")
    if row.summary is not None:
        check(stdout.endswith(row.summary + b"\n"), f"closing line {stdout!r}, expected to end {row.summary!r}")


def in_a_terminal(scratch, row):
    """The alert in its box with its note and the three choices, answered as the row says."""
    modelled(scratch, row)
    description = row.alert.split(b"  ", 1)[1].split(b":", 1)[0]
    # Every ";" of an alert's text breaks its line in the box.
    note = (b"(" + row.alert.rsplit(b" (", 1)[1]).split(b"; ")
    program = Program(scratch.path, arguments=["geo.txt"])
    for text in (description, *note, b"Quit", b"Retry", b"Default"):
        program.wait_for(text, what=text)
    if row.reply == "retry":
        write_project(scratch, EUROPE, symmetric)
        expected = model.Expected(scratch.path, "geo.txt", harness.constants())
    else:
        expected = model.Expected(scratch.path, "geo.txt", harness.constants(), checked=False)
    before = scratch.checksums()
    program.send(row.reply[0].encode())
    harness.check_complete_run(scratch, program, program.finish(), expected, before)


def check_points(scratch, points):
    kml = (scratch.path / "vorlaxen.kml").read_bytes()
    shown = re.findall(rb"<coordinates>([^<]*)</coordinates>\r\n       </Point>", kml)
    check(shown == points, f"points on the map {shown}, expected {points}")


def case(row):
    def run(scratch):
        set_up(scratch, row)
        (in_a_terminal if row.reply else piped)(scratch, row)
        if row.points is not None:
            check_points(scratch, row.points)
    return run


def mistyped_answer_name(scratch):
    """A typo in the answer's name, its Open error answered Default: an answer of no place, which the count refuses;
    Quit leaves the earlier map as it was."""
    set_up(scratch, Row("", lambda s: write_project(s, EUROPE, symmetric)))
    before = scratch.checksums()
    program = Program(scratch.path, arguments=["geo.tx"])
    program.wait_for(b"Open error: geo.tx", what="the open error")
    program.send(b"d")
    for text in (b"Places not matching words.dbf:", b"(0 places, 6 records)", b"Default"):
        program.wait_for(text, what=text)
    program.send(b"q")
    status = program.finish()
    check(status == 1, f"exit status {status}")
    wanted = b"\r\nError TAMBRIX/3  Places not matching words.dbf: geo.tx (0 places, 6 records)" + IMPORT_TRACE
    check(program.stderr() == wanted, f"standard error {program.stderr()!r}")
    check((scratch.path / "vorlaxen.kml").read_bytes() == PREVIOUS_MAP, "the previous map was replaced")
    check(scratch.checksums() == before, "a companion table changed")


def program_words(name):
    """The words the program knows a coordinate's column by, from its source."""
    text = (harness.SOURCE_DIR / "src/run/geocoder_answer.h").read_text(encoding="utf-8")
    body = re.search(r"k" + name + r"Words\[\] = \{([^}]*)\}", text)
    check(body is not None, f"k{name}Words not found in geocoder_answer.h")
    return tuple(re.findall(r'"([^"]*)"', body[1]))


def header_words_agree(scratch):
    for name, words in (("Latitude", model.LATITUDE_HEADINGS), ("Longitude", model.LONGITUDE_HEADINGS)):
        check(program_words(name) == words, f"the program's {name.lower()} words {program_words(name)}, the model's "
                                            f"{words}")


CASES = [(row.name, case(row)) for row in ROWS] + [
    ("mistyped_answer_name", mistyped_answer_name),
    ("header_words_agree", header_words_agree),
]

if __name__ == "__main__":
    sys.exit(harness.main(CASES))
