"""What a tambrix run must leave behind, worked out from its inputs alone.

This is a second, deliberately plain implementation of the conversion: the geocoder's answer read as its maker
meant it and checked against the word table, the geocode table made of its place lines, the KML lines, the captured
text and its finished copy, the two tables the run writes. It shares no code with the program; the end-to-end tests
compare the program's files with what this module computes, byte for byte.
"""

import datetime
import decimal
import fractions
import math
import re
import struct
import unicodedata
from pathlib import Path

CRLF = b"\r\n"
EOF_BYTE = b"\x1a"


# ---------------------------------------------------------------------------------------------------------------
# dBase tables: an independent reader (for the companion tables) and writer (for fixtures).

class Field:
    def __init__(self, name, kind, width, decimals=0, nullable=False):
        self.name, self.kind, self.width, self.decimals = name.upper(), kind, width, decimals
        self.nullable = nullable
        self.null_bit = None      # set by the reader: the field's bit in the table's null flags


class Table:
    def __init__(self, fields, records, code_page_mark=0, null_flags=None):
        self.fields = fields          # list of Field, the null flags field (type 0) left out
        self.records = records        # list of bytes, each a whole record with its deletion flag
        self.code_page_mark = code_page_mark  # the header's byte 29
        self.null_flags = null_flags  # (offset, width) of the null flags in a record, or None

    def field(self, name):
        for index, field in enumerate(self.fields):
            if field.name == name.upper():
                return index, field
        return None, None

    def offset(self, index):
        return self.fields[index].offset

    def is_null(self, record, field):
        if self.null_flags is None or field.null_bit is None:
            return False
        offset, width = self.null_flags
        byte, bit = divmod(field.null_bit, 8)
        return byte < width and self.records[record][offset + byte] >> bit & 1 == 1

    def raw(self, record, name):
        """The field's bytes; a field that holds null reads as a blank one."""
        index, field = self.field(name)
        if self.is_null(record, field):
            return (b"\0" if field.kind in BINARY_KINDS else b" ") * field.width
        offset = self.offset(index)
        return self.records[record][offset:offset + field.width]

    def number(self, record, name):
        """The value of a numeric field of any kind."""
        index, field = self.field(name)
        raw = self.raw(record, name)
        if field.kind == "I":
            return float(struct.unpack("<i", raw)[0])
        if field.kind == "B":
            return struct.unpack("<d", raw)[0]
        if field.kind == "Y":
            return struct.unpack("<q", raw)[0] / 10000
        return numeric_text(raw)

    def text(self, record, name):
        """The value of a field read as text: a date and time field as the YYYYMMDD of its day."""
        index, field = self.field(name)
        raw = self.raw(record, name)
        if field.kind == "T":
            day, = struct.unpack_from("<i", raw)
            if day <= 0:
                return b" " * 8
            date = datetime.date.fromordinal(day - 1721425)
            return b"%04d%02d%02d" % (date.year, date.month, date.day)
        return raw


NUMERIC_KINDS = "NFIBY"
BINARY_KINDS = "IBYT"
BINARY_WIDTHS = {"I": 4, "B": 8, "Y": 8, "T": 8}
# The version bytes of tables laid out as read here, whatever they say of memo files and transactions.
VERSIONS = {0x03, 0x04, 0x07, 0x83, 0x87, 0xF5, 0xE5, 0x30, 0x31, 0x32, 0x06, 0x86, 0xE6, 0xF6,
            0x43, 0x7B, 0x8B, 0x8E, 0xCB, 0xFB}


def read_dbf(path):
    data = Path(path).read_bytes()
    header_length, = struct.unpack_from("<H", data, 8)
    fields, null_flags = [], None
    offset_in_record = 1
    for offset in range(32, header_length - 1, 32):
        if data[offset] == 0x0D or offset + 32 > len(data):
            break
        name = data[offset:offset + 11].split(b"\0")[0].decode("latin-1").strip()
        kind = chr(data[offset + 11]).upper()
        width, decimals = data[offset + 16], data[offset + 17]
        if kind == "C":
            width, decimals = width + 256 * decimals, 0
        if kind == "0":
            null_flags = null_flags or (offset_in_record, width)
        else:
            field = Field(name, kind, width, decimals, nullable=bool(data[offset + 18] & 0x02))
            field.offset = offset_in_record
            fields.append(field)
        offset_in_record += width
    if null_flags is not None:
        bits = 0
        for field in fields:
            if field.nullable:
                field.null_bit, bits = bits, bits + 1
    length = offset_in_record
    count = (len(data) - header_length) // length if len(data) > header_length else 0
    records = []
    for k in range(count):
        record = data[header_length + k * length:header_length + (k + 1) * length]
        if record[:1] == EOF_BYTE:  # an end-of-file byte where a record begins: what follows is none
            break
        records.append(record)
    # Records of zeros after the last one are padding: a table written without its end-of-file byte, copied in
    # whole blocks.
    while records and records[-1] == bytes(length):
        records.pop()
    return Table(fields, records, data[29] if len(data) > 29 else 0, null_flags)


