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
#include <thread>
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

// The same count begun ahead, on a thread of its own, over a mapping of the table's records of its own: a run
// opens its tables long before it counts (the answer's name is asked for, the answer read and checked in
// between), so the count is ready when it is asked for. The mapping outlives anything the table does, even its
// close; the count only reads it.
class TrimmedCountsAhead {
 public:
  // Begins counting field `field` of `table` on up to `threads` threads when the table is read only through its
  // image and has a character field of that name; begins nothing otherwise (a failed map included).
  TrimmedCountsAhead(Table& table, std::string_view field, int threads);
  TrimmedCountsAhead(const TrimmedCountsAhead&) = delete;
  TrimmedCountsAhead& operator=(const TrimmedCountsAhead&) = delete;
  // Waits for the count and lets go of the mapping.
  ~TrimmedCountsAhead();

  // What CountTrimmedEquals gives for `field` of `table` now, when the count was begun for that table and
  // field and it is still read only through its image, with as many records: the records it counted are the
  // ones the image holds. Waits for it, and can be taken once. nullopt otherwise, or when the mapping lost
  // pages to another program's cut: the caller then counts as it would have.
  std::optional<TrimmedCounts> Take(const Table& table, std::string_view field);

 private:
  void End();

  const Table* table_ = nullptr;
  std::string field_;
  std::int64_t records_ = 0;
  std::optional<Table::OwnMapping> mapping_;
  std::optional<TrimmedCounts> counts_;
  std::thread counting_;
};

}  // namespace tambrix::table
