"""What a tambrix run must leave behind, worked out from its inputs alone.

This is a second, deliberately plain implementation of the conversion: the geocoder file parsed line by line, the
geocode table cleaned and packed, the KML lines, the captured text and its finished copy, the two tables the run
writes. It shares no code with the program; the end-to-end tests compare the program's files with what this module
computes, byte for byte.
"""

import datetime
import math
import re
import struct
from pathlib import Path

CRLF = b"\r\n"
EOF_BYTE = b"\x1a"


# ---------------------------------------------------------------------------------------------------------------
# dBase tables: an independent reader (for the companion tables) and writer (for fixtures).

class Field:
    def __init__(self, name, kind, width, decimals=0):
        self.name, self.kind, self.width, self.decimals = name.upper(), kind, width, decimals


class Table:
    def __init__(self, fields, records):
        self.fields = fields          # list of Field
        self.records = records        # list of bytes, each a whole record with its deletion flag

    def field(self, name):
        for index, field in enumerate(self.fields):
            if field.name == name.upper():
                return index, field
        return None, None

    def raw(self, record, name):
        index, field = self.field(name)
        offset = 1 + sum(f.width for f in self.fields[:index])
        return self.records[record][offset:offset + field.width]


def read_dbf(path):
    data = Path(path).read_bytes()
    header_length, = struct.unpack_from("<H", data, 8)
    fields = []
    for offset in range(32, header_length - 1, 32):
        if data[offset] == 0x0D or offset + 32 > len(data):
            break
        name = data[offset:offset + 11].split(b"\0")[0].decode("latin-1").strip()
        kind = chr(data[offset + 11]).upper()
        width, decimals = data[offset + 16], data[offset + 17]
        if kind == "C":
            width, decimals = width + 256 * decimals, 0
        fields.append(Field(name, kind, width, decimals))
    length = 1 + sum(f.width for f in fields)
    count = (len(data) - header_length) // length if len(data) > header_length else 0
    records = [data[header_length + k * length:header_length + (k + 1) * length] for k in range(count)]
    return Table(fields, records)


def dbf_bytes(fields, rows, date=(2024, 5, 1), deleted=()):
    """A table with the given fields; each row is a list of values (str/bytes for C, int or None for N)."""
    length = 1 + sum(f.width for f in fields)
    header = struct.pack("<BBBBIHH20x", 3, (date[0] - 1900) % 256, date[1], date[2], len(rows),
                         32 + 32 * len(fields) + 2, length)
    body = bytearray(header)
    for f in fields:
        name = f.name.encode("latin-1")[:10]
        width_low, second = (f.width & 0xFF, f.width >> 8) if f.kind == "C" else (f.width, f.decimals)
        body += name + b"\0" * (11 - len(name)) + f.kind.encode() + b"\0" * 4 + bytes([width_low, second]) + b"\0" * 14
    body += b"\r\0"
    for index, row in enumerate(rows):
        body += b"*" if index in deleted else b" "
        for f, value in zip(fields, row):
            if f.kind == "C":
                raw = value.encode("utf-8") if isinstance(value, str) else (value or b"")
                body += raw[:f.width].ljust(f.width, b" ")
            else:
                text = b"" if value is None else (str(value).encode() if f.decimals == 0
                                                   else fixed_width(float(value), f.width, f.decimals))
                body += text.rjust(f.width, b" ")
    return bytes(body + EOF_BYTE)


# ---------------------------------------------------------------------------------------------------------------
# Numbers: the numeric text conversion, and the fixed-width conversion digit by digit as the program does it.

def numeric_text(raw):
    """Bytes to a number: leading blanks skipped, one sign, digits with at most one full stop; no digit gives 0."""
    pos = 0
    while pos < len(raw) and raw[pos] in b"\t\n\r ":
        pos += 1
    negative = False
    if pos < len(raw) and raw[pos] in b"+-":
        negative = raw[pos] == ord("-")
        pos += 1
    digits, after_point, point = 0, 0, False
    any_digit = False
    while pos < len(raw):
        c = raw[pos]
        if 48 <= c <= 57:
            digits = digits * 10 + (c - 48)
            any_digit = True
            if point:
                after_point += 1
        elif c == ord(".") and not point:
            point = True
        else:
            break
        pos += 1
    if not any_digit:
        return 0.0
    value = float(digits) / float(10 ** after_point)
    return -value if negative else value