def open_refusal(path):
    """The message of the failure that refuses the table at `path` for its layout when it is opened, or None: a
    version byte of no layout read here is corruption; the later layout (68 header bytes, 48-byte descriptors, of
    version 0x04 or 0x8C) has its own text, where its descriptors fit that layout and not this one."""
    data = Path(path).read_bytes()
    name = Path(path).name.encode()
    if len(data) < 32:
        return None
    version = data[0]
    header_length, record_length = struct.unpack_from("<HH", data, 8)

    def fits_later():
        widths, at = [], 68
        while at < min(header_length, len(data)):
            if data[at] == 0x0D:
                return bool(widths) and 1 + sum(widths) == record_length
            if at + 48 > len(data) or data[at] == 0 or chr(data[at + 32]) not in "CNFLDMBGIOTY+@0V":
                return False
            widths.append(data[at + 33])
            at += 48
        return False

    def fits_this():
        for at in range(32, min(header_length, len(data)) - 31, 32):
            if data[at] == 0x0D:
                break
            kind, width = chr(data[at + 11]), data[at + 16]
            name_bytes = data[at:at + 10].split(b"\0")[0].strip(b" \t\r\n")
            if not name_bytes or kind not in "CNFLDM0IBYT" or (kind in BINARY_WIDTHS and kind != "B"
                                                                  and width != BINARY_WIDTHS[kind]):
                return False
        return True

    if version in (0x04, 0x8C) and fits_later() and not (version in VERSIONS and fits_this()):
        return b"Error DBFNTX/1013  Table layout not supported: " + name
    if version not in VERSIONS:
        return b"Error DBFNTX/1012  Corruption detected: " + name
    return None


def find_in_any_case(folder, name):
    """The file `name` of `folder` as the program finds it: as written, else the one name that differs from it
    only in the case of A to Z; None when there is none, or several."""
    folder = Path(folder)
    if (folder / name).is_file():
        return folder / name
    others = [p for p in folder.iterdir() if p.name != name and p.name.lower() == name.lower()
              and p.name.encode().lower() == name.encode().lower()]
    return others[0] if len(others) == 1 else None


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
# The geocoder's answer: decoded, cut into lines, each line split into values, the header found and the columns
# taken from it, the numbers read; the records of the geocode table made from the place lines.

GEO_FIELDS = [Field("LATIT", "N", 10, 5), Field("LONGIT", "N", 10, 5), Field("WORD", "C", 50), Field("VARNAME", "C", 10)]

UTF8_MARK = b"\xef\xbb\xbf"
REPLACEMENT = "\ufffd"
# What is taken off both ends of a value before it is looked at: spaces, tabs, carriage returns, no-break spaces
# (in UTF-8 first, so that C2 A0 goes whole).
BLANKS = (b"\xc2\xa0", b" ", b"\t", b"\r", b"\xa0")
# The words a header names the coordinates by, alone or with a unit or datum after a character that is no letter
# or digit ("Latitude (WGS84)", "lat_deg").
# Also the word after a qualifier and such a character ("POINT_X", "coord y"), unless the name begins with a
# coordinate's word ("lat/long" names the latitude only).
LATITUDE_HEADINGS = ("lat", "latitude", "y", "breite", "latitud", "latitudine", "breedte", "decimallatitude")
LONGITUDE_HEADINGS = ("lon", "lng", "long", "longitude", "x", "länge", "laenge", "longitud", "longitudine", "lengte",
                      "decimallongitude")
# An exponent beyond this either way is no coordinate anyone wrote.
LONGEST_EXPONENT = 400
NUMBER = re.compile(rb"([+-]?)([0-9]*)(?:([.,])([0-9]*))?(?:[eE]([+-]?[0-9]+))?")


