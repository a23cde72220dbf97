/*
 * Turns a problem code into the failure the run raises. The code picks a fixed text, and the
 * caller's operand and note are moved into a fresh RunError beside it.
 */
#include "run/tambrix_error.h"

#include "run/run_constants.h"

namespace tambrix::run {

std::string_view TambrixDescription(TambrixProblem problem) {
  // No default: a value outside the enum falls through to the empty text after the switch.
  switch (problem) {
    case TambrixProblem::kNotCoordinate: return "Not a coordinate";
    case TambrixProblem::kOutOfRange: return "Coordinate out of range";
    case TambrixProblem::kCountDiffers: return "Places not matching words.dbf";
    case TambrixProblem::kRowsDiffer: return "Rows not matching words.dbf";
    case TambrixProblem::kNoColumn: return "Column not in coocc.dbf";
    case TambrixProblem::kNotSymmetric: return "Matrix not symmetric";
    case TambrixProblem::kNotCount: return "Not a count";
    case TambrixProblem::kOtherOrder: return "Places in another order than words.dbf";
    case TambrixProblem::kHeaderNotUnderstood: return "Header not understood";
    case TambrixProblem::kFolderInUse: return "Folder in use by another run";
    case TambrixProblem::kFolderNotHeld: return "Folder cannot be locked";
  }
  return {};
}

value::RunError TambrixError(TambrixProblem problem, std::string operand, std::string note) {
  // The enum's number goes out as the specific code, so renumbering a problem changes the
  // failure's code.
  value::RunError error = value::MakeError(std::string(kProcedureName), 0, static_cast<int>(problem));
  error.description = std::string(TambrixDescription(problem));
  // A column is no file: it stands where an operation's name does, which the message shows the same way.
  if (problem == TambrixProblem::kNoColumn) {
    error.operation = std::move(operand);
  } else {
    error.filename = std::move(operand);
  }
  error.note = std::move(note);
  // Set for every problem alike, the folder ones included; a caller that wants otherwise must
  // change the returned error.
  error.can_retry = true;
  error.can_default = true;
  return error;
}

}  // namespace tambrix::run
