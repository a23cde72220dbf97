#pragma once
// How an import that reads its text as lines (ImportLines, delimited_import.h) turns them into records: a
// reader that knows what the text means looks at the whole of it before anything is appended, and then
// gives the record image of each line.

#include <string>
#include <string_view>

#include "table/delimited_parser.h"
#include "table/text_lines.h"

namespace tambrix::table {

class LineReading {
 public:
  enum class Then { kAppend, kReadAgain };

  virtual ~LineReading() = default;

  // Called once the file is open, before anything is appended, with the target's record layout and the file
  // name as failures show it. It may read `text` to its end (the import rewinds it after) and raise a failure
  // of its own; kReadAgain asks the import to open the file anew and call it again. When a read of `text`
  // fails it should return at once: the import reports the failure.
  virtual Then Prepare(TextLines& text, const DelimitedLayout& layout, const std::string& shown_name) = 0;

  // Called instead of Prepare when the file could not be opened and the handler gave the open up: the
  // reader may take that for a text without lines and raise what such a text meets. kReadAgain asks the
  // import to try the open again; kAppend ends the import with nothing appended.
  virtual Then NotOpened(const std::string& shown_name) {
    (void)shown_name;
    return Then::kAppend;
  }

  // The record image for the next line of the text, given in order from the first: false when the line
  // becomes no record. `image` has the layout's record length, all spaces, when it is called.
  virtual bool ImageOf(std::string_view line, std::string& image) = 0;
};

}  // namespace tambrix::table
