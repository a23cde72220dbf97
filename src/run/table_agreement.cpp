#include "run/table_agreement.h"

#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "run/geocoder_answer.h"
#include "run/kml_text.h"
#include "run/map_summary.h"
#include "run/run_constants.h"
#include "table/names.h"
#include "table/zero_field.h"
#include "value/string_ops.h"
#include "value/text_encoding.h"
#include "value/text_match.h"
#include "value/word_bytes.h"
#include "value/work_split.h"

namespace tambrix::run {

using namespace tambrix::table;
using namespace tambrix::value;

namespace {

const std::string kMatrixFile = std::string(kCooccurrenceTable) + ".dbf";
// Digits a whole count may have to be read as a number: 18 fit 64 bits.
constexpr std::size_t kWholeDigits = 18;

// Stands a table on the records asked for, and back on the one it stood on when done, so that the run
// finds it as the open left it.
class RecordWalk {
 public:
  explicit RecordWalk(Table& table) : table_(table), home_(table.RecordNumber()) {}
  ~RecordWalk() { table_.MoveTo(home_); }
  RecordWalk(const RecordWalk&) = delete;
  RecordWalk& operator=(const RecordWalk&) = delete;

  // The bytes of `record`, valid until the next call.
  std::string_view At(std::int64_t record) {
    table_.MoveTo(record);
    return table_.RecordBytes();
  }
  std::string_view Field(std::int64_t record, FieldIndex index) {
    const table::Field& field = table_.FieldAt(index);
    return At(record).substr(static_cast<std::size_t>(field.offset), static_cast<std::size_t>(field.width));
  }

 private:
  Table& table_;
  std::int64_t home_;
};

std::string WithoutSpaces(std::string_view bytes) {
  const std::size_t first = bytes.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(bytes.substr(first, bytes.find_last_not_of(' ') - first + 1));
}

// What a matrix value is, read as the numeric text conversion reads it (leading blanks, one sign, digits
// with at most one full stop, the first other byte ends it; no digit is 0).
enum class Cell { kZero, kCount, kNotCount };

// `canonical` receives a count's digits without zeros in front or, after the point, at the end, so that
// two fields of other widths or decimals holding the same count give the same text.
Cell ReadCell(std::string_view bytes, std::string& canonical) {
  std::size_t at = 0;
  while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\n' || bytes[at] == '\r')) {
    ++at;
  }
  if (at == bytes.size()) return Cell::kZero;
  if (bytes[at] == '*') return Cell::kNotCount;  // a number too wide for its field
  const bool negative = bytes[at] == '-';
  if (bytes[at] == '-' || bytes[at] == '+') ++at;
  canonical.clear();
  bool point = false;
  std::size_t significant_end = 0;  // the canonical text up to its last digit that is not a trailing zero
  for (; at < bytes.size(); ++at) {
    const char byte = bytes[at];
    if (byte >= '0' && byte <= '9') {
      if (byte == '0' && !point && canonical.empty()) continue;
      canonical += byte;
      if (!point || byte != '0') significant_end = canonical.size();
    } else if (byte == '.' && !point) {
      point = true;
      if (canonical.empty()) canonical += '0';
      canonical += '.';
      significant_end = canonical.size() - 1;
    } else {
      break;
    }
  }
  canonical.resize(significant_end);
  if (canonical.empty() || canonical == "0") return Cell::kZero;
  return negative ? Cell::kNotCount : Cell::kCount;
}

// The whole count a field holds as the companion program writes one (spaces, then digits, the first not 0),
// read without building its text: most values that are not 0 look so.
bool PlainWhole(std::string_view bytes, std::uint64_t& value) {
  std::size_t at = 0;
  while (at < bytes.size() && bytes[at] == ' ') ++at;
  if (at == bytes.size() || bytes[at] < '1' || bytes[at] > '9' || bytes.size() - at > kWholeDigits) return false;
  std::uint64_t whole = 0;
  for (; at < bytes.size(); ++at) {
    if (bytes[at] < '0' || bytes[at] > '9') return false;
    whole = whole * 10 + static_cast<std::uint64_t>(bytes[at] - '0');
  }
  value = whole;
  return true;
}

// What a count adds to the pair sums: a whole count its value, whichever way it was written; any other its
// canonical text's hash, told apart from the whole ones.
std::uint64_t CountKey(std::string_view canonical) {
  std::uint64_t whole = 0;
  if (canonical.find('.') == std::string_view::npos && PlainWhole(canonical, whole)) return whole;
  return std::hash<std::string_view>{}(canonical) | (std::uint64_t{1} << 63);
}

// The position, from 0 in memory order, of the first byte that is not zero in `diff`, a word of two words'
// bytes exclusive-ored (Load64); and the mask of a word's first `count` bytes in memory order.
std::size_t FirstDifferingByte(std::uint64_t diff) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(diff)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(diff)) / 8;
  }
}
std::uint64_t BytesBelow(std::size_t count) {
  const std::uint64_t low = count == 0 ? 0 : ~std::uint64_t{0} >> (64 - 8 * count);
  if constexpr (std::endian::native == std::endian::little) {
    return low;
  } else {
    return count == 0 ? 0 : ~std::uint64_t{0} << (64 - 8 * count);
  }
}

