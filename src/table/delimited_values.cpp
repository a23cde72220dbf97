/*
 * Picks a delimiter for a line and cuts the line into views of its text, copying no bytes, so the
 * line's storage must outlive the values.
 */
#include "table/delimited_values.h"

#include <algorithm>

namespace tambrix::table {

namespace {

constexpr char kQuote = '"';

}  // namespace

char ChooseDelimiter(std::string_view line) {
  int tabs = 0;
  int semicolons = 0;
  bool quoted = false;
  for (const char byte : line) {
    // A doubled quote flips the state twice and so leaves it unchanged.
    if (byte == kQuote) {
      quoted = !quoted;
    } else if (!quoted) {
      tabs += byte == '\t';
      semicolons += byte == ';';
    }
  }
  if (tabs >= 2) return '\t';
  if (semicolons >= 2) return ';';
  return ',';
}

bool HasContent(std::string_view line) { return line.find_first_not_of(" \t") != std::string_view::npos; }

void SplitValues(std::string_view line, char delimiter, std::vector<DelimitedValue>& values) {
  values.clear();
  std::size_t pos = 0;
  for (;;) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos < line.size() && line[pos] == kQuote) {
      const std::size_t start = pos + 1;
      // The min turns a missing closing quote into the end of the line.
      const std::size_t close = std::min(line.find(kQuote, start), line.size());
      values.push_back({line.substr(start, close - start), true});
      if (close >= line.size()) return;
      const std::size_t next = line.find(delimiter, close + 1);
      if (next == std::string_view::npos) return;
      pos = next + 1;
    } else {
      // With a comma as delimiter, 1,"2,3"x, gives 1, then 2,3 as quoted, then an empty value
      // found here with pos at line.size().
      const std::size_t stop = std::min(line.find(delimiter, pos), line.size());
      values.push_back({line.substr(pos, stop - pos), false});
      if (stop >= line.size()) return;
      pos = stop + 1;
    }
  }
}

}  // namespace tambrix::table
