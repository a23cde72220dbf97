#include "run/geocoder_answer.h"

#include <algorithm>
#include <array>

#include "run/run_constants.h"
#include "run/kml_text.h"
#include "run/map_summary.h"
#include "run/written_coordinate.h"
#include "value/run_error.h"
#include "value/string_ops.h"
#include "value/termination.h"

namespace tambrix::run {

using namespace tambrix::value;
using table::DelimitedValue;

namespace {

// More exponent digits than this are no coordinate anyone wrote, and would only make a long text.
constexpr int kLongestExponent = 400;

bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

// A header's value as it is compared: no blanks at the ends, no double quotes, any case. `unquoted` is the
// room it is built in, reused for every value of every line.
std::string HeaderName(std::string_view value, std::string& unquoted) {
  unquoted.clear();
  for (const char byte : TrimBlanks(value)) {
    if (byte != '"') unquoted += byte;
  }
  return UpperCase(TrimBlanks(unquoted));
}

// The column of the first name that names a coordinate by one of `words`, or -1.
int FirstNaming(const std::vector<std::string>& names, std::span<const std::string_view> words) {
  for (std::size_t at = 0; at < names.size(); ++at) {
    if (NamesCoordinate(names[at], words)) return static_cast<int>(at);
  }
  return -1;
}

int FirstOf(const std::vector<std::string>& names, std::string_view wanted) {
  const auto found = std::find(names.begin(), names.end(), wanted);
  return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

// A column name as the words are written: UTF-8 (a Windows-1252 name read as such), ASCII letters and the
// A with diaeresis in lower case.
std::string FoldedHeading(std::string_view name) {
  std::string folded = WellFormedName(name, name.size() + 1);
  for (std::size_t at = 0; at < folded.size(); ++at) {
    if (folded[at] >= 'A' && folded[at] <= 'Z') {
      folded[at] = static_cast<char>(folded[at] - 'A' + 'a');
    } else if (folded.compare(at, 2, "\xc3\x84") == 0) {
      folded[++at] = '\xa4';
    }
  }
  return folded;
}

bool IsLetterOrDigit(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || IsDigit(byte) ||
         static_cast<unsigned char>(byte) >= 0x80;
}

// The delimiter a first line "sep=X" (any case) names, as a spreadsheet writes it so that the file reopens
// in columns; the line may be that sheet's first row, in double quotes and with its empty cells after it
// ("sep=;";;;). Only a delimiter that cannot be part of a number, a quoted value or a coordinate's marks.
std::optional<char> NamedDelimiter(std::string_view line) {
  const bool quoted = line.starts_with('"');
  if (quoted) line.remove_prefix(1);
  if (line.size() < 5 || UpperCase(line.substr(0, 4)) != "SEP=") return std::nullopt;
  const char delimiter = line[4];
  line.remove_prefix(5);
  if (quoted) {
    if (!line.starts_with('"')) return std::nullopt;
    line.remove_prefix(1);
  }
  if (line.find_first_not_of(delimiter) != std::string_view::npos) return std::nullopt;
  const bool punctuation = delimiter > ' ' && delimiter < 0x7F && !IsDigit(delimiter) &&
                           !(delimiter >= 'A' && delimiter <= 'Z') && !(delimiter >= 'a' && delimiter <= 'z');
  if (delimiter != '\t' && (!punctuation || std::string_view("\"'.+-").find(delimiter) != std::string_view::npos)) {
    return std::nullopt;
  }
  return delimiter;
}

// A quoted value as a spreadsheet saves a cell that holds a double quote: the cell in quotes and the quote
// doubled ("47°22'36.8""S", "Zum ""Goldenen"" Hirsch"). The values of the line end a quoted value at its
// first quote, which would leave a coordinate's hemisphere letter or the rest of a name behind; the field's
// text goes on to the closing quote, each doubled quote as one, in `room`.
std::string_view QuotedToItsEnd(std::string_view line, std::string_view text, std::string& room) {
  std::size_t at = static_cast<std::size_t>(text.data() - line.data()) + text.size();
  if (at + 1 >= line.size() || line[at + 1] != '"') return text;
  room.assign(text);
  while (at + 1 < line.size() && line[at + 1] == '"') {
    room += '"';
    const std::size_t close = std::min(line.find('"', at + 2), line.size());
    room.append(line.substr(at + 2, close - (at + 2)));
    at = close;
  }
  return room;
}

bool BeginsWithWord(std::string_view folded, std::span<const std::string_view> words) {
  for (const std::string_view word : words) {
    if (folded.starts_with(word) && (folded.size() == word.size() || !IsLetterOrDigit(folded[word.size()]))) {
      return true;
    }
  }
  return false;
}

bool EndsWithQualifiedWord(std::string_view folded, std::span<const std::string_view> words) {
  for (const std::string_view word : words) {
    if (folded.size() > word.size() && folded.ends_with(word) &&
        !IsLetterOrDigit(folded[folded.size() - word.size() - 1])) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool NamesCoordinate(std::string_view name, std::span<const std::string_view> words) {
  const std::string folded = FoldedHeading(name);
  if (BeginsWithWord(folded, words)) return true;
  return !BeginsWithWord(folded, kLatitudeWords) && !BeginsWithWord(folded, kLongitudeWords) &&
         EndsWithQualifiedWord(folded, words);
}

std::string_view TrimBlanks(std::string_view value) {
  for (;;) {
    if (value.empty()) return value;
    const auto first = static_cast<unsigned char>(value.front());
    if (first == ' ' || first == '\t' || first == '\r' || first == 0xA0) {
      value.remove_prefix(1);
    } else if (first == 0xC2 && value.size() >= 2 && static_cast<unsigned char>(value[1]) == 0xA0) {
      value.remove_prefix(2);
    } else {
      break;
    }
  }
  for (;;) {
    if (value.empty()) return value;
    const auto last = static_cast<unsigned char>(value.back());
    if (last == ' ' || last == '\t' || last == '\r') {
      value.remove_suffix(1);
    } else if (last == 0xA0 && value.size() >= 2 && static_cast<unsigned char>(value[value.size() - 2]) == 0xC2) {
      value.remove_suffix(2);
    } else if (last == 0xA0 && (value.size() == 1 || static_cast<unsigned char>(value[value.size() - 2]) < 0x80)) {
      // A0 after an ASCII byte is a no-break space in Windows-1252; after any other byte it may end a
      // UTF-8 character.
      value.remove_suffix(1);
    } else {
      break;
    }
  }
  return value;
}

std::optional<std::string> PlainDecimal(std::string_view value, bool decimal_comma) {
  const std::string_view text = TrimBlanks(value);
  std::size_t at = 0;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  // The mantissa is scanned first: nearly every coordinate is a plain number, given as written.
  const std::size_t mantissa = at;
  std::size_t point = std::string_view::npos;
  std::size_t digits = 0;
  for (; at < text.size(); ++at) {
    const char byte = text[at];
    if (IsDigit(byte)) {
      ++digits;
    } else if (point == std::string_view::npos && (byte == '.' || (decimal_comma && byte == ','))) {
      point = at;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  const std::size_t mantissa_end = at;
  bool has_exponent = false;
  int exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    has_exponent = true;
    ++at;
    bool exponent_negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) exponent_negative = text[at++] == '-';
    const std::size_t digits_from = at;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
      exponent = exponent * 10 + (text[at] - '0');
      if (exponent > kLongestExponent) return std::nullopt;
    }
    if (at == digits_from) return std::nullopt;
    if (exponent_negative) exponent = -exponent;
  }
  if (at != text.size()) return std::nullopt;
  const bool comma = point != std::string_view::npos && text[point] == ',';
  // A plus sign or zeros before the first digit that counts would take the field's first 10 bytes from the
  // digits that do (-00000009.720154 would be -9): such a number is written out as the others are.
  const bool padded = (mantissa > 0 && text[0] == '+') ||
                      (mantissa + 1 < mantissa_end && text[mantissa] == '0' && IsDigit(text[mantissa + 1]));
  if (!has_exponent && !comma && !padded) return std::string(text);

  const std::size_t point_in_mantissa = point == std::string_view::npos ? mantissa_end : point;
  std::string written_digits;
  for (std::size_t k = mantissa; k < mantissa_end; ++k) {
    if (k != point) written_digits += text[k];
  }
  const long point_at = static_cast<long>(point_in_mantissa - mantissa) + exponent;
  std::string plain;
  if (point_at <= 0) {
    plain = "0." + std::string(static_cast<std::size_t>(-point_at), '0') + written_digits;
  } else if (static_cast<std::size_t>(point_at) >= written_digits.size()) {
    plain = written_digits + std::string(static_cast<std::size_t>(point_at) - written_digits.size(), '0');
  } else {
    plain = written_digits.substr(0, static_cast<std::size_t>(point_at)) + "." +
            written_digits.substr(static_cast<std::size_t>(point_at));
  }
  // Zeros before the first digit that counts would take the field's bytes from the ones that do.
  const std::size_t first = plain.find_first_not_of('0');
  if (first == std::string::npos) {
    plain = "0";
  } else if (first > 0) {
    plain.erase(0, plain[first] == '.' ? first - 1 : first);
  }
  if (negative) plain.insert(0, "-");
  return plain;
}

bool WithinDegrees(std::string_view number, int limit) {
  if (!number.empty() && (number.front() == '-' || number.front() == '+')) number.remove_prefix(1);
  const std::size_t point = std::min(number.find('.'), number.size());
  std::string_view whole = number.substr(0, point);
  const std::string_view fraction = number.substr(std::min(point + 1, number.size()));
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  const std::string bound = std::to_string(limit);
  if (whole.size() != bound.size()) return whole.size() < bound.size();
  if (whole != bound) return whole < bound;
  return fraction.find_first_not_of('0') == std::string_view::npos;
}

std::string_view AnswerLines::ValueAt(int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= values_.size()) return {};
  return values_[static_cast<std::size_t>(column)].text;
}

std::optional<std::string> AnswerLines::CoordinateAt(int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= values_.size()) return std::nullopt;
  std::string room;
  const std::string_view text = FieldTextAt(column, room);
  // In a comma-delimited answer a decimal comma splits the number, unless the value is quoted.
  return WrittenCoordinate(text, delimiter_ != ',' || values_[static_cast<std::size_t>(column)].quoted,
                           column == columns_.longitude ? Axis::kLongitude : Axis::kLatitude);
}

std::string_view AnswerLines::FieldTextAt(int column, std::string& room) const {
  if (column < 0 || static_cast<std::size_t>(column) >= values_.size()) return {};
  const DelimitedValue& value = values_[static_cast<std::size_t>(column)];
  return value.quoted ? QuotedToItsEnd(line_, value.text, room) : value.text;
}

std::vector<std::string> AnswerLines::Normalized() {
  std::vector<std::string> names;
  for (const DelimitedValue& value : values_) names.push_back(HeaderName(value.text, unquoted_));
  while (!names.empty() && names.back().empty()) names.pop_back();
  return names;
}

bool AnswerLines::RepeatsHeader() {
  // Every line is compared, so the first value that differs ends it: a place's first value is a number.
  for (std::size_t at = 0; at < std::max(values_.size(), header_.size()); ++at) {
    const std::string name = at < values_.size() ? HeaderName(values_[at].text, unquoted_) : std::string();
    if (name != (at < header_.size() ? header_[at] : std::string())) return false;
  }
  return true;
}

bool AnswerLines::ReadHeader() {
  const std::vector<std::string> names = Normalized();
  const int latitude = FirstNaming(names, kLatitudeWords);
  const int longitude = FirstNaming(names, kLongitudeWords);
  if (latitude >= 0 && longitude >= 0 && latitude != longitude) {
    columns_.latitude = latitude;
    columns_.longitude = longitude;
    columns_.word = FirstOf(names, "NAME");
    // The first column that is neither coordinate, headed or not: a header of the coordinates alone leaves
    // the names in the third column.
    for (int column = 0; columns_.word < 0; ++column) {
      if (column != latitude && column != longitude) columns_.word = column;
    }
    columns_.varname = columns_.word + 1;
  } else {
    const auto is_word = [this](int column) {
      return !TrimBlanks(ValueAt(column)).empty() && !CoordinateAt(column).has_value();
    };
    // Words where the coordinates stand, that name none known: which column holds what cannot be told, and
    // a guess would put every point somewhere else.
    header_not_understood_ = is_word(columns_.latitude) && is_word(columns_.longitude);
    // The geocoder's own header names its name column "name".
    std::string_view name = ValueAt(columns_.word);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name != "name" && !header_not_understood_) return false;
  }
  has_header_ = true;
  header_ = names;
  return true;
}

AnswerLines::Kind AnswerLines::Read(std::string_view line) {
  if (!first_line_read_) {
    first_line_read_ = true;
    if (const std::optional<char> delimiter = NamedDelimiter(line)) {
      delimiter_ = *delimiter;
      delimiter_chosen_ = true;
      values_.clear();
      return Kind::kDelimiterLine;
    }
  }
  if (!delimiter_chosen_) {
    if (!table::HasContent(line)) {
      values_.clear();
      return Kind::kBlank;
    }
    delimiter_ = table::ChooseDelimiter(line);
    delimiter_chosen_ = true;
  }
  line_ = line;
  table::SplitValues(line, delimiter_, values_);
  const bool blank = std::all_of(values_.begin(), values_.end(),
                                 [](const DelimitedValue& value) { return TrimBlanks(value.text).empty(); });
  if (blank) return Kind::kBlank;
  if (!first_seen_) {
    first_seen_ = true;
    return ReadHeader() ? Kind::kHeader : Kind::kPlace;
  }
  return has_header_ && RepeatsHeader() ? Kind::kHeader : Kind::kPlace;
}

std::optional<TambrixProblem> AnswerLines::CheckPlace() const {
  const bool no_latitude = TrimBlanks(ValueAt(columns_.latitude)).empty();
  const bool no_longitude = TrimBlanks(ValueAt(columns_.longitude)).empty();
  if (no_latitude && no_longitude) return std::nullopt;  // not located
  if (no_latitude || no_longitude) return TambrixProblem::kNotCoordinate;
  const std::optional<std::string> latitude = CoordinateAt(columns_.latitude);
  const std::optional<std::string> longitude = CoordinateAt(columns_.longitude);
  if (!latitude || !longitude) return TambrixProblem::kNotCoordinate;
  if (!WithinDegrees(*latitude, 90) || !WithinDegrees(*longitude, 180)) return TambrixProblem::kOutOfRange;
  return std::nullopt;
}

std::optional<std::int64_t> GeocoderAnswer::PlacesExpected() const {
  return tables_ != nullptr ? tables_->PlacesExpected() : places_expected_;
}

GeocoderAnswer::Then GeocoderAnswer::Prepare(table::TextLines& text, const table::DelimitedLayout& layout,
                                             const std::string& shown_name) {
  layout_ = layout;
  lines_ = AnswerLines();
  places_.clear();
  const std::optional<std::int64_t> expected = PlacesExpected();
  AnswerLines lines;
  std::optional<TambrixProblem> problem;
  std::int64_t problem_line = 0;
  std::int64_t places = 0;
  while (text.Next()) {
    CheckTermination(faults_);
    const AnswerLines::Kind kind = lines.Read(text.Line());
    if (kind == AnswerLines::Kind::kHeader && lines.HeaderNotUnderstood() && !problem) {
      problem = TambrixProblem::kHeaderNotUnderstood;
      problem_line = text.Number();
    }
    if (kind != AnswerLines::Kind::kPlace) continue;
    ++places;
    // The tables' check needs the names only of an answer that has the word table's count of places.
    if (tables_ != nullptr && expected && places <= *expected) {
      std::string room;
      places_.push_back({text.Number(), std::string(lines.FieldTextAt(lines.Columns().word, room))});
    }
    if (problem) continue;
    problem = lines.CheckPlace();
    problem_line = text.Number();
  }
  if (text.Failed()) return Then::kAppend;
  return Judge(problem, problem_line, places, shown_name);
}

GeocoderAnswer::Then GeocoderAnswer::NotOpened(const std::string& shown_name) {
  layout_ = {};
  places_.clear();
  return Judge(std::nullopt, 0, 0, shown_name);
}

GeocoderAnswer::Then GeocoderAnswer::Judge(std::optional<TambrixProblem> line_problem, std::int64_t problem_line,
                                           std::int64_t places, const std::string& shown_name) {
  const std::optional<std::int64_t> expected = PlacesExpected();
  std::optional<AgreementProblem> found;
  if (line_problem) {
    found = AgreementProblem{*line_problem, shown_name, "(line " + std::to_string(problem_line) + ")"};
  } else if (expected && places != *expected) {
    found = AgreementProblem{TambrixProblem::kCountDiffers, shown_name,
                             "(" + Counted(places, "place", "places") + ", " +
                                 Counted(*expected, "record", "records") + ")"};
  } else if (tables_ != nullptr) {
    found = tables_->FirstProblem(places_, shown_name);
  }
  places_.clear();
  if (!found) return Then::kAppend;
  if (faults_.Raise(TambrixError(found->problem, found->operand, found->note)).answer != Answer::kRetry) {
    return Then::kAppend;
  }
  if (tables_ != nullptr) tables_->ReadAgain();
  return Then::kReadAgain;
}

bool GeocoderAnswer::ImageOf(std::string_view line, std::string& image) {
  if (lines_.Read(line) != AnswerLines::Kind::kPlace) return false;
  const AnswerColumns& columns = lines_.Columns();
  const std::array<int, 4> sources{columns.latitude, columns.longitude, columns.word, columns.varname};
  const std::size_t fields = std::min(sources.size(), layout_.fields.size());
  for (std::size_t k = 0; k < fields; ++k) {
    const int column = sources[k];
    if (static_cast<std::size_t>(column) >= lines_.Values().size()) continue;
    const table::DelimitedField& field = layout_.fields[k];
    if (field.kind == table::DelimitedFieldKind::kNumeric) {
      const std::optional<std::string> coordinate = lines_.CoordinateAt(column);
      table::WriteDelimitedValue(field, coordinate ? std::string_view(*coordinate) : lines_.ValueAt(column), image);
    } else {
      std::string room;
      table::WriteDelimitedValue(field, lines_.FieldTextAt(column, room), image);
    }
  }
  return true;
}

}  // namespace tambrix::run
