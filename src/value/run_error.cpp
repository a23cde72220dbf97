/*
 * Builds the record of a failed run-time operation and the texts shown for it. MakeError copies
 * the description into the record from a table indexed by generic code; ErrorMessage, DosNote and
 * ButtonsFor later read only the record. Fields set after MakeError therefore show in the texts,
 * but a changed gencode does not refresh the description.
 */
#include "value/run_error.h"

#include <array>

namespace tambrix::value {
namespace {

// The position is the generic code, so the empty entries must stay to hold the later ones in
// place: 21 gives "Open error" only because 9, 10 and 19 are kept.
constexpr std::array<std::string_view, 51> kDescriptions = {
    "Unknown error", "Argument error", "Bound error", "String overflow", "Numeric overflow",
    "Zero divisor", "Numeric error", "Syntax error", "Operation too complex", "", "",
    "Memory low", "Undefined function", "No exported method", "Variable does not exist",
    "Alias does not exist", "No exported variable", "Illegal characters in alias",
    "Alias already in use", "", "Create error", "Open error", "Close error", "Read error",
    "Write error", "Print error", "", "", "", "", "Operation not supported", "Limit exceeded",
    "Corruption detected", "Data type error", "Data width error", "Workarea not in use",
    "Workarea not indexed", "Exclusive required", "Lock required", "Write not allowed",
    "Append lock failed", "Lock failure", "", "", "", "Object destructor failure",
    "array access", "array assign", "array dimension", "not an array", "conditional",
};

bool IsBlank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

std::string_view DescriptionOf(int gencode) {
  if (gencode < 0 || gencode >= static_cast<int>(kDescriptions.size())) return {};
  return kDescriptions[static_cast<std::size_t>(gencode)];
}

RunError MakeError(std::string subsystem, int gencode, int subcode) {
  RunError error;
  error.subsystem = std::move(subsystem);
  error.gencode = gencode;
  error.subcode = subcode;
  error.description = std::string(DescriptionOf(gencode));
  return error;
}

std::string ErrorMessage(const RunError& error) {
  std::string text = error.severity > kSeverityWarning ? "Error " : "Warning ";
  text.append(error.subsystem).append("/").append(std::to_string(error.subcode));
  text.append("  ").append(error.description);
  // A file name wins over the operation; when both are blank the text ends after the description.
  if (!IsBlank(error.filename)) {
    text.append(": ").append(error.filename);
  } else if (!IsBlank(error.operation)) {
    text.append(": ").append(error.operation);
  }
  return text;
}

std::string DosNote(const RunError& error) {
  if (error.oscode == 0) return error.note;
  std::string note = "(DOS Error ";
  note.append(std::to_string(error.oscode)).append(")");
  return note;
}

std::vector<std::string> ButtonsFor(const RunError& error) {
  // A button's position shifts with the flags: Default is second without Retry and third with it.
  std::vector<std::string> buttons{"Quit"};
  if (error.can_retry) buttons.emplace_back("Retry");
  if (error.can_default) buttons.emplace_back("Default");
  return buttons;
}

}  // namespace tambrix::value