def fixed_width(value, n, d):
    """A double as exactly n characters with d decimals; n asterisks when it does not fit."""
    d = max(d, 0)
    overflow = b"*" * n
    if math.isinf(value) or math.isnan(value):
        return overflow
    negative = value < 0
    fraction, integer = math.modf(abs(value))
    cells = [" "] * n
    point = n - d - 1 if d > 0 else n
    s = None
    pos = point - 1
    while True:
        if pos < 0:
            return overflow
        q = integer / 10 + 0.01
        integer = math.floor(q)
        digit = int((q - math.floor(q)) * 10 + 0.01)
        cells[pos] = str(digit)
        if integer < 1:
            break
        pos -= 1
    # s is the leftmost nonzero integer digit: the loop above overwrites it while going left.
    s = next((k for k in range(point) if cells[k] not in " 0"), None)

    def next_digit():
        nonlocal fraction
        fraction = fraction * 10
        digit = int(fraction)
        fraction -= digit
        return digit

    if d > 0:
        for pos in range(point + 1, n):
            if s is not None and pos > s + 16:
                break
            digit = next_digit()
            cells[pos] = str(digit)
            if s is None and digit != 0:
                s = pos - 1
    g = next_digit()
    z = 0
    if s is None:
        round_up = g >= 5
    else:
        z = n - s - 16 - (1 if d > 0 else 0)
        round_up = g >= 5
        if g == 4 and z < 0:
            round_up = True
            for k in range(1, -z + 1):
                digit = next_digit()
                if k == -z:
                    round_up = digit >= 2
                    break
                if digit < 9:
                    round_up = False
                    break
    pos = n - 1
    while pos >= 0:
        if pos == point and d > 0:
            pos -= 1
            continue
        if z > 0:
            replaced = cells[pos]
            cells[pos] = "0"
            z -= 1
            if d == 0 or pos < point or pos == point + 1:
                round_up = replaced.isdigit() and int(replaced) >= 5
            pos -= 1
            continue
        if not round_up:
            break
        if cells[pos] == "9":
            cells[pos] = "0"
            pos -= 1
            continue
        if cells[pos] == " ":
            cells[pos] = "1"
            s = pos
        else:
            cells[pos] = str(int(cells[pos]) + 1)
            if s is None:
                s = pos
        break
    else:
        if round_up:
            return overflow
    if negative and s is not None:
        sign_at = s - 1 if (d == 0 or s < point) else point - 2
        if sign_at < 0:
            return overflow
        cells[sign_at] = "-"
    if d > 0:
        cells[point] = "."
    return "".join(cells).encode()


def str_of_field(raw, width, decimals):
    """LTRIM(STR(x)) of x read from a numeric field N(width, decimals > 0): x carries the width width - decimals - 1
    and the decimals, and STR gives that width plus the decimals and the point: width characters again."""
    value = numeric_text(raw)
    size = (width - decimals - 1) + decimals + 1
    return fixed_width(value, size, decimals).lstrip(b" \t\r\n")


def log_text(x):
    """LTRIM(STR(LOG(x))): two decimals in 13 characters (23 when the logarithm is huge)."""
    value = math.log(x) if x > 0 else -math.inf
    width = 20 if (value > 9999999999 or value < -999999999 or math.isinf(value)) else 10
    return fixed_width(value, width + 3, 2).lstrip(b" \t\r\n")


# ---------------------------------------------------------------------------------------------------------------
# The geocoder file, parsed into the records of the geocode table.

GEO_FIELDS = [Field("LATIT", "N", 10, 5), Field("LONGIT", "N", 10, 5), Field("WORD", "C", 50), Field("VARNAME", "C", 10)]


def geocoder_lines(data):
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    if data.endswith(EOF_BYTE):
        data = data[:-1]
    lines, start, pos = [], 0, 0
    while pos < len(data):
        if data[pos] == 0x0A:  # a LF ends a line, with or without the CR before it
            end = pos - 1 if pos > start and data[pos - 1] == 0x0D else pos
            lines.append(data[start:end])
            start = pos + 1
        pos += 1
    if start < len(data):
        lines.append(data[start:])
    return lines


