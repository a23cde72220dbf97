// Generated adversarial projects, each converted whole in process with the KML phase's shortcuts taken and
// with every statement run as written: the exit status, standard error, every alert, temp.txt, geo.dbf,
// vorlaxen.kml, the companion tables and the closing summary must be the same. The seeds are fixed, so a
// failure repeats; it names the seed and the first difference. Most projects pass the tables' check and
// reach the walk; the others meet each of its alerts, some answered Default to go on to the walk. The
// counts of complete runs and shortcut accepts have floors, so that a check added before the walk cannot
// shrink what the test compares without a failure. The plain run does its work on one thread, the run with
// shortcuts splits it over several, so every difference the threads could make shows too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <string_view>

#include "run/map_summary.h"
#include "support/project_generator.h"
#include "support/whole_run.h"
#include "value/file_system.h"

namespace tambrix::run {
namespace {

using testing::DocumentDisagrees;
using testing::GeneratedProject;
using testing::WholeRun;

// Fixed rather than the machine's, so that a machine of two cores splits the work as far.
constexpr int kSeveralThreads = 4;

TEST(KmlShortcutsDifferential, GeneratedProjectsGiveWhatTheStatementsGive) {
  constexpr std::uint32_t kProjects = 400;
  // Near what the projects reached before the tables were checked (128 complete, 3,374 accepts).
  constexpr std::int64_t kCompleteFloor = 120;
  constexpr std::int64_t kAcceptFloor = 3200;
  // The tables' alerts, TAMBRIX/3 to TAMBRIX/8, by how many projects met each first.
  std::map<int, std::int64_t> refused;
  std::int64_t passed = 0;
  std::int64_t places = 0;
  std::int64_t never_mentioned = 0;
  std::int64_t matched_as_text = 0;
  std::int64_t links = 0;
  std::int64_t accepts = 0;
  std::int64_t complete = 0;
  std::int64_t read_back = 0;  // complete runs whose document was compared with the map's content
  for (std::uint32_t seed = 1; seed <= kProjects; ++seed) {
    std::mt19937 engine(seed);
    auto draw = [&engine](std::uint32_t bound) { return static_cast<std::uint32_t>(engine() % bound); };
    const GeneratedProject project = testing::GenerateProject(draw);
    const WholeRun plain = testing::RunWholeConversion(project.files, Shortcuts::kPlain, value::PosixFiles(),
                                                       project.answers, 1);
    const WholeRun taken = testing::RunWholeConversion(project.files, Shortcuts::kTaken, value::PosixFiles(),
                                                       project.answers, kSeveralThreads);
    if (const auto difference = testing::FirstDifference(plain, taken)) {
      ADD_FAILURE() << "seed " << seed << ": " << *difference;
    }
    places += plain.summary.Points() + plain.summary.NotLocated();
    never_mentioned += plain.summary.NeverMentioned();
    matched_as_text += plain.summary.MatchedAsText();
    links += plain.summary.Links();
    accepts += taken.shortcuts_taken;
    if (plain.status == 0) ++complete;
    if (plain.summary.Complete()) {
      ++read_back;
      if (const auto disagreement = DocumentDisagrees(plain.files.at("vorlaxen.kml"), plain.map)) {
        ADD_FAILURE() << "seed " << seed << ": " << *disagreement;
      }
    }
    const auto tambrix = std::find_if(plain.alerts.begin(), plain.alerts.end(),
                                      [](const std::string& alert) { return alert.starts_with("Error TAMBRIX/"); });
    if (tambrix == plain.alerts.end()) {
      ++passed;
    } else {
      ++refused[std::stoi(tambrix->substr(std::string_view("Error TAMBRIX/").size()))];
    }
  }
  std::cout << "differential: " << kProjects << " projects (" << complete << " complete), " << places
            << " places (" << never_mentioned << " never mentioned, " << matched_as_text
            << " mentions matched as text), " << links << " links, " << accepts << " shortcut accepts, " << read_back
            << " documents read back\n";
  EXPECT_GT(matched_as_text, 0) << "the projects should hold mentions equal to their place as text alone";
  EXPECT_GE(read_back, kProjects / 10) << "too few complete runs to compare their documents with the content";
  std::cout << "differential: " << passed << " passed the tables' check; refused first by";
  for (const auto& [code, count] : refused) std::cout << " TAMBRIX/" << code << " " << count;
  std::cout << "\n";
  EXPECT_GE(complete, kCompleteFloor) << "fewer complete projects than the test is meant to compare";
  EXPECT_GE(accepts, kAcceptFloor) << "fewer shortcut accepts than the test is meant to compare";
  for (int code = 3; code <= 8; ++code) EXPECT_GT(refused[code], 0) << "no project meets TAMBRIX/" << code;
}

}  // namespace
}  // namespace tambrix::run
