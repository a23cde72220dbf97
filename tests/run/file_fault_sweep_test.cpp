// Every file call of a small complete run made to fail once. The run is counted first; then, for every call
// and every fault that call can meet, the whole conversion runs again in process with that call failing,
// once with every alert answered Quit, once with Default (where the failure offers it) and once with Retry
// (where offered; the fault is then gone). Each run must end, show the failure that the call's file and
// kind call for, leave the companion tables as they were, leave vorlaxen.kml absent or the complete run's,
// leave no vorlaxen.txt, and close every descriptor and mapping it opened.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/memory_backend.h"
#include "run/program.h"
#include "support/faulty_files.h"
#include "support/scratch_dir.h"
#include "table/dbf_fixture.h"

namespace tambrix::run {

using namespace tambrix::value;
using namespace tambrix::table;
using namespace tambrix::console;

namespace {

using testing::CallName;
using testing::DbfBytes;
using testing::FaultyFiles;
using testing::FileCall;
using testing::InjectedFault;
using testing::ReadFile;
using testing::RecordedCall;
using testing::ScratchDir;
using testing::WriteFile;

const std::vector<std::string> kCompanions = {"coocc.dbf", "words.dbf", "cs2.dbf"};
const std::vector<std::string> kOutputs = {"temp.dbf", "geo.dbf", "temp.txt", "vorlaxen.kml"};
// The files a run finds beside the project: none, or what an earlier complete run left.
using Leftovers = std::map<std::string, std::string>;

// What a run is asked for beside the document: nothing, or the picture and every export.
struct AskedOutputs {
  std::optional<std::string> picture;
  std::vector<std::string> exports;
};
const AskedOutputs kEveryOutput = {"map.svg",
                                   {"map.geojson", "map.gexf", "map.graphml", "map.csv", "map.kmz", "map.html"}};
const std::vector<std::string> kEveryOutputsFile = {"map.svg", "map.geojson",   "map.gexf", "map.graphml",
                                                    "map.csv", "map-edges.csv", "map.kmz",  "map.html"};

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Three places and one the geocoder could not find (kept at 0,0, off the map), two of them mentioned and
// linked.
void WriteProject() {
  WriteFile("coocc.dbf", DbfBytes({{"V1", 'N', 5, 0}, {"V2", 'N', 5, 0}, {"V3", 'N', 5, 0}, {"V4", 'N', 5, 0}},
                                  {"     0    2    0    1", "     2    0    0    0", "     0    0    0    0",
                                   "     1    0    0    0"}));
  WriteFile("words.dbf", DbfBytes({{"WORD", 'C', 40, 0}, {"VARNAME", 'C', 10, 0}},
                                  {" " + Padded("Amsterdam", 40) + Padded("V1", 10),
                                   " " + Padded("Rotterdam", 40) + Padded("V2", 10),
                                   " " + Padded("Nowhere", 40) + Padded("V3", 10),
                                   " " + Padded("Utrecht", 40) + Padded("V4", 10)}));
  WriteFile("cs2.dbf", DbfBytes({{"DOC", 'N', 6, 0}, {"COUNTRY", 'C', 40, 0}},
                                {"     1" + Padded("Amsterdam", 40), "     2" + Padded("Amsterdam", 40),
                                 "     2" + Padded("Utrecht", 40)}));
  WriteFile("geo.txt",
            "latitude,longitude,name,desc,color,source,precision\r\n"
            "52.3702157,4.8951679,Amsterdam,\"Amsterdam, NL\",,Google,city/town\r\n"
            "51.9244201,4.4777325,Rotterdam,\"Rotterdam, NL\",,Google,city/town\r\n"
            "0,0,Nowhere,\"Nowhere\",,Google,\r\n"
            "52.0907374,5.1214201,Utrecht,\"Utrecht, NL\",,Google,city/town\r\n");
}

enum class Policy { kQuit, kDefault, kRetry };

const char* PolicyName(Policy policy) {
  switch (policy) {
    case Policy::kQuit: return "Quit";
    case Policy::kDefault: return "Default";
    case Policy::kRetry: return "Retry";
  }
  return "?";
}

// Answers every alert by the policy when the failure offers it, else Quit; gives up (Quit) after a few
// alerts, so that a loop of failures ends the run instead of hanging the test.
class PolicyAlert : public Alert {
 public:
  explicit PolicyAlert(Policy policy) : policy_(policy) {}
  int Show(std::string_view text, const std::vector<std::string>& buttons) override {
    shown.emplace_back(text);
    offered.push_back(buttons);
    const std::string wanted = shown.size() > 20 ? "Quit" : PolicyName(policy_);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i] == wanted) return static_cast<int>(i + 1);
    }
    return 1;
  }
  std::vector<std::string> shown;
  std::vector<std::vector<std::string>> offered;

 private:
  Policy policy_;
};

