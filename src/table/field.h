#pragma once
// A field of a table as its descriptor describes it, and the value its bytes hold.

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

// The value of a field from its bytes as stored: a number for a numeric field (blanks read as 0), a logical
// for a logical field, the bytes themselves for every other kind.
value::Value FieldValue(const Field& field, std::string_view bytes);

}  // namespace tambrix::table