// A 64-bit mix of the pair of places and the key of the count they share, spread over all bits.
std::uint64_t PairHash(std::uint64_t pair, std::uint64_t count) {
  std::uint64_t h = (count ^ 0xD6E8FEB86659FD93ULL) * 0xFF51AFD7ED558CCDULL + pair * 0x9E3779B97F4A7C15ULL;
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBULL;
  return h ^ (h >> 31);
}

std::string RowAndColumn(std::int64_t row, const table::Field& column, std::string_view shown) {
  return "row " + std::to_string(row) + ", column " + column.name + ": " + std::string(shown);
}

// A number in its shortest fixed-point text, as a binary field's value is shown and compared.
std::string FixedText(double value) {
  std::array<char, 400> text{};
  const auto written = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  return written.ec == std::errc() ? std::string(text.data(), written.ptr) : std::to_string(value);
}

// What place `field`'s value is in `record` (the whole record, deletion flag first), as the run reads it: a
// null one is blank, a binary one its number. `shown` receives the value as a note shows it.
Cell ReadValue(const Table& matrix, const table::Field& field, std::string_view record, std::string& canonical,
               std::string& shown) {
  if (matrix.HoldsNull(field, record.data())) {
    shown.clear();
    return Cell::kZero;
  }
  const std::string_view bytes =
      record.substr(static_cast<std::size_t>(field.offset), static_cast<std::size_t>(field.width));
  if (field.storage == FieldStorage::kText) {
    shown = WithoutSpaces(bytes);
    return ReadCell(bytes, canonical);
  }
  const Value value = FieldValue(field, bytes);
  const double number = value.IsNumber() ? value.Num().AsDouble() : 0.0;
  shown = FixedText(number);
  if (number == 0) return Cell::kZero;
  if (!(number > 0) || !std::isfinite(number)) return Cell::kNotCount;
  canonical = shown;
  return Cell::kCount;
}

// Whether two counts' canonical texts are the same count: the same text, or, written in another form (a
// binary field's shortest text beside a text field's digits), the same number.
bool SameCount(const std::string& one, const std::string& other) {
  return one == other || std::strtod(one.c_str(), nullptr) == std::strtod(other.c_str(), nullptr);
}

}  // namespace

std::optional<std::int64_t> TableAgreement::PlacesExpected() const {
  const Table* words = tables_.TableIn(kWordArea);
  if (words == nullptr) return std::nullopt;
  return words->RecordCount();
}

