/*
 * Finds the entries of a folder that match a file name in all but case, and words the note that
 * lists them. The name is split at its last slash, and the folder part is put back unchanged
 * before each match.
 */
#include "value/any_case_name.h"

#include <algorithm>
#include <string_view>

namespace tambrix::value {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameButCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace

std::vector<std::string> OtherCaseSpellings(const std::string& name, FileSystem& files) {
  const std::size_t slash = name.find_last_of('/');
  // data/a.dbf is looked for in data, /a.dbf in the root, and a.dbf in the current folder.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  const std::string prefix = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string_view last = std::string_view(name).substr(prefix.size());
  std::vector<std::string> entries;
  std::vector<std::string> spellings;
  if (last.empty() || files.ListFolder(folder, entries).Failed()) return spellings;
  for (const std::string& entry : entries) {
    if (entry != last && SameButCase(entry, last)) spellings.push_back(prefix + entry);
  }
  // Sorting makes the result independent of the order in which the folder is listed.
  std::sort(spellings.begin(), spellings.end());
  return spellings;
}

std::string SeveralSpellingsNote(const std::vector<std::string>& spellings) {
  std::string note = "(found as ";
  for (std::size_t i = 0; i < spellings.size(); ++i) {
    // Three names read as A, B and C.
    if (i > 0) note += i + 1 == spellings.size() ? " and " : ", ";
    note += spellings[i];
  }
  return note + ")";
}

}  // namespace tambrix::value
