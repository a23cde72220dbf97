#pragma once
// The failures the run raises of its own (subsystem TAMBRIX), their codes and texts named here once: the
// answer and the companion tables checked against each other before anything is appended to the geocode
// table, each with Quit, Retry (everything is read again) and Default (the run goes on unchecked); and the
// folder held for one run at a time (folder_hold.h).

#include <string>
#include <string_view>

#include "value/run_error.h"

namespace tambrix::run {

// The problems, by their specific code, in no order of checking.
enum class TambrixProblem : int {
  kNotCoordinate = 1,       // a coordinate that is neither empty nor a number, or one of the two empty
  kOutOfRange = 2,          // a latitude beyond -90..90 or a longitude beyond -180..180
  kCountDiffers = 3,        // an answer with another number of places than words.dbf has records
  kRowsDiffer = 4,          // a matrix with another number of records than words.dbf
  kNoColumn = 5,            // a VARNAME that names no numeric field of the matrix
  kNotSymmetric = 6,        // a pair of places whose two matrix values differ
  kNotCount = 7,            // a matrix value that is asterisks or negative
  kOtherOrder = 8,          // the answer's places in another order than words.dbf's
  kHeaderNotUnderstood = 9,  // a first line of words that name no latitude and longitude known
  kFolderInUse = 10,         // another run holds the folder (folder_hold.h)
  kFolderNotHeld = 11        // the folder cannot be held for another reason
};

// "Places not matching words.dbf" and the like.
std::string_view TambrixDescription(TambrixProblem problem);

// The failure of a check's `problem`, naming `operand` (a file, or the column of kNoColumn) after the colon, with
// `note` where the DOS note stands: "(line 5)", "(7 rows, 6 records)".
value::RunError TambrixError(TambrixProblem problem, std::string operand, std::string note);

}  // namespace tambrix::run
