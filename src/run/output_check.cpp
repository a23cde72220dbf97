/*
 * Finds whether an output would replace a file the run needs, and words the message about it.
 * FindOutputClash turns each name into a Place through PlaceOf, compares an output's own name with
 * OutputMatches and its temporary name with the narrower TemporaryMatches, and returns the first
 * match with the role of the other file. FixedFileUnder asks a related question, whether the
 * answer itself stands where a fixed file is written.
 */
#include "run/output_check.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "run/committed_output.h"
#include "run/output_formats.h"
#include "run/run_constants.h"
#include "table/delimited_import.h"
#include "table/table_file.h"
#include "value/any_case_name.h"

namespace tambrix::run {

using namespace tambrix::value;

namespace {

// Where a name stands and what it is on the disk.
struct Place {
  std::string entry;     // its folder resolved, then its last component as written
  std::string resolved;  // every link followed; the entry when the file does not exist
  std::optional<std::pair<std::uint64_t, std::uint64_t>> file;  // device and file number, when it exists
};

// Each lookup that fails has a fallback, so a file that does not exist yet can still be compared.
// For maps/a.png the folder is resolved and a.png put back as written, so a link named a.png keeps
// its own entry while resolved follows it.
Place PlaceOf(FileSystem& files, const std::string& name) {
  Place place;
  const std::size_t slash = name.find_last_of('/');
  // A bare name is in the current folder. For /a.png the slash is at 0, where substr would give an
  // empty folder instead of the root.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  std::string folder_path;
  // A folder that does not exist holds no file of the run's: the name as written is as good as any.
  if (files.Resolve(folder, folder_path).Failed()) folder_path = folder;
  // A resolved root already ends in a slash; another would give //a.png, which no longer compares
  // equal to /a.png.
  place.entry = (folder_path.ends_with('/') ? folder_path : folder_path + "/") + last;
  if (files.Resolve(name, place.resolved).Failed()) place.resolved = place.entry;
  FileStatus status;
  if (!files.LookAt(name, Links::kFollowed, status).Failed()) place.file = std::pair{status.device, status.number};
  return place;
}

// The name an input is opened by: as written, or where it is not found so, its one other spelling in case.
std::string AsOpened(FileSystem& files, const std::string& name) {
  FileStatus status;
  if (!files.LookAt(name, Links::kFollowed, status).Failed()) return name;
  const std::vector<std::string> spellings = OtherCaseSpellings(name, files);
  // With no other spelling, or with two or more, no single file can be picked and the name stays
  // as written.
  return spellings.size() == 1 ? spellings.front() : name;
}

struct Other {
  std::string name;
  std::string role;
  Place place;
};

// The path comparisons work even when neither file exists. The device and file number need both to
// exist, and catch two hard links, whose paths differ.
bool OutputMatches(const Place& output, const Other& other) {
  const Place& place = other.place;
  if (output.entry == place.entry || output.entry == place.resolved) return true;
  if (output.resolved == place.entry || output.resolved == place.resolved) return true;
  return output.file && place.file && *output.file == *place.file;
}

bool TemporaryMatches(const Place& temporary, const Other& other) {
  return temporary.entry == other.place.entry || temporary.entry == other.place.resolved;
}

}  // namespace

std::vector<NamedOutput> NamedOutputs(const std::optional<std::string>& picture_file,
                                      const std::vector<std::string>& export_files) {
  std::vector<NamedOutput> outputs;
  if (picture_file) outputs.push_back({"--picture", *picture_file});
  for (const std::string& file : export_files) {
    const std::optional<OutputFormat> format = ExportFormatOfName(file);
    if (!format) continue;  // refused by the command line
    for (std::string& written : FilesOfOutput({*format, file})) outputs.push_back({"--export", std::move(written)});
  }
  return outputs;
}

std::vector<std::string> CompanionTableFiles() {
  return {table::TableFileName(kCooccurrenceTable), table::TableFileName(kWordTable),
          table::TableFileName(kMentionTable)};
}

std::vector<std::string> FixedFiles() {
  return {std::string(kResultFile), std::string(kCapturedText), std::string(kCopiedText),
          std::string(kStructureFile), table::TableFileName(kGeocodeTable)};
}

std::optional<OutputClash> FindOutputClash(FileSystem& files, const std::vector<NamedOutput>& outputs,
                                           const std::optional<std::string>& answer,
                                           bool with_tables_and_fixed_files) {
  if (outputs.empty()) return std::nullopt;
  std::vector<Other> others;
  // Inputs go through AsOpened because they may be found under another case; the fixed files below
  // are taken by their names as they stand.
  if (answer) others.push_back({*answer, "the answer", PlaceOf(files, AsOpened(files, *answer))});
  if (with_tables_and_fixed_files) {
    for (const std::string& name : CompanionTableFiles()) {
      others.push_back({name, "the table", PlaceOf(files, AsOpened(files, name))});
    }
    for (const std::string& name : FixedFiles()) others.push_back({name, "the run's own", PlaceOf(files, name)});
  }
  // Outputs already compared, under both their names: a later one written there would replace an earlier
  // one, or take its temporary file away while it is written.
  struct EarlierOutput {
    Other own;
    Other temporary;
  };
  std::vector<EarlierOutput> earlier_outputs;
  for (const NamedOutput& output : outputs) {
    const Place own = PlaceOf(files, output.file);
    // The own name is tried against all of these before the temporary one, so when both clash the
    // own name is reported.
    for (const Other& other : others) {
      if (OutputMatches(own, other)) return OutputClash{output, output.file, other.name, other.role};
    }
    const std::string temporary_name = TemporaryOutputName(output.file);
    const Place temporary = PlaceOf(files, temporary_name);
    for (const Other& other : others) {
      if (TemporaryMatches(temporary, other)) return OutputClash{output, temporary_name, other.name, other.role};
    }
    // Both directions matter: this output may land on an earlier output or its temporary file, and
    // its own temporary file may land on either of those.
    for (const EarlierOutput& earlier : earlier_outputs) {
      // A temporary name counts only where it stands, as above.
      const bool own_clashes = OutputMatches(own, earlier.own) || own.entry == earlier.temporary.place.entry ||
                               own.resolved == earlier.temporary.place.entry;
      if (own_clashes) return OutputClash{output, output.file, earlier.own.name, earlier.own.role};
      if (TemporaryMatches(temporary, earlier.own) || TemporaryMatches(temporary, earlier.temporary)) {
        return OutputClash{output, temporary_name, earlier.own.name, earlier.own.role};
      }
    }
    // Recorded after the comparisons, so an output is not compared with itself. When the flag is
    // false the list stays empty and outputs are not compared with one another.
    if (with_tables_and_fixed_files) {
      const std::string named = output.option + " " + output.file;
      earlier_outputs.push_back({{named, "the output of", own}, {named, "the output of", temporary}});
    }
  }
  return std::nullopt;
}

std::string ClashProblem(const OutputClash& clash) {
  // FindOutputClash puts either the output's file or its temporary name in name, so a difference
  // marks the temporary one.
  const bool temporary = clash.name != clash.output.file;
  return clash.output.option + " " + clash.output.file + ": " + (temporary ? "its temporary file " : "") +
         clash.name + " would write over " + clash.role + " " + clash.other;
}

std::string ClashNote(const OutputClash& clash) {
  const bool temporary = clash.name != clash.output.file;
  return "(the same file as " + (temporary ? clash.name + " of " : std::string()) + clash.output.option + " " +
         clash.output.file + ")";
}

std::optional<std::string> FixedFileUnder(FileSystem& files, const std::string& answer) {
  const Place place = PlaceOf(files, AsOpened(files, answer));
  for (const std::string& name : FixedFiles()) {
    // Only the entry of the fixed file is used, while the answer is tried by entry and by resolved
    // path, so an answer that is a link to temp.txt matches too.
    const std::string entry = PlaceOf(files, name).entry;
    if (place.entry == entry || place.resolved == entry) return name;
  }
  return std::nullopt;
}

std::string FixedFileProblem(const std::string& answer, const std::string& fixed) {
  return "FILE " + answer + ": the run's own " + fixed + " would write over the answer " + answer;
}

std::string FixedFileNote(const std::string& fixed) { return "(the same file as the run's own " + fixed + ")"; }

std::string CommandLineAnswerFile(const std::string& given) {
  // For "  geo.txt " the first position is 2 and the last 8, so 7 characters are kept. A name of
  // spaces alone has no such position and is passed on as empty.
  const std::size_t first = given.find_first_not_of(' ');
  if (first == std::string::npos) return table::DelimitedFileName("");
  return table::DelimitedFileName(given.substr(first, given.find_last_not_of(' ') - first + 1));
}

}  // namespace tambrix::run
