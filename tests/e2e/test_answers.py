"""Geocoder answers as people really have them, through the real program, in one table: saved by a spreadsheet or
another tool (semicolons, tabs, decimal commas, UTF-16, other columns, other line ends, other number forms), or
wrong for the project (a place missing, one too many, another project's answer, an empty file, an error page).

An answer the import's check lets through must give the model's map, byte for byte, and for some rows the points,
names and link widths the row spells out. An answer it refuses must stop the run at the import with the row's
alert on standard error (exit status 1), before geo.dbf receives a place and with the previous vorlaxen.kml as it
was. Most rows name FILE on the command line without a terminal, where the end of input answers the alert with
Quit; the rows answering Retry and Default run in a terminal. The companion tables never change.
"""

import datetime
import decimal
import math
import re
import sys
from collections import namedtuple

import harness
import model
from fixtures import geocoder_text, write_project
from harness import Program, check

PREVIOUS_MAP = b"<kml>the previous map</kml>\r\n"
IMPORT_TRACE = b"".join(b"\r\nCalled from " + level + b"  " for level in (b"__DBAPP(0)", b"__DBDELIM(0)",
                                                                             b"TAMBRIX(56)"))

AMSTERDAM = ("52.3702157", "4.8951679", "Amsterdam")
BRUSSEL = ("50.8503396", "4.3517103", "Brussel")
PARIS = ("48.856614", "2.3522219", "Paris")
ZURICH = ("47.3768866", "8.541694", "Zürich")
SAN_FRANCISCO = ("37.7749295", "-122.4194155", "San Francisco")
FIVE = [AMSTERDAM, BRUSSEL, PARIS, ZURICH, SAN_FRANCISCO]
# The points of FIVE as the document writes them: longitude, latitude, each with five decimals.
# Every place of FIVE mentioned once, as the answer writes it.
MENTIONED_ONCE = [name for _, _, name in FIVE]
FIVE_POINTS = [(b"4.89517, 52.37022", "Amsterdam"), (b"4.35171, 50.85034", "Brussel"), (b"2.35222, 48.85661", "Paris"),
               (b"8.54169, 47.37689", "Zürich"), (b"-122.41941, 37.77493", "San Francisco")]


def values(i, j):
    """Every pair of places co-occurs, each pair with its own count, so a place moved shows in the widths."""
    return 0 if i == j else 1 + 5 * min(i, j) + max(i, j)


def expected_links(names):
    """(description, width) of every link between the places, in the document's order."""
    return [(f"{names[i]}---{names[j]}".encode(), f"{math.log(values(i, j) + 1):.2f}".encode())
            for i in range(len(names)) for j in range(i + 1, len(names))]


# ---------------------------------------------------------------------------------------------------------------
# Answers

def lines(places, columns=("latitude", "longitude", "name"), delimiter=b",", number=lambda text: text.encode()):
    """A header line naming the columns, then one line per place; `number` writes a coordinate."""
    def value(column, place):
        latitude, longitude, name = place
        return {"latitude": number(latitude), "longitude": number(longitude), "name": name.encode(),
                "type": b"locality"}[column]
    return ([delimiter.join(column.encode() for column in columns)] +
            [delimiter.join(value(column, place) for column in columns) for place in places])


def joined(text_lines, line_end=b"\r\n"):
    return b"".join(line + line_end for line in text_lines)


def shaped(**options):
    return lambda places: joined(lines(places, **options))


def line_ends(line_end):
    return lambda places: geocoder_text(places, line_end=line_end)


def utf16(byte_order):
    mark, codec = {"little": (b"\xff\xfe", "utf-16-le"), "big": (b"\xfe\xff", "utf-16-be")}[byte_order]
    return lambda places: mark + geocoder_text(places).decode("utf-8").encode(codec)


def decimal_comma(text):
    return text.replace(".", ",").encode()


def quoted_decimal_comma(text):
    return b'"' + decimal_comma(text) + b'"'


def exponent(text):
    """As a numerical tool saves a double: 18 digits after the point and an exponent."""
    return b"%.18e" % float(text)