def parse_line(line):
    image = bytearray(b" " * 81)
    pos, offset = 0, 1
    for field in GEO_FIELDS:
        while pos < len(line) and line[pos] == 0x20:
            pos += 1
        delimited = pos < len(line) and line[pos] == 0x22
        if delimited:
            pos += 1
        stop = 0x22 if delimited else 0x2C
        start = pos
        found = line.find(bytes([stop]), pos)
        pos = len(line) if found < 0 else found
        if field.kind == "N":
            pos = min(pos, start + field.width)
        value = line[start:pos]
        if field.kind == "C":
            image[offset:offset + field.width] = value[:field.width].ljust(field.width, b" ")
        else:
            image[offset:offset + field.width] = fixed_width(numeric_text(value), field.width, field.decimals)
        offset += field.width
        if pos >= len(line):
            break
        if line[pos] == 0x2C and not delimited:
            pos += 1
            continue
        comma = line.find(b",", pos)
        if comma < 0:
            break
        pos = comma + 1
    return bytes(image)


# ---------------------------------------------------------------------------------------------------------------
# The run.

def run_constants(source_dir):
    text = (Path(source_dir) / "src/run/run_constants.h").read_text()
    found = dict(re.findall(r'constexpr std::string_view (k\w+) = "([^"]*)";', text))
    return {key: found[key].encode() for key in ("kGeocoderAddress", "kCompanionAddress", "kKmlNamespace", "kIconAddress")}


def introduction(constants):
    q = b'"'
    return [
        b"",
        b"This program reads an output file of " + constants["kGeocoderAddress"] + b", ",
        b"both in the Yahoo and Google formats, and produces a file vorlaxen.kml which ",
        b"can be overlayed on Google Maps. ",
        b"",
        b"The file should be named " + q + b"geo.txt" + q + b" or similarly, using the DOS convention ",
        b"of not more than 8 characters, dot, " + q + b"txt" + q + b".",
        b"",
        b"The program presumes that the files words.dbf, cs2.dbf and coocc.dbf were generated ",
        b"running Vorlaxen.Exe (at " + constants["kCompanionAddress"] + b") first.",
        b"",
    ]


PROMPT = b"Provide the name of the file with coordinates (e.g, geo.txt) "


class Failure(Exception):
    """The run stops with an error the user answers with Quit; lines holds what was written before."""

    def __init__(self, message, trace, lines):
        super().__init__(message)
        self.message, self.trace, self.lines = message, trace, lines

    def stderr(self):
        return b"\r\n" + self.message + b"".join(b"\r\nCalled from " + level + b"  " for level in self.trace)


WORD_WIDTH = 50
WINDOWS_1252_UNDEFINED = (0x81, 0x8D, 0x8F, 0x90, 0x9D)


def from_windows_1252(name):
    return "".join(chr(b) if b in WINDOWS_1252_UNDEFINED else bytes([b]).decode("cp1252") for b in name)


def well_formed(name):
    """A name as the document holds it: UTF-8 as it stands (an incomplete last character of a name that fills
    WORD left out), anything else read as Windows-1252; the characters XML 1.0 forbids left out."""
    try:
        text = name.decode("utf-8")
    except UnicodeDecodeError as error:
        if error.reason == "unexpected end of data" and len(name) >= WORD_WIDTH:
            text = name[:error.start].decode("utf-8")
        else:
            text = from_windows_1252(name)
    text = "".join(c for c in text if (c >= " " or c in "\t\n\r") and c not in "\ufffe\uffff")
    return text.encode("utf-8")


def escape_name(name):
    return well_formed(name).replace(b"&", b"&amp;").replace(b"<", b"&lt;").replace(b">", b"&gt;")


def escape_cdata(name):
    return well_formed(name).replace(b"]]>", b"]]]]><![CDATA[>")


def located(image):
    """A place the geocoder found: not both coordinates 0 (the deletion flag is the image's first byte)."""
    return not (numeric_text(image[11:21]) == 0 and numeric_text(image[1:11]) == 0)


def geocode_records(geocoder_data, words):
    """The records of geo.dbf: blank lines and the header line dropped, every other line a place in its position,
    with the VARNAME of the word table's record of the same number; a place at 0,0 marked for deletion."""
    kept, header_looked_at = [], False
    for line in geocoder_lines(geocoder_data):
        image = parse_line(line)
        word = image[21:71].rstrip(b" ")
        if not word and not located(image):
            continue
        if not header_looked_at:
            header_looked_at = True
            if word == b"name" or not located(image):
                continue
        kept.append(image)
    result = []
    for n, image in enumerate(kept):
        varname = b" " * 10
        if words is not None and n < len(words.records):
            index, field = words.field("VARNAME")
            if field is None:
                raise Failure(b"Error BASE/1003  Variable does not exist: VARNAME",
                              [b"(b)TAMBRIX(63)", b"DBEVAL(0)", b"TAMBRIX(63)"], [])
            varname = words.raw(n, "VARNAME")[:10].ljust(10, b" ")
        flag = b" " if located(image) else b"*"
        result.append(flag + image[1:71] + varname)
    return result