def from_utf16(data, byte_order):
    """UTF-16 units, two bytes each, as UTF-8: a high and a low surrogate together make one character; an unpaired
    surrogate and a last odd byte each read as U+FFFD, but for a last odd NUL byte, which is left out."""
    units = [int.from_bytes(data[k:k + 2], byte_order) for k in range(0, len(data) - 1, 2)]
    characters, k = [], 0
    while k < len(units):
        unit = units[k]
        if 0xD800 <= unit < 0xDC00 and k + 1 < len(units) and 0xDC00 <= units[k + 1] < 0xE000:
            characters.append(chr(0x10000 + ((unit - 0xD800) << 10) + (units[k + 1] - 0xDC00)))
            k += 2
            continue
        characters.append(REPLACEMENT if 0xD800 <= unit < 0xE000 else chr(unit))
        k += 1
    if len(data) % 2 and data[-1] != 0:
        characters.append(REPLACEMENT)
    return "".join(characters).encode("utf-8")


# How much of a text without a mark is looked at to tell UTF-16 by its NULs.
UTF16_PROBE = 4096


def unmarked_utf16(data):
    """The byte order of a text without a mark whose first line (up to its LF or CR) is UTF-16 with a NUL in the
    same half of every unit and some other byte in the other, or None."""
    probe = data[:UTF16_PROBE]
    for byte_order, nul in (("little", 1), ("big", 0)):
        characters = 0
        for k in range(0, len(probe) - 1, 2):
            unit = probe[k:k + 2]
            if unit[nul] != 0 or unit[1 - nul] == 0:
                characters = 0
                break
            if unit[1 - nul] in (0x0A, 0x0D):
                break
            characters += 1
        if characters:
            return byte_order
    return None


def answer_text(data):
    """The answer's bytes as the text its maker meant: UTF-16 with its mark, or known by the NULs of its first line,
    as UTF-8, a UTF-8 mark skipped, the NUL bytes ending it and then a last end-of-file byte dropped."""
    if data.startswith(b"\xff\xfe"):
        text = from_utf16(data[2:], "little")
    elif data.startswith(b"\xfe\xff"):
        text = from_utf16(data[2:], "big")
    elif data.startswith(UTF8_MARK):
        text = data[len(UTF8_MARK):]
    elif unmarked_utf16(data):
        text = from_utf16(data, unmarked_utf16(data))
    else:
        text = data
    text = text.rstrip(b"\0")
    return text[:-1] if text.endswith(EOF_BYTE) else text


def answer_lines(text):
    """The lines, line ends taken off: a LF ends a line with the carriage returns right before it; in a text without
    any LF a CR ends a line. An empty piece after the last line end is no line."""
    if b"\n" in text:
        pieces = text.split(b"\n")
        lines = [piece.rstrip(b"\r") for piece in pieces[:-1]] + [pieces[-1]]
    else:
        lines = text.split(b"\r")
    if lines[-1] == b"":
        lines.pop()
    # Two texts joined: the mark of the second starts a line.
    return [line[len(UTF8_MARK):] if line.startswith(UTF8_MARK) else line for line in lines]


def outside_quotes(line, byte):
    """How often `byte` stands in `line` outside double quotes."""
    return sum(part.count(byte) for part in line.split(b'"')[::2])


def delimiter_of(lines):
    for line in lines:
        if line.strip(b" \t"):
            if outside_quotes(line, b"\t") >= 2:
                return b"\t"
            if outside_quotes(line, b";") >= 2:
                return b";"
            return b","
    return b","


def split_values(line, delimiter):
    """Every value of the line: spaces before it skipped; a quoted one up to the closing quote, the rest up to the
    next delimiter dropped; any other up to the next delimiter."""
    values, pos = [], 0
    while True:
        while pos < len(line) and line[pos] == 0x20:
            pos += 1
        if pos < len(line) and line[pos] == 0x22:
            close = line.find(b'"', pos + 1)
            if close < 0:
                values.append(line[pos + 1:])
                return values
            values.append(line[pos + 1:close])
            after = line.find(delimiter, close + 1)
            if after < 0:
                return values
            pos = after + 1
        else:
            end = line.find(delimiter, pos)
            if end < 0:
                values.append(line[pos:])
                return values
            values.append(line[pos:end])
            pos = end + 1


# A quoted value as a spreadsheet writes it, a double quote inside doubled, up to its closing quote.
SPREADSHEET_QUOTED = re.compile(rb' *"((?:[^"]|"")*)')


