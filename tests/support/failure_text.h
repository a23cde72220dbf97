#pragma once
// A failure's message as the handler shows it, its description taken from the failure catalogue
// (value::DescriptionOf) by its generic code: for the tests of which failure is raised where, so that they
// do not depend on how the catalogue words it. The tests of the wording itself spell it out.

#include <string>
#include <string_view>

#include "value/run_error.h"

namespace tambrix::testing {

// "Error SUBSYSTEM/SUBCODE  DESCRIPTION: OPERAND", e.g. "Error DBFNTX/1001  Open error: coocc.dbf".
inline std::string FailureText(std::string_view subsystem, int gencode, int subcode, std::string_view operand) {
  return "Error " + std::string(subsystem) + "/" + std::to_string(subcode) + "  " +
         std::string(value::DescriptionOf(gencode)) + ": " + std::string(operand);
}

}  // namespace tambrix::testing