struct Outcome {
  int status = 0;
  std::string errors;
  std::vector<std::string> shown;
  std::vector<std::vector<std::string>> offered;
  std::optional<std::string> document;  // vorlaxen.kml, when there is one
  bool copy_left = false;               // vorlaxen.txt
  std::vector<std::string> changed_tables;
  std::size_t open_descriptors = 0;
  int open_mappings = 0;
  std::vector<RecordedCall> calls;
  bool injected = false;
  Leftovers outputs;  // what the run left under the names of kOutputs
  Leftovers asked_outputs;  // what it left under the names of kEveryOutputsFile
  bool temporary_left = false;  // an output's temporary file
};

// The whole program in process, as main runs it, on a fresh copy of the project with `leftovers` beside it.
Outcome RunProgram(const Leftovers& leftovers, std::size_t failing_call, InjectedFault fault, Policy policy,
                   const AskedOutputs& asked = {}) {
  ScratchDir dir;
  WriteProject();
  for (const auto& [name, bytes] : leftovers) WriteFile(name, bytes);
  std::map<std::string, std::string> before;
  for (const std::string& table : kCompanions) before[table] = ReadFile(table);

  FaultyFiles files;
  files.FailCall(failing_call, fault);
  Outcome outcome;
  {
    MemoryBackend backend(25, 80, InputKind::kScripted);
    backend.Bytes("geo.txt\n");
    PolicyAlert alert(policy);
    Program program(backend, files, alert, [&outcome](std::string_view text) { outcome.errors.append(text); });
    program.GetRuntime().picture_file = asked.picture;
    program.GetRuntime().export_files = asked.exports;
    outcome.status = program.Run();
    outcome.shown = alert.shown;
    outcome.offered = alert.offered;
  }
  for (const std::string& name : kOutputs) {
    if (std::filesystem::exists(name)) outcome.outputs[name] = ReadFile(name);
  }
  for (const std::string& name : kEveryOutputsFile) {
    if (std::filesystem::exists(name)) outcome.asked_outputs[name] = ReadFile(name);
    if (std::filesystem::exists(name + ".tmp")) outcome.temporary_left = true;
  }
  if (std::filesystem::exists("vorlaxen.kml")) outcome.document = ReadFile("vorlaxen.kml");
  outcome.copy_left = std::filesystem::exists("vorlaxen.txt");
  for (const std::string& table : kCompanions) {
    if (ReadFile(table) != before[table]) outcome.changed_tables.push_back(table);
  }
  outcome.open_descriptors = files.OpenDescriptors();
  outcome.open_mappings = files.OpenMappings();
  outcome.calls = files.Calls();
  outcome.injected = files.Injected();
  return outcome;
}

std::string ErrnoName(int error) {
  switch (error) {
    case 0: return "short count";
    case EIO: return "EIO";
    case ENOSPC: return "ENOSPC";
    case EACCES: return "EACCES";
  }
  return std::to_string(error);
}

bool IsOpen(FileCall call) {
  return call == FileCall::kOpenShared || call == FileCall::kOpenExclusive || call == FileCall::kCreate ||
         call == FileCall::kCreateNew || call == FileCall::kOpenFolder;
}