std::optional<AgreementProblem> TableAgreement::FirstProblem(const std::vector<AnswerPlace>& places,
                                                             const std::string& shown_name) {
  renamed_.clear();
  Table* matrix = tables_.TableIn(kMatrixArea);
  Table* words = tables_.TableIn(kWordArea);
  if (words == nullptr) return std::nullopt;
  if (matrix != nullptr) {
    if (matrix->RecordCount() != words->RecordCount()) {
      return AgreementProblem{TambrixProblem::kRowsDiffer, kMatrixFile,
                              "(" + Counted(matrix->RecordCount(), "row", "rows") + ", " +
                                  Counted(words->RecordCount(), "record", "records") + ")"};
    }
    std::vector<FieldIndex> columns;
    if (auto problem = ColumnProblem(columns)) return problem;
    if (auto problem = ValueProblem(columns)) return problem;
  }
  return OrderProblem(places, shown_name);
}

std::optional<AgreementProblem> TableAgreement::ColumnProblem(std::vector<FieldIndex>& columns) {
  Table& words = *tables_.TableIn(kWordArea);
  const std::optional<FieldIndex> varname = words.FindField("VARNAME");
  // Without a VARNAME of text the run fails where it copies it; there is no column to check.
  if (!varname || words.FieldAt(*varname).kind != FieldKind::kCharacter) return std::nullopt;
  const CurrentAreaGuard restore(tables_);
  tables_.SetCurrent(kMatrixArea);
  const Table& matrix = *tables_.TableIn(kMatrixArea);
  RecordWalk walk(words);
  std::vector<FieldIndex> found;
  for (std::int64_t record = 1; record <= words.RecordCount(); ++record) {
    // As geo.dbf's VARNAME holds it and the link walk names its column: cut to the field, trailing spaces off.
    std::string_view name = walk.Field(record, *varname).substr(0, static_cast<std::size_t>(kColumnNameWidth));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const std::optional<FieldIndex> column = MacroField(tables_, Value(std::string(name)));
    if (!column || matrix.FieldAt(*column).kind != FieldKind::kNumeric) {
      return AgreementProblem{TambrixProblem::kNoColumn, WithoutSpaces(name),
                              "(" + std::string(kWordTable) + ".dbf record " + std::to_string(record) + ")"};
    }
    found.push_back(*column);
  }
  columns = std::move(found);
  return std::nullopt;
}

namespace {

// Rows a part of the value check takes at least: a part costs a few allocations, a row of the widest
// matrix a few microseconds.
constexpr std::size_t kLeastRowsOfAPart = 8;

// What a part of the value check found in its rows: the pair sums of its rows' counts, and the first value
// that is no count, by row and then by column, where it stopped.
struct RowsChecked {
  std::uint64_t above = 0;
  std::uint64_t below = 0;
  std::optional<AgreementProblem> problem;
};

// The value check of a range of rows, on any thread: it reads the matrix's bytes only as given and changes
// nothing but its own result, so that parts of the rows can be checked at once and their results joined in
// the rows' order.
class MatrixValues {
 public:
  MatrixValues(const Table& matrix, const std::vector<FieldIndex>& columns) : matrix_(matrix) {
    places_ = static_cast<std::int64_t>(columns.size());
    for (const FieldIndex column : columns) {
      fields_.push_back(&matrix.FieldAt(column));
      offsets_.push_back(static_cast<std::size_t>(fields_.back()->offset));
      zeros_.emplace_back(fields_.back()->width);
    }
    // The columns of a companion program's matrix are all of one width, side by side in the places' order:
    // its rows are then compared with a row of zeros a word at a time, and only the columns where a word
    // differs are looked at one by one.
    width_ = static_cast<std::size_t>(fields_.front()->width);
    side_by_side_ = width_ > 0;
    for (std::size_t k = 0; k < fields_.size() && side_by_side_; ++k) {
      side_by_side_ = static_cast<std::size_t>(fields_[k]->width) == width_ &&
                      offsets_[k] == offsets_[0] + k * width_ && fields_[k]->storage == FieldStorage::kText &&
                      fields_[k]->null_bit < 0;
    }
    for (std::size_t k = 0; side_by_side_ && k < fields_.size(); ++k) {
      zero_row_ += std::string(width_ - 1, ' ') + "0";
      column_of_.insert(column_of_.end(), width_, static_cast<std::uint32_t>(k));
    }
  }

