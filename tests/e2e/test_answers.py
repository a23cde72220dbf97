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

Row = namedtuple("Row", "name places answer alert reply points", defaults=(None, None, None))
# places: the project (one record each in words.dbf and coocc.dbf); answer(places): the bytes of geo.txt;
# alert: the first line of the alert, which without a reply is what standard error must hold after Quit;
# reply: "retry" (after the answer of the whole project is put in place) or "default", in a terminal;
# points: (coordinates, name) of every point of the map, in order, with the links between all of them.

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
    Row("degrees_minutes_seconds", FIVE, degrees_minutes_seconds,
        b"Error TAMBRIX/1  Not a coordinate: geo.txt (line 5)", "default",
        FIVE_POINTS[:3] + [(b"8.00000, 47.00000", "Zürich")] + FIVE_POINTS[4:]),
    Row("saved_error_page", FIVE, error_page, b"Error TAMBRIX/1  Not a coordinate: geo.txt (line 1)"),
    Row("latitude_of_95", FIVE, latitude(2, "95"), b"Error TAMBRIX/2  Coordinate out of range: geo.txt (line 4)"),
    Row("longitude_left_empty", FIVE, longitude_left_empty, b"Error TAMBRIX/1  Not a coordinate: geo.txt (line 2)"),
]


def set_up(scratch, row):
    write_project(scratch, row.places, values)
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
    status, _, stderr = harness.run_piped(scratch.path, ["geo.txt"])
    dates = {started, datetime.date.today()}
    if row.alert is None:
        check_map(scratch, status, stderr, expected, before, dates)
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


CASES = [(row.name, case(row)) for row in ROWS]

if __name__ == "__main__":
    sys.exit(harness.main(CASES))