// The faults a call of this kind can meet.
std::vector<InjectedFault> FaultsFor(FileCall call) {
  switch (call) {
    case FileCall::kOpenShared:
    case FileCall::kOpenExclusive: return {{EIO}, {EACCES}};
    case FileCall::kCreate:
    case FileCall::kCreateNew: return {{EIO}, {EACCES}, {ENOSPC}};
    case FileCall::kOpenFolder: return {{EIO}, {EACCES}};
    case FileCall::kRead: return {{EIO}, {0}};
    case FileCall::kWrite: return {{EIO}, {ENOSPC}, {0}};
    case FileCall::kCommit:
    case FileCall::kClose:
    case FileCall::kRename:
    case FileCall::kReplace:
    case FileCall::kCommitFolder: return {{EIO}, {ENOSPC}};
    default: return {{EIO}};
  }
}

// What the user is shown: the first alert's text and buttons, or nothing for a run that must complete.
struct Expected {
  std::string message;  // "Error DELIM/1010  Read error: geo.txt" and the like; empty: the run completes
  int dos = 0;
  std::vector<std::string> buttons;
  // An open of a table refused as access denied reads as a file in use, which the handler passes over
  // without a word: the run goes on without the table, and `message` is the later failure its absence leads
  // to. The geocoder file's refusal is shown like any other.
  bool silent_partial = false;
};

// The failure that the absence of a table passed over leads to.
std::string LaterFailure(const std::string& file) {
  if (file == "coocc.dbf") return "Error DBCMD/2001  Workarea not in use: DBSETRELATION";
  if (file == "words.dbf") return "Error BASE/1002  Alias does not exist: words";
  if (file == "cs2.dbf") return "Error DBCMD/2001  Workarea not in use: DBEVAL";
  return "Error DBCMD/2001  Workarea not in use: APPEND FROM";  // temp.dbf: geo.dbf is never created
}

const std::vector<std::string> kQuitOnly = {"Quit"};
const std::vector<std::string> kAll = {"Quit", "Retry", "Default"};
const std::vector<std::string> kQuitDefault = {"Quit", "Default"};
const std::vector<std::string> kQuitRetry = {"Quit", "Retry"};

Expected Failure(std::string subsystem, int subcode, int gencode, const std::string& file, int dos,
                 std::vector<std::string> buttons) {
  RunError error = MakeError(std::move(subsystem), gencode, subcode);
  error.filename = file;
  return {ErrorMessage(error), dos, std::move(buttons)};
}

// The DOS number a fault is reported with: access denied keeps its number (read as in use when opening an
// existing file), and an error whose own number means something else in the DOS numbering is a general
// failure.
int DosOf(int error, bool opening_existing) {
  switch (error) {
    case EIO: return 31;
    case ENOSPC: return 39;  // "insufficient disk space"
    case EACCES: return opening_existing ? 32 : 5;
  }
  return error;
}

// The output a file of kEveryOutputsFile, or its temporary file, belongs to: the picture's subcode or the
// exports'.
bool OfAnOutput(const std::string& file) {
  for (const std::string& output : kEveryOutputsFile) {
    if (file == output || file == output + ".tmp" || file == output + ".tmp -> " + output) return true;
  }
  return false;
}

