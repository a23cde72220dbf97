// The companion tables and the answer checked against each other before the import appends anything: a
// small project that passes, and the same project with one thing made as people make it, each converted
// whole in process.

#include "run/table_agreement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "run/run_constants.h"
#include "support/failure_text.h"
#include "support/scratch_dir.h"
#include "support/whole_run.h"
#include "table/dbf_fixture.h"
#include "table/table_file.h"
#include "table/table_test_support.h"
#include "value/file_system.h"

namespace tambrix::run {
namespace {

using testing::DbfBytes;
using testing::FailureText;
using testing::FieldSpec;
using testing::WholeRun;
using P = TambrixProblem;

std::string Fit(std::string text, int width, bool right = false) {
  if (static_cast<int>(text.size()) >= width) return text.substr(0, static_cast<std::size_t>(width));
  const std::string spaces(static_cast<std::size_t>(width) - text.size(), ' ');
  return right ? spaces + text : text + spaces;
}

// Four places, every pair with its own count (0 on the diagonal), as the companion program leaves them.
struct Project {
  std::vector<std::string> names = {"Aarhus", "Bergen", "Cork", "Dublin"};
  std::vector<std::string> answered = names;  // the names in the answer, in its order
  std::vector<std::string> varnames = {"V1", "V2", "V3", "V4"};
  std::vector<FieldSpec> columns = {{"V1", 'N', 4, 0}, {"V2", 'N', 4, 0}, {"V3", 'N', 4, 0}, {"V4", 'N', 4, 0}};
  // cells[j][i]: record j + 1, column i + 1, as written into the field.
  std::vector<std::vector<std::string>> cells = {
      {"0", "2", "3", "4"}, {"2", "0", "5", "6"}, {"3", "5", "0", "7"}, {"4", "6", "7", "0"}};