def field_values(line, delimiter):
    """The values of the line as the fields and the coordinates take them: as split_values splits them, but a
    quoted value in which a doubled double quote stands for one (what a spreadsheet writes for `47°22'36.8"S` or
    `Zum "Goldenen" Hirsch`) goes on to its closing quote."""
    values, pos = [], 0
    for value in split_values(line, delimiter):
        quoted = SPREADSHEET_QUOTED.match(line, pos)
        values.append(quoted[1].replace(b'""', b'"') if quoted else value)
        # Where the next value starts, as split_values finds it.
        if quoted:
            close = line.find(b'"', line.index(b'"', pos) + 1)
            after = line.find(delimiter, close + 1) if close >= 0 else -1
        else:
            after = line.find(delimiter, pos)
        pos = after + 1 if after >= 0 else len(line)
    return values


def without_blanks(value):
    changed = True
    while changed:
        changed = False
        for blank in BLANKS:
            if value.startswith(blank):
                value, changed = value[len(blank):], True
            # A0 alone ends a value only after an ASCII byte: after any other it may end a UTF-8 character.
            if value.endswith(blank) and not (blank == b"\xa0" and value[-2:-1] >= b"\x80"):
                value, changed = value[:-len(blank)], True
    return value


def is_blank(values):
    return all(not without_blanks(value) for value in values)


def heading(value):
    """A value as a header is read: blanks and double quotes off both ends, in lower case."""
    before = None
    while before != value:
        before = value
        value = without_blanks(value).strip(b'"')
    return value.lower()


def header_key(values):
    key = [heading(value) for value in values]
    while key and key[-1] == b"":
        key.pop()
    return key


def number_text(value):
    """The plain decimal a coordinate value stands for, or None when it is no number: blanks off, a decimal comma
    as a full stop, an exponent applied by shifting the point in the written digits."""
    text = without_blanks(value)
    match = NUMBER.fullmatch(text)
    if match is None or not (match[2] or match[4]):
        return None
    sign, whole, fraction, exponent = match[1], match[2], match[4] or b"", match[5]
    if exponent is not None and abs(int(exponent)) > LONGEST_EXPONENT:
        return None
    if exponent is None and sign != b"+" and not re.match(rb"0[0-9]", whole):
        return text.replace(b",", b".")
    # A plus sign or zeros in front are written out, so that the digits that count fill the field's 10 bytes.
    exponent = exponent or b"0"
    digits, point = whole + fraction, len(whole) + int(exponent)
    if point < 0:
        digits, point = b"0" * -point + digits, 0
    digits += b"0" * max(point - len(digits), 0)
    whole, fraction = digits[:point].lstrip(b"0") or b"0", digits[point:]
    return (b"-" if sign == b"-" else b"") + whole + (b"." + fraction if fraction else b"")


# The hemisphere letters: the axis each belongs to and the sign it gives.
HEMISPHERES = {b"N": ("latitude", b""), b"S": ("latitude", b"-"), b"E": ("longitude", b""), b"W": ("longitude", b"-")}
DEGREE = rb"(?:\xc2\xb0|\xb0)"
MINUTE = rb"(?:'|\xe2\x80\xb2)"
SECOND = rb'(?:"|\xe2\x80\xb3)'
DECIMAL = rb"[0-9]+(?:[.,][0-9]+)?"
DEGREES_ALONE = re.compile(rb"(" + DECIMAL + rb")" + DEGREE)
DEGREES_MINUTES = re.compile(rb"([0-9]+)(?:" + DEGREE + rb"[ \t]*|[ \t]+)(" + DECIMAL + rb")" + MINUTE + rb"?")
DEGREES_MINUTES_SECONDS = re.compile(rb"([0-9]+)(?:" + DEGREE + rb"[ \t]*|[ \t]+)([0-9]+)(?:" + MINUTE +
                                     rb"[ \t]*|[ \t]+)(" + DECIMAL + rb")" + SECOND + rb"?")
# Minutes and seconds are read exactly up to this many decimals; degrees have at most this many digits.
MOST_SIXTIETH_DECIMALS = 12
MOST_DEGREE_DIGITS = 9


def sixtieths(text):
    """Minutes or seconds as an exact fraction, or None when 60 or more, or with too many decimals."""
    number = fractions.Fraction(text.replace(b",", b".").decode())
    decimals = text.replace(b",", b".").partition(b".")[2].rstrip(b"0")
    return number if number < 60 and len(decimals) <= MOST_SIXTIETH_DECIMALS else None