// `document_read_by` is the subcode of the output that reads vorlaxen.kml back at this call, if one does.
Expected Expect(const RecordedCall& call, InjectedFault fault, std::optional<int> document_read_by = std::nullopt) {
  const Expected completes;
  const int dos = DosOf(fault.error, call.call == FileCall::kOpenShared || call.call == FileCall::kOpenExclusive);
  const std::string& file = call.file;
  const bool table = file.ends_with(".dbf");
  const bool created = call.opened_by == FileCall::kCreate || call.opened_by == FileCall::kCreateNew ||
                       call.call == FileCall::kCreate || call.call == FileCall::kCreateNew;
  // An existing file is looked at right after its open, to refuse anything but a regular file; a created one
  // right after its lock, to refuse a name that became another's since the look before it.
  const bool kind_looked_at = call.call == FileCall::kStatus && call.calls_before == (created ? 1 : 0);
  const bool opening = IsOpen(call.call) || call.call == FileCall::kLock || call.call == FileCall::kLockFolder ||
                       kind_looked_at || (call.call == FileCall::kCut && created && !call.written_before);
  // A look before a create that fails leaves it to the create, which finds out for itself.
  if (fault.Short() || call.call == FileCall::kMap || call.call == FileCall::kErase || call.call == FileCall::kLook) {
    return completes;
  }
  if (file == ".") {  // the folder the run holds for itself
    if (opening) return {"Error TAMBRIX/11  Folder cannot be locked: .", dos, kQuitRetry};
    return completes;  // its close, at the end
  }

  if (table) {
    if (opening && created) return Failure("DBFNTX", 1004, kGenCreate, file, dos, kAll);
    if (opening && fault.error == EACCES) return {LaterFailure(file), 0, kQuitOnly, true};
    if (opening) return Failure("DBFNTX", 1001, kGenOpen, file, dos, kAll);
    if (created) {
      if (call.call == FileCall::kWrite || call.call == FileCall::kCut || call.call == FileCall::kCommit ||
          call.call == FileCall::kClose) {
        return Failure("DBFNTX", 1011, kGenWrite, file, dos, kQuitOnly);
      }
      return completes;  // the size of a new file, and the copy of the records a written table keeps
    }
    // The header, the descriptors, the size, and the records looked over for an end-of-file byte where one
    // begins (one block in tables this small).
    if (call.call == FileCall::kStatus || (call.call == FileCall::kRead && call.reads_before < 3)) {
      return Failure("DBFNTX", 1010, kGenRead, file, dos, kAll);
    }
    if (call.call == FileCall::kRead) return Failure("DBFNTX", 1010, kGenRead, file, dos, kQuitOnly);
    return completes;  // the close of a table only read
  }
  if (file == "geo.txt") {
    if (call.call == FileCall::kOpenShared || call.call == FileCall::kStatus) {
      return Failure("DELIM", 1001, kGenOpen, file, dos, kAll);
    }
    if (call.call == FileCall::kRead) return Failure("DELIM", 1010, kGenRead, file, dos, kQuitDefault);
    return completes;
  }
  if (file == "temp.txt" && !created) {  // the finishing phase's input
    if (call.call == FileCall::kOpenShared || call.call == FileCall::kStatus) {
      return Failure("BASE", 2020, kGenOpen, file, dos, kQuitOnly);
    }
    if (call.call == FileCall::kRead) return Failure("BASE", 2020, kGenRead, file, dos, kQuitOnly);
    return completes;
  }
  if (file == "temp.txt") {  // the alternate file
    if (opening) return Failure("TERM", 2013, kGenCreate, file, dos, kAll);
    if (call.call == FileCall::kWrite || call.call == FileCall::kClose) {
      return Failure("TERM", 2014, kGenWrite, file, dos, kQuitOnly);
    }
    return completes;
  }
  if (document_read_by && file == "vorlaxen.kml") {  // read back by an output
    if (opening) return Failure("BASE", *document_read_by, kGenOpen, file, dos, kAll);
    if (call.call == FileCall::kRead) return Failure("BASE", *document_read_by, kGenRead, file, dos, kAll);
    return completes;
  }
  if (OfAnOutput(file)) {
    const int subcode = file.starts_with("map.svg") ? 2030 : 2031;
    const std::string output = file.substr(0, file.find(".tmp"));
    if (opening) return Failure("BASE", subcode, kGenCreate, file, dos, kAll);
    if (call.call == FileCall::kWrite || call.call == FileCall::kCommit || call.call == FileCall::kClose) {
      return Failure("BASE", subcode, kGenWrite, file, dos, kAll);
    }
    if (call.call == FileCall::kReplace || call.call == FileCall::kCommitFolder) {
      return Failure("BASE", subcode, kGenWrite, output, dos, kAll);
    }
    return completes;  // the look at each name before the run, the erase of a temporary name
  }
  if (file == "vorlaxen.txt") {
    if (opening) return Failure("BASE", 2020, kGenCreate, file, dos, kQuitOnly);
    if (call.call == FileCall::kWrite || call.call == FileCall::kCommit || call.call == FileCall::kClose) {
      return Failure("BASE", 2020, kGenWrite, file, dos, kQuitOnly);
    }
    return completes;
  }
  if (call.call == FileCall::kReplace || call.call == FileCall::kCommitFolder) {
    return Failure("BASE", 2020, kGenWrite, "vorlaxen.kml", dos, kQuitOnly);
  }
  return completes;
}

