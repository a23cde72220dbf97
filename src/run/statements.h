#pragma once
// What every statement of the run needs: the source line it executes at (shown in traces and cancel
// reports), work-area selection by number, and the stored expressions it writes.

#include <cstdint>
#include <functional>
#include <string>

#include "run/run_constants.h"
#include "run/runtime.h"
#include "table/work_areas.h"

namespace tambrix::run {

using namespace tambrix::value;
using namespace tambrix::table;
using namespace tambrix::console;

// Records `line` as the main procedure's current source line.
inline void At(Runtime& runtime, int line) { runtime.faults.Calls().SetLine(line); }

// SELECT n at `line`: the number written in the source, selected as a number (the link walk selects twice
// for every record pair, and a number needs no reading).
inline void Select(Runtime& runtime, int line, int area) {
  At(runtime, line);
  SelectArea(runtime.tables, std::int64_t{area});
}

// A condition or action written by the main procedure at `line`.
inline Block Stored(int line, std::string text, std::function<Value()> body) {
  return std::make_shared<const StoredExpression>(
      StoredExpression{std::string(kProcedureName), line, std::move(text), std::move(body)});
}

// A literal whole number as the run writes it.
inline Value Whole(std::int64_t value) { return Value(Number::Integer(value)); }

}  // namespace tambrix::run