def no_break_space(text):
    return b"\xc2\xa0" + text.encode()


def degrees_minutes_seconds(places):
    data = geocoder_text(places)
    return data.replace(b"47.3768866,8.541694,", b"47\xc2\xb022'36.8\"N,8\xc2\xb032'30.1\"E,")


def sexagesimal(text, seconds):
    """A decimal coordinate's magnitude in degrees and minutes (or minutes and seconds), to a receiver's precision."""
    value = abs(decimal.Decimal(text.decode()))
    degrees = int(value)
    minutes = (value - degrees) * 60
    if not seconds:
        return b"%d %06.3f" % (degrees, minutes)
    return b"%d\xc2\xb0%02d'%04.1f\"" % (degrees, int(minutes), (minutes - int(minutes)) * 60)


def hemispheres(form):
    """Every coordinate with its hemisphere letter instead of a sign, written by `form(magnitude, letter)`."""
    def coordinate(text, letters):
        magnitude = text.lstrip("-")
        return form(magnitude.encode(), letters[1:] if text.startswith("-") else letters[:1])

    return lambda places: geocoder_text([(coordinate(lat, b"NS"), coordinate(lon, b"EW"), name)
                                         for lat, lon, name in places])


def receiver(places):
    # As a GPS receiver writes its waypoints: the letter first, degrees and decimal minutes.
    return hemispheres(lambda magnitude, letter: letter + sexagesimal(magnitude, False))(places)


def atlas(places):
    # Degrees, minutes and seconds with their signs, the letter after.
    return hemispheres(lambda magnitude, letter: sexagesimal(magnitude, True) + letter)(places)


def seconds_quoted_by_a_spreadsheet(places):
    # A spreadsheet saving a cell that holds a double quote puts the cell in quotes and doubles the quote: the
    # seconds' mark is then followed by the hemisphere letter, whose sign must not be lost.
    return geocoder_text(places).replace(
        b"47.3768866,8.541694,", b"\"47\xc2\xb022'36.8\"\"N\",\"8\xc2\xb032'30.1\"\"E\",").replace(
        b"37.7749295,-122.4194155,", b"\"37\xc2\xb046'29.7462\"\"N\",\"122\xc2\xb025'09.8958\"\" W\",")


def name_quoted_by_a_spreadsheet(places):
    return geocoder_text(places).replace(b'Zum "Goldenen" Hirsch,"Zum "Goldenen" Hirsch, XX"',
                                         b'"Zum ""Goldenen"" Hirsch","Zum ""Goldenen"" Hirsch, XX"')


def seconds_with_spaces(places):
    return geocoder_text(places).replace(b"47.3768866,8.541694,", b"47 22 36.8 N,8 32 30.1 E,")


def named_delimiter(places):
    return b"sep=;\r\n" + shaped(delimiter=b";", number=decimal_comma)(places)


def named_delimiter_as_a_row(places):
    # The line as a sheet's first row: the cell in double quotes, its empty neighbours after it.
    return b'"sep=|"|||\r\n' + shaped(delimiter=b"|")(places)


def utf16_unmarked(byte_order):
    return lambda places: geocoder_text(places).decode("utf-8").encode("utf-16-le" if byte_order == "little"
                                                                       else "utf-16-be")


def utf16_answers_joined(places):
    return utf16("little")(places[:2]) + utf16("little")(places[2:])


def nul_block_after_a_crash(places):
    return geocoder_text(places) + b"\0" * 4096


def utf16_and_odd_nul_bytes(places):
    return utf16("big")(places) + b"\0" * 511


def longitude_with_north(places):
    return geocoder_text(places).replace(b"50.8503396,4.3517103,", b"50.8503396 N,4.3517103 N,")


def minutes_of_sixty(places):
    return geocoder_text(places).replace(b"48.856614,", b"48 60.000 N,")


def coordinates_headed_alone(places):
    # The names have no heading: they are still the first column that is neither coordinate.
    return b"latitude,longitude\r\n" + geocoder_text(places, header=False)


