#pragma once
// A field of a table as its descriptor describes it, and the value its bytes hold.

#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "value/value.h"

namespace tambrix::table {

enum class FieldKind { kCharacter, kNumeric, kLogical, kDate, kMemo };

// How a field holds its value: as text, as every field of the tables written here does, or in binary, as
// tables of the later kinds hold their integer (I), double (B), currency (Y) and date-and-time (T) fields.
// A binary number reads as a numeric field holding the same value reads, a date and time as the date field
// of its day.
enum class FieldStorage { kText, kInteger32, kDouble, kCurrency, kDateTime };

struct Field {
  std::string name;  // upper case, at most 10 bytes in the descriptor
  char letter = 'C';  // the type letter as stored ('C', 'N', 'F', 'L', 'D', 'M', 'I', 'B', 'Y', 'T', ...)
  FieldKind kind = FieldKind::kCharacter;
  int width = 0;
  int decimals = 0;
  int offset = 0;  // inside the record; the deletion flag is byte 0
  FieldStorage storage = FieldStorage::kText;
  bool nullable = false;  // the descriptor says the field may hold null (a bit of the table's null flags)
  int null_bit = -1;      // that bit, counted from bit 0 of the null flags' first byte; -1 for none
};

// Whether `field` holds null in `record`: its bit of the table's null flags (`null_flags`, the hidden field
// that holds them, when the table has one) is set.
inline bool FieldHoldsNull(const std::optional<Field>& null_flags, const Field& field, const char* record) {
  if (field.null_bit < 0 || !null_flags) return false;
  const auto byte = static_cast<std::size_t>(field.null_bit / 8);
  if (byte >= static_cast<std::size_t>(null_flags->width)) return false;
  const auto flags = static_cast<unsigned char>(record[static_cast<std::size_t>(null_flags->offset) + byte]);
  return (flags >> (field.null_bit % 8) & 1) != 0;
}

// The position of a field among the fields of its table, from 0 in the order of the descriptors. Only a
// table's lookup by name, or a walk over its fields, gives one, so an index names a field of that table;
// "no such field" is an empty optional, never a position.
class FieldIndex {
 public:
  constexpr explicit FieldIndex(std::size_t position) : position_(position) {}
  constexpr std::size_t Position() const { return position_; }
  constexpr FieldIndex Next() const { return FieldIndex(position_ + 1); }
  friend constexpr auto operator<=>(FieldIndex, FieldIndex) = default;

 private:
  std::size_t position_;
};

// The value of a field from its bytes as stored: a number for a numeric field (blanks read as 0), a logical
// for a logical field, the bytes themselves for every other kind. A binary number (I, B, Y) has the width
// and decimals of the numeric field that holds every value of its kind (N 11 0, N 20 d, N 20 4); a date
// and time (T) reads as the eight bytes YYYYMMDD of its day, blank for day 0.
value::Value FieldValue(const Field& field, std::string_view bytes);

// The value of a field that holds null: the value of a blank field of its kind.
value::Value NullFieldValue(const Field& field);

}  // namespace tambrix::table