  // Rows [first, end) (from 1), each record's bytes (the whole record, deletion flag first) from
  // `record(row)`, checked until `stop(row)` says that a part before has found a problem already.
  //
  // Each pair of places is seen twice, once on each side of the diagonal; the sums of a hash of (pair,
  // count) over the two sides are equal when the matrix is symmetric, and differ, but for a chance of one in
  // 2^64, when it is not. The sums are sums, whatever the rows' parts. Zeros add nothing: most of a matrix
  // is zeros, seen unparsed.
  template <typename Record, typename Stop>
  RowsChecked Rows(std::int64_t first, std::int64_t end, Record record_of, Stop stop) const {
    RowsChecked checked;
    std::string canonical;
    std::string shown;
    std::vector<std::uint32_t> differing_words(zero_row_.size() / 8 + 1);
    const auto add = [&](std::int64_t row, std::size_t k, std::uint64_t key) {
      const auto place = static_cast<std::int64_t>(k) + 1;
      if (place == row) return;
      const auto low = static_cast<std::uint64_t>(std::min(row, place));
      const auto high = static_cast<std::uint64_t>(std::max(row, place));
      (place > row ? checked.above : checked.below) +=
          PairHash(low * static_cast<std::uint64_t>(places_ + 1) + high, key);
    };
    // Place k's value in `record` (row `row`): false when it is no count.
    const auto look_at = [&](std::string_view record, std::int64_t row, std::size_t k) {
      const table::Field& field = *fields_[k];
      const std::string_view bytes = record.substr(offsets_[k], static_cast<std::size_t>(field.width));
      const bool text = field.storage == FieldStorage::kText && field.null_bit < 0;
      if (text && zeros_[k].Matches(bytes)) return true;
      std::uint64_t key = 0;
      if (!text || !PlainWhole(bytes, key)) {
        const Cell cell = ReadValue(matrix_, field, record, canonical, shown);
        if (cell == Cell::kZero) return true;
        if (cell == Cell::kNotCount) {
          checked.problem =
              AgreementProblem{TambrixProblem::kNotCount, kMatrixFile, "(" + RowAndColumn(row, field, shown) + ")"};
          return false;
        }
        key = CountKey(canonical);
      }
      add(row, k, key);
      return true;
    };
    for (std::int64_t row = first; row < end && !stop(row); ++row) {
      const std::string_view record = record_of(row);
      if (!side_by_side_) {
        for (std::size_t k = 0; k < fields_.size(); ++k) {
          if (!look_at(record, row, k)) return checked;
        }
        continue;
      }
      const char* values = record.data() + offsets_[0];
      const char* zero = zero_row_.data();
      const std::size_t span = zero_row_.size();
      std::size_t next = 0;  // the first column not looked at yet
      // The column of the byte at `byte`, which differs from a zero's. A zero's bytes are spaces but its last,
      // so the bytes of a column before the first that differs are spaces: a whole count starts there.
      const auto differs = [&](std::size_t byte) {
        const std::size_t k = column_of_[byte];
        if (k < next) return true;
        std::uint64_t key = 0;
        if (PlainWhole({values + byte, (k + 1) * width_ - byte}, key)) {
          add(row, k, key);
        } else if (!look_at(record, row, k)) {
          return false;
        }
        next = k + 1;
        return true;
      };
      // The words that differ are gathered first without a branch, which the scattered counts of a sparse
      // matrix would mispredict at every other word; then each is looked at.
      const std::size_t words = span / 8;
      std::size_t differing = 0;
      for (std::size_t word = 0; word < words; ++word) {
        differing_words[differing] = static_cast<std::uint32_t>(word);
        differing += (Load64(values + 8 * word) ^ Load64(zero + 8 * word)) != 0 ? 1 : 0;
      }
      for (std::size_t d = 0; d < differing; ++d) {
        const std::size_t at = std::size_t{differing_words[d]} * 8;
        std::uint64_t diff = Load64(values + at) ^ Load64(zero + at);
        while (diff != 0) {
          if (!differs(at + FirstDifferingByte(diff))) return checked;
          // The bytes of the columns looked at are done with.
          const std::size_t done = next * width_ - at;
          if (done >= 8) break;
          diff &= ~BytesBelow(done);
        }
      }
      for (std::size_t at = words * 8; at < span; ++at) {
        if (values[at] != zero[at] && !differs(at)) return checked;
      }
    }
    return checked;
  }

