#pragma once
// What every statement of the run needs: the source line it executes at (shown in traces and cancel
// reports; every line is named in statement_lines.h), work-area selection by number, and the stored
// expressions it writes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "run/run_constants.h"
#include "run/runtime.h"
#include "run/statement_lines.h"
#include "table/work_areas.h"

namespace tambrix::run {

// Records `line` as the main procedure's current source line.
inline void At(Runtime& runtime, int line) { runtime.faults.Calls().SetLine(line); }

// SELECT n at `line`: the number written in the source, selected as a number (the link walk selects twice
// for every record pair, and a number needs no reading).
inline void Select(Runtime& runtime, int line, int area) {
  At(runtime, line);
  table::SelectArea(runtime.tables, std::int64_t{area});
}

// A condition or action written by the main procedure at `line`.
inline value::Block Stored(int line, std::string text, std::function<value::Value()> body) {
  return std::make_shared<const value::StoredExpression>(
      value::StoredExpression{std::string(kProcedureName), line, std::move(text), std::move(body)});
}

// A literal whole number as the run writes it.
inline value::Value Whole(std::int64_t number) { return value::Value(value::Number::Integer(number)); }

}  // namespace tambrix::run
