// The closing line of a complete run, from the figures the KML phase counted.

#include "run/map_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tambrix::run {
namespace {

struct Case {
  const char* name;
  int points;
  std::vector<std::string> not_located;
  int links;
  std::vector<std::string> never_mentioned;
  std::string line;
  std::int64_t matched_as_text = 0;
};

TEST(MapSummary, Line) {
  const std::vector<Case> cases = {
      {"nothing on the map", 0, {}, 0, {}, "vorlaxen.kml: 0 places, 0 not located, 0 lines"},
      {"one of each", 1, {"Atlantis"}, 1, {}, "vorlaxen.kml: 1 place, 1 not located (Atlantis), 1 line"},
      {"names as stored, trailing spaces dropped",
       44,
       {"Atlantis   ", "  Xyzzy", "   "},
       187,
       {},
       "vorlaxen.kml: 44 places, 3 not located (Atlantis,   Xyzzy, ), 187 lines"},
      {"five named",
       2,
       {"A", "B", "C", "D", "E"},
       0,
       {},
       "vorlaxen.kml: 2 places, 5 not located (A, B, C, D, E), 0 lines"},
      {"the rest counted",
       2,
       {"A", "B", "C", "D", "E", "F", "G"},
       3,
       {},
       "vorlaxen.kml: 2 places, 7 not located (A, B, C, D, E and 2 more), 3 lines"},
      // Names are spelled as the document spells them, which leaves out the controls XML forbids.
      {"control characters cannot reach a terminal",
       1,
       {"E\x1b[2Jvil\x7f\t", "Z\xc3\xbcrich", "C1\xc2\x9b" "2J"},
       0,
       {},
       "vorlaxen.kml: 1 place, 3 not located (E[2Jvil??, Z\xc3\xbcrich, C1?2J), 0 lines"},
      {"a name in Windows-1252",
       0,
       {"Z\xfcrich"},
       0,
       {},
       "vorlaxen.kml: 0 places, 1 not located (Z\xc3\xbcrich), 0 lines"},
      // A padded name stands in quotes, as the mention it missed would not; each name is shown as stored.
      {"never mentioned",
       44,
       {},
       187,
       {"  Z\xc3\xbcrich", "Z\xc3\x9cRICH", "Krak\xc3\xb3w"},
       "vorlaxen.kml: 44 places, 0 not located, 187 lines, 3 never mentioned in cs2.dbf (\"  Z\xc3\xbcrich\", "
       "Z\xc3\x9cRICH, Krak\xc3\xb3w)"},
      {"one never mentioned",
       1,
       {},
       0,
       {"Oslo"},
       "vorlaxen.kml: 1 place, 0 not located, 0 lines, 1 never mentioned in cs2.dbf (Oslo)"},
      // The two lists are kept apart: each names its own first five.
      {"both lists past five",
       9,
       {"A", "B", "C", "D", "E", "F"},
       2,
       {"P", "Q", "R", "S", "T", "U", "V", "W"},
       "vorlaxen.kml: 9 places, 6 not located (A, B, C, D, E and 1 more), 2 lines, 8 never mentioned in cs2.dbf (P, "
       "Q, R, S, T and 3 more)"},
      // A WORD of spaces is the empty name once trimmed; it stands in quotes rather than vanish between commas.
      {"never mentioned names as stored, and spelled as the others",
       3,
       {},
       0,
       {"   ", "Oslo  ", "E\x1b[2J\t", "Z\xfcrich", " x "},
       "vorlaxen.kml: 3 places, 0 not located, 0 lines, 5 never mentioned in cs2.dbf (\"\", Oslo, E[2J?, "
       "Z\xc3\xbcrich, \" x\")"},
      // Mentions matched by their text alone are counted after the places never mentioned.
      {"one mention matched as text", 2, {}, 1, {}, "vorlaxen.kml: 2 places, 0 not located, 1 line, 1 mention matched by case or spacing", 1},
      {"mentions matched as text beside places never mentioned",
       44,
       {"Atlantis"},
       187,
       {"Oslo"},
       "vorlaxen.kml: 44 places, 1 not located (Atlantis), 187 lines, 1 never mentioned in cs2.dbf (Oslo), 37 mentions "
       "matched by case or spacing",
       37},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    MapSummary summary;
    for (int k = 0; k < test.points; ++k) summary.AddPoint();
    for (const std::string& name : test.not_located) summary.AddNotLocated(name);
    for (int k = 0; k < test.links; ++k) summary.AddLink();
    for (const std::string& name : test.never_mentioned) summary.AddNeverMentioned(name);
    summary.AddMatchedAsText(test.matched_as_text);
    EXPECT_EQ(SummaryLine(summary), test.line);
    EXPECT_EQ(MapFigures(summary), test.line);
    EXPECT_FALSE(summary.Complete());
  }
}

// The map page holds the figures alone, so that it is the same whichever other outputs were written.
TEST(MapSummary, FiguresLeaveTheOutputsOut) {
  MapSummary summary;
  summary.AddPoint();
  summary.NotePicture("map.png");
  summary.NoteExport("map.html");
  summary.NoteExport("map.kmz");
  EXPECT_EQ(MapFigures(summary), "vorlaxen.kml: 1 place, 0 not located, 0 lines");
  EXPECT_EQ(SummaryLine(summary), MapFigures(summary) + "; picture map.png; exported map.html, map.kmz");
}

}  // namespace
}  // namespace tambrix::run