  testing::ProjectFiles Files() const {
    std::string answer = "latitude,longitude,name\r\n";
    for (std::size_t k = 0; k < answered.size(); ++k) {
      answer += std::to_string(50 + k) + ".5," + std::to_string(k) + ".25," + answered[k] + "\r\n";
    }
    std::vector<std::string> words;
    for (std::size_t k = 0; k < varnames.size(); ++k) {
      words.push_back(" " + Fit(k < names.size() ? names[k] : "", 20) + Fit(varnames[k], 10));
    }
    std::vector<std::string> matrix;
    for (const std::vector<std::string>& row : cells) {
      std::string record = " ";
      for (std::size_t i = 0; i < columns.size(); ++i) {
        record += Fit(i < row.size() ? row[i] : "", columns[i].width, columns[i].type == 'N');
      }
      matrix.push_back(record);
    }
    return {{"geo.txt", answer},
            {"words.dbf", DbfBytes({{"WORD", 'C', 20}, {"VARNAME", 'C', 10}}, words)},
            {"coocc.dbf", DbfBytes(columns, matrix)},
            {"cs2.dbf", DbfBytes({{"COUNTRY", 'C', 20}}, {" " + Fit("Cork", 20)})}};
  }
};

struct Case {
  const char* what;
  std::function<void(Project&)> change;
  std::string alert;  // the first alert's text, message;note; empty for none
  std::string renamed = {};  // the closing line's part for places named otherwise
};

std::string Alert(P problem, const std::string& operand, const std::string& note) {
  return FailureText(problem, operand) + ";" + note;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"as the companion program leaves them", [](Project&) {}, ""},
      // Values that are counts, written in other ways: the run reads them as the same counts.
      {"a fraction, a blank, and a count in a field of other width and decimals",
       [](Project& p) {
         p.columns[1] = {"V2", 'N', 7, 2};
         p.cells = {{"0", "  2.00", "0.5", ""}, {"2", "0", "5", "6"}, {".50", "5.0", "0", "7"}, {"", "6", "7", "0"}};
       },
       ""},
      {"a VARNAME in lower case, with spaces", [](Project& p) { p.varnames[1] = " v2"; }, ""},
      // The record counts.
      {"a totals row under the matrix",
       [](Project& p) { p.cells.push_back({"9", "13", "15", "17"}); },
       Alert(P::kRowsDiffer, "coocc.dbf", "(5 rows, 4 records)")},
      {"a matrix of an earlier run, a row short",
       [](Project& p) { p.cells.pop_back(); },
       Alert(P::kRowsDiffer, "coocc.dbf", "(3 rows, 4 records)")},
      // The columns.
      {"a VARNAME of no column, as the last place, whose column the walk never reads",
       [](Project& p) { p.varnames[3] = "V9"; },
       Alert(P::kNoColumn, "V9", "(words.dbf record 4)")},
      {"a VARNAME naming a column of text",
       [](Project& p) {
         p.columns.push_back({"LABEL", 'C', 8});
         p.varnames[1] = "LABEL";
       },
       Alert(P::kNoColumn, "LABEL", "(words.dbf record 2)")},
      // Nothing to name after the colon: the note names the record.
      {"a VARNAME left empty", [](Project& p) { p.varnames[2] = ""; },
       "Error TAMBRIX/5  Column not in coocc.dbf;(words.dbf record 3)"},
      // The values.
      {"a count too wide for its field",
       [](Project& p) { p.cells[1][2] = p.cells[2][1] = "****"; },
       Alert(P::kNotCount, "coocc.dbf", "(row 2, column V3: ****)")},
      {"negative association scores",
       [](Project& p) { p.cells[2][0] = p.cells[0][2] = "-2"; },
       Alert(P::kNotCount, "coocc.dbf", "(row 1, column V3: -2)")},
      {"not a count comes before an asymmetry earlier in the rows",
       [](Project& p) {
         p.cells[0][1] = "9";
         p.cells[3][3] = "***";
       },
       Alert(P::kNotCount, "coocc.dbf", "(row 4, column V4: ***)")},
      // Symmetry.
      {"directed counts",
       [](Project& p) { p.cells[3][2] = "8"; },
       Alert(P::kNotSymmetric, "coocc.dbf", "(row 3, column V4: 7; row 4, column V3: 8)")},
      {"a link on one side only", [](Project& p) { p.cells[0][3] = "0"; },
       Alert(P::kNotSymmetric, "coocc.dbf", "(row 1, column V4: 0; row 4, column V1: 4)")},
      {"the matrix sorted by another column: rows in another order than the columns",
       [](Project& p) { std::swap(p.cells[1], p.cells[3]); },
       Alert(P::kNotSymmetric, "coocc.dbf", "(row 1, column V2: 2; row 2, column V1: 4)")},
      {"words.dbf sorted while the matrix was not: its VARNAMEs in another order",
       [](Project& p) { std::swap(p.varnames[0], p.varnames[2]); },
       Alert(P::kNotSymmetric, "coocc.dbf", "(row 1, column V2: 2; row 2, column V3: 5)")},
      // The places' order.
      {"the answer sorted by name in a spreadsheet",
       [](Project& p) { p.answered = {"Aarhus", "Dublin", "Bergen", "Cork"}; },
       "Error TAMBRIX/8  Places in another order than words.dbf: geo.txt;(line 3: Dublin is record 4 there)"},
      {"names differing only in case and blanks", [](Project& p) { p.answered = {"AARHUS", " bergen ", "cork", "Dublin"}; },
       ""},
      {"one place named otherwise by the geocoder",
       [](Project& p) { p.answered[2] = "Corcaigh"; }, "", ", 1 named otherwise than in words.dbf (Cork: Corcaigh)"},
      {"two places named otherwise, neither as the other's word",
       [](Project& p) {
         p.answered[0] = "Århus";
         p.answered[3] = "Baile Átha Cliath";
       },
       "", ", 2 named otherwise than in words.dbf (Aarhus: Århus, Dublin: Baile Átha Cliath)"},
  };
  return cases;
}

