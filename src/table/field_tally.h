#pragma once
// A fast path for counting over a table in one pass: how many records hold each value of a character
// field, trailing spaces removed. It reads the table's read image, in parts on several threads, or the file
// in large blocks, and neither moves the record pointer nor carries out relations; whether its answer
// matches a record-by-record count of the caller's condition is the caller's judgement.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "table/work_areas.h"

namespace tambrix::table {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TrimmedCounts = std::unordered_map<std::string, std::int64_t, TextHash, std::equal_to<>>;

// The counts for field `field` of the current table; nullopt (nothing raised) when the current work area
// is empty, its table has no character field of that name, or its records cannot all be read (a caller
// that must fail as a record-by-record walk fails then takes that walk). A table read only through its image
// is counted on up to `threads` threads, with no file call; the counts are the same whatever their number
// (the map's order of iteration is none of them).
std::optional<TrimmedCounts> CountTrimmedEquals(Workspace& workspace, std::string_view field, int threads);

}  // namespace tambrix::table
