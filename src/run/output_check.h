#pragma once
// Outputs that would write over a file the run reads or writes itself. Before anything is written, every output
// the command line names (the picture, and any later one) is compared, under its own name and its temporary
// one (committed_output.h), with the run's inputs (the answer, the three companion tables) and its fixed files
// (vorlaxen.kml, temp.txt, vorlaxen.txt, temp.dbf, geo.dbf), and with the outputs named before it, by what the
// names are on the disk rather than as written: "./geo.png" and "geo.png", or a symbolic link and the file it
// leads to, are one file.
//
// An output's own name matches another file when it stands where that file stands (its folder resolved, its
// last component as written), or is resolved to that file's path, or both exist as one file (device and file
// number). Its temporary name matches only where it stands: whatever a temporary name holds, a link or a
// second name of another file, is erased before the output is written there, never written through, so only
// the place counts. Each of the others stands where its name does and where its links lead; an input not found
// under its name as written stands where the one name that differs from it only in case does, the file the
// run opens.

#include <optional>
#include <string>
#include <vector>

#include "value/file_system.h"

namespace tambrix::run {

struct NamedOutput {
  std::string option;  // the option that names it: "--picture"
  std::string file;    // its name, as given
};

// The outputs a run with these options writes, in the order the checks name them: the picture, then each
// export's files (a CSV export's edge table named by its own name, after the node table).
std::vector<NamedOutput> NamedOutputs(const std::optional<std::string>& picture_file,
                                      const std::vector<std::string>& export_files = {});

// The first output that matches another file.
struct OutputClash {
  NamedOutput output;
  std::string name;   // the name that matches: the output's own, or its temporary one
  std::string other;  // the other file's name
  std::string role;   // what the other file is to the run: "the answer", "the table", "the run's own"
};

// The companion tables the run reads, and the files it writes under fixed names, as the check knows them.
std::vector<std::string> CompanionTableFiles();
std::vector<std::string> FixedFiles();

// The first match of `outputs` (each under its name, then its temporary one) with `answer` (the name the
// import opens, in the file system's spelling, when there is one), then, when `with_tables_and_fixed_files`,
// the companion tables and the fixed files, in that order. Only looks at names: nothing is opened.
std::optional<OutputClash> FindOutputClash(value::FileSystem& files, const std::vector<NamedOutput>& outputs,
                                           const std::optional<std::string>& answer,
                                           bool with_tables_and_fixed_files);

// The usage error for a clash on the command line, one line: "--picture geo.png: geo.png would write over
// the answer geo.png".
std::string ClashProblem(const OutputClash& clash);

// What an alert about the answer adds for a clash of a typed answer: "(the same file as --picture geo.png)".
std::string ClashNote(const OutputClash& clash);

// The fixed file that `answer` (the name the import opens, in the file system's spelling, or its one other
// spelling in case where the import takes that) is, where that file stands: by its name, spelt any way, or by
// the links the answer's name leads through. The run writes that
// file anew, so the answer would be lost; a second (hard) name of a fixed file is none, since that name is
// erased before the file is written, not written through.
std::optional<std::string> FixedFileUnder(value::FileSystem& files, const std::string& answer);

// The usage error for such an answer on the command line: "FILE ./temp.txt: the run's own temp.txt would
// write over the answer ./temp.txt"; and what an alert about a typed one adds: "(the same file as the run's
// own temp.txt)".
std::string FixedFileProblem(const std::string& answer, const std::string& fixed);
std::string FixedFileNote(const std::string& fixed);

// FILE of the command line as the import opens it: spaces at both ends taken off, ".txt" added to a name
// without an extension.
std::string CommandLineAnswerFile(const std::string& given);

}  // namespace tambrix::run