 private:
  const Table& matrix_;
  std::int64_t places_ = 0;
  std::vector<const table::Field*> fields_;
  std::vector<std::size_t> offsets_;
  std::vector<ZeroField> zeros_;
  std::size_t width_ = 0;
  bool side_by_side_ = false;
  std::string zero_row_;
  std::vector<std::uint32_t> column_of_;  // the column of each byte of the row
};

}  // namespace

std::optional<AgreementProblem> TableAgreement::ValueProblem(const std::vector<FieldIndex>& columns) {
  if (columns.empty()) return std::nullopt;
  Table& matrix = *tables_.TableIn(kMatrixArea);
  const auto places = static_cast<std::int64_t>(columns.size());
  const MatrixValues values(matrix, columns);
  RowsChecked checked;
  {
    RecordWalk walk(matrix);
    // The rows straight from the matrix's image can be checked in parts at once; a matrix read from its
    // file is read row by row on this thread, as any table read is.
    const char* rows = matrix.ImageRecords(1, places);
    const std::size_t parts =
        rows == nullptr ? 1 : PartsFor(threads_, static_cast<std::size_t>(places), kLeastRowsOfAPart);
    if (parts == 1) {
      checked = values.Rows(1, places + 1, [&](std::int64_t row) { return walk.At(row); },
                            [](std::int64_t) { return false; });
    } else {
      const std::size_t length = matrix.RecordLength();
      std::vector<RowsChecked> found(parts);
      // The first part that found a problem: the parts after it need not go on.
      std::atomic<std::size_t> first_problem{parts};
      const auto first_row = [&](std::size_t part) {
        return static_cast<std::int64_t>(static_cast<std::size_t>(places) * part / parts) + 1;
      };
      RunParts(threads_, parts, [&](std::size_t part) {
        found[part] = values.Rows(
            first_row(part), first_row(part + 1),
            [&](std::int64_t row) {
              return std::string_view(rows + static_cast<std::size_t>(row - 1) * length, length);
            },
            [&](std::int64_t) { return first_problem.load(std::memory_order_relaxed) < part; });
        if (!found[part].problem) return;
        std::size_t earlier = first_problem.load();
        while (part < earlier && !first_problem.compare_exchange_weak(earlier, part)) {
        }
      });
      for (RowsChecked& part : found) {
        if (part.problem) return std::move(part.problem);
        checked.above += part.above;
        checked.below += part.below;
      }
    }
  }
  if (checked.problem) return checked.problem;
  if (checked.above == checked.below) return std::nullopt;
  return FirstAsymmetry(columns);
}

