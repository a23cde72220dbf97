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
// Checking: every place line has both coordinates empty (not located) or both numbers within -90..90 and
// -180..180, and there are as many place lines as the word table has records. The first problem in line
// order (the count last) is raised once, as a failure of TAMBRIX naming the answer, with Quit, Retry (the
// answer is opened and read again) and Default (read as it is, without a check).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/delimited_values.h"
#include "table/line_reading.h"
#include "value/faults.h"

namespace tambrix::run {

// The failures of the check, by their specific code.
enum class AnswerProblem : int { kNotCoordinate = 1, kOutOfRange = 2, kCountDiffers = 3 };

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
  // What is wrong with the place line just read, if anything.
  std::optional<AnswerProblem> CheckPlace() const;

 private:
  bool ReadHeader();
  bool RepeatsHeader();
  std::vector<std::string> Normalized();

  bool first_line_read_ = false;
  bool delimiter_chosen_ = false;
  char delimiter_ = ',';
  bool first_seen_ = false;
  bool has_header_ = false;
  std::vector<std::string> header_;
  AnswerColumns columns_;
  std::vector<table::DelimitedValue> values_;
  std::string unquoted_;  // the room a header name is built in
};

class GeocoderAnswer : public table::LineReading {
 public:
  // `places_expected`: the record count of the word table, when it is open; without it the count is not
  // checked.
  GeocoderAnswer(value::Faults& faults, std::optional<std::int64_t> places_expected)
      : faults_(faults), places_expected_(places_expected) {}

  Then Prepare(table::TextLines& text, const table::DelimitedLayout& layout, const std::string& shown_name) override;
  bool ImageOf(std::string_view line, std::string& image) override;

 private:
  value::Faults& faults_;
  std::optional<std::int64_t> places_expected_;
  table::DelimitedLayout layout_;
  AnswerLines lines_;
};

}  // namespace tambrix::run
