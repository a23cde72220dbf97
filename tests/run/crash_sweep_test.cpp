// A run stopped at any moment, by a kill or a power cut, leaves the folder holding the earlier vorlaxen.kml or
// the complete new one, never neither and never part of one. The whole conversion runs in process over a
// folder that holds an earlier run's files, made from a slightly different project so that the two maps
// differ, through a file system that looks at vorlaxen.kml on the disk itself before and after every call it
// passes on: what a kill at that moment would leave. The same for runs that fail at each of their calls, and
// for a full disk at the writes of the two tables a run writes, whose headers must then count only the whole
// records their files hold.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "support/faulty_files.h"
#include "support/whole_run.h"
#include "table/dbf_fixture.h"
#include "value/termination.h"

namespace tambrix::run {
namespace {

using namespace tambrix::value;
using testing::CallName;
using testing::DbfBytes;
using testing::FaultyFiles;
using testing::FileCall;
using testing::InjectedFault;
using testing::ProjectFiles;
using testing::RunWholeConversion;
using testing::WholeRun;

const char* const kMap = "vorlaxen.kml";
const std::set<std::string> kProjectNames = {"coocc.dbf", "words.dbf", "cs2.dbf", "geo.txt"};

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Three places on the map and one the geocoder could not find, two links and three mentions; the earlier
// project puts Utrecht elsewhere and links Rotterdam to it too, so that its map differs from the new one
// in a point and a line.
ProjectFiles Project(bool earlier) {
  ProjectFiles files;
  files["coocc.dbf"] = DbfBytes({{"V1", 'N', 5, 0}, {"V2", 'N', 5, 0}, {"V3", 'N', 5, 0}, {"V4", 'N', 5, 0}},
                                {"     0    2    0    1", std::string("     2    0    0    ") + (earlier ? "3" : "0"),
                                 "     0    0    0    0", std::string("     1    ") + (earlier ? "3" : "0") + "    0    0"});
  files["words.dbf"] = DbfBytes({{"WORD", 'C', 40, 0}, {"VARNAME", 'C', 10, 0}},
                                {" " + Padded("Amsterdam", 40) + Padded("V1", 10),
                                 " " + Padded("Rotterdam", 40) + Padded("V2", 10),
                                 " " + Padded("Nowhere", 40) + Padded("V3", 10),
                                 " " + Padded("Utrecht", 40) + Padded("V4", 10)});
  files["cs2.dbf"] = DbfBytes({{"DOC", 'N', 6, 0}, {"COUNTRY", 'C', 40, 0}},
                              {"     1" + Padded("Amsterdam", 40), "     2" + Padded("Amsterdam", 40),
                               "     2" + Padded("Utrecht", 40)});
  files["geo.txt"] = std::string("latitude,longitude,name,desc,color,source,precision\r\n") +
                     "52.3702157,4.8951679,Amsterdam,\"Amsterdam, NL\",,Google,city/town\r\n"
                     "51.9244201,4.4777325,Rotterdam,\"Rotterdam, NL\",,Google,city/town\r\n"
                     "0,0,Nowhere,\"Nowhere\",,Google,\r\n" +
                     (earlier ? "52.1,5.2,Utrecht" : "52.0907374,5.1214201,Utrecht") +
                     ",\"Utrecht, NL\",,Google,city/town\r\n";
  return files;
}

// What a look at vorlaxen.kml on the disk finds.
enum class MapState { kAbsent, kEarlier, kComplete, kOther };

const char* StateName(MapState state) {
  switch (state) {
    case MapState::kAbsent: return "absent";
    case MapState::kEarlier: return "the earlier map";
    case MapState::kComplete: return "the complete new map";
    case MapState::kOther: return "neither map (part of one, or other bytes)";
  }
  return "?";
}

// Reads the file with the platform's own calls, past the file system under test.
std::optional<std::string> ReadFromDisk(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char block[4096];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

// Passes every call to `inner` and looks at vorlaxen.kml before and after it. Calls are numbered from 1 as
// FaultyFiles numbers them (an unmap is not a call of its own there, and is looked around under the number
// of the call before it). Once the new map is there, the earlier one must not come back.
class MapWatcher final : public FileSystem {
 public:
  MapWatcher(FileSystem& inner, std::string earlier, std::string complete)
      : inner_(inner), earlier_(std::move(earlier)), complete_(std::move(complete)) {}

  std::vector<std::string> wrong;  // what a kill somewhere would have left that it must not
  MapState Last() const { return last_; }
  std::size_t Calls() const { return calls_; }
  std::optional<std::size_t> FirstComplete() const { return first_complete_; }
  // Whether call `number` came before the new map took its name (or the map never took it).
  bool BeforeTheMap(std::size_t number) const { return !replaced_ || number < *replaced_; }
  // The offset of each write, by file, in the order made.
  std::map<std::string, std::vector<std::uint64_t>> write_offsets;
  // Right before call `number`, the flag that SIGTERM or SIGHUP sets is set, as if the signal came then.
  void SignalBefore(std::size_t number, int signal_number) {
    signal_before_ = number;
    signal_number_ = signal_number;
  }

  FileResult OpenShared(const std::string& name) override {
    return Opened(FileCall::kOpenShared, name, [&] { return inner_.OpenShared(name); });
  }
  FileResult OpenExclusive(const std::string& name) override {
    return Opened(FileCall::kOpenExclusive, name, [&] { return inner_.OpenExclusive(name); });
  }
  FileResult Create(const std::string& name) override {
    return Opened(FileCall::kCreate, name, [&] { return inner_.Create(name); });
  }
  FileResult CreateNew(const std::string& name) override {
    return Opened(FileCall::kCreateNew, name, [&] { return inner_.CreateNew(name); });
  }
  FileResult OpenFolder(const std::string& name) override {
    return Opened(FileCall::kOpenFolder, name, [&] { return inner_.OpenFolder(name); });
  }
  FileResult ReadAt(int fd, void* buffer, std::size_t count, std::uint64_t offset) override {
    return Around(FileCall::kRead, NameOf(fd), [&] { return inner_.ReadAt(fd, buffer, count, offset); });
  }
  FileResult WriteAt(int fd, const void* buffer, std::size_t count, std::uint64_t offset) override {
    write_offsets[NameOf(fd)].push_back(offset);
    return Around(FileCall::kWrite, NameOf(fd), [&] { return inner_.WriteAt(fd, buffer, count, offset); });
  }
  FileResult Status(int fd, FileStatus& status) override {
    return Around(FileCall::kStatus, NameOf(fd), [&] { return inner_.Status(fd, status); });
  }
  FileResult LookAt(const std::string& name, Links links, FileStatus& status) override {
    return Around(FileCall::kLook, name, [&] { return inner_.LookAt(name, links, status); });
  }
  FileResult Resolve(const std::string& name, std::string& resolved) override {
    return Around(FileCall::kResolve, name, [&] { return inner_.Resolve(name, resolved); });
  }
  FileResult Cut(int fd, std::uint64_t length) override {
    return Around(FileCall::kCut, NameOf(fd), [&] { return inner_.Cut(fd, length); });
  }
  FileResult Commit(int fd) override {
    return Around(FileCall::kCommit, NameOf(fd), [&] { return inner_.Commit(fd); });
  }
  FileResult Close(int fd) override {
    const std::string name = NameOf(fd);
    names_.erase(fd);
    return Around(FileCall::kClose, name, [&] { return inner_.Close(fd); });
  }
  // A hint that writes nothing: nothing to crash around.
  void LetGoOfCache(const std::string& name) override { inner_.LetGoOfCache(name); }
  FileResult Erase(const std::string& name) override {
    return Around(FileCall::kErase, name, [&] { return inner_.Erase(name); });
  }
  FileResult Rename(const std::string& from, const std::string& to) override {
    return Around(FileCall::kRename, from + " -> " + to, [&] { return inner_.Rename(from, to); });
  }
  FileResult Replace(const std::string& from, const std::string& to) override {
    const FileResult replaced =
        Around(FileCall::kReplace, from + " -> " + to, [&] { return inner_.Replace(from, to); });
    if (!replaced.Failed() && to == kMap) replaced_ = calls_;
    return replaced;
  }
  FileResult StartWriteBack(int fd, std::uint64_t offset, std::uint64_t count) override {
    return Around(FileCall::kWriteBack, NameOf(fd), [&] { return inner_.StartWriteBack(fd, offset, count); });
  }
  FileResult CommitFolder(const std::string& name) override {
    return Around(FileCall::kCommitFolder, name, [&] { return inner_.CommitFolder(name); });
  }
  FileResult ListFolder(const std::string& folder, std::vector<std::string>& names) override {
    return Around(FileCall::kListFolder, folder, [&] { return inner_.ListFolder(folder, names); });
  }
  FileResult Lock(int fd) override {
    return Around(FileCall::kLock, NameOf(fd), [&] { return inner_.Lock(fd); });
  }
  FileResult LockFolder(int fd) override {
    return Around(FileCall::kLockFolder, NameOf(fd), [&] { return inner_.LockFolder(fd); });
  }
  const char* Map(int fd, std::uint64_t size) override {
    return Around(FileCall::kMap, NameOf(fd), [&] { return inner_.Map(fd, size); });
  }
  void Unmap(const char* base, std::uint64_t size) override {
    Look("before the unmap after", calls_, "unmap", "");
    inner_.Unmap(base, size);
    Look("after the unmap after", calls_, "unmap", "");
  }

 private:
  std::string NameOf(int fd) const {
    const auto found = names_.find(fd);
    return found == names_.end() ? "(not open)" : found->second;
  }

  void Look(const char* when, std::size_t number, std::string_view kind, const std::string& file) {
    const std::optional<std::string> bytes = ReadFromDisk(kMap);
    const MapState state = !bytes                ? MapState::kAbsent
                           : *bytes == earlier_  ? MapState::kEarlier
                           : *bytes == complete_ ? MapState::kComplete
                                                 : MapState::kOther;
    const std::string where = std::string(when) + " call " + std::to_string(number) + " (" + std::string(kind) +
                              (file.empty() ? "" : " " + file) + "): vorlaxen.kml is ";
    if (state == MapState::kAbsent || state == MapState::kOther) {
      wrong.push_back(where + StateName(state));
    } else if (state == MapState::kEarlier && last_ == MapState::kComplete) {
      wrong.push_back(where + "the earlier map again, after the complete new one");
    }
    if (state == MapState::kComplete && !first_complete_) first_complete_ = number;
    last_ = state;
  }

  template <typename Call>
  std::invoke_result_t<Call> Around(FileCall kind, const std::string& file, Call call) {
    const std::size_t number = ++calls_;
    Look("before", number, CallName(kind), file);
    if (number == signal_before_) RequestTermination(signal_number_);
    auto result = call();
    Look("after", number, CallName(kind), file);
    return result;
  }

  template <typename Open>
  FileResult Opened(FileCall kind, const std::string& name, Open open) {
    const FileResult opened = Around(kind, name, open);
    if (!opened.Failed()) names_[static_cast<int>(opened.value)] = name;
    return opened;
  }

  FileSystem& inner_;
  std::string earlier_;
  std::string complete_;
  std::map<int, std::string> names_;
  std::size_t calls_ = 0;
  MapState last_ = MapState::kEarlier;
  std::optional<std::size_t> first_complete_;
  std::optional<std::size_t> replaced_;
  std::size_t signal_before_ = 0;
  int signal_number_ = 0;
};

// The earlier run's files and the new project's, and the complete new map, made once for every test.
struct Runs {
  ProjectFiles over;     // the new project over every file the earlier run left
  std::string earlier;   // the earlier map
  std::string complete;  // the new project's complete map, from a run in a folder of its own
  std::vector<testing::RecordedCall> calls;  // the file calls of a complete run over the earlier files
  std::map<std::string, std::vector<std::uint64_t>> write_offsets;  // of its writes, by file
  std::size_t replace = 0;                   // the number of the call that gives the new map its name
};

const Runs& TheRuns() {
  static const Runs runs = [] {
    Runs made;
    const WholeRun earlier = RunWholeConversion(Project(true), Shortcuts::kTaken, PosixFiles(), {"Quit"});
    const WholeRun fresh = RunWholeConversion(Project(false), Shortcuts::kTaken, PosixFiles(), {"Quit"});
    made.earlier = earlier.files.count(kMap) ? earlier.files.at(kMap) : "";
    made.complete = fresh.files.count(kMap) ? fresh.files.at(kMap) : "";
    made.over = Project(false);
    for (const auto& [name, bytes] : earlier.files) {
      if (!kProjectNames.contains(name)) made.over[name] = bytes;
    }
    FaultyFiles counted;
    MapWatcher watcher(counted, made.earlier, made.complete);
    const WholeRun again = RunWholeConversion(made.over, Shortcuts::kTaken, watcher, {"Quit"});
    made.calls = counted.Calls();
    made.write_offsets = watcher.write_offsets;
    for (std::size_t k = 0; k < made.calls.size(); ++k) {
      if (made.calls[k].call == FileCall::kReplace && made.calls[k].file == "vorlaxen.txt -> vorlaxen.kml") {
        made.replace = k + 1;
      }
    }
    if (earlier.status != 0 || fresh.status != 0 || again.status != 0 || !again.files.count(kMap) ||
        again.files.at(kMap) != made.complete) {
      made.complete.clear();  // the checks below say what went wrong
    }
    return made;
  }();
  return runs;
}

void CheckTheRuns(const Runs& runs) {
  ASSERT_FALSE(runs.earlier.empty()) << "the earlier project's run made no map";
  ASSERT_FALSE(runs.complete.empty()) << "the new project's runs did not complete alike";
  ASSERT_NE(runs.earlier, runs.complete) << "the two projects make the same map";
  ASSERT_NE(runs.earlier.find("<coordinates>5.20000, 52.10000</coordinates>"), std::string::npos)
      << "the earlier map lacks its own Utrecht";
  ASSERT_GT(runs.replace, 0u) << "no call gives vorlaxen.txt the name vorlaxen.kml";
  // The hold of the folder and the look before each create are among the calls swept.
  for (const FileCall call : {FileCall::kOpenFolder, FileCall::kLook}) {
    ASSERT_TRUE(std::any_of(runs.calls.begin(), runs.calls.end(),
                            [call](const testing::RecordedCall& made) { return made.call == call; }))
        << "no " << CallName(call) << " among the calls";
  }
}

// A complete run, looked at around every call: the earlier map until the copy is renamed over it, the
// complete new one from then on, and never anything else.
TEST(CrashSweep, AKillAroundAnyCallOfACompleteRunLeavesOneWholeMap) {
  const Runs& runs = TheRuns();
  ASSERT_NO_FATAL_FAILURE(CheckTheRuns(runs));
  MapWatcher watcher(PosixFiles(), runs.earlier, runs.complete);
  const WholeRun run = RunWholeConversion(runs.over, Shortcuts::kTaken, watcher, {"Quit"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(watcher.Calls(), runs.calls.size());
  for (std::size_t i = 0; i < watcher.wrong.size() && i < 20; ++i) ADD_FAILURE() << watcher.wrong[i];
  EXPECT_EQ(watcher.Last(), MapState::kComplete) << StateName(watcher.Last());
  EXPECT_EQ(watcher.FirstComplete(), runs.replace) << "the new map showed up elsewhere than at the rename over";
}

// SIGTERM coming right before any call of a run: a run it meets before the new map took its name ends with
// 128 + 15 and the report, never completes; after that it may end either way. At every moment one whole map.
TEST(CrashSweep, SigtermBeforeAnyCallEndsTheRunUnlessTheNewMapHasItsName) {
  const Runs& runs = TheRuns();
  ASSERT_NO_FATAL_FAILURE(CheckTheRuns(runs));
  std::vector<std::string> wrong;
  for (std::size_t number = 1; number <= runs.calls.size(); ++number) {
    const testing::RecordedCall& call = runs.calls[number - 1];
    const std::string what =
        "SIGTERM before call " + std::to_string(number) + " (" + CallName(call.call) + " " + call.file + ")";
    MapWatcher watcher(PosixFiles(), runs.earlier, runs.complete);
    watcher.SignalBefore(number, SIGTERM);
    const WholeRun run = RunWholeConversion(runs.over, Shortcuts::kTaken, watcher, {"Quit"});
    RequestTermination(0);  // a run that never looked at the flag leaves it set for the next
    for (const std::string& seen : watcher.wrong) wrong.push_back(what + ": " + seen);
    if (watcher.BeforeTheMap(number) && run.status != 128 + SIGTERM) {
      wrong.push_back(what + ": status " + std::to_string(run.status) + ", leaving " + StateName(watcher.Last()));
    }
    if (run.status == 128 + SIGTERM && !run.errors.starts_with("\r\nTerminated by signal 15")) {
      wrong.push_back(what + ": standard error " + run.errors.substr(0, 80));
    }
    if (run.status != 0 && run.status != 128 + SIGTERM) {
      wrong.push_back(what + ": status " + std::to_string(run.status));
    }
    if (run.files.contains("vorlaxen.txt")) wrong.push_back(what + ": vorlaxen.txt left");
  }
  for (std::size_t i = 0; i < wrong.size() && i < 40; ++i) ADD_FAILURE() << wrong[i];
  EXPECT_EQ(wrong.size(), 0u);
}

std::string ErrnoName(int error) {
  switch (error) {
    case EIO: return "EIO";
    case ENOSPC: return "ENOSPC";
  }
  return std::to_string(error);
}

// A run in which one call fails, every alert answered Quit: at every moment one whole map, and at the end
// the earlier map for a run that failed before the new map had its name, either whole map after, and the
// complete new map for a run that went through all the same.
TEST(CrashSweep, ARunFailingAtAnyCallKeepsTheEarlierMap) {
  const Runs& runs = TheRuns();
  ASSERT_NO_FATAL_FAILURE(CheckTheRuns(runs));
  std::vector<std::string> wrong;
  int failed_runs = 0;
  for (std::size_t number = 1; number <= runs.calls.size(); ++number) {
    const testing::RecordedCall& call = runs.calls[number - 1];
    std::vector<int> errors = {EIO};
    if (call.call == FileCall::kWrite || call.call == FileCall::kCreate || call.call == FileCall::kCreateNew ||
        call.call == FileCall::kCommit) {
      errors.push_back(ENOSPC);
    }
    for (const int error : errors) {
      const std::string what = "call " + std::to_string(number) + " (" + CallName(call.call) + " " + call.file +
                               ") failing with " + ErrnoName(error);
      FaultyFiles faulty;
      faulty.FailCall(number, InjectedFault{error});
      MapWatcher watcher(faulty, runs.earlier, runs.complete);
      const WholeRun run = RunWholeConversion(runs.over, Shortcuts::kTaken, watcher, {"Quit"});
      for (const std::string& seen : watcher.wrong) wrong.push_back(what + ": " + seen);
      if (run.status != 0) ++failed_runs;
      if (run.status == 0 && watcher.Last() != MapState::kComplete) {
        wrong.push_back(what + ": the run completed, leaving " + StateName(watcher.Last()));
      }
      if (run.status != 0 && watcher.BeforeTheMap(faulty.FaultAt()) && watcher.Last() != MapState::kEarlier) {
        wrong.push_back(what + ": the run failed (status " + std::to_string(run.status) + "), leaving " +
                        StateName(watcher.Last()));
      }
      if (run.files.contains("vorlaxen.txt")) wrong.push_back(what + ": vorlaxen.txt left");
    }
  }
  std::cout << "calls of a complete run: " << runs.calls.size() << "; runs that failed: " << failed_runs << "\n";
  EXPECT_GT(failed_runs, 0);
  for (std::size_t i = 0; i < wrong.size() && i < 40; ++i) ADD_FAILURE() << wrong[i];
  EXPECT_EQ(wrong.size(), 0u);
}

// The header's record count and the whole records the file holds: (count, whole), or nullopt for a file
// too short to hold the counts at all.
std::optional<std::pair<std::uint64_t, std::uint64_t>> CountAndWhole(const std::string& bytes) {
  if (bytes.size() < 12) return std::nullopt;
  auto byte = [&bytes](std::size_t at) { return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at])); };
  const std::uint64_t count = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
  const std::uint64_t header_length = byte(8) | byte(9) << 8;
  const std::uint64_t record_length = byte(10) | byte(11) << 8;
  // A header whose own counts were never written (its creation cut short) holds no record.
  const std::uint64_t whole =
      record_length == 0 || bytes.size() <= header_length ? 0 : (bytes.size() - header_length) / record_length;
  return std::pair{count, whole};
}

// A full disk while one of the two written tables is written, answered Quit: the run fails with DOS error
// 39, the earlier map stays (unless the failure came after the new map took its name), and the header of
// each table counts exactly the whole records its file holds. The disk is full either at one write of the
// table, which then writes nothing, or from a size of the table on, the write that reaches it putting what
// fits, the bytes already on the disk written over as usual. Where the failing write is the header's own,
// its count cannot be mended, and must only not claim a record the file lacks.
TEST(CrashSweep, AFullDiskWhileATableIsWrittenLeavesAHeaderCountingWholeRecords) {
  const Runs& runs = TheRuns();
  ASSERT_NO_FATAL_FAILURE(CheckTheRuns(runs));
  const WholeRun complete = RunWholeConversion(runs.over, Shortcuts::kTaken, PosixFiles(), {"Quit"});
  ASSERT_EQ(complete.status, 0) << complete.errors;
  std::vector<std::string> wrong;
  int runs_made = 0;
  for (const std::string table : {"temp.dbf", "geo.dbf"}) {
    ASSERT_TRUE(runs.write_offsets.contains(table)) << table << " is never written";
    ASSERT_TRUE(complete.files.contains(table));
    const std::vector<std::uint64_t>& offsets = runs.write_offsets.at(table);

    struct Full {
      std::string what;
      std::size_t nth_write = 0;  // this write fails, or
      std::size_t from_size = 0;  // the disk is full once the file is this long
    };
    std::vector<Full> fulls;
    for (std::size_t nth = 1; nth <= offsets.size(); ++nth) {
      fulls.push_back({"write " + std::to_string(nth) + " (at " + std::to_string(offsets[nth - 1]) + ") failing", nth, 0});
    }
    for (std::size_t at = 0; at < complete.files.at(table).size(); ++at) {
      fulls.push_back({"the disk full at byte " + std::to_string(at), 0, at});
    }

    for (const Full& full : fulls) {
      const std::string what = table + ", " + full.what;
      FaultyFiles faulty;
      if (full.nth_write > 0) {
        faulty.FailCallOf(FileCall::kWrite, table, full.nth_write, InjectedFault{ENOSPC});
      } else {
        faulty.FillDiskAt(table, full.from_size);
      }
      MapWatcher watcher(faulty, runs.earlier, runs.complete);
      const WholeRun run = RunWholeConversion(runs.over, Shortcuts::kTaken, watcher, {"Quit"});
      ++runs_made;
      if (faulty.FaultAt() == 0) {
        wrong.push_back(what + ": the run never met the full disk");
        continue;
      }
      for (const std::string& seen : watcher.wrong) wrong.push_back(what + ": " + seen);
      if (run.status != 1 || run.alerts.empty() || run.alerts.front().find("(DOS Error 39)") == std::string::npos) {
        wrong.push_back(what + ": status " + std::to_string(run.status) + ", first alert " +
                        (run.alerts.empty() ? "none" : run.alerts.front()));
      }
      if (watcher.BeforeTheMap(faulty.FaultAt()) && watcher.Last() != MapState::kEarlier) {
        wrong.push_back(what + ": left " + StateName(watcher.Last()));
      }
      for (const std::string written : {"temp.dbf", "geo.dbf"}) {
        if (!run.files.contains(written)) continue;
        const auto counts = CountAndWhole(run.files.at(written));
        if (!counts || counts->first == counts->second) continue;
        const bool header_write_failed = written == table && full.nth_write > 0 && offsets[full.nth_write - 1] == 0;
        if (header_write_failed && counts->first < counts->second) continue;
        wrong.push_back(what + ": " + written + "'s header counts " + std::to_string(counts->first) +
                        " records, the file holds " + std::to_string(counts->second) + " whole (" +
                        std::to_string(run.files.at(written).size()) + " bytes)");
      }
    }
  }
  std::cout << "runs with a full disk: " << runs_made << "\n";
  for (std::size_t i = 0; i < wrong.size() && i < 40; ++i) ADD_FAILURE() << wrong[i];
  EXPECT_EQ(wrong.size(), 0u);
}

}  // namespace
}  // namespace tambrix::run