std::optional<AgreementProblem> TableAgreement::FirstAsymmetry(const std::vector<FieldIndex>& columns) {
  // Only a matrix found not symmetric comes here: a pass over every pair, to name the first in row order.
  Table& matrix = *tables_.TableIn(kMatrixArea);
  const auto places = static_cast<std::int64_t>(columns.size());
  RecordWalk walk(matrix);
  struct Read {
    bool zero = true;
    std::string canonical;
    std::string shown;
  };
  const auto read = [&](std::int64_t row, std::size_t k) {
    Read value;
    value.zero = ReadValue(matrix, matrix.FieldAt(columns[k]), walk.At(row), value.canonical, value.shown) != Cell::kCount;
    return value;
  };
  std::vector<Read> upper(columns.size());
  for (std::int64_t i = 1; i <= places; ++i) {
    for (std::int64_t j = i + 1; j <= places; ++j) upper[static_cast<std::size_t>(j - 1)] = read(i, static_cast<std::size_t>(j - 1));
    for (std::int64_t j = i + 1; j <= places; ++j) {
      const Read& one = upper[static_cast<std::size_t>(j - 1)];
      const Read other = read(j, static_cast<std::size_t>(i - 1));
      if (one.zero && other.zero) continue;
      if (one.zero == other.zero && SameCount(one.canonical, other.canonical)) continue;
      return AgreementProblem{
          TambrixProblem::kNotSymmetric, kMatrixFile,
          "(" + RowAndColumn(i, matrix.FieldAt(columns[static_cast<std::size_t>(j - 1)]), one.shown) + "; " +
              RowAndColumn(j, matrix.FieldAt(columns[static_cast<std::size_t>(i - 1)]), other.shown) + ")"};
    }
  }
  return std::nullopt;
}

std::optional<AgreementProblem> TableAgreement::OrderProblem(const std::vector<AnswerPlace>& places,
                                                             const std::string& shown_name) {
  Table& words = *tables_.TableIn(kWordArea);
  const std::optional<FieldIndex> word = words.FindField("WORD");
  if (!word || words.FieldAt(*word).kind != FieldKind::kCharacter) return std::nullopt;
  const std::size_t count = std::min(places.size(), static_cast<std::size_t>(words.RecordCount()));
  std::vector<std::string> own_words;
  std::vector<std::string> folded_names;
  std::vector<bool> otherwise(count, false);
  // The first record, named otherwise in the answer, of each word folded.
  std::unordered_map<std::string, std::int64_t> renamed_records;
  {
    RecordWalk walk(words);
    for (std::size_t k = 0; k < count; ++k) {
      own_words.emplace_back(TrimBlanks(walk.Field(static_cast<std::int64_t>(k) + 1, *word)));
      // Compared as the mentions are: a word in upper case, in another normal form or in the table's own code
      // page is the name it spells, so that a swap among such names is seen and no such name is noted.
      const std::string folded_word = value::MatchKey(own_words.back(), words.CodePageMark());
      folded_names.push_back(value::MatchKey(places[k].name, value::kNoCodePage));
      otherwise[k] = folded_names.back() != folded_word;
      if (otherwise[k]) renamed_records.emplace(folded_word, static_cast<std::int64_t>(k) + 1);
    }
  }
  std::vector<RenamedPlace> renamed;
  for (std::size_t k = 0; k < count; ++k) {
    if (!otherwise[k]) continue;
    const std::string name(TrimBlanks(places[k].name));
    if (const auto other = renamed_records.find(folded_names[k]); other != renamed_records.end()) {
      // The name as the map spells it (an answer in Windows-1252 is no UTF-8), in the screen's code page as
      // a file's name is shown.
      const std::string spelled = WellFormedPlaceName(name);
      return AgreementProblem{TambrixProblem::kOtherOrder, shown_name,
                              "(line " + std::to_string(places[k].line) + ": " +
                                  value::CodePage437FromUtf8(spelled).value_or(spelled) + " is record " +
                                  std::to_string(other->second) + " there)"};
    }
    // The word as its table's code page spells it; the closing line shows it as UTF-8.
    renamed.push_back({value::DecodedName(own_words[k], words.CodePageMark()), name});
  }
  renamed_ = std::move(renamed);
  return std::nullopt;
}

void TableAgreement::ReadAgain() {
  for (const auto& [area, name] : {std::pair{kMatrixArea, kCooccurrenceTable}, std::pair{kWordArea, kWordTable}}) {
    if (tables_.TableIn(area) == nullptr) continue;
    const CurrentAreaGuard restore(tables_);
    tables_.SetCurrent(area);
    UseArea(tables_, name, Access::kReadOnly);
  }
}

}  // namespace tambrix::run