TEST(TableAgreement, FirstProblemRaisedBeforeTheImportAndDefaultGoesOn) {
  for (const Case& test : Cases()) {
    SCOPED_TRACE(test.what);
    Project project;
    test.change(project);
    const testing::ProjectFiles files = project.Files();
    for (const std::string answer : {"Quit", "Default"}) {
      SCOPED_TRACE(answer);
      const WholeRun run = testing::RunWholeConversion(files, Shortcuts::kTaken, value::PosixFiles(), {answer});
      if (test.alert.empty()) {
        ASSERT_TRUE(run.alerts.empty()) << run.alerts.front();
        EXPECT_EQ(run.status, 0) << run.errors;
        const std::string line = SummaryLine(run.summary);
        if (test.renamed.empty()) {
          EXPECT_EQ(line.find("named otherwise"), std::string::npos) << line;
        } else {
          EXPECT_TRUE(line.ends_with(test.renamed)) << line;
        }
        continue;
      }
      ASSERT_FALSE(run.alerts.empty());
      EXPECT_EQ(run.alerts.front(), test.alert + " [Quit] [Retry] [Default]");
      if (answer == "Quit") {
        EXPECT_EQ(run.alerts.size(), 1u);
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(run.files.contains("vorlaxen.kml"));
        const std::string& geo = run.files.at("geo.dbf");
        EXPECT_EQ(geo.substr(4, 4), std::string(4, '\0')) << "geo.dbf holds a place";
      } else {
        // Default goes on unchecked, as it went before there was a check (to the failure a VARNAME of no
        // column meets in the walk, if it is read there); nothing is named otherwise.
        EXPECT_EQ(run.summary.Renamed(), 0);
        EXPECT_TRUE(run.summary.Complete() || run.status == 1) << run.errors;
      }
      for (const char* table : {"coocc.dbf", "words.dbf", "cs2.dbf"}) EXPECT_EQ(run.files.at(table), files.at(table));
    }
  }
}

// The matrix's values in every form a count takes, of every width, side by side as the companion program
// writes them or not, each matrix symmetric or changed in one cell: the check gives what reading every value
// and comparing every pair gives. The seeds are fixed, so a failure repeats.
TEST(TableAgreement, MatrixValuesCheckedAsEveryPairCompared) {
  // Texts of a few counts, several for the same count; then texts that are no count.
  const std::vector<std::vector<std::string>> spellings = {
      {"0", "", "00", "0.0", " 0", "-0"}, {"7", "07", "7.0", "+7"}, {"12", "12.00", "012"}, {"0.5", ".5", "0.50"}};
  const std::vector<std::string> not_counts = {"*", "-1", "-0.5"};
  const auto shown = [](const std::string& text) {  // as the note shows a value: spaces off both ends
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
  };
  const auto value_of = [](const std::string& text) {
    const std::size_t at = text.find_first_not_of(' ');
    return at == std::string::npos ? 0.0 : std::strtod(text.c_str() + at, nullptr);
  };
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 engine(seed);
    const auto draw = [&engine](std::size_t bound) { return static_cast<std::size_t>(engine() % bound); };
    const std::size_t places = 1 + draw(13);
    const int width = 1 + static_cast<int>(draw(9));
    const bool uneven = draw(4) == 0;  // one column of another width
    std::vector<int> widths(places, width);
    if (uneven) widths[draw(places)] = 1 + static_cast<int>(draw(9));
    // A spelling of `count` that fits both fields of the pair; a blank where none does, on both sides.
    const auto fitting = [&](std::size_t count, std::size_t i, std::size_t j) {
      std::vector<std::string> fit;
      for (const std::string& text : spellings[count]) {
        if (static_cast<int>(text.size()) <= std::min(widths[i], widths[j])) fit.push_back(text);
      }
      return fit.empty() ? std::string() : fit[draw(fit.size())];
    };
    // cells[j][i]: row j + 1, place i + 1.
    std::vector<std::vector<std::string>> cells(places, std::vector<std::string>(places));
    for (std::size_t j = 0; j < places; ++j) {
      for (std::size_t i = 0; i <= j; ++i) {
        const std::size_t count = draw(10) < 7 ? 0 : 1 + draw(spellings.size() - 1);
        cells[j][i] = fitting(count, i, j);
        cells[i][j] = fitting(count, i, j);
      }
    }
    if (draw(2) == 0) {
      const std::size_t i = draw(places);
      const std::size_t j = draw(places);
      std::string text = draw(3) == 0 ? not_counts[draw(not_counts.size())] : fitting(draw(spellings.size()), i, j);
      if (text == "*") text = std::string(static_cast<std::size_t>(widths[i]), '*');
      cells[j][i] = text.substr(0, static_cast<std::size_t>(widths[i]));
    }
    // What reading every value and comparing every pair gives.
    std::string expected;
    for (std::size_t j = 0; j < places && expected.empty(); ++j) {
      for (std::size_t i = 0; i < places && expected.empty(); ++i) {
        const std::string& text = cells[j][i];
        if (text.find('*') != std::string::npos || value_of(text) < 0) {
          expected = Alert(P::kNotCount, "coocc.dbf",
                           "(row " + std::to_string(j + 1) + ", column V" + std::to_string(i + 1) + ": " + shown(text) + ")");
        }
      }
    }
    for (std::size_t i = 0; i < places && expected.empty(); ++i) {
      for (std::size_t j = i + 1; j < places && expected.empty(); ++j) {
        if (value_of(cells[i][j]) == value_of(cells[j][i])) continue;
        expected = Alert(P::kNotSymmetric, "coocc.dbf",
                         "(row " + std::to_string(i + 1) + ", column V" + std::to_string(j + 1) + ": " +
                             shown(cells[i][j]) + "; row " + std::to_string(j + 1) + ", column V" +
                             std::to_string(i + 1) + ": " + shown(cells[j][i]) + ")");
      }
    }
    Project project;
    project.names.clear();
    project.varnames.clear();
    project.columns.clear();
    for (std::size_t k = 0; k < places; ++k) {
      project.names.push_back("P" + std::to_string(k + 1));
      project.varnames.push_back("V" + std::to_string(k + 1));
      project.columns.push_back({"V" + std::to_string(k + 1), 'N', widths[k], 0});
    }
    project.answered = project.names;
    project.cells = cells;
    const WholeRun run =
        testing::RunWholeConversion(project.Files(), Shortcuts::kTaken, value::PosixFiles(), {"Quit"});
    const std::string got = run.alerts.empty() ? "" : run.alerts.front();
    EXPECT_EQ(got, expected.empty() ? "" : expected + " [Quit] [Retry] [Default]");
  }
}

