// Generated adversarial projects, each converted whole in process with the KML phase's shortcuts taken and
// with every statement run as written: the exit status, standard error, every alert, temp.txt, geo.dbf,
// vorlaxen.kml, the companion tables and the closing summary must be the same. The seeds are fixed, so a
// failure repeats; it names the seed and the first difference.

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <random>
#include <string>

#include "run/map_summary.h"
#include "support/project_generator.h"
#include "support/whole_run.h"
#include "value/file_system.h"

namespace tambrix::run {
namespace {

using testing::DocumentDisagrees;
using testing::GeneratedProject;
using testing::WholeRun;

TEST(KmlShortcutsDifferential, GeneratedProjectsGiveWhatTheStatementsGive) {
  constexpr std::uint32_t kProjects = 400;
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
                                                       project.answers);
    const WholeRun taken = testing::RunWholeConversion(project.files, Shortcuts::kTaken, value::PosixFiles(),
                                                       project.answers);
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
  }
  std::cout << "differential: " << kProjects << " projects (" << complete << " complete), " << places
            << " places (" << never_mentioned << " never mentioned, " << matched_as_text
            << " mentions matched as text), " << links << " links, " << accepts << " shortcut accepts, " << read_back
            << " documents read back\n";
  EXPECT_GT(accepts, 0) << "the projects should reach the shortcuts";
  EXPECT_GT(matched_as_text, 0) << "the projects should hold mentions equal to their place as text alone";
  EXPECT_GE(read_back, kProjects / 10) << "too few complete runs to compare their documents with the content";
}

}  // namespace
}  // namespace tambrix::run
