"""Small projects for the end-to-end cases, written byte by byte by the test's own dBase writer."""

from model import Field, dbf_bytes

HEADER = b"latitude,longitude,name,desc,color,source,precision"


def geocoder_text(places, line_end=b"\r\n", header=True):
    """The geocoder's answer: its header line, then one line per (latitude, longitude, name) place."""
    def column(value):
        value = value if isinstance(value, bytes) else value.encode()
        return b'"' + value + b'"' if b"," in value else value

    lines = [HEADER] if header else []
    for lat, lon, name in places:
        lines.append(b",".join([column(lat), column(lon), column(name), column(name + ", XX" if isinstance(name, str)
                                                                               else name + b", XX"),
                                b"", b"Google", b"city/town"]))
    return b"".join(line + line_end for line in lines)


def write_project(scratch, places, values=None, coocc_records=None, varnames=None, mentions=None,
                  line_end=b"\r\n", column_width=4, extra_columns=()):
    """geo.txt, words.dbf, coocc.dbf and cs2.dbf for the places.

    values(i, j) gives the co-occurrence of places i and j (0-based); coocc_records sets how many matrix records
    there are (default: one per place); varnames overrides the word table's VARNAME column (its length sets the word
    table's record count); mentions lists the COUNTRY of each city-mention record; extra_columns are (Field,
    value(j)) pairs of further matrix columns after the places' own.
    """
    names = [p[2] if isinstance(p[2], str) else p[2].decode("latin-1") for p in places]
    varnames = varnames if varnames is not None else [f"C{k + 1:03d}" for k in range(len(places))]
    columns = [f"C{k + 1:03d}" for k in range(max(len(places), 1))]
    records = coocc_records if coocc_records is not None else len(places)
    values = values or (lambda i, j: 0)
    scratch.write("geo.txt", geocoder_text(places, line_end))
    scratch.write("words.dbf", dbf_bytes([Field("WORD", "C", 40), Field("VARNAME", "C", 10)],
                                         [[n, v] for n, v in zip(names + [""] * len(varnames), varnames)]))
    scratch.write("coocc.dbf", dbf_bytes([Field(c, "N", column_width) for c in columns] + [f for f, _ in extra_columns],
                                         [[values(i, j) for i in range(len(columns))] + [v(j) for _, v in extra_columns]
                                          for j in range(records)]))
    mentions = mentions if mentions is not None else [n for k, n in enumerate(names) for _ in range(k % 4)]
    scratch.write("cs2.dbf", dbf_bytes([Field("DOC", "N", 4), Field("COUNTRY", "C", 30)],
                                       [[k + 1, m] for k, m in enumerate(mentions)]))
    return scratch


def symmetric(i, j):
    """A matrix in which about half the pairs co-occur, with values from 1 to 12 and some zeros."""
    if i == j:
        return 0
    a, b = min(i, j), max(i, j)
    return ((a * 7 + b * 13) % 24) // 2 if (a + b) % 2 else 0


EUROPE = [
    ("52.3702157", "4.8951679", "Amsterdam"),
    ("50.8503396", "4.3517103", "Brussel"),
    ("48.856614", "2.3522219", "Paris"),
    ("-33.8688197", "151.2092955", "Sydney"),
    ("37.7749295", "-122.4194155", "San Francisco"),
    ("47.3768866", "8.541694", "Zürich"),
]