std::string Describe(std::size_t number, const RecordedCall& call, InjectedFault fault, Policy policy) {
  std::ostringstream text;
  text << "call " << number << " (" << CallName(call.call) << " " << call.file << "), " << ErrnoName(fault.error)
       << ", answered " << PolicyName(policy);
  return text.str();
}

// The things every run must hold, whatever the fault and the answers.
void CheckEveryRun(const Outcome& outcome, const std::string& complete_document, std::vector<std::string>& wrong,
                   const std::string& what) {
  if (!outcome.changed_tables.empty()) wrong.push_back(what + ": changed " + outcome.changed_tables.front());
  if (outcome.copy_left) wrong.push_back(what + ": vorlaxen.txt left");
  if (outcome.open_descriptors != 0) wrong.push_back(what + ": a descriptor left open");
  if (outcome.open_mappings != 0) wrong.push_back(what + ": a mapping left");
  const bool told = !outcome.shown.empty();
  if (outcome.document && *outcome.document != complete_document && !(told && outcome.status == 0)) {
    wrong.push_back(what + ": a vorlaxen.kml that is not the complete run's");
  }
}

std::string Shown(const Expected& expected) {
  return expected.message + ";(DOS Error " + std::to_string(expected.dos) + ")";
}

// Outcomes by the call's kind and what the run ended in, for the table the sweep prints.
using Tally = std::map<std::string, std::map<std::string, int>>;

std::string EndOf(const Outcome& outcome, const Expected& expected, Policy policy) {
  std::string end = std::string(PolicyName(policy)) + ": ";
  if (expected.silent_partial) return end + "passed over as in use";
  if (outcome.shown.empty()) return end + "completes";
  if (policy == Policy::kRetry) return end + "shown, then completes";
  return end + (outcome.status == 0 ? "shown, run goes on" : "shown, status 1");
}

