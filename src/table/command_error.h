#pragma once
// The specific codes of the table commands' failures (subsystem DBCMD), named once.

namespace tambrix::table {

inline constexpr int kAliasIllegalSubcode = 1010;      // an alias that is no name
inline constexpr int kAliasInUseSubcode = 1011;        // an alias another work area holds
inline constexpr int kStructureArgumentSubcode = 1014;  // a structure row that cannot make a field
inline constexpr int kNoWorkareaSubcode = 2001;        // a command on an empty work area

}  // namespace tambrix::table