def kml_lines(records, coocc, cs2, constants):
    """Every line the KML phase writes, head to tail; raises Failure where the run would stop."""
    lines = [b'<?xml version="1.0" standalone="yes"?>',
             b'<kml xmlns="' + constants["kKmlNamespace"] + b'">',
             b"  <Document>", b"   <Folder>"]
    counts = {}
    if cs2 is not None:
        index, field = cs2.field("COUNTRY")
        for k in range(len(cs2.records)):
            if field is None or field.kind != "C":
                break
            key = cs2.raw(k, "COUNTRY").rstrip(b" ")
            counts[key] = counts.get(key, 0) + 1

    def coordinates(image):
        return str_of_field(image[11:21], 10, 5) if image else b"0.00000", str_of_field(image[1:11], 10, 5) if image else b"0.00000"

    vcount = None
    for image in records:
        if not located(image):
            continue
        lon, lat = coordinates(image)
        name = image[21:71].rstrip(b" ")
        lines += [b"     <Placemark>", b"       <Point>", b"         <coordinates>" + lon + b", " + lat + b"</coordinates>",
                  b"       </Point>", b"       <name>" + escape_name(name) + b"</name>"]
        if cs2 is None:
            raise Failure(b"Error DBCMD/2001  Workarea not in use: DBEVAL", [b"DBEVAL(0)", b"TAMBRIX(84)"], lines)
        index, field = cs2.field("COUNTRY")
        if field is None and cs2.records:
            raise Failure(b"Error BASE/1003  Variable does not exist: COUNTRY",
                          [b"(b)TAMBRIX(84)", b"DBEVAL(0)", b"TAMBRIX(84)"], lines)
        if field is not None and field.kind != "C" and cs2.records:
            raise Failure(b"Error BASE/1100  Argument error: TRIM",
                          [b"TRIM(0)", b"(b)TAMBRIX(84)", b"DBEVAL(0)", b"TAMBRIX(84)"], lines)
        vcount = counts.get(name, 0) + 1
        lines += [b"       <Style>", b"         <IconStyle>", b"         <scale>" + log_text(vcount) + b"</scale>",
                  b"         <Icon>", b"         <href>" + constants["kIconAddress"] + b"</href>",
                  b"         </Icon></IconStyle>", b"       </Style>", b"     </Placemark>"]
    if coocc is None:
        raise Failure(b"Error DBCMD/2001  Workarea not in use: DBSETRELATION", [b"DBSETRELATION(0)", b"TAMBRIX(101)"],
                      lines)
    for i, image in enumerate(records, start=1):
        if not located(image):
            continue
        column = image[71:81].rstrip(b" ")
        name_i = image[21:71].rstrip(b" ")
        lon_i, lat_i = coordinates(image)
        for j in range(i + 1, len(coocc.records) + 1):
            value = cooccurrence_value(coocc, j, column, {b"VRECNO": i, b"VCOUNT": vcount}, lines)
            if value <= 0:
                continue
            other = records[j - 1] if j <= len(records) else None
            if other is not None and not located(other):
                continue
            name_j = other[21:71].rstrip(b" ") if other else b""
            lon_j, lat_j = coordinates(other)

            def joined(name, variable, line):
                # The lines of a link read the run's own variables while the matrix table is current, so a column
                # of that name is read instead; "+" joins only strings.
                index, field = coocc.field(name)
                if field is None:
                    return variable
                if field.kind in "NFL":
                    raise Failure(b"Error BASE/1081  Argument error: +", [b"TAMBRIX(%d)" % line], lines)
                return coocc.raw(j - 1, name)

            lines += [b"     <Placemark>", b"       <visibility>1</visibility>", b"       <open>0</open>",
                      b"       <description>"]
            word_i = joined("VWORD", name_i, 119)
            lines += [b"          <![CDATA[" + escape_cdata(word_i) + b"---" + escape_cdata(name_j) + b"]]>",
                      b"       </description>", b"       <Style>", b"          <LineStyle>",
                      b"            <color>ffff55ff</color>"]
            lines += [b"            <width>" + joined("VWIDTH", log_text(value + 1), 124) + b"</width>",
                      b"          </LineStyle>", b"        </Style>", b"        <LineString>",
                      b"        <tessellate>1</tessellate>", b"        <coordinates>"]
            lon_text = joined("VLONGIT", lon_i, 130)
            lat_text = joined("VLATIT", lat_i, 130)
            lines += [b"           " + lon_text + b", " + lat_text + b", 0",
                      b"           " + lon_j + b", " + lat_j + b", 0",
                      b"        </coordinates>", b"        </LineString>", b"      </Placemark>"]
    lines += [b"    </Folder>", b" </Document>", b"</kml>", b""]
    return lines


