// The KML phase with its shortcuts taken and with every statement run as written must write the same
// temp.txt, leave the same files and closing summary and end the same way, over projects that reach each
// shortcut's edges.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/memory_backend.h"
#include "run/kml_shortcuts.h"
#include "run/program.h"
#include "run/statements.h"
#include "support/faulty_files.h"
#include "support/scratch_dir.h"
#include "support/scripted_alert.h"
#include "support/whole_run.h"
#include "table/dbf_fixture.h"
#include "table/names.h"
#include "table/navigation.h"
#include "table/relations.h"
#include "table/table_creation.h"
#include "value/file_system.h"

namespace tambrix::run {

using namespace tambrix::value;
using namespace tambrix::table;
using namespace tambrix::console;

namespace {

using testing::DbfBytes;
using testing::FieldSpec;
using testing::ReadFile;
using testing::ScratchDir;
using testing::ScriptedAlert;
using testing::WriteFile;

std::string Padded(std::string text, int width, bool right = false) {
  if (static_cast<int>(text.size()) >= width) return text.substr(0, static_cast<std::size_t>(width));
  const std::string spaces(static_cast<std::size_t>(width) - text.size(), ' ');
  return right ? spaces + text : text + spaces;
}

// A project: places with their coordinates (0,0 for one not located), a matrix whose field texts the case
// chooses, and mentions.
struct Project {
  int places = 0;
  int matrix_records = 0;  // records of coocc.dbf; more than places gives surplus rows
  int column_width = 4;
  int column_decimals = 0;
  std::function<std::string(int i, int j)> cell;  // the text of column i in record j, 0-based
  std::function<bool(int)> located = [](int) { return true; };
  std::function<std::string(int)> varname = [](int i) { return "C" + std::to_string(i + 1); };
  std::vector<FieldSpec> extra_columns = {};  // numeric or character columns that hide the run's variables
  std::vector<std::string> mentions = {};
};

void WriteProject(const Project& project) {
  std::string geo = "latitude,longitude,name,desc\r\n";
  std::vector<std::string> words;
  for (int i = 0; i < project.places; ++i) {
    const bool found = project.located(i);
    geo += (found ? std::to_string(40 + i % 20) + "." + std::to_string(1000 + i) : "0") + "," +
           (found ? std::to_string(i % 7) + ".25" : "0") + ",Place" + std::to_string(i) + ",x\r\n";
    words.push_back(" " + Padded("Place" + std::to_string(i), 20) + Padded(project.varname(i), 10));
  }
  WriteFile("geo.txt", geo);
  WriteFile("words.dbf", DbfBytes({{"WORD", 'C', 20}, {"VARNAME", 'C', 10}}, words));

  std::vector<FieldSpec> columns;
  for (int i = 0; i < project.places; ++i) {
    columns.push_back({"C" + std::to_string(i + 1), 'N', project.column_width, project.column_decimals});
  }
  for (const FieldSpec& extra : project.extra_columns) columns.push_back(extra);
  std::vector<std::string> matrix;
  for (int j = 0; j < project.matrix_records; ++j) {
    std::string record = " ";
    for (int i = 0; i < project.places; ++i) record += Padded(project.cell(i, j), project.column_width, true);
    for (const FieldSpec& extra : project.extra_columns) {
      record += Padded(extra.type == 'N' ? "3" : "text", extra.width, extra.type == 'N');
    }
    matrix.push_back(record);
  }
  WriteFile("coocc.dbf", DbfBytes(columns, matrix));

  std::vector<std::string> mentions;
  for (const std::string& mention : project.mentions) mentions.push_back(" " + Padded(mention, 30));
  WriteFile("cs2.dbf", DbfBytes({{"COUNTRY", 'C', 30}}, mentions));
}

// The project's files, as WriteProject writes them.
testing::ProjectFiles FilesOf(const Project& project) {
  ScratchDir scratch;
  WriteProject(project);
  testing::ProjectFiles files;
  for (const char* name : {"geo.txt", "words.dbf", "coocc.dbf", "cs2.dbf"}) files[name] = ReadFile(name);
  return files;
}

std::int64_t Occurrences(const std::string& text, const std::string& line) {
  std::int64_t count = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
  return count;
}

// A value in most cells, from 0 up, with some pairs negative.
std::string Whole(int i, int j) {
  const int value = (i * 7 + j * 3) % 9 - 1;
  return value == 0 ? "0" : std::to_string(value);
}

// A count in most cells, the same for i and j as for j and i: a matrix the tables' check lets through.
std::string Counts(int i, int j) {
  const int value = (i * j + 2 * (i + j)) % 7;
  return std::to_string(value);
}

struct Case {
  const char* name;
  Project project;
  bool fails = false;  // whether the run ends with Quit after a failure
};

std::vector<Case> Cases() {
  const std::vector<std::string> some_mentions = {"Place1", "Place1", "Place3", "Place30", "place1", "Place1 "};
  return {
      {"sparse whole values", {.places = 40, .matrix_records = 40, .cell = Whole, .mentions = some_mentions}},
      {"surplus matrix rows",
       {.places = 12, .matrix_records = 20, .cell = [](int i, int j) { return (i + j) % 3 ? "0" : "2"; }}},
      {"decimals",
       {.places = 15,
        .matrix_records = 15,
        .column_width = 6,
        .column_decimals = 2,
        .cell = [](int i, int j) { return (i + j) % 4 == 0 ? "0.50" : (i * j) % 5 == 0 ? "-1.25" : "0.00"; }}},
      {"asterisks and blank fields",
       {.places = 15,
        .matrix_records = 15,
        .cell =
            [](int i, int j) {
              if ((i + j) % 5 == 0) return "****";
              if ((i + j) % 3 == 0) return "";
              return (i + j) % 7 == 0 ? "3" : "  0";
            }}},
      {"places not located",
       {.places = 20,
        .matrix_records = 20,
        .cell = Whole,
        .located = [](int i) { return i % 3 != 2 && i != 19; }}},
      {"a column that is no field, in the middle of the walk",
       {.places = 20,
        .matrix_records = 20,
        .cell = Whole,
        .varname = [](int i) { return i == 8 ? std::string("NOSUCH") : "C" + std::to_string(i + 1); }},
       true},
      {"a column of the matrix named like a variable of the run",
       {.places = 10, .matrix_records = 10, .cell = Whole, .extra_columns = {{"VWIDTH", 'N', 3, 0}}},
       true},
      // A column of width 0 reads as 0 everywhere. Walked first, it is alone in the part of each record the
      // walk copies: as the last field, or before a field wider than that part.
      {"a column of width 0 as the last field",
       {.places = 10,
        .matrix_records = 10,
        .cell = Whole,
        .varname = [](int i) { return i == 0 ? std::string("ZERO") : "C" + std::to_string(i + 1); },
        .extra_columns = {{"ZERO", 'N', 0, 0}}}},
      {"a column of width 0 before a wide field",
       {.places = 10,
        .matrix_records = 10,
        .cell = Whole,
        .varname = [](int i) { return i == 0 ? std::string("ZERO") : "C" + std::to_string(i + 1); },
        .extra_columns = {{"ZERO", 'N', 0, 0}, {"WIDE", 'C', 200, 0}}}},
      {"a character column named like a variable of the run",
       {.places = 10, .matrix_records = 10, .cell = Whole, .extra_columns = {{"VLATIT", 'C', 6, 0}}}},
  };
}

// Each case converted whole in process both ways, the file name typed at the prompt and every alert answered
// Default where it offers Default, else Quit: the matrices that are no co-occurrence (negative and asymmetric
// values, asterisks) are let through the tables' check to reach the walk's edges. The exit status, standard
// error, alerts, every file left and the closing summary must agree (a difference names the case and the
// first differing line or byte).
TEST(KmlShortcuts, GiveWhatTheStatementsGive) {
  const std::vector<std::string> kDefaultElseQuit = {"Default"};
  for (const Case& test : Cases()) {
    SCOPED_TRACE(test.name);
    const testing::ProjectFiles files = FilesOf(test.project);
    const testing::WholeRun plain = testing::RunWholeConversion(files, Shortcuts::kPlain, PosixFiles(), kDefaultElseQuit);
    const testing::WholeRun taken = testing::RunWholeConversion(files, Shortcuts::kTaken, PosixFiles(), kDefaultElseQuit);
    if (const auto difference = testing::FirstDifference(plain, taken)) ADD_FAILURE() << *difference;
    EXPECT_EQ(plain.status, test.fails ? 1 : 0) << plain.errors;
    const std::string& captured = plain.files.at("temp.txt");
    EXPECT_NE(captured.find("<description>"), std::string::npos) << "the case should reach the link walk";
    // The summary counts what was written, on either path: the shortcut writes the links itself.
    EXPECT_EQ(plain.summary.Points(), Occurrences(captured, "\r\n       <Point>"));
    EXPECT_EQ(plain.summary.Links(), Occurrences(captured, "\r\n        <LineString>"));
    EXPECT_EQ(taken.summary.Complete(), !test.fails);
    std::vector<std::string> left_out;
    for (int i = 0; i < test.project.places; ++i) {
      if (!test.project.located(i)) left_out.push_back("Place" + std::to_string(i));
    }
    EXPECT_EQ(plain.summary.NotLocated(), static_cast<std::int64_t>(left_out.size()));
    left_out.resize(std::min(left_out.size(), MapSummary::kNamedPlaces));
    EXPECT_EQ(plain.summary.NotLocatedNames(), left_out);
  }
}

// The mention count's shortcut must fail exactly as the count does, and nowhere else: a read of cs2.dbf
// that fails, through the table's image (the count then reads no block from the file) and without one
// (it reads every record from the file, one by one, each read able to fail at the count's own levels).
TEST(KmlShortcuts, FailAsTheMentionCountFails) {
  testing::ProjectFiles project;
  {
    ScratchDir scratch;
    WriteProject({.places = 3, .matrix_records = 3, .cell = Counts});
    // Mentions enough for several blocks of the tally's reads.
    std::vector<std::string> mentions;
    for (int m = 0; m < 20000; ++m) mentions.push_back(" " + Padded("Place" + std::to_string(m % 4), 30));
    WriteFile("cs2.dbf", DbfBytes({{"COUNTRY", 'C', 30}}, mentions));
    for (const char* name : {"geo.txt", "words.dbf", "coocc.dbf", "cs2.dbf"}) project[name] = ReadFile(name);
  }
  // The reads of cs2.dbf's open: its header, its descriptors, and its 20,000 records of 31 bytes looked over
  // for an end-of-file byte where a record begins, in three blocks.
  constexpr std::size_t kOpenReads = 5;
  struct Row {
    bool mapped;
    std::size_t failing_read;  // of cs2.dbf, from 1, after the reads of its open
    testing::InjectedFault fault;
  };
  const std::vector<Row> rows = {
      {true, 1, {EIO}}, {true, 2, {EIO}}, {true, 3, {0}}, {true, 38, {EIO}},
      {false, 1, {EIO}}, {false, 2, {0}}, {false, 20000, {EIO}}, {false, 20001, {EIO}}, {false, 29998, {0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.mapped ? "mapped" : "not mapped") + ", read " + std::to_string(row.failing_read) +
                 (row.fault.Short() ? " short" : " failing"));
    for (const std::vector<std::string>& answers :
         {std::vector<std::string>{"Quit"}, std::vector<std::string>{"Retry"}, std::vector<std::string>{"Default"}}) {
      testing::WholeRun runs[2];
      bool injected[2] = {};
      for (const Shortcuts shortcuts : {Shortcuts::kPlain, Shortcuts::kTaken}) {
        testing::FaultyFiles files;
        if (!row.mapped) files.RefuseMaps("cs2.dbf");
        files.FailCallOf(testing::FileCall::kRead, "cs2.dbf", kOpenReads + row.failing_read, row.fault);
        const int path = shortcuts == Shortcuts::kPlain ? 0 : 1;
        runs[path] = testing::RunWholeConversion(project, shortcuts, files, answers);
        injected[path] = files.Injected();
      }
      if (const auto difference = testing::FirstDifference(runs[0], runs[1])) {
        ADD_FAILURE() << answers.front() << ": " << *difference;
      }
      // Without the image the count itself meets the fault, and shows it.
      if (!row.mapped && row.failing_read < 20000 && !row.fault.Short()) {
        EXPECT_TRUE(injected[0]);
        EXPECT_NE(runs[0].errors.find("DBEVAL"), std::string::npos) << runs[0].errors;
      }
    }
  }
}

// The check of what the shortcuts assume: a change the table layer counts between the phase's start and end
// fails it with the assumption's name; a relation may change only before the walk's relation is set; a run
// that does not ask for the check is never failed.
TEST(KmlShortcuts, AChangeThePhaseMayNotMakeFailsTheCheckWithItsAssumption) {
  struct Row {
    const char* name;
    std::function<void(Workspace&)> change;
    bool after_walk_relation;
    const char* broken;  // the assumption named, or nullptr
  };
  auto related = [](Workspace& w) {
    SelectArea(w, std::int64_t{1});
    SetRelation(w, "second", Stored(kLineWalkRelation, "recno()", [&w] { return run::Whole(Recno(w)); }), "recno()");
  };
  const std::vector<Row> rows = {
      {"nothing but memory variables and moves",
       [](Workspace& w) {
         AssignName(w, "N", run::Whole(1));
         Skip(w, 1);
       },
       true, nullptr},
      {"a table opened", [](Workspace& w) { SelectArea(w, std::int64_t{3}); UseArea(w, "third"); }, true, "(P1)"},
      {"a table closed", [](Workspace& w) { w.CloseArea(2); }, true, "(P1)"},
      {"a field assigned", [](Workspace& w) { Replace(w, "N", run::Whole(1)); }, true, "(P3)"},
      {"a record appended", [](Workspace& w) { Append(w); }, true, "(P3)"},
      {"a record marked", [](Workspace& w) { Delete(w); }, true, "(P4)"},
      {"a relation set before the walk's", related, false, nullptr},
      {"a relation set in the walk", related, true, "(P6)"},
  };
  for (const Row& row : rows) {
    for (const AssumptionChecks checks : {AssumptionChecks::kOn, AssumptionChecks::kOff}) {
      SCOPED_TRACE(std::string(row.name) + (checks == AssumptionChecks::kOn ? "" : ", not checked"));
      ScratchDir scratch;
      for (const char* name : {"first.dbf", "second.dbf", "third.dbf"}) {
        WriteFile(name, DbfBytes({{"N", 'N', 3, 0}}, {"   1", "   2"}));
      }
      MemoryBackend backend{25, 80};
      ScriptedAlert alert;
      Program program(backend, PosixFiles(), alert, [](std::string_view) {});
      Runtime& runtime = program.GetRuntime();
      runtime.assumption_checks = checks;
      Workspace& w = runtime.tables;
      for (const int area : {1, 2}) {
        SelectArea(w, std::int64_t{area});
        ASSERT_TRUE(UseArea(w, area == 1 ? "first" : "second"));
      }
      SelectArea(w, std::int64_t{1});
      AssumptionCheck check(runtime);
      if (row.after_walk_relation) check.WalkRelationSet();
      row.change(w);
      if (!row.after_walk_relation) check.WalkRelationSet();
      std::string broken;
      try {
        check.AtPhaseEnd();
      } catch (const BrokenAssumption& failure) {
        broken = failure.what();
      }
      if (row.broken == nullptr || checks == AssumptionChecks::kOff) {
        EXPECT_EQ(broken, "");
      } else {
        EXPECT_NE(broken.find(row.broken), std::string::npos) << broken;
      }
      CloseAll(w);
    }
  }
}

}  // namespace
}  // namespace tambrix::run