// Runs the sweep over every call of the complete run `complete` (made with `leftovers`); adds what did not
// hold to `wrong` and returns the table of outcomes.
std::string Sweep(const Leftovers& leftovers, const Outcome& complete, std::vector<std::string>& wrong,
                  const AskedOutputs& asked = {}) {
  const std::string& document = *complete.document;
  // The document is read back first by the picture, then, once the picture is in place, by the KMZ.
  bool picture_placed = false;
  std::vector<std::optional<int>> document_read_by;
  for (const RecordedCall& call : complete.calls) {
    const bool after_run = std::any_of(complete.calls.begin(), complete.calls.begin() + document_read_by.size(),
                                       [](const RecordedCall& c) { return c.call == FileCall::kCommitFolder &&
                                                                          c.file == "vorlaxen.kml"; });
    if (call.call == FileCall::kReplace && call.file == "map.svg.tmp -> map.svg") picture_placed = true;
    document_read_by.push_back(after_run && !asked.exports.empty() ? std::optional(picture_placed ? 2031 : 2030)
                                                                   : std::nullopt);
  }
  Tally tally;
  int runs = 0;
  int faults_tried = 0;
  for (std::size_t number = 1; number <= complete.calls.size(); ++number) {
    const RecordedCall& call = complete.calls[number - 1];
    for (const InjectedFault fault : FaultsFor(call.call)) {
      ++faults_tried;
      const Expected expected = Expect(call, fault, document_read_by[number - 1]);
      const std::string kind = std::string(CallName(call.call)) + ", " + ErrnoName(fault.error);
      for (const Policy policy : {Policy::kQuit, Policy::kDefault, Policy::kRetry}) {
        const bool offered = [&] {
          for (const std::string& button : expected.buttons) {
            if (button == PolicyName(policy)) return true;
          }
          return false;
        }();
        if (policy != Policy::kQuit && !offered) continue;
        const std::string what = Describe(number, call, fault, policy);
        const Outcome outcome = RunProgram(leftovers, number, fault, policy, asked);
        ++runs;
        ++tally[kind][EndOf(outcome, expected, policy)];
        if (!outcome.injected) wrong.push_back(what + ": the run took another path before the call");
        CheckEveryRun(outcome, document, wrong, what);
        // An output is the complete run's or absent, and no temporary file of one is left; all are there
        // unless one was left out, wherever the document is the complete run's (an answer left out makes
        // another). cairo numbers an SVG's parts by the surfaces the process made before.
        if (outcome.temporary_left) wrong.push_back(what + ": an output's temporary file left");
        const bool same_map = outcome.document == document;
        for (const auto& [name, bytes] : same_map ? outcome.asked_outputs : Leftovers{}) {
          const auto made = complete.asked_outputs.find(name);
          if (made == complete.asked_outputs.end() || (made->second != bytes && name != "map.svg")) {
            wrong.push_back(what + ": " + name + " is not the complete run's");
          }
        }
        const bool left_out = policy == Policy::kDefault && !expected.message.empty() &&
                              (OfAnOutput(call.file) || document_read_by[number - 1].has_value());
        if (same_map && outcome.status == 0 && !left_out &&
            outcome.asked_outputs.size() != complete.asked_outputs.size()) {
          wrong.push_back(what + ": " + std::to_string(outcome.asked_outputs.size()) + " outputs written");
        }

        if (expected.silent_partial) {
          const bool as_expected =
              !outcome.shown.empty() && outcome.shown.front() == expected.message && outcome.status == 1;
          if (!as_expected) {
            wrong.push_back(what + ": an open refused as in use ended in " +
                            (outcome.shown.empty() ? "nothing shown" : outcome.shown.front()));
          }
          continue;
        }
        if (expected.message.empty()) {
          if (outcome.status != 0 || !outcome.shown.empty() || outcome.document != document) {
            wrong.push_back(what + ": the run did not complete as without the fault; shown " +
                            (outcome.shown.empty() ? "nothing" : outcome.shown.front()) + ", status " +
                            std::to_string(outcome.status));
          }
          continue;
        }
        if (outcome.shown.empty() || outcome.shown.front() != Shown(expected) ||
            outcome.offered.front() != expected.buttons) {
          wrong.push_back(what + ": shown " + (outcome.shown.empty() ? "nothing" : outcome.shown.front()) +
                          ", expected " + Shown(expected));
          continue;
        }
        if (policy == Policy::kQuit) {
          const std::string start =
              "\r\n" + expected.message + " (DOS Error " + std::to_string(expected.dos) + ")\r\nCalled from ";
          if (outcome.status != 1 || !outcome.errors.starts_with(start)) {
            wrong.push_back(what + ": status " + std::to_string(outcome.status) + ", standard error " +
                            outcome.errors.substr(0, 80));
          }
        }
        if (policy == Policy::kRetry &&
            (outcome.shown.size() != 1 || outcome.status != 0 || outcome.document != document)) {
          wrong.push_back(what + ": a retry with the fault gone did not complete the run");
        }
      }
    }
  }

  std::ostringstream table;
  table << "file calls in a complete run: " << complete.calls.size() << "; faults tried: " << faults_tried
        << "; runs: " << runs << "\n";
  for (const auto& [kind, ends] : tally) {
    table << "  " << kind << ":";
    for (const auto& [end, count] : ends) table << "  " << end << " " << count << ";";
    table << "\n";
  }
  return table.str();
}