def zero_padded(text):
    """As a fixed-width export writes a number: a sign always, zeros in front."""
    return (b"-000" + text[1:].encode()) if text.startswith("-") else b"+0000" + text.encode()


def without(index):
    return lambda places: geocoder_text(places[:index] + places[index + 1:])


def candidates_for_paris(places):
    # Paris, France and Paris, Texas: the geocoder gave both.
    return geocoder_text(places[:2] + [("33.6617962", "-95.555513", "Paris")] + places[2:])


def another_projects_answer(places):
    # 100,000 lines: the header and 99,999 places of some other project.
    return geocoder_text([(f"{40 + k % 20}.{k % 9973:04d}", f"{k % 30}.{k % 7919:04d}", f"Place {k}")
                          for k in range(99_999)])


def pasted_together(places):
    return geocoder_text(places[:3]) + geocoder_text(places[3:])


def error_page(places):
    return (b"<!DOCTYPE html>\n<html><head><title>503 Service Unavailable</title></head>\n"
            b"<body><h1>Service Unavailable</h1><p>Try again later, or contact the webmaster.</p></body></html>\n")


def latitude(index, value):
    def answer(places):
        changed = list(places)
        changed[index] = (value,) + places[index][1:]
        return geocoder_text(changed)
    return answer


def longitude_left_empty(places):
    return geocoder_text([(AMSTERDAM[0], "", AMSTERDAM[2])] + places[1:])


# ---------------------------------------------------------------------------------------------------------------
# The table

Row = namedtuple("Row", "name places answer alert reply points mentions code_page summary",
                 defaults=(None,) * 6)
# places: the project (one record each in words.dbf and coocc.dbf); answer(places): the bytes of geo.txt;
# alert: the first line of the alert, which without a reply is what standard error must hold after Quit;
# reply: "retry" (after the answer of the whole project is put in place) or "default", in a terminal;
# points: (coordinates, name) of every point of the map, in order, with the links between all of them;
# mentions: the COUNTRY of each record of cs2.dbf (else place k is mentioned k % 4 times), and code_page the mark
# its header's byte 29 holds; summary: what the closing line on standard output must end with.