// The matrix's rows checked in parts on several threads give what one thread gives, a problem in a later part
// than another's included: the first by row and column is named, and values come before symmetry.
TEST(TableAgreement, PartsOnSeveralThreadsGiveTheOneThreadAnswer) {
  constexpr std::size_t kPlaces = 40;  // 5 parts of 8 rows on 8 threads
  const auto big = [](Project& p) {
    p.names.clear();
    p.varnames.clear();
    p.columns.clear();
    p.cells.assign(kPlaces, std::vector<std::string>(kPlaces, "0"));
    std::mt19937 engine(5);
    for (std::size_t j = 0; j < kPlaces; ++j) {
      p.names.push_back("P" + std::to_string(j + 1));
      p.varnames.push_back("V" + std::to_string(j + 1));
      p.columns.push_back({"V" + std::to_string(j + 1), 'N', 5, 0});
      for (std::size_t i = 0; i < j; ++i) {
        if (engine() % 3 == 0) p.cells[j][i] = p.cells[i][j] = std::to_string(1 + engine() % 900);
      }
    }
    p.answered = p.names;
  };
  struct PartsCase {
    const char* what;
    std::function<void(Project&)> change;
    std::string alert;  // message;note, empty for none
  };
  const std::vector<PartsCase> cases = {
      {"symmetric", [](Project&) {}, ""},
      {"no count in the last part", [](Project& p) { p.cells[36][4] = "-3"; },
       Alert(P::kNotCount, "coocc.dbf", "(row 37, column V5: -3)")},
      {"no count in the first and the last part", [](Project& p) { p.cells[36][4] = "-3", p.cells[2][30] = "*****"; },
       Alert(P::kNotCount, "coocc.dbf", "(row 3, column V31: *****)")},
      {"two in one row: the first column's", [](Project& p) { p.cells[29][20] = "-1", p.cells[29][6] = "-2"; },
       Alert(P::kNotCount, "coocc.dbf", "(row 30, column V7: -2)")},
      {"an asymmetry in an early part, no count in a later one",
       [](Project& p) { p.cells[1][9] = "77", p.cells[37][0] = "-4"; },
       Alert(P::kNotCount, "coocc.dbf", "(row 38, column V1: -4)")},
      {"an asymmetry between the first part and the last",
       [](Project& p) { p.cells[4][32] = "901"; },
       ""},  // named below from the cells
      {"one column wider, so that each value is read alone",
       [](Project& p) {
         p.columns[11] = {"V12", 'N', 8, 0};
         p.cells[35][11] = "-12.5";
       },
       Alert(P::kNotCount, "coocc.dbf", "(row 36, column V12: -12.5)")},
  };
  for (const PartsCase& test : cases) {
    SCOPED_TRACE(test.what);
    Project project;
    big(project);
    test.change(project);
    std::string wanted = test.alert;
    if (std::string_view(test.what).starts_with("an asymmetry between")) {
      wanted = Alert(P::kNotSymmetric, "coocc.dbf",
                     "(row 5, column V33: 901; row 33, column V5: " + project.cells[32][4] + ")");
    }
    testing::TableTest t;  // in a folder of its own
    for (const auto& [name, bytes] : project.Files()) testing::WriteFile(name, bytes);
    table::SelectArea(t.workspace, std::int64_t{kMatrixArea});
    ASSERT_TRUE(table::UseArea(t.workspace, "coocc", table::Access::kReadOnly));
    table::SelectArea(t.workspace, std::int64_t{kWordArea});
    ASSERT_TRUE(table::UseArea(t.workspace, "words", table::Access::kReadOnly));
    std::vector<AnswerPlace> places;
    for (std::size_t k = 0; k < kPlaces; ++k) places.push_back({static_cast<std::int64_t>(k) + 2, project.answered[k]});
    for (const int threads : {1, 3, 8}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      TableAgreement agreement(t.workspace, threads);
      const std::optional<AgreementProblem> problem = agreement.FirstProblem(places, "geo.txt");
      EXPECT_EQ(problem ? Alert(problem->problem, problem->operand, problem->note) : "", wanted);
      EXPECT_EQ(t.workspace.TableIn(kMatrixArea)->RecordNumber(), 1) << "the matrix is left where it stood";
    }
  }
}