// A first run in a folder holding only the project, and a second run over what the first left, whose
// erases and cuts then meet existing files.
TEST(FileFaultSweep, EveryFileCallFailingOnceEndsAsItsFailureSays) {
  const Outcome first = RunProgram({}, 0, {}, Policy::kQuit);
  ASSERT_EQ(first.status, 0) << first.errors;
  ASSERT_EQ(first.errors, "");
  ASSERT_TRUE(first.document.has_value());
  ASSERT_NE(first.document->find("Utrecht"), std::string::npos);
  const Outcome again = RunProgram(first.outputs, 0, {}, Policy::kQuit);
  ASSERT_EQ(again.status, 0) << again.errors;
  ASSERT_EQ(again.document, first.document);

  // The sweep reaches the hold of the folder and both ways of a create: a new file, and one taken over.
  const auto makes = [](const Outcome& run, FileCall call, const std::string& file) {
    return std::any_of(run.calls.begin(), run.calls.end(),
                       [&](const RecordedCall& made) { return made.call == call && made.file == file; });
  };
  EXPECT_TRUE(makes(first, FileCall::kOpenFolder, ".") && makes(first, FileCall::kLockFolder, "."));
  EXPECT_TRUE(makes(first, FileCall::kLook, "geo.dbf") && makes(first, FileCall::kCreateNew, "geo.dbf"));
  EXPECT_TRUE(makes(again, FileCall::kLook, "geo.dbf") && makes(again, FileCall::kCreate, "geo.dbf"));

  // Once more with every output asked for, so that each output's file calls fail once too.
  const Outcome with_outputs = RunProgram({}, 0, {}, Policy::kQuit, kEveryOutput);
  ASSERT_EQ(with_outputs.status, 0) << with_outputs.errors;
  ASSERT_EQ(with_outputs.document, first.document);
  ASSERT_EQ(with_outputs.asked_outputs.size(), kEveryOutputsFile.size());

  std::vector<std::string> wrong;
  std::cout << "First run:\n" << Sweep({}, first, wrong);
  std::cout << "Run again over its files:\n" << Sweep(first.outputs, again, wrong);
  std::cout << "With every output:\n" << Sweep({}, with_outputs, wrong, kEveryOutput);
  for (std::size_t i = 0; i < wrong.size() && i < 40; ++i) ADD_FAILURE() << wrong[i];
  EXPECT_EQ(wrong.size(), 0u);
}

// What a power cut right after a complete run must find on the disk: each table the run wrote committed
// after its last write and before its close (one only read never), the copy committed before its close, and
// the folder committed after the copy took the name vorlaxen.kml. Checked on a first run and on a run over
// what the first left.
TEST(FileCommits, WhatARunWritesIsCommittedBeforeItIsDone) {
  const Outcome first = RunProgram({}, 0, {}, Policy::kQuit);
  ASSERT_EQ(first.status, 0) << first.errors;
  for (const auto& [name, leftovers] : {std::pair{"first run", Leftovers{}}, std::pair{"again", first.outputs}}) {
    SCOPED_TRACE(name);
    const Outcome run = RunProgram(leftovers, 0, {}, Policy::kQuit);
    ASSERT_EQ(run.status, 0) << run.errors;
    // By file: a write (or cut) since the last commit; a commit since the file was opened.
    std::map<std::string, bool> uncommitted;
    std::map<std::string, bool> committed;
    std::map<std::string, int> written_closes;
    std::optional<std::size_t> rename;
    std::optional<std::size_t> folder_commit;
    for (std::size_t i = 0; i < run.calls.size(); ++i) {
      const RecordedCall& call = run.calls[i];
      const bool kept = call.file.ends_with(".dbf") || call.file == "vorlaxen.txt";
      const std::string where = std::to_string(i + 1) + ": " + CallName(call.call) + " " + call.file;
      if (IsOpen(call.call)) committed[call.file] = false;
      if (call.call == FileCall::kWrite || call.call == FileCall::kCut) uncommitted[call.file] = true;
      if (call.call == FileCall::kCommit) {
        EXPECT_TRUE(kept && call.written_before) << where << ": a commit of a file not written";
        uncommitted[call.file] = false;
        committed[call.file] = true;
      }
      if (call.call == FileCall::kClose && kept) {
        EXPECT_FALSE(uncommitted[call.file]) << where << ": closed with writes not committed";
        EXPECT_EQ(committed[call.file], call.written_before) << where;
        if (call.written_before) ++written_closes[call.file];
      }
      if (call.call == FileCall::kReplace && call.file == "vorlaxen.txt -> vorlaxen.kml") rename = i;
      if (call.call == FileCall::kCommitFolder) {
        EXPECT_EQ(call.file, "vorlaxen.kml") << where;
        folder_commit = i;
      }
    }
    for (const std::string written : {"temp.dbf", "geo.dbf", "vorlaxen.txt"}) {
      EXPECT_GT(written_closes[written], 0) << written << " was never closed after a write";
    }
    ASSERT_TRUE(rename.has_value());
    ASSERT_TRUE(folder_commit.has_value()) << "the folder is never committed";
    EXPECT_GT(*folder_commit, *rename);
  }
}

}  // namespace
}  // namespace tambrix::run
