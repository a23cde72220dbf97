#pragma once
// The failures of a table file (subsystem DBFNTX), built in one place with their named codes.

#include <string>

#include "value/run_error.h"

namespace tambrix::table {

inline constexpr int kTableOpenSubcode = 1001;
inline constexpr int kMemoOpenSubcode = 1002;
inline constexpr int kTableCreateSubcode = 1004;
inline constexpr int kTableReadSubcode = 1010;
inline constexpr int kTableWriteSubcode = 1011;
inline constexpr int kTableCorruptionSubcode = 1012;
inline constexpr int kLaterLayoutSubcode = 1013;
inline constexpr int kDataTypeSubcode = 1020;
inline constexpr int kDataWidthSubcode = 1021;

// What the handler may answer besides Quit.
enum class Choices { kQuitOnly, kDefault, kRetryOrDefault };

// A DBFNTX failure of generic code `gencode` (kGenOpen, kGenRead ...) with `subcode`, naming `file_name` and
// the system's error number `oscode` (0 for none).
inline value::RunError TableError(int gencode, int subcode, std::string file_name, int oscode, Choices choices) {
  value::RunError error = value::MakeError("DBFNTX", gencode, subcode);
  error.filename = std::move(file_name);
  error.oscode = oscode;
  error.can_retry = choices == Choices::kRetryOrDefault;
  error.can_default = choices != Choices::kQuitOnly;
  return error;
}

// The refusal of a table of the later layout (68 header bytes, 48-byte descriptors), which this program does
// not read: its own text, so that it is not taken for a damaged file, and what to do about it. Retry reads
// the header again (the user may have saved the table anew); Default makes the open fail.
inline value::RunError LaterLayoutError(std::string file_name) {
  value::RunError error =
      TableError(value::kGenUnsupported, kLaterLayoutSubcode, std::move(file_name), 0, Choices::kRetryOrDefault);
  error.description = "Table layout not supported";
  error.note = "(dBase 7: save it as dBase III or IV)";
  return error;
}

}  // namespace tambrix::table