// Retry reads the tables again: the user put the companion program's matrix back while the alert was up.
class MendingAlert : public value::Alert {
 public:
  explicit MendingAlert(std::string matrix) : matrix_(std::move(matrix)) {}
  int Show(std::string_view text, const std::vector<std::string>&) override {
    shown.emplace_back(text);
    testing::WriteFile("coocc.dbf", matrix_);
    return 2;  // Retry
  }
  std::vector<std::string> shown;

 private:
  std::string matrix_;
};

TEST(TableAgreement, RetryReadsTheMendedTables) {
  Project project;
  const std::string mended = project.Files().at("coocc.dbf");
  project.cells.push_back({"9", "13", "15", "17"});
  MendingAlert alert(mended);
  const WholeRun run = testing::RunWholeConversion(project.Files(), Shortcuts::kTaken, value::PosixFiles(), alert);
  ASSERT_EQ(alert.shown.size(), 1u);
  EXPECT_EQ(alert.shown.front(), Alert(P::kRowsDiffer, "coocc.dbf", "(5 rows, 4 records)"));
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.summary.Points(), 4);
  EXPECT_EQ(run.summary.Links(), 6);
}

// An answer whose open is given up is one without places: a typo in its name can no longer replace the
// earlier map with an empty one without a word.
TEST(TableAgreement, AnAnswerNotOpenedMeetsTheCount) {
  testing::ProjectFiles files = Project().Files();
  files.erase("geo.txt");
  files["vorlaxen.kml"] = "the earlier map";
  for (const std::string second : {"Quit", "Default"}) {
    SCOPED_TRACE(second);
    const WholeRun run =
        testing::RunWholeConversion(files, Shortcuts::kTaken, value::PosixFiles(), {"Default", second});
    ASSERT_EQ(run.alerts.size(), 2u);
    EXPECT_EQ(run.alerts[0], FailureText("DELIM", value::kGenOpen, 1001, "geo.txt") + ";(DOS Error 2) [Quit] [Retry] [Default]");
    EXPECT_EQ(run.alerts[1], Alert(P::kCountDiffers, "geo.txt", "(0 places, 4 records)") + " [Quit] [Retry] [Default]");
    EXPECT_EQ(run.status, second == "Quit" ? 1 : 0);
    EXPECT_EQ(run.files.at("vorlaxen.kml") == "the earlier map", second == "Quit");
  }
}

}  // namespace
}  // namespace tambrix::run
