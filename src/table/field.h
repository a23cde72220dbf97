#pragma once
// A field of a table as its descriptor describes it, and the value its bytes hold.

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

#include "value/value.h"

namespace tambrix::table {

enum class FieldKind { kCharacter, kNumeric, kLogical, kDate, kMemo };

struct Field {
  std::string name;  // upper case, at most 10 bytes in the descriptor
  char letter = 'C';  // the type letter as stored ('C', 'N', 'F', 'L', 'D', 'M')
  FieldKind kind = FieldKind::kCharacter;
  int width = 0;
  int decimals = 0;
  int offset = 0;  // inside the record; the deletion flag is byte 0
};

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
// for a logical field, the bytes themselves for every other kind.
value::Value FieldValue(const Field& field, std::string_view bytes);

}  // namespace tambrix::table
