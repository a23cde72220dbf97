#pragma once
// The specific codes of the failures of names, aliases and macros (subsystem BASE), named once.

namespace tambrix::table {

inline constexpr int kNoAliasSubcode = 1002;         // an alias no work area holds
inline constexpr int kNoVariableSubcode = 1003;      // a name that is no field and no memory variable
inline constexpr int kMacroArgumentSubcode = 1065;   // & of a value that is no string
inline constexpr int kMacroSyntaxSubcode = 1449;     // & of a string that is no name

}  // namespace tambrix::table
