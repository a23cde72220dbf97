#pragma once
// The import of a comma-delimited text file into the table of the current work area (__DBDELIM, the
// command form APPEND FROM ... DELIMITED): one appended record per line of the file, built by the parse in
// delimited_parser.h from all fields of the table in structure order.

#include <string>
#include <string_view>

#include "table/delimited_parser.h"
#include "table/line_reading.h"
#include "table/table_file.h"
#include "table/work_areas.h"
#include "value/run_error.h"

namespace tambrix::table {

// The file name for `name`: ".txt" appended when the last component (after the last backslash, slash or
// colon) has no full stop other than at its first character; otherwise `name` unchanged. "geo" gives
// "geo.txt", "geo." and "geo.txt" stay, ".txt" gives ".txt.txt", "" gives ".txt".
std::string DelimitedFileName(std::string_view name);

// The record layout of `table` for the parse: numeric fields (N and F) are converted and rendered, every
// other kind takes the value's bytes like a character field.
DelimitedLayout ImportLayout(const Table& table);

// __DBDELIM with the file name alone. Pushes the call levels "__DBDELIM" and then "__DBAPP".
// - No table in the current work area: raises "Workarea not in use" (DBCMD 35/2001, operation
//   "APPEND FROM", no retry, no default); nothing is opened. Result false.
// - Opens DelimitedFileName(name) for reading only, shared. `name` is text in the screen's code page, as
//   typed; the file system is given its UTF-8 spelling. A folder of that name is refused as a missing file
//   (2). A failed open raises "Open error" (DELIM 21/1001, the resolved name as given, the DOS code, retry
//   and default): retry opens again, default ends the import with nothing appended, result false.
// - Appends one record per line (the table stands on the last one appended, unchanged when none), then
//   closes the file. The content never raises anything; a failure of the store while appending is raised
//   by the store and ends the import there, the records before it staying.
// - A read of the file that fails raises "Read error" (DELIM 23/1010, the resolved name, the DOS code,
//   default only): default ends the import with the records of the lines read whole before it, result
//   false. The line whose bytes the read was to bring is not appended.
// The file is read forwards through the parse's fixed buffer: memory does not grow with the file or with a
// line. The source takes no work area and no alias; the work area current at the call is current again on
// every way out. Result: true when the file was opened and read to its end without a read failure.
bool ImportDelimited(Workspace& workspace, std::string_view name);

// How the name is spelled: typed, in the screen's code page (as above), or as the file system spells it (a
// name from the command line), which goes to the file system unchanged; its failures show it in the screen's
// code page when that holds every character of it, as it would show had it been typed.
enum class NameSpelling { kScreen, kFileSystem };
bool ImportDelimited(Workspace& workspace, std::string_view name, NameSpelling spelling);

// The source an import of `name` opens: DelimitedFileName(name), as failures show it and as the file system
// is given it.
struct SourceName {
  std::string shown;
  std::string system;
};
SourceName ImportSourceName(std::string_view name, NameSpelling spelling);

// The failure a source that cannot be opened raises: "Open error" (DELIM 21/1001) for `source`, with retry and
// default, no DOS code yet.
value::RunError SourceOpenFailure(const SourceName& source);

// The same import with the text read as lines (text_lines.h: its encoding and line ends as its maker meant
// them) and turned into records by `reading`: the same call levels, open failure and its answers (except that
// a file in use or denied, code 32, is shown and answered like any other open failure rather than passed
// over), read failure ("Read error", default only: nothing more is appended) and current work area. Before
// anything is appended, `reading` looks at the whole text and may raise; when it asks, the file is opened and
// read again from its start. An open given up is told to `reading` (LineReading::NotOpened), which may raise
// and ask for the open again.
bool ImportLines(Workspace& workspace, std::string_view name, NameSpelling spelling, LineReading& reading);

}  // namespace tambrix::table
