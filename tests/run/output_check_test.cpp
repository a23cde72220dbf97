/*
 * Exercises the check that stops one file of a run from being written over another: the answer,
 * the companion tables, the run's fixed files, the picture and the exports. The table tests give
 * each case its own scratch folder with the same starting files, let the case add links or
 * renames, and flatten the result to a string in which empty means nothing was found. One test
 * runs a whole conversion instead and holds the file calls it recorded against the lists the check
 * relies on. The rest fix the wording of the messages and how the command line's answer becomes a
 * file name.
 */
#include "run/output_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/faulty_files.h"
#include "support/scratch_dir.h"
#include "support/whole_run.h"
#include "table/dbf_fixture.h"

namespace tambrix::run {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

// A folder with the companion tables, an earlier map, the answer geo.txt and a subfolder.
void WriteFolder() {
  // Each file holds just its own name, which is no valid table. That is enough here, as these
  // cases compare files and never convert them.
  for (const char* name : {"coocc.dbf", "words.dbf", "cs2.dbf", "vorlaxen.kml", "geo.txt"}) WriteFile(name, name);
  ::mkdir("sub", 0755);
}

// Two names clash when they lead to one file, whether by another spelling of the path, another
// letter case, a symbolic link or a hard link. The expected text keeps both names as they were
// given, not as resolved.
TEST(OutputCheck, NamesAreComparedAsTheFilesTheyAre) {
  struct Case {
    std::string what;
    std::function<void()> make;
    std::optional<std::string> picture;
    std::optional<std::string> answer;
    // When false, the tables and fixed files are left out: map.png linked to coocc.dbf is then no
    // clash, while the same link with true is one.
    bool with_tables_and_fixed_files;
    std::string clash;  // the clash's name and other file, or empty for none
  };
  const std::vector<Case> cases = {
      {"no output", [] {}, std::nullopt, "geo.txt", true, ""},
      {"an output of its own", [] {}, "map.png", "geo.txt", true, ""},
      {"the answer by name", [] { WriteFile("geo.png", "answer"); }, "geo.png", "geo.png", true, "geo.png = geo.png"},
      {"the answer spelt otherwise", [] { WriteFile("geo.png", "answer"); }, "./geo.png", "sub/../geo.png", true,
       "./geo.png = sub/../geo.png"},
      {"an answer not there yet", [] {}, "geo.png", "geo.png", true, "geo.png = geo.png"},
      {"the answer found in another case", [] { WriteFile("GEO.PNG", "answer"); }, "GEO.PNG", "geo.png", true,
       "GEO.PNG = geo.png"},
      {"a table found in another case",
       [] {
         // Renaming leaves the table under its upper-case name alone, so on a case-sensitive
         // system the clash can be found only by matching coocc.dbf to the file stored as
         // COOCC.DBF.
         std::filesystem::rename("coocc.dbf", "COOCC.DBF");
       },
       "./COOCC.DBF", "geo.txt", true, "./COOCC.DBF = coocc.dbf"},
      {"a link to a table", [] { ::symlink("coocc.dbf", "map.png"); }, "map.png", "geo.txt", true,
       "map.png = coocc.dbf"},
      {"a second name of the map", [] { ::link("vorlaxen.kml", "map.png"); }, "map.png", "geo.txt", true,
       "map.png = vorlaxen.kml"},
      {"a link to a table, tables not compared", [] { ::symlink("coocc.dbf", "map.png"); }, "map.png", "geo.txt",
       false, ""},
      {"a fixed file through a link", [] { ::symlink("temp.txt", "map.png"); WriteFile("temp.txt", ""); }, "map.png",
       "geo.txt", true, "map.png = temp.txt"},
      {"the temporary name is the answer", [] { WriteFile("map.png.tmp", "answer"); }, "map.png", "map.png.tmp",
       true, "map.png.tmp = map.png.tmp"},
      {"the answer leads to the temporary name",
       [] {
         // Here the answer is a link and its target bears the picture's temporary name, so writing
         // map.png.tmp would destroy what answer.txt reads. The clash gives the temporary name,
         // not map.png.
         WriteFile("map.png.tmp", "answer");
         ::symlink("map.png.tmp", "answer.txt");
       },
       "map.png", "answer.txt", true, "map.png.tmp = answer.txt"},
      // A link or a second name at the temporary name is erased, not written through.
      {"the temporary name links to a table", [] { ::symlink("coocc.dbf", "map.png.tmp"); }, "map.png", "geo.txt",
       true, ""},
      {"the temporary name is a second name of the answer", [] { ::link("geo.txt", "map.png.tmp"); }, "map.png",
       "geo.txt", true, ""},
      {"an output in a folder that is not there", [] {}, "nowhere/map.png", "geo.txt", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case keeps its links and renames from the next one. It has to come
    // before WriteFolder, which uses relative names, and make comes last because renames and hard
    // links need their source to exist.
    ScratchDir dir;
    WriteFolder();
    c.make();
    const std::optional<OutputClash> clash =
        FindOutputClash(value::PosixFiles(), NamedOutputs(c.picture), c.answer, c.with_tables_and_fixed_files);
    // A clash always contains " = ", so the empty string can only mean that none was found.
    EXPECT_EQ(clash ? clash->name + " = " + clash->other : "", c.clash);
  }
}

TEST(OutputCheck, AnAnswerWhereAFixedFileStandsIsFound) {
  struct Case {
    std::string what;
    std::function<void()> make;
    std::string answer;
    std::string fixed;  // the fixed file found, or empty for none
  };
  // A fixed name counts before its file exists, as geo.dbf shows, since the run will create it.
  // The folder counts too: sub/temp.txt is not the run's temp.txt.
  const std::vector<Case> cases = {
      {"the answer itself", [] {}, "geo.txt", ""},
      {"a fixed name", [] { WriteFile("temp.txt", "answer"); }, "temp.txt", "temp.txt"},
      {"a fixed name not there yet", [] {}, "geo.dbf", "geo.dbf"},
      {"a fixed name spelt otherwise", [] {}, "sub/../vorlaxen.kml", "vorlaxen.kml"},
      {"a fixed name in another case", [] { WriteFile("temp.txt", "answer"); }, "TEMP.TXT", "temp.txt"},
      {"a link to a fixed file", [] { WriteFile("temp.dbf", "answer"); ::symlink("temp.dbf", "answer.txt"); },
       "answer.txt", "temp.dbf"},
      // The run erases these names before it writes there: the answer is not written over.
      {"a second name of a fixed file", [] { WriteFile("a.txt", "answer"); ::link("a.txt", "vorlaxen.txt"); },
       "a.txt", ""},
      {"a fixed name that links to the answer", [] { ::symlink("geo.txt", "geo.dbf"); }, "geo.txt", ""},
      {"a fixed name in another folder", [] { WriteFile("sub/temp.txt", "answer"); }, "sub/temp.txt", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteFolder();
    c.make();
    EXPECT_EQ(FixedFileUnder(value::PosixFiles(), c.answer).value_or(""), c.fixed);
  }
  // The answer keeps the spelling it was given, ./temp.txt, while the run's file goes by its plain
  // name.
  EXPECT_EQ(FixedFileProblem("./temp.txt", "temp.txt"),
            "FILE ./temp.txt: the run's own temp.txt would write over the answer ./temp.txt");
  EXPECT_EQ(FixedFileNote("temp.txt"), "(the same file as the run's own temp.txt)");
}

// The files the check compares outputs with are the ones a complete run reads and writes: a file the run comes to
// write under a new name must join them, or an output could be named over it.
TEST(OutputCheck, EveryFileOfAnExportIsCompared) {
  struct Case {
    std::string what;
    std::function<void()> make;
    // Order matters: when two outputs meet, the later one is reported and the earlier stands as
    // the other file, with its option in front.
    std::vector<std::string> exports;
    std::optional<std::string> answer;
    std::string clash;  // the clash's option, name and other file, or empty for none
  };
  // A CSV export brings a second output, so the clash may carry a name nobody typed: cs2.csv also
  // writes cs2-edges.csv, and that is what meets the answer.
  const std::vector<Case> cases = {
      {"exports of their own", [] {}, {"map.geojson", "map.csv", "map.kmz"}, "geo.txt", ""},
      {"a link to the map", [] { ::symlink("vorlaxen.kml", "map.kmz"); }, {"map.gexf", "map.kmz"}, "geo.txt",
       "--export map.kmz = vorlaxen.kml"},
      {"an export over the answer", [] {}, {"map.gexf", "geo.graphml"}, "geo.graphml",
       "--export geo.graphml = geo.graphml"},
      {"the edge table over the answer", [] {}, {"cs2.csv"}, "cs2-edges.csv",
       "--export cs2-edges.csv = cs2-edges.csv"},
      {"the edge table linked to a table", [] { ::symlink("words.dbf", "w-edges.csv"); }, {"w.csv"}, "geo.txt",
       "--export w-edges.csv = words.dbf"},
      // An output written over another would leave only the later one, though the closing line names both.
      {"one export named twice", [] {}, {"map.geojson", "./map.geojson"}, "geo.txt",
       "--export ./map.geojson = --export map.geojson"},
      {"an export over another's edge table", [] {}, {"map.csv", "map-edges.csv"}, "geo.txt",
       "--export map-edges.csv = --export map-edges.csv"},
      {"an export at another's temporary name", [] {}, {"map.kmz", "map.kmz.tmp.kmz"}, "geo.txt", ""},
      {"an export linked to another", [] {
         WriteFile("a.gexf", "an earlier export");
         ::symlink("a.gexf", "b.gexf");
       }, {"a.gexf", "b.gexf"}, "geo.txt",
       "--export b.gexf = --export a.gexf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteFolder();
    c.make();
    const std::optional<OutputClash> clash =
        FindOutputClash(value::PosixFiles(), NamedOutputs(std::nullopt, c.exports), c.answer, true);
    EXPECT_EQ(clash ? clash->output.option + " " + clash->name + " = " + clash->other : "", c.clash);
  }
  // The picture comes first, then the exports in their order, a CSV's edge table after its node table.
  std::vector<std::string> named;
  for (const NamedOutput& output : NamedOutputs("map.png", {"a.csv", "b.kmz"})) named.push_back(output.file);
  EXPECT_EQ(named, (std::vector<std::string>{"map.png", "a.csv", "a-edges.csv", "b.kmz"}));
}

TEST(OutputCheck, ItKnowsEveryFileARunReadsAndWrites) {
  testing::ProjectFiles project;
  // The smallest project that converts, with one place and no links. Each row starts with the
  // one-byte deletion flag, so a five-wide number takes six characters.
  project["coocc.dbf"] = testing::DbfBytes({{"V1", 'N', 5, 0}}, {"     0"});
  project["words.dbf"] = testing::DbfBytes({{"WORD", 'C', 10, 0}, {"VARNAME", 'C', 10, 0}},
                                           {" Amsterdam V1        "});
  project["cs2.dbf"] = testing::DbfBytes({{"COUNTRY", 'C', 10, 0}}, {" Amsterdam "});
  project["geo.txt"] = "latitude,longitude,name\r\n52.37,4.89,Amsterdam\r\n";
  testing::FaultyFiles files;
  const testing::WholeRun run = testing::RunWholeConversion(project, Shortcuts::kTaken, files, {"Quit"});
  // Stop here on failure, because the calls of a run cut short would say nothing about the lists.
  ASSERT_EQ(run.status, 0) << run.errors;
  std::set<std::string> written;
  std::set<std::string> read;
  for (const testing::RecordedCall& call : files.Calls()) {
    using testing::FileCall;
    if (call.call == FileCall::kCreate || call.call == FileCall::kCreateNew) written.insert(call.file);
    // A rename is recorded as "source -> target". Skipping the four characters of the arrow leaves
    // the target, the name that ends up written.
    if (call.call == FileCall::kReplace) written.insert(call.file.substr(call.file.find(" -> ") + 4));
    // The answer is left out because its name is the user's choice and stands in neither list.
    if (call.call == FileCall::kOpenShared && call.file != "geo.txt") read.insert(call.file);
  }
  const std::vector<std::string> fixed = FixedFiles();
  const std::vector<std::string> tables = CompanionTableFiles();
  // Equality works both ways: a file the run writes but the list lacks fails, and so does a listed
  // file the run no longer writes. Names that were created count as well as rename targets.
  EXPECT_EQ(written, std::set<std::string>(fixed.begin(), fixed.end()));
  // What the run reads apart from the answer: the tables, and temp.txt, which it wrote itself.
  std::set<std::string> known(tables.begin(), tables.end());
  known.insert(fixed.begin(), fixed.end());
  for (const std::string& name : read) EXPECT_TRUE(known.contains(name)) << name;
  // The loop above allows no unknown file to be read; this one requires that each listed table
  // really is opened, so a stale entry fails.
  for (const std::string& table : tables) EXPECT_TRUE(read.contains(table)) << table;
}

TEST(OutputCheck, TheProblemAndTheNoteNameBoth) {
  const OutputClash own{{"--picture", "geo.png"}, "geo.png", "geo.png", "the answer"};
  // The clashing name differs from the output's own file, map.png, and that is what brings "its
  // temporary file" into the problem and "map.png.tmp of" into the note.
  const OutputClash temporary{{"--picture", "map.png"}, "map.png.tmp", "geo.dbf", "the run's own"};
  EXPECT_EQ(ClashProblem(own), "--picture geo.png: geo.png would write over the answer geo.png");
  EXPECT_EQ(ClashProblem(temporary),
            "--picture map.png: its temporary file map.png.tmp would write over the run's own geo.dbf");
  EXPECT_EQ(ClashNote(own), "(the same file as --picture geo.png)");
  EXPECT_EQ(ClashNote(temporary), "(the same file as map.png.tmp of --picture map.png)");
}

// Outer spaces are dropped, and .txt is added when the last part of the path has no extension. The
// dot in dir.d belongs to the folder and does not count, and blank input becomes the bare .txt.
TEST(OutputCheck, TheCommandLineAnswerIsTheFileTheImportOpens) {
  EXPECT_EQ(CommandLineAnswerFile("  geo  "), "geo.txt");
  EXPECT_EQ(CommandLineAnswerFile("map.png.tmp"), "map.png.tmp");
  EXPECT_EQ(CommandLineAnswerFile("dir.d/answer"), "dir.d/answer.txt");
  EXPECT_EQ(CommandLineAnswerFile("   "), ".txt");
}

}  // namespace
}  // namespace tambrix::run
