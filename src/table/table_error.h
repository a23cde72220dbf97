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

}  // namespace tambrix::table