ROWS = [
    # The project does not match the answer.
    Row("place_missing", [AMSTERDAM, PARIS], without(1),
        b"Error TAMBRIX/3  Places not matching words.dbf: geo.txt (1 place, 2 records)"),
    Row("two_candidates_for_one_place", [PARIS], candidates_for_paris,
        b"Error TAMBRIX/3  Places not matching words.dbf: geo.txt (2 places, 1 record)"),
    Row("another_projects_answer", FIVE, another_projects_answer,
        b"Error TAMBRIX/3  Places not matching words.dbf: geo.txt (99999 places, 5 records)"),
    Row("empty_file", FIVE, lambda places: b"",
        b"Error TAMBRIX/3  Places not matching words.dbf: geo.txt (0 places, 5 records)"),
    Row("header_only", FIVE, lambda places: geocoder_text([]),
        b"Error TAMBRIX/3  Places not matching words.dbf: geo.txt (0 places, 5 records)", "retry", FIVE_POINTS),
    # Saved by another program: read as it was meant.
    Row("semicolons", FIVE, shaped(delimiter=b";")),
    Row("tabs", FIVE, shaped(delimiter=b"\t", columns=("latitude", "longitude", "name", "type"))),
    Row("decimal_commas_with_semicolons", FIVE, shaped(delimiter=b";", number=decimal_comma), points=FIVE_POINTS),
    Row("utf16_little_endian", FIVE, utf16("little"), points=FIVE_POINTS),
    Row("utf16_big_endian", FIVE, utf16("big")),
    Row("name_latitude_longitude", FIVE, shaped(columns=("name", "latitude", "longitude"))),
    Row("longitude_latitude_name", FIVE, shaped(columns=("longitude", "latitude", "name")), points=FIVE_POINTS),
    Row("type_column_first", FIVE, shaped(columns=("type", "latitude", "longitude", "name"))),
    Row("cr_only_line_ends", FIVE, line_ends(b"\r")),
    Row("cr_cr_lf_line_ends", FIVE, line_ends(b"\r\r\n")),
    Row("exponents", FIVE, shaped(number=exponent), points=FIVE_POINTS),
    Row("quoted_decimal_commas", FIVE, shaped(number=quoted_decimal_comma)),
    Row("no_break_space_before_numbers", FIVE, shaped(number=no_break_space)),
    Row("zero_padded_numbers", FIVE, shaped(number=zero_padded), points=FIVE_POINTS),
    Row("coordinates_headed_alone", FIVE, coordinates_headed_alone, points=FIVE_POINTS),
    Row("two_answers_pasted_together", FIVE, pasted_together, points=FIVE_POINTS),
    Row("not_located_left_empty", [AMSTERDAM, ("", "", "Atlantis")] + FIVE[2:], geocoder_text),
    # Not an answer the map can be made of.
    # Exported the ways people export them.
    Row("named_delimiter", FIVE, named_delimiter, points=FIVE_POINTS),
    Row("named_delimiter_as_a_row", FIVE, named_delimiter_as_a_row),
    Row("hemisphere_letters_after", FIVE, hemispheres(lambda magnitude, letter: magnitude + b" " + letter),
        points=FIVE_POINTS),
    Row("hemisphere_letters_before", FIVE, hemispheres(lambda magnitude, letter: letter + b" " + magnitude)),
    Row("hemisphere_letters_without_space_in_lower_case",
        FIVE, hemispheres(lambda magnitude, letter: magnitude + letter.lower())),
    Row("degrees_and_decimal_minutes", FIVE, receiver),
    Row("degrees_minutes_seconds", FIVE, degrees_minutes_seconds, points=FIVE_POINTS),
    Row("degrees_minutes_seconds_everywhere", FIVE, atlas),
    Row("seconds_with_spaces", FIVE, seconds_with_spaces, points=FIVE_POINTS),
    Row("seconds_quoted_by_a_spreadsheet", FIVE, seconds_quoted_by_a_spreadsheet, points=FIVE_POINTS),
    Row("name_quoted_by_a_spreadsheet", FIVE[:3] + [(ZURICH[0], ZURICH[1], 'Zum "Goldenen" Hirsch')] + FIVE[4:],
        name_quoted_by_a_spreadsheet,
        points=FIVE_POINTS[:3] + [(FIVE_POINTS[3][0], 'Zum "Goldenen" Hirsch')] + FIVE_POINTS[4:]),
    Row("utf16_little_endian_without_mark", FIVE, utf16_unmarked("little"), points=FIVE_POINTS),
    Row("utf16_big_endian_without_mark", FIVE, utf16_unmarked("big")),
    Row("two_utf16_answers_joined", FIVE, utf16_answers_joined, points=FIVE_POINTS),
    Row("nul_block_after_a_crash", FIVE, nul_block_after_a_crash),
    Row("utf16_and_odd_nul_bytes", FIVE, utf16_and_odd_nul_bytes),
    # Mentions of a place written otherwise in cs2.dbf: each place mentioned once as written, Zürich twice more.
    Row("mentions_in_upper_case", FIVE, geocoder_text, mentions=MENTIONED_ONCE + ["ZÜRICH", "zürich"],
        summary=b", 2 mentions matched by case or spacing"),
    Row("mentions_padded", FIVE, geocoder_text, mentions=MENTIONED_ONCE + ["  Zürich", " Zürich"],
        summary=b", 2 mentions matched by case or spacing"),
    Row("mentions_with_a_tab_or_no_break_space", FIVE, geocoder_text,
        mentions=MENTIONED_ONCE + ["Zürich\t", "Zürich\u00a0", "\u00a0Zürich\r\n"],
        summary=b", 3 mentions matched by case or spacing"),
    Row("mentions_with_decomposed_accents", FIVE, geocoder_text, mentions=MENTIONED_ONCE + ["Zu\u0308rich"] * 2,
        summary=b", 2 mentions matched by case or spacing"),
    Row("mentions_in_windows_1252", FIVE, geocoder_text, mentions=MENTIONED_ONCE + [b"Z\xfcrich", b"Z\xdcRICH"],
        summary=b", 2 mentions matched by case or spacing"),
    Row("mentions_in_the_marked_code_page", FIVE, geocoder_text, mentions=MENTIONED_ONCE + [b"Z\x81rich"],
        code_page=0x02, summary=b", 1 mention matched by case or spacing"),
    Row("answer_in_windows_1252_mentions_in_utf8", FIVE[:3] + [(ZURICH[0], ZURICH[1], b"Z\xfcrich")] + FIVE[4:],
        geocoder_text, mentions=MENTIONED_ONCE, summary=b", 1 mention matched by case or spacing"),
    Row("mentions_of_another_name", FIVE, geocoder_text, mentions=MENTIONED_ONCE + ["Zurich", "Zuerich"],
        summary=b", 10 lines"),  # other names stay other names
    Row("saved_error_page", FIVE, error_page, b"Error TAMBRIX/1  Not a coordinate: geo.txt (line 1)"),
    Row("latitude_of_95", FIVE, latitude(2, "95"), b"Error TAMBRIX/2  Coordinate out of range: geo.txt (line 4)"),
    Row("longitude_left_empty", FIVE, longitude_left_empty, b"Error TAMBRIX/1  Not a coordinate: geo.txt (line 2)"),
    Row("longitude_with_north", FIVE, longitude_with_north, b"Error TAMBRIX/1  Not a coordinate: geo.txt (line 3)"),
    Row("minutes_of_sixty", FIVE, minutes_of_sixty, b"Error TAMBRIX/1  Not a coordinate: geo.txt (line 4)"),
    Row("sixty_minutes_let_through", FIVE, minutes_of_sixty, b"Error TAMBRIX/1  Not a coordinate: geo.txt (line 4)",
        "default", FIVE_POINTS[:2] + [(b"2.35222, 48.00000", "Paris")] + FIVE_POINTS[3:]),
]