def cooccurrence_value(coocc, j, column, variables, lines):
    text = column.lstrip(b" ")
    if not text:
        raise Failure(b"Error BASE/1449  Syntax error: &", [b"TAMBRIX(113)"], lines)
    if not re.fullmatch(rb"[A-Za-z_][A-Za-z0-9_]*", text):
        raise Failure(b"Error BASE/1449  Syntax error: &", [b"TAMBRIX(113)"], lines)
    index, field = coocc.field(text.decode("latin-1"))
    if field is None:
        if text.upper() in variables and variables[text.upper()] is not None:
            return variables[text.upper()]
        raise Failure(b"Error BASE/1003  Variable does not exist: " + text.upper(), [b"TAMBRIX(113)"], lines)
    if field.kind not in "NF":
        raise Failure(b"Error BASE/1075  Argument error: >", [b"TAMBRIX(113)"], lines)
    return numeric_text(coocc.raw(j - 1, text.decode("latin-1")))


def captured_text(lines):
    """temp.txt: a line break before every line, the end-of-file byte at the close."""
    return b"".join(CRLF + line for line in lines) + EOF_BYTE


def finished_copy(captured):
    """vorlaxen.kml: the captured text copied through a 10-byte head block and 512-byte blocks."""
    out = bytearray()
    pos = 0
    buffer = bytearray(b" " * 10)
    chunk = captured[pos:pos + 10]
    buffer[:len(chunk)] = chunk
    pos += len(chunk)
    out += bytes(buffer).replace(CRLF, b"").rstrip(b" ")
    while True:
        buffer = bytearray(b" " * 512)
        chunk = captured[pos:pos + 512]
        buffer[:len(chunk)] = chunk
        pos += len(chunk)
        buffer = bytes(buffer).replace(EOF_BYTE, b"")
        if len(chunk) < 512:
            out += buffer.rstrip(b" ")
            break
        out += buffer
    return bytes(out)


def dbf_header_date_ok(data, dates):
    return any(data[1:4] == bytes([(d.year - 1900) % 256, d.month, d.day]) for d in dates)


def temp_dbf(date):
    fields = [Field("FIELD_NAME", "C", 10), Field("FIELD_TYPE", "C", 1), Field("FIELD_LEN", "N", 3),
              Field("FIELD_DEC", "N", 3)]
    return dbf_bytes(fields, [["latit", "n", 10, 5], ["longit", "n", 10, 5], ["word", "c", 50, None],
                              ["varname", "c", 10, None]], date)


def geo_dbf(records, date):
    body = bytearray(dbf_bytes(GEO_FIELDS, [], date)[:-1])
    body[4:8] = struct.pack("<I", len(records))
    return bytes(body) + b"".join(records) + EOF_BYTE


class Expected:
    """Everything a run on the files of a folder must produce, for the geocoder file named there."""

    def __init__(self, folder, geocoder_name, constants, absent=()):
        """absent names companion tables the run cannot open (held by another program) although they exist."""
        folder = Path(folder)

        def table(name):
            path = folder / name
            return read_dbf(path) if path.exists() and name not in absent else None

        self.coocc, self.words, self.cs2 = table("coocc.dbf"), table("words.dbf"), table("cs2.dbf")
        geocoder = folder / geocoder_name if geocoder_name is not None else None
        data = geocoder.read_bytes() if geocoder is not None and geocoder.is_file() else b""
        self.failure = None
        try:
            self.records = geocode_records(data, self.words)
            self.lines = kml_lines(self.records, self.coocc, self.cs2, constants)
        except Failure as failure:
            self.failure = failure
            self.lines = failure.lines
            if not hasattr(self, "records"):
                self.records = []

    def temp_txt(self):
        return captured_text(self.lines)

    def kml(self):
        return finished_copy(self.temp_txt())

    def geo_dbf(self, date):
        return geo_dbf(self.records, date)


def dates_around(before, after):
    return {before, after}


def today():
    return datetime.date.today()
