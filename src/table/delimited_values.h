#pragma once
// One line of delimited text split into its values, by the rules of the comma-delimited import with any
// delimiter in place of the comma, and the choice of that delimiter from a line.

#include <string_view>
#include <vector>

namespace tambrix::table {

struct DelimitedValue {
  std::string_view text;
  bool quoted = false;  // the value began with a double quote (which is not part of `text`)
};

// Tab when `line` holds at least two tabs outside double quotes; otherwise semicolon when it holds at least
// two semicolons outside double quotes; otherwise comma. Spreadsheets in many locales write semicolons, and
// a "text" export writes tabs.
char ChooseDelimiter(std::string_view line);

// True when `line` holds anything but spaces and tabs.
bool HasContent(std::string_view line);

// The values of `line` (which holds no line end) into `values`: spaces before a value are skipped; a value
// that starts with a double quote runs to the next double quote, delimiters included, any other to the next
// `delimiter`; both stop at the end of the line; after a closing quote, everything up to and including the
// next delimiter is dropped. An empty line, or one that ends right after a delimiter, ends with an empty
// value. The views point into `line`.
void SplitValues(std::string_view line, char delimiter, std::vector<DelimitedValue>& values);

}  // namespace tambrix::table