def set_up(scratch, row):
    write_project(scratch, row.places, values, mentions=row.mentions)
    if row.code_page is not None:
        table = bytearray((scratch.path / "cs2.dbf").read_bytes())
        table[29] = row.code_page
        scratch.write("cs2.dbf", bytes(table))
    scratch.write("geo.txt", row.answer(row.places))
    scratch.write("vorlaxen.kml", PREVIOUS_MAP)


def check_points(scratch, points):
    kml = (scratch.path / "vorlaxen.kml").read_bytes()
    shown = re.findall(rb"<coordinates>([^<]*)</coordinates>\r\n       </Point>\r\n       <name>([^<]*)</name>", kml)
    wanted = [(coordinates, name.encode()) for coordinates, name in points]
    check(shown == wanted, f"points on the map {shown}, expected {wanted}")
    links = re.findall(rb"<!\[CDATA\[(.*?)\]\]>.*?<width>([^<]*)</width>", kml, re.S)
    wanted = expected_links([name for _, name in points])
    check(links == wanted, f"links {links}, expected {wanted}")


def check_refused(scratch, status, stderr, alert, before, dates):
    check(status == 1, f"exit status {status}, expected 1; stderr {stderr!r}")
    wanted = b"\r\n" + alert + IMPORT_TRACE
    check(stderr == wanted, f"standard error\n  got      {stderr!r}\n  expected {wanted!r}")
    check((scratch.path / "vorlaxen.kml").read_bytes() == PREVIOUS_MAP, "the previous map was replaced")
    harness.check_table(scratch.path / "geo.dbf", lambda date: model.geo_dbf([], date), dates, "geo.dbf with no place")
    for name in ("temp.txt", "vorlaxen.txt"):
        check(not (scratch.path / name).exists(), f"{name} written although the import failed")
    check(scratch.checksums() == before, "a companion table changed")


