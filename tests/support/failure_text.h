#pragma once
// A failure's message as the handler shows it, its description taken from the failure catalogue
// (value::DescriptionOf by its generic code, run::TambrixDescription for the run's own checks): for the
// tests of which failure is raised where, so that they do not depend on how the catalogue words it. The
// tests of the wording itself spell it out.

#include <string>
#include <string_view>

#include "run/tambrix_error.h"
#include "value/run_error.h"

namespace tambrix::testing {

// "Error SUBSYSTEM/SUBCODE  DESCRIPTION: OPERAND", e.g. "Error DBFNTX/1001  Open error: coocc.dbf".
inline std::string FailureText(std::string_view subsystem, int gencode, int subcode, std::string_view operand) {
  return "Error " + std::string(subsystem) + "/" + std::to_string(subcode) + "  " +
         std::string(value::DescriptionOf(gencode)) + ": " + std::string(operand);
}

// The same for a failure of the run's own checks, its description from their catalogue.
inline std::string FailureText(run::TambrixProblem problem, std::string_view operand) {
  return "Error TAMBRIX/" + std::to_string(static_cast<int>(problem)) + "  " +
         std::string(run::TambrixDescription(problem)) + ": " + std::string(operand);
}

}  // namespace tambrix::testing