def decimal_degrees(text):
    """Degrees with minutes, or minutes and seconds (or the degree sign alone), as decimal degrees rounded half away
    from zero to 7 decimals; None for any other text."""
    alone = DEGREES_ALONE.fullmatch(text)
    if alone:
        return number_text(alone[1])
    for pattern in (DEGREES_MINUTES, DEGREES_MINUTES_SECONDS):
        match = pattern.fullmatch(text)
        if not match:
            continue
        parts = [sixtieths(part) for part in match.groups()[1:]]
        if None in parts or len(match[1].lstrip(b"0")) > MOST_DEGREE_DIGITS:
            return None
        value = int(match[1]) + sum(part / 60 ** (k + 1) for k, part in enumerate(parts))
        units = math.floor(value * 10 ** 7 + fractions.Fraction(1, 2))
        return b"%d.%07d" % (units // 10 ** 7, units % 10 ** 7)
    return None


def coordinate_text(value, axis):
    """The plain decimal of a coordinate value of the `axis` column in any of the forms people write, or None: a
    number as number_text reads it; a hemisphere letter of the axis at either end of a number without a sign; degrees
    and minutes or degrees, minutes and seconds after a sign or with such a letter."""
    plain = number_text(value)
    if plain is not None:
        return plain
    text = without_blanks(value)
    ends = [text[:1].upper(), text[-1:].upper()]
    letters = [end in HEMISPHERES for end in ends]
    if len(text) < 2 or all(letters):
        return None
    sign = b""
    if any(letters):
        letter = ends[0] if letters[0] else ends[1]
        text = without_blanks(text[1:] if letters[0] else text[:-1])
        letter_axis, sign = HEMISPHERES[letter]
        if letter_axis != axis or not text[:1].isdigit():
            return None
        plain = number_text(text)
    elif text[:1] in (b"-", b"+"):
        sign, text = (b"-" if text[:1] == b"-" else b""), text[1:]
    if plain is None:
        plain = decimal_degrees(text)
    return None if plain is None else sign + plain


def coordinate_field(value, axis, read=None):
    """A coordinate value as LATIT or LONGIT hold it: a number as its plain decimal (of `read`, the value as a
    coordinate is read, where it differs), anything else as it stands, cut to the field's 10 bytes and read as a
    number; no value at all leaves the field blank."""
    if value is None:
        return b" " * 10
    plain = coordinate_text(read if read is not None else value, axis)
    return fixed_width(numeric_text((plain if plain is not None else value)[:10]), 10, 5)


def character_field(value, width):
    return (value or b"")[:width].ljust(width, b" ")


def in_range(text, limit):
    return abs(decimal.Decimal(text.decode("ascii"))) <= limit


# A first line that names the delimiter, as a spreadsheet writes it (alone, or as a sheet's first row: in double
# quotes, its empty cells after it): any tab or ASCII punctuation that is neither a double quote nor part of a
# number or of degrees and minutes.
NAMED_DELIMITER = re.compile(rb'(?i)(")?sep=([\t!#$%&()*,/:;<=>?@\[\\\]^_`{|}~])(?(1)")\2*')


class Answer:
    """The answer read: its place lines, each with its line number and the values of the four columns (None where
    the line has no such value), as split_values gives them and as field_values reads them."""

    def __init__(self, data):
        lines = answer_lines(answer_text(data))
        named = NAMED_DELIMITER.fullmatch(lines[0]) if lines else None
        delimiter = named[2] if named else delimiter_of(lines)
        self.places = []
        self.header_not_understood = None
        columns, header, looked_at = (0, 1, 2, 3), None, False
        for number, line in enumerate(lines, start=1):
            if named and number == 1:
                continue
            values = split_values(line, delimiter)
            read = field_values(line, delimiter)
            if is_blank(values):
                continue
            if not looked_at:
                # Only the first line that is not blank can be the header; without one, no line is.
                looked_at = True
                key = header_key(values)
                found = self.columns_named(key)
                word = values[2][:50].rstrip(b" ") if len(values) > 2 else b""
                words_there = all(self.is_word(read, k) for k in (0, 1))
                if found is None and words_there:
                    # Words where the coordinates stand that name none: refused, never guessed.
                    self.header_not_understood = number
                if found is not None or word == b"name" or words_there:
                    columns, header = found or columns, key
                    continue
            elif header is not None and header_key(values) == header:
                continue
            self.places.append((number, [values[k] if k < len(values) else None for k in columns],
                                [read[k] if k < len(read) else None for k in columns]))

    @staticmethod
    def is_word(values, k):
        axis = ("latitude", "longitude")[k]
        return k < len(values) and without_blanks(values[k]) != b"" and coordinate_text(values[k], axis) is None

    @staticmethod
    def names_coordinate(name, words):
        text = "".join(c.lower() if c.isascii() or c == "Ä" else c for c in well_formed(name).decode("utf-8"))

        def separator(c):
            return c.isascii() and not c.isalnum()

        def begins(heading_words):
            return any(text == word or (text.startswith(word) and separator(text[len(word)]))
                       for word in heading_words)

        if begins(words):
            return True
        if begins(LATITUDE_HEADINGS) or begins(LONGITUDE_HEADINGS):
            return False
        return any(len(text) > len(word) and text.endswith(word) and separator(text[-len(word) - 1])
                   for word in words)

    @staticmethod
    def columns_named(key):
        latitude = next((k for k, name in enumerate(key) if Answer.names_coordinate(name, LATITUDE_HEADINGS)), None)
        longitude = next((k for k, name in enumerate(key) if Answer.names_coordinate(name, LONGITUDE_HEADINGS)), None)
        if latitude is None or longitude is None:
            return None
        word = key.index(b"name") if b"name" in key else next(
            (k for k in range(len(key) + 1) if k not in (latitude, longitude)))
        return latitude, longitude, word, word + 1

    def first_problem(self, name, words, coocc=None):
        """The failure the check raises, or None: a line's problem first (a header not understood is the first
        line), then the count against words.dbf, then the tables against each other and the places."""
        if self.header_not_understood is not None:
            return answer_failure(b"Error TAMBRIX/9  Header not understood: " + name,
                                  b"(line %d)" % self.header_not_understood)
        for number, _, (latitude, longitude, _, _) in self.places:
            empty = [value is None or without_blanks(value) == b"" for value in (latitude, longitude)]
            if all(empty):
                continue
            plain = [None if e else coordinate_text(v, axis)
                     for e, v, axis in zip(empty, (latitude, longitude), ("latitude", "longitude"))]
            if None in plain:
                return answer_failure(b"Error TAMBRIX/1  Not a coordinate: " + name, b"(line %d)" % number)
            if not (in_range(plain[0], 90) and in_range(plain[1], 180)):
                return answer_failure(b"Error TAMBRIX/2  Coordinate out of range: " + name, b"(line %d)" % number)
        if words is not None and len(self.places) != len(words.records):
            def counted(n, what):
                return b"%d %s%s" % (n, what, b"" if n == 1 else b"s")
            return answer_failure(b"Error TAMBRIX/3  Places not matching words.dbf: " + name,
                                  b"(" + counted(len(self.places), b"place") + b", " +
                                  counted(len(words.records), b"record") + b")")
        if words is None:
            return None
        return tables_problem(coocc, words) or self.order_problem(name, words)

    def order_problem(self, name, words):
        """Places in another order than the word table's WORDs: a place named as another record's word whose own
        place is named otherwise too."""
        index, field = words.field("WORD")
        if field is None or field.kind != "C":
            return None
        # Compared as text, as a mention is with its place.
        own = [as_text(words.raw(k, "WORD"), words.code_page_mark) for k in range(len(words.records))]
        named = [as_text(word or b"") for _, _, (_, _, word, _) in self.places]
        otherwise = [k for k in range(min(len(own), len(named))) if own[k] != named[k]]
        for k in otherwise:
            other = next((m for m in otherwise if own[m] == named[k]), None)
            if other is not None:
                return answer_failure(b"Error TAMBRIX/8  Places in another order than words.dbf: " + name,
                                      b"(line %d: %s is record %d there)" %
                                      (self.places[k][0], on_screen(well_formed(without_blanks(self.places[k][2][2] or b""))),
                                       other + 1))
        return None

    def images(self):
        """One record image of the geocode table per place line, its deletion flag a space."""
        return [b" " + coordinate_field(as_written[0], "latitude", read[0]) +
                coordinate_field(as_written[1], "longitude", read[1]) + character_field(read[2], 50) +
                character_field(read[3], 10) for _, as_written, read in self.places]


IMPORT_TRACE = [b"__DBAPP(0)", b"__DBDELIM(0)", b"TAMBRIX(56)"]


def on_screen(name):
    """A name (UTF-8, as the document spells it) as an alert's note shows it, on the screen and on standard error
    alike: its own characters where code page 437, the screen's, has every one of them; else its bytes read in
    that page."""
    try:
        return name.decode("utf-8").encode("cp437").decode("cp437").encode("utf-8")
    except UnicodeError:
        return name.decode("cp437").encode("utf-8")


def matrix_count(raw):
    """A matrix value as the check reads it: "not a count" for asterisks or a negative number, else its number."""
    text = raw.lstrip(b"\t\n\r ")
    if text.startswith(b"*"):
        return "not a count"
    match = re.match(rb"([+-]?)([0-9]*)(?:\.([0-9]*))?", text)
    digits = (match[2] or b"") + b"." + (match[3] or b"")
    value = decimal.Decimal(digits.decode()) if digits != b"." else decimal.Decimal(0)
    if match[1] == b"-" and value != 0:
        return "not a count"
    return value


def tables_problem(coocc, words):
    """The matrix against the word table: as many rows as records, every VARNAME a numeric column, every value of
    those columns a count, the values of each pair of places the same both ways."""
    if coocc is None:
        return None
    if len(coocc.records) != len(words.records):
        def counted(n, what):
            return b"%d %s%s" % (n, what, b"" if n == 1 else b"s")
        return answer_failure(b"Error TAMBRIX/4  Rows not matching words.dbf: coocc.dbf",
                              b"(" + counted(len(coocc.records), b"row") + b", " +
                              counted(len(words.records), b"record") + b")")
    index, field = words.field("VARNAME")
    if field is None or field.kind != "C":
        return None
    columns = []
    for k in range(len(words.records)):
        text = words.raw(k, "VARNAME")[:10].strip(b" ")
        found = coocc.field(text.decode("latin-1"))[1] if re.fullmatch(rb"[A-Za-z_][A-Za-z0-9_]*", text) else None
        if found is None or found.kind not in NUMERIC_KINDS:
            return answer_failure(b"Error TAMBRIX/5  Column not in coocc.dbf" + (b": " + text if text else b""),
                                  b"(words.dbf record %d)" % (k + 1))
        columns.append(found.name)
    places = len(columns)

    def binary(place):
        return coocc.field(columns[place - 1])[1].kind in BINARY_KINDS

    def count(row, place):
        """The value as the check reads it; a binary field's by its number."""
        if not binary(place):
            return matrix_count(coocc.raw(row - 1, columns[place - 1]))
        number = coocc.number(row - 1, columns[place - 1])
        return "not a count" if number < 0 or not math.isfinite(number) else decimal.Decimal(repr(number))

    def text(row, place):
        if not binary(place):
            return coocc.raw(row - 1, columns[place - 1]).strip(b" ")
        # A binary number as its shortest text without an exponent.
        number = coocc.number(row - 1, columns[place - 1])
        return (b"%d" % number if number == int(number) else
                format(decimal.Decimal(repr(number)), "f").encode()) if math.isfinite(number) else b"%r" % number

    def shown(row, place):
        return b"row %d, column %s: %s" % (row, columns[place - 1].encode("latin-1"), text(row, place))

    for row in range(1, places + 1):
        for place in range(1, places + 1):
            if count(row, place) == "not a count":
                return answer_failure(b"Error TAMBRIX/7  Not a count: coocc.dbf", b"(" + shown(row, place) + b")")
    for i in range(1, places + 1):
        for j in range(i + 1, places + 1):
            if count(i, j) != count(j, i):
                return answer_failure(b"Error TAMBRIX/6  Matrix not symmetric: coocc.dbf",
                                      b"(" + shown(i, j) + b"; " + shown(j, i) + b")")
    return None


def answer_failure(message, note):
    """A failed check: raised by the import, before anything of the map is written."""
    return Failure(message, IMPORT_TRACE, [], note)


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
    """The run stops with an error the user answers with Quit; lines holds what was written before. The note, when
    there is one, stands on the alert's second line and after the message on standard error."""

    def __init__(self, message, trace, lines, note=None):
        super().__init__(message)
        self.message, self.trace, self.lines, self.note = message, trace, lines, note

    def stderr(self):
        return (b"\r\n" + self.message + (b" " + self.note if self.note else b"") +
                b"".join(b"\r\nCalled from " + level + b"  " for level in self.trace))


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


# The single-byte code pages a table's mark (header byte 29, the dBase language driver) names, read where a name
# is not UTF-8: each page, then the marks that name it.
CODE_PAGE_MARKS = {
    "cp437": (0x01, 0x09, 0x0B, 0x0D, 0x0F, 0x11, 0x15, 0x18, 0x19, 0x1B),
    "cp850": (0x02, 0x0A, 0x0E, 0x10, 0x12, 0x14, 0x16, 0x1A, 0x1D, 0x25, 0x37),
    "cp852": (0x1F, 0x22, 0x23, 0x40, 0x64, 0x87), "cp857": (0x6B, 0x88), "cp860": (0x24,), "cp861": (0x67,),
    "cp863": (0x1C, 0x6C), "cp865": (0x08, 0x17, 0x66), "cp866": (0x26, 0x65), "cp737": (0x6A, 0x86),
    "cp874": (0x50, 0x7C), "cp1250": (0xC8,), "cp1251": (0xC9,), "cp1252": (0x03, 0x57, 0x58, 0x59),
    "cp1253": (0xCB,), "cp1254": (0xCA,), "cp1255": (0x7D,), "cp1256": (0x7E,), "cp1257": (0xCC,),
}
MARKED_CODE_PAGES = {mark: page for page, marks in CODE_PAGE_MARKS.items() for mark in marks}


def decoded(name, code_page_mark=0):
    """A name's text: UTF-8, else the marked code page, else Windows-1252."""
    try:
        return name.decode("utf-8")
    except UnicodeDecodeError:
        try:
            return name.decode(MARKED_CODE_PAGES.get(code_page_mark, "none"))
        except (UnicodeDecodeError, LookupError):
            return from_windows_1252(name)


def as_text(name, code_page_mark=0):
    """A name as it is compared as text: decoded, blanks off both ends, caseless in the canonical way
    (decomposed, case folded, composed again)."""
    text = decoded(name, code_page_mark).strip(" \t\r\n\u00a0")
    return unicodedata.normalize("NFC", unicodedata.normalize("NFD", text).casefold()).encode("utf-8")


def mentions_of(cs2, name):
    """(mentions, of them matched only as text) of the place `name`: the records of cs2.dbf whose COUNTRY, trailing
    spaces off, has its bytes, or is equal to it as text (a record marked for deletion counts too)."""
    if not hasattr(cs2, "countries"):
        cs2.countries = {}
        for k in range(len(cs2.records)):
            country = cs2.text(k, "COUNTRY").rstrip(b" ")
            cs2.countries[country] = cs2.countries.get(country, 0) + 1
        cs2.texts = {country: as_text(country, cs2.code_page_mark) for country in cs2.countries}
    key = as_text(name)
    as_text_only = sum(count for country, count in cs2.countries.items()
                       if country != name and cs2.texts[country] == key)
    return cs2.countries.get(name, 0) + as_text_only, as_text_only


def escape_name(name):
    return well_formed(name).replace(b"&", b"&amp;").replace(b"<", b"&lt;").replace(b">", b"&gt;")


def escape_cdata(name):
    return well_formed(name).replace(b"]]>", b"]]]]><![CDATA[>")


def located(image):
    """A place the geocoder found: not both coordinates 0 (the deletion flag is the image's first byte)."""
    return not (numeric_text(image[11:21]) == 0 and numeric_text(image[1:11]) == 0)


def geocode_records(geocoder_data, words, checked=True, name=b"geo.txt", coocc=None):
    """The records of geo.dbf: one per place line of the answer, in its position, with the VARNAME of the word
    table's record of the same number; a place at 0,0 marked for deletion. With `checked`, the answer must pass the
    import's check first (raised as its Failure); geocoder_data None is an answer never read."""
    if geocoder_data is None:
        return []
    answer = Answer(geocoder_data)
    if checked:
        problem = answer.first_problem(name, words, coocc)
        if problem is not None:
            raise problem
    result = []
    for n, image in enumerate(answer.images()):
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
        vcount = (mentions_of(cs2, name)[0] if field is not None and field.kind == "C" else 0) + 1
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
                if field.kind in NUMERIC_KINDS + "L":
                    raise Failure(b"Error BASE/1081  Argument error: +", [b"TAMBRIX(%d)" % line], lines)
                return coocc.text(j - 1, name)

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
    if field.kind not in NUMERIC_KINDS:
        raise Failure(b"Error BASE/1075  Argument error: >", [b"TAMBRIX(113)"], lines)
    return coocc.number(j - 1, text.decode("latin-1"))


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

    def __init__(self, folder, geocoder_name, constants, absent=(), checked=True):
        """absent names companion tables the run cannot open (held by another program) although they exist;
        checked False is a run whose answer failed the import's check and was let through with Default."""
        folder = Path(folder)

        def table(name):
            path = find_in_any_case(folder, name)
            return read_dbf(path) if path is not None and name not in absent else None

        self.coocc, self.words, self.cs2 = table("coocc.dbf"), table("words.dbf"), table("cs2.dbf")
        geocoder = find_in_any_case(folder, geocoder_name) if geocoder_name is not None else None
        # An answer that is not there, its open given up, is read as one without places.
        data = (geocoder.read_bytes() if geocoder is not None else b"") if geocoder_name is not None else None
        self.failure = None
        try:
            self.records = geocode_records(data, self.words, checked,
                                           geocoder_name.encode() if geocoder_name is not None else b"", self.coocc)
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
