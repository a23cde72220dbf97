#pragma once
// The run-time error record that a failing operation raises, and the texts the handler builds from it.

#include <string>
#include <string_view>
#include <vector>

#include "value/value.h"

namespace tambrix::value {

inline constexpr int kSeverityWarning = 1;
inline constexpr int kSeverityError = 2;

// Generic codes used by the program; the description comes from the code.
enum GenCode : int {
  kGenArgument = 1,
  kGenZeroDivisor = 5,
  kGenSyntax = 7,
  kGenNoVariable = 14,
  kGenNoAlias = 15,
  kGenAliasIllegal = 17,
  kGenAliasInUse = 18,
  kGenCreate = 20,
  kGenOpen = 21,
  kGenRead = 23,
  kGenWrite = 24,
  kGenUnsupported = 30,
  kGenCorruption = 32,
  kGenDataType = 33,
  kGenDataWidth = 34,
  kGenNoWorkarea = 35,
  kGenExclusive = 37,
  kGenAppendLock = 40,
  kGenLockFailure = 41,
};

struct RunError {
  int severity = kSeverityError;
  std::string subsystem;
  int gencode = 0;
  int subcode = 0;
  std::string description;  // filled from gencode by MakeError
  std::string operation;
  std::string filename;
  int oscode = 0;
  // Shown where the DOS note stands, for a failure that has something to add but no operating-system code:
  // "(line 5)".
  std::string note;
  bool can_retry = false;
  bool can_default = false;
  bool can_substitute = false;
  // Shown even where the handler would answer by itself: a failure whose silent answer would let the run
  // go on to a plainly wrong result (an answer file that could not be read taken as an empty one).
  bool always_shown = false;
  List args;
};

// The description of a generic code 0 to 50; empty for codes without one.
std::string_view DescriptionOf(int gencode);

// A record with severity error and the description of its generic code; the flags start false.
RunError MakeError(std::string subsystem, int gencode, int subcode);

// "Error DBFNTX/1001  Open error: coocc.dbf" and the like.
std::string ErrorMessage(const RunError& error);

// The line shown under the message: "(DOS Error 2)", the record's own note when it has no operating-system
// code, or empty.
std::string DosNote(const RunError& error);

// "Quit" always, then "Retry" and "Default" as the record allows.
std::vector<std::string> ButtonsFor(const RunError& error);

}  // namespace tambrix::value