def check_map(scratch, status, stderr, expected, before, dates):
    check(status == 0, f"exit status {status}; stderr {stderr!r}")
    check(stderr == b"", f"standard error not empty: {stderr!r}")
    harness.check_table(scratch.path / "temp.dbf", model.temp_dbf, dates)
    harness.check_table(scratch.path / "geo.dbf", expected.geo_dbf, dates)
    harness.check_bytes(scratch.path / "temp.txt", expected.temp_txt())
    harness.check_bytes(scratch.path / "vorlaxen.kml", expected.kml())
    check(not (scratch.path / "vorlaxen.txt").exists(), "vorlaxen.txt left behind")
    check(scratch.checksums() == before, "a companion table changed")


def modelled(scratch, row):
    """The model's expectations, which must agree with the row about the answer being refused and how."""
    expected = model.Expected(scratch.path, "geo.txt", harness.constants())
    got = expected.failure.stderr() if expected.failure else None
    check(got == (b"\r\n" + row.alert + IMPORT_TRACE if row.alert else None), f"the model disagrees: {got!r}")
    return expected


def piped(scratch, row):
    """FILE on the command line, no terminal: the map, or the alert answered Quit by the end of input."""
    expected = modelled(scratch, row)
    before = scratch.checksums()
    started = datetime.date.today()
    status, stdout, stderr = harness.run_piped(scratch.path, ["geo.txt"])
    dates = {started, datetime.date.today()}
    if row.alert is None:
        check_map(scratch, status, stderr, expected, before, dates)
        summary = harness.document_summary(scratch.path)
        check(stdout == summary + b"\n", f"closing line {stdout!r}, the document's figures {summary!r}")
        if row.summary is not None:
            check(summary.endswith(row.summary), f"closing line {summary!r}, expected to end {row.summary!r}")
    else:
        check_refused(scratch, status, stderr, row.alert, before, dates)


def in_a_terminal(scratch, row):
    """The alert in its box with the three choices, answered as the row says."""
    modelled(scratch, row)
    message, note = row.alert.split(b"  ", 1)[1].rsplit(b" (", 1)
    program = Program(scratch.path, arguments=["geo.txt"])
    for text in (message, b"(" + note, b"Quit", b"Retry", b"Default"):
        program.wait_for(text, what=text)
    if row.reply == "retry":
        scratch.write("geo.txt", geocoder_text(row.places))
        expected = model.Expected(scratch.path, "geo.txt", harness.constants())
    else:
        expected = model.Expected(scratch.path, "geo.txt", harness.constants(), checked=False)
    before = scratch.checksums()
    program.send(row.reply[0])
    harness.check_complete_run(scratch, program, program.finish(), expected, before)


def case(row):
    def run(scratch):
        set_up(scratch, row)
        (in_a_terminal if row.reply else piped)(scratch, row)
        if row.points is not None:
            check_points(scratch, row.points)
    return run


def every_named_delimiter(scratch):
    """A first line sep=X for every byte X but the line ends, the places delimited by X: the program must read what
    the model reads (whose list of the delimiters a first line may name is its own), a map or the same alert, and
    must take enough of them."""
    write_project(scratch, FIVE, values)
    taken = []
    for byte in sorted(set(range(256)) - {0x0A, 0x0D}):
        delimiter = bytes([byte])
        scratch.write("geo.txt", b"sep=" + delimiter + b"\r\n" + shaped(delimiter=delimiter)(FIVE))
        expected = model.Expected(scratch.path, "geo.txt", harness.constants())
        status, _, stderr = harness.run_piped(scratch.path, ["geo.txt"])
        if expected.failure is not None:
            check(status == 1 and stderr == expected.failure.stderr(),
                  f"sep={delimiter!r}: exit status {status}, stderr {stderr!r}, expected {expected.failure.stderr()!r}")
            continue
        check(status == 0 and stderr == b"", f"sep={delimiter!r}: exit status {status}, stderr {stderr!r}")
        harness.check_bytes(scratch.path / "vorlaxen.kml", expected.kml(), f"sep={delimiter!r}: vorlaxen.kml")
        taken.append(delimiter)
    check(len(taken) >= 25, f"only {taken} named the delimiter")


CASES = [(row.name, case(row)) for row in ROWS] + [("every_named_delimiter", every_named_delimiter)]

if __name__ == "__main__":
    sys.exit(harness.main(CASES))
