#pragma once
// The geocoder's answer read as its maker meant it, and checked against the word table before anything is
// appended to the geocode table, so that a file of another shape is either read right or refused with a
// clear alert, never turned into a wrong map.
//
// Reading (docs/formats.md has the whole of it): the encoding and line ends as text_lines.h reads them; the
// delimiter a first line "sep=X" names, else the one chosen from the first line with content; a header line that names a latitude and a longitude
// column says which column holds what (latitude, longitude, name, then the next), and lines identical to it
// later are headers too; header and blank lines become no record; a coordinate written with a decimal comma
// or an exponent, a hemisphere letter, or in degrees, minutes and seconds (written_coordinate.h) is read as
// the plain decimal it stands for.
//
// Checking: a first line of words is a header whose coordinate columns are known by their names (a header
// of other words is refused, never guessed); every place line has both coordinates empty (not located) or
// both numbers within -90..90 and -180..180; there are as many place lines as the word table has records;
// and then the companion tables agree with each other and with the places (table_agreement.h). The first
// problem in line order (the count after the lines, the tables last) is raised once, as a failure of TAMBRIX
// (tambrix_error.h), with Quit, Retry (the tables and the answer are opened and read again) and Default
// (read as it is, without a further check). An answer that could not be opened, and was given up, is read
// as one without places.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "run/table_agreement.h"
#include "run/tambrix_error.h"
#include "table/delimited_values.h"
#include "table/line_reading.h"
#include "value/faults.h"

namespace tambrix::run {

// The words a header names the latitude and the longitude by, in lower case, as spreadsheets, GIS exports and
// biodiversity records ("decimalLatitude") write them. A column's name is one of them when it is the word, in
// any case, or the word followed by a unit or datum after a byte that is no letter or digit: "Latitude
// (WGS84)", "lat_deg", "LON_DD"; or the word after a qualifier that ends in such a byte, as GIS tables name
// the columns they add ("POINT_X", "coord y"), unless the name already begins with a coordinate's word
// ("lat/long" is no longitude).
inline constexpr std::string_view kLatitudeWords[] = {"lat",     "latitude",   "y",      "breite",
                                                      "latitud", "latitudine", "breedte", "decimallatitude"};
inline constexpr std::string_view kLongitudeWords[] = {"lon",    "lng",      "long",        "longitude",
                                                       "x",      "länge",    "laenge",      "longitud",
                                                       "longitudine", "lengte", "decimallongitude"};

// Whether a header's column name (as written, quotes and blanks off) names a coordinate by one of `words`.
bool NamesCoordinate(std::string_view name, std::span<const std::string_view> words);

// `value` without spaces, tabs, carriage returns and no-break spaces (C2 A0, or A0 alone after ASCII) at
// either end.
std::string_view TrimBlanks(std::string_view value);

// The plain decimal (an optional minus sign, digits, at most one full stop) that the coordinate `value`
// stands for, when, without blanks at its ends, it is a number: an optional sign, digits with at most one
// full stop (or, when `decimal_comma`, a comma instead) and at least one digit, then optionally `e` or `E`, an
// optional sign and digits. The point is shifted in the text, so every written digit stays: "4.7376e+01"
// gives "47.376", "-1.5E-2" gives "-0.015", "47,3769" gives "47.3769", "+0052.5" gives "52.5". A plain number
// without exponent or comma, plus sign or zeros in front is given as written. Nothing for any other value.
std::optional<std::string> PlainDecimal(std::string_view value, bool decimal_comma);

// Whether the plain decimal `number` (as PlainDecimal gives it) lies within -limit..limit, exactly.
bool WithinDegrees(std::string_view number, int limit);

// The columns of the answer that the geocode table's first four fields take; a line too short for one leaves
// its field blank.
struct AnswerColumns {
  int latitude = 0;
  int longitude = 1;
  int word = 2;
  int varname = 3;
};

// The lines of one reading of the answer, from its first, each told apart as it comes.
class AnswerLines {
 public:
  enum class Kind { kBlank, kDelimiterLine, kHeader, kPlace };

  Kind Read(std::string_view line);
  // The values of the line just read, and where the fields find theirs.
  const std::vector<table::DelimitedValue>& Values() const { return values_; }
  const AnswerColumns& Columns() const { return columns_; }
  // The value of `column` on the line just read (empty when the line has none there), and the coordinate
  // it stands for.
  std::string_view ValueAt(int column) const;
  std::optional<std::string> CoordinateAt(int column) const;
  // The value of `column` as the field takes it: a quoted value goes on to its closing quote, each doubled
  // quote inside it one quote, as a spreadsheet saves a cell that holds a quote (built in `room` then).
  std::string_view FieldTextAt(int column, std::string& room) const;
  // What is wrong with the place line just read, if anything.
  std::optional<TambrixProblem> CheckPlace() const;
  // Whether the header was a first line of words that named no known latitude and longitude: taken as a
  // header in the geocoder's order of columns, to be refused.
  bool HeaderNotUnderstood() const { return header_not_understood_; }

 private:
  bool ReadHeader();
  bool RepeatsHeader();
  std::vector<std::string> Normalized();

  bool first_line_read_ = false;
  bool delimiter_chosen_ = false;
  char delimiter_ = ',';
  bool first_seen_ = false;
  bool has_header_ = false;
  bool header_not_understood_ = false;
  std::vector<std::string> header_;
  AnswerColumns columns_;
  std::string_view line_;  // the line just read, which values_ point into
  std::vector<table::DelimitedValue> values_;
  std::string unquoted_;  // the room a header name is built in
};

class GeocoderAnswer : public table::LineReading {
 public:
  // `places_expected`: the record count of the word table, when it is open; without it the count is not
  // checked. The answer alone is checked.
  GeocoderAnswer(value::Faults& faults, std::optional<std::int64_t> places_expected)
      : faults_(faults), places_expected_(places_expected) {}
  // The answer and then the companion tables checked, as `tables` checks them; the count against words.dbf
  // as it stands at each reading.
  GeocoderAnswer(value::Faults& faults, TableAgreement& tables) : faults_(faults), tables_(&tables) {}

  Then Prepare(table::TextLines& text, const table::DelimitedLayout& layout, const std::string& shown_name) override;
  Then NotOpened(const std::string& shown_name) override;
  bool ImageOf(std::string_view line, std::string& image) override;

 private:
  std::optional<std::int64_t> PlacesExpected() const;
  // Raises the first problem of a reading of `places` place lines, `line_problem` the first of a line (on
  // `problem_line`), if any; Retry asks for the reading again.
  Then Judge(std::optional<TambrixProblem> line_problem, std::int64_t problem_line, std::int64_t places,
             const std::string& shown_name);

  value::Faults& faults_;
  std::optional<std::int64_t> places_expected_;
  TableAgreement* tables_ = nullptr;
  std::vector<AnswerPlace> places_;  // the place lines of the reading, for the tables' check
  table::DelimitedLayout layout_;
  AnswerLines lines_;
};

}  // namespace tambrix::run
