#pragma once
// The rules for the file names the program forms from what it is given: a default extension, and the base
// name a table's alias comes from. Both look only at the last component, after the last backslash, slash or
// colon.

#include <string>
#include <string_view>

namespace tambrix::value {

// `name` with `extension` (".dbf", ".txt") appended when its last component has no full stop other than at
// its first character; otherwise `name` unchanged.
std::string WithDefaultExtension(std::string_view name, std::string_view extension);

// `file_name` with the extension of its last component (from its last full stop after the first character)
// replaced by `extension`: the memo file beside a table ("data/coocc.dbf", ".dbt" gives "data/coocc.dbt").
std::string WithExtension(std::string_view file_name, std::string_view extension);

// The last component of a file name without its extension, case unchanged ("data/coocc.dbf" gives "coocc").
std::string FileBaseName(std::string_view file_name);

}  // namespace tambrix::value
