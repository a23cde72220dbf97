#include "run/geocoder_answer.h"
#include "run/written_coordinate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/whole_run.h"
#include "table/dbf_fixture.h"
#include "value/file_system.h"

namespace tambrix::run {

namespace {

using testing::DbfBytes;
using testing::ProjectFiles;
using testing::WholeRun;

TEST(GeocoderAnswer, NumberFormsBecomeThePlainDecimalTheyStandFor) {
  struct Case {
    std::string value;
    bool decimal_comma;
    std::optional<std::string> plain;
  };
  const std::vector<Case> cases = {
      {"52.3702157", false, "52.3702157"},  // as the geocoder writes it: unchanged
      {"-.5", false, "-.5"},
      {"0.5", false, "0.5"},
      {"-0", false, "-0"},
      // A plus sign and zeros in front would take the digits that count out of the field's 10 bytes.
      {"+7", false, "7"},
      {"-00000009.720154", false, "-9.720154"},
      {"000000086.3341252", false, "86.3341252"},
      {"+00052.5", false, "52.5"},
      {"00.5", false, "0.5"},
      {"-000", false, "-0"},
      {" \t52.37 ", false, "52.37"},
      {"\xC2\xA0" "47.37", false, "47.37"},  // a no-break space in UTF-8
      {"47.37\xA0", false, "47.37"},        // and in Windows-1252
      {"47,3769", true, "47.3769"},
      {"47,3769", false, std::nullopt},
      {"4.737690000000000026e+01", false, "47.37690000000000026"},
      {"-1.5E-2", false, "-0.015"},
      {"1e3", false, "1000"},
      {"5,2e1", true, "52"},
      {"0.000e5", false, "0"},
      {"12e-1", false, "1.2"},
      {"47\xC2\xB0" "22'36.8\"N", false, std::nullopt},
      {"52.37 N", false, std::nullopt},
      {"1.2.3", false, std::nullopt},
      {"e5", false, std::nullopt},
      {"1e", false, std::nullopt},
      {"1e999", false, std::nullopt},
      {"latitude", false, std::nullopt},
      {"", false, std::nullopt},
      {".", false, std::nullopt},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(PlainDecimal(test.value, test.decimal_comma), test.plain) << test.value;
  }
}

TEST(GeocoderAnswer, WrittenCoordinatesBecomeThePlainDecimalTheyStandFor) {
  struct Case {
    std::string value;
    Axis axis;
    std::optional<std::string> plain;
    bool decimal_comma = false;
  };
  const Axis lat = Axis::kLatitude;
  const Axis lon = Axis::kLongitude;
  const std::vector<Case> cases = {
      {"52.3702157", lat, "52.3702157"},  // a plain number as PlainDecimal gives it
      {"1e1", lon, "10"},                 // an exponent before a letter E
      // Hemisphere letters, before or after, with or without blanks, any case.
      {"6.6885 N", lat, "6.6885"},
      {"1.6244 W", lon, "-1.6244"},
      {"N 6.6885", lat, "6.6885"},
      {"s6.6885", lat, "-6.6885"},
      {"005.5e", lon, "5.5"},
      {"4,5\xC2\xA0" "E", lon, "4.5", true},
      {"N 6.6885", lon, std::nullopt},  // a letter of the other axis
      {"6.6885 E", lat, std::nullopt},
      {"-6.6885 S", lat, std::nullopt},  // a sign and a letter
      {"N 6.6885 N", lat, std::nullopt},
      {"N", lat, std::nullopt},
      {"5 E-3", lon, std::nullopt},
      // Degrees and decimal minutes, as a receiver writes them.
      {"N60 23.478", lat, "60.3913000"},
      {"E005 19.326", lon, "5.3221000"},
      {"W122\xC2\xB0" "25.1649'", lon, "-122.4194150"},
      {"47 22", lat, "47.3666667"},
      // Degrees, minutes and seconds, with any of the marks or blanks.
      {"47\xC2\xB0" "22'36.8\"N", lat, "47.3768889"},
      {"47 22 36.8 N", lat, "47.3768889"},
      {"8\xC2\xB0" "32\xE2\x80\xB2" "30.1\xE2\x80\xB3" "E", lon, "8.5416944"},
      {"-33\xC2\xB0" "52'07.75\"", lat, "-33.8688194"},
      {"8\xB0" "32'30\"", lon, "8.5416667"},  // the degree sign in Windows-1252
      {"47 22 36,8", lat, "47.3768889", true},
      {"0 0 0.18 S", lat, "-0.0000500"},  // half a unit of the last decimal rounds away from zero
      {"0 0 0.17999999 N", lat, "0.0000500"},
      {"0 0 0.1799 N", lat, "0.0000500"},
      {"0 0 0.1798 N", lat, "0.0000499"},
      {"59 59 59.99999999", lat, "60.0000000"},
      {"47.3769\xC2\xB0" "N", lat, "47.3769"},  // decimal degrees with the degree sign
      {"47\xC2\xB0", lat, "47"},
      // Minutes or seconds of 60 or more, and forms with more than one reading.
      {"47 60", lat, std::nullopt},
      {"47 22 60", lat, std::nullopt},
      {"47 059.5", lat, "47.9916667"},
      {"47 22.5 36", lat, std::nullopt},
      {"47.5 22", lat, std::nullopt},
      {"47 22 36.8 18", lat, std::nullopt},
      {"47 22 36 N", lon, std::nullopt},
      {"47 22 36.0000000000001", lat, std::nullopt},  // more decimals than are read exactly
      {"47 22 36.100000000000000", lat, "47.3766944"},  // zeros after them are none
      {"47''22", lat, std::nullopt},
      {"47 22,5", lat, std::nullopt},  // a comma without decimal commas
  };
  for (const Case& test : cases) {
    EXPECT_EQ(WrittenCoordinate(test.value, test.decimal_comma, test.axis), test.plain) << test.value;
  }
}

TEST(GeocoderAnswer, DegreesWithinTheirRangeExactly) {
  const std::vector<std::tuple<std::string, int, bool>> cases = {
      {"90", 90, true},           {"-90.000", 90, true},  {"90.0000001", 90, false}, {"-90.5", 90, false},
      {"89.99999999", 90, true},  {"0", 90, true},        {"-.5", 90, true},         {"180", 180, true},
      {"180.01", 180, false},     {"1000", 180, false},   {"0090", 90, true},        {"95", 90, false},
  };
  for (const auto& [number, limit, within] : cases) {
    EXPECT_EQ(WithinDegrees(number, limit), within) << number << " within " << limit;
  }
}

// How the lines of an answer are told apart, and which column each field takes.
TEST(GeocoderAnswer, HeaderSaysWhereTheColumnsAre) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<AnswerLines::Kind> kinds;
    AnswerColumns columns;
    bool understood = true;  // a header of words that name no coordinate known is refused
  };
  using K = AnswerLines::Kind;
  const std::vector<Case> cases = {
      {{"latitude,longitude,name,desc", "1,2,A,x"}, {K::kHeader, K::kPlace}, {0, 1, 2, 3}},
      {{"name,latitude,longitude", "A,1,2"}, {K::kHeader, K::kPlace}, {1, 2, 0, 1}},
      {{"Longitude;Latitude;Place", "2;1;A"}, {K::kHeader, K::kPlace}, {1, 0, 2, 3}},
      {{"type\t\"LAT\"\t lng \tname", "W\t1\t2\tA"}, {K::kHeader, K::kPlace}, {1, 2, 3, 4}},
      // Only the coordinates headed: the names are in the first column that is neither, headed or not.
      {{"lat,lon", "1,2,A"}, {K::kHeader, K::kPlace}, {0, 1, 2, 3}},
      {{"latitude,longitude,,", "1,2,A,x"}, {K::kHeader, K::kPlace}, {0, 1, 2, 3}},
      {{"lon,name,lat", "2,A,1"}, {K::kHeader, K::kPlace}, {2, 0, 1, 2}},
      // As GIS exports and spreadsheets in other languages head them, the longitude first; with a unit or datum.
      {{"X,Y,NAME", "2,1,A"}, {K::kHeader, K::kPlace}, {1, 0, 2, 3}},
      {{"L\xc3\xa4nge;Breite;Ort", "2;1;A"}, {K::kHeader, K::kPlace}, {1, 0, 2, 3}},
      {{"L\xc4NGE;BREITE;ORT", "2;1;A"}, {K::kHeader, K::kPlace}, {1, 0, 2, 3}},  // Windows-1252, upper case
      {{"laenge,breedte", "2,1,A"}, {K::kHeader, K::kPlace}, {1, 0, 2, 3}},
      {{"Longitude (WGS84),Latitude (WGS84),Name", "2,1,A"}, {K::kHeader, K::kPlace}, {1, 0, 2, 3}},
      {{"id,lat_deg,LON_DD,name", "7,1,2,A"}, {K::kHeader, K::kPlace}, {1, 2, 3, 4}},
      {{"Latitudine;Longitudine;Nome", "1;2;A"}, {K::kHeader, K::kPlace}, {0, 1, 2, 3}},
      // The columns a GIS adds to a table, and biodiversity records' names.
      {{"NAME,POINT_X,POINT_Y", "A,2,1"}, {K::kHeader, K::kPlace}, {2, 1, 0, 1}},
      {{"coord y;coord x;name", "1;2;A"}, {K::kHeader, K::kPlace}, {0, 1, 2, 3}},
      {{"scientificName,decimalLongitude,decimalLatitude", "A,2,1"}, {K::kHeader, K::kPlace}, {2, 1, 0, 1}},
      // A name that begins with one coordinate's word names that one only.
      {{"lat/long,lon/lat,name", "1,2,A"}, {K::kHeader, K::kPlace}, {0, 1, 2, 3}},
      // A word is a coordinate's name only whole: "Latest" and "Xmas" name none.
      {{"Latest,Xmas,name", "1,2,A"}, {K::kHeader, K::kPlace}, {0, 1, 2, 3}, false},
      // Words that name no coordinate known: a header in the geocoder's order, not understood.
      {{"E,N,Name", "2,1,A"}, {K::kHeader, K::kPlace}, {0, 1, 2, 3}, false},
      {{"Nord;Ost;Stadt", "1;2;A"}, {K::kHeader, K::kPlace}, {0, 1, 2, 3}, false},
      {{"lat,east,name", "1,2,A"}, {K::kHeader, K::kPlace}, {0, 1, 2, 3}, false},
      // Not words where the coordinates stand: the old header rules.
      {{"0,0,name", "1,2,A"}, {K::kHeader, K::kPlace}, {0, 1, 2, 3}},
      {{"0,0,Atlantis", "1,2,A"}, {K::kPlace, K::kPlace}, {0, 1, 2, 3}},
      {{"Amsterdam,52.37,4.89"}, {K::kPlace}, {0, 1, 2, 3}},
      // Blank lines before and between; the header again after them, written a little differently.
      {{"", "  \t ", ",,,", "lat,lon,name", "1,2,A", "", "LAT, \"lon\" ,name,", "3,4,B"},
       {K::kBlank, K::kBlank, K::kBlank, K::kHeader, K::kPlace, K::kBlank, K::kHeader, K::kPlace},
       {0, 1, 2, 3}},
      // A first line naming the delimiter is no place; only the first line does.
      {{"sep=;", "latitude;longitude;name", "52,37;4,89;A"}, {K::kDelimiterLine, K::kHeader, K::kPlace}, {0, 1, 2, 3}},
      {{"SEP=|", "1|2|A"}, {K::kDelimiterLine, K::kPlace}, {0, 1, 2, 3}},
      {{"sep=\t", "1\t2\tA"}, {K::kDelimiterLine, K::kPlace}, {0, 1, 2, 3}},
      {{"lat,lon,name", "sep=;"}, {K::kHeader, K::kPlace}, {0, 1, 2, 3}},
      {{"sep=.", "1,2,A"}, {K::kPlace, K::kPlace}, {0, 1, 2, 3}},  // a delimiter that numbers use
      {{"\"sep=;\";;;", "1;2;A"}, {K::kDelimiterLine, K::kPlace}, {0, 1, 2, 3}},  // a sheet's first row
      {{"sep=,,,", "1,2,A"}, {K::kDelimiterLine, K::kPlace}, {0, 1, 2, 3}},
      {{"sep=;,", "1,2,A"}, {K::kPlace, K::kPlace}, {0, 1, 2, 3}},
      {{"\"sep=;", "1,2,A"}, {K::kPlace, K::kPlace}, {0, 1, 2, 3}},
      {{"sep=", "1,2,A"}, {K::kPlace, K::kPlace}, {0, 1, 2, 3}},
      // Only a line identical to the header is one.
      {{"lat,lon,name", "lat,lon,place"}, {K::kHeader, K::kPlace}, {0, 1, 2, 3}},
  };
  for (const Case& test : cases) {
    AnswerLines lines;
    std::vector<AnswerLines::Kind> kinds;
    for (const std::string& line : test.lines) kinds.push_back(lines.Read(line));
    EXPECT_EQ(kinds, test.kinds) << test.lines.front();
    EXPECT_EQ(lines.HeaderNotUnderstood(), !test.understood) << test.lines.front();
    const AnswerColumns& columns = lines.Columns();
    EXPECT_EQ((std::vector<int>{columns.latitude, columns.longitude, columns.word, columns.varname}),
              (std::vector<int>{test.columns.latitude, test.columns.longitude, test.columns.word,
                                test.columns.varname}))
        << test.lines.front();
  }
}

TEST(GeocoderAnswer, PlaceLinesChecked) {
  using P = TambrixProblem;
  const std::vector<std::pair<std::string, std::optional<TambrixProblem>>> cases = {
      {"52.37,4.89,A", std::nullopt},
      {",,Atlantis", std::nullopt},  // not located
      {"0,0,Atlantis", std::nullopt},
      {"-90,180,Edge", std::nullopt},
      {"\"52,37\",\"4,89\",A", std::nullopt},
      {"52.37,,A", P::kNotCoordinate},
      {",4.89,A", P::kNotCoordinate},
      {"52.37", P::kNotCoordinate},
      {"abc,4.89,A", P::kNotCoordinate},
      {"52,37,4,89", std::nullopt},  // a decimal comma unquoted splits: 52 and 37 are numbers
      {"95,4.89,A", P::kOutOfRange},
      {"52.37,-180.5,A", P::kOutOfRange},
      {"52.37 N,4.89 E,A", std::nullopt},
      {"52.37 N,4.89 N,A", P::kNotCoordinate},  // a letter contradicts its column
      {"N60 23.478,E005 19.326,A", std::nullopt},
      {"95 N,4.89 E,A", P::kOutOfRange},
      {"47 60 N,4.89,A", P::kNotCoordinate},
  };
  for (const auto& [line, problem] : cases) {
    AnswerLines lines;
    ASSERT_EQ(lines.Read(line), AnswerLines::Kind::kPlace) << line;
    EXPECT_EQ(lines.CheckPlace(), problem) << line;
  }
}

TEST(GeocoderAnswer, QuotedCoordinatesReadToTheirClosingQuote) {
  // A spreadsheet doubles a quote inside a quoted cell; the letter after the seconds' mark keeps its sign.
  struct Case {
    std::string line;
    std::optional<std::string> latitude;
    std::optional<std::string> longitude;
  };
  const std::vector<Case> cases = {
      {"\"47\xC2\xB0" "22'36.8\"\"S\",\"8\xC2\xB0" "32'30.1\"\" W\",A", "-47.3768889", "-8.5416944"},
      {"\"47\xC2\xB0" "22'36.8\"\"N\",\"8,5\",A", "47.3768889", "8.5"},
      {"  \"47 22 36.8\"\"N\"  ,8.5,A", "47.3768889", "8.5"},  // spaces around the quotes
      {"\"47\xC2\xB0" "22'36.8\"\"S", "-47.3768889", std::nullopt},  // no closing quote: the line's end
      {"\"\"\"47.5\"\"\",8.5,A", std::nullopt, "8.5"},  // a number in quotes of its own is none
      {"\"47.5\"x,8.5,A", "47.5", "8.5"},  // what follows a closing quote alone stays dropped
  };
  for (const Case& test : cases) {
    AnswerLines lines;
    ASSERT_EQ(lines.Read(test.line), AnswerLines::Kind::kPlace) << test.line;
    EXPECT_EQ(lines.CoordinateAt(0), test.latitude) << test.line;
    EXPECT_EQ(lines.CoordinateAt(1), test.longitude) << test.line;
  }
  // A name is taken the same way; what the line's values are stays as the import splits them.
  AnswerLines lines;
  ASSERT_EQ(lines.Read("1,2,\"Zum \"\"Goldenen\"\" Hirsch\",V3"), AnswerLines::Kind::kPlace);
  std::string room;
  EXPECT_EQ(lines.FieldTextAt(2, room), "Zum \"Goldenen\" Hirsch");
  EXPECT_EQ(lines.ValueAt(2), "Zum ");
  EXPECT_EQ(lines.FieldTextAt(3, room), "V3");
}

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Three places, each co-occurring with the next.
ProjectFiles ThreePlaces(const std::string& answer) {
  return {
      {"coocc.dbf", DbfBytes({{"V1", 'N', 3, 0}, {"V2", 'N', 3, 0}, {"V3", 'N', 3, 0}},
                             {"   0  2  0", "   2  0  3", "   0  3  0"})},
      {"words.dbf", DbfBytes({{"VARNAME", 'C', 10, 0}}, {" " + Padded("V1", 10), " " + Padded("V2", 10),
                                                         " " + Padded("V3", 10)})},
      {"cs2.dbf", DbfBytes({{"COUNTRY", 'C', 20, 0}}, {" " + Padded("Amsterdam", 20), " " + Padded("Utrecht", 20)})},
      {"geo.txt", answer},
  };
}

const std::string kAnswer =
    "latitude,longitude,name\r\n52.3702157,4.8951679,Amsterdam\r\n51.9244201,4.4777325,Rotterdam\r\n"
    "52.0907374,5.1214201,Utrecht\r\n";

// The WORD of each record of geo.dbf, trailing spaces dropped, and whether it is marked.
std::vector<std::string> Places(const WholeRun& run) {
  const auto geo = run.files.find("geo.dbf");
  if (geo == run.files.end()) return {"(no geo.dbf)"};
  const std::string& bytes = geo->second;
  const std::size_t header = static_cast<unsigned char>(bytes[8]) + 256 * static_cast<unsigned char>(bytes[9]);
  std::vector<std::string> places;
  for (std::size_t at = header; at + 81 <= bytes.size(); at += 81) {
    std::string word = bytes.substr(at + 21, 50);
    word.erase(word.find_last_not_of(' ') + 1);
    places.push_back((bytes[at] == '*' ? "*" : "") + word);
  }
  return places;
}

TEST(GeocoderAnswer, RefusedBeforeAnythingIsAppendedAndAnsweredAsAsked) {
  struct Case {
    const char* what;
    std::string answer;
    std::string alert;  // the first alert's text and buttons; empty for none
    std::string answered;
    int status;
    std::vector<std::string> places;
  };
  const std::string missing = "latitude,longitude,name\r\n52.3702157,4.8951679,Amsterdam\r\n"
                              "52.0907374,5.1214201,Utrecht\r\n";
  const std::string count_refused =
      "Error TAMBRIX/3  Places not matching words.dbf: geo.txt;(2 places, 3 records) [Quit] [Retry] [Default]";
  const std::vector<Case> cases = {
      {"a place missing, Quit", missing, count_refused, "Quit", 1, {}},
      {"a place missing, Default: read as it is", missing, count_refused, "Default", 0, {"Amsterdam", "Utrecht"}},
      {"a word for a coordinate", "latitude,longitude,name\r\n52.37,4.89,A\r\n\r\nnorth,4.48,B\r\n1,2,C\r\n",
       "Error TAMBRIX/1  Not a coordinate: geo.txt;(line 4) [Quit] [Retry] [Default]", "Quit", 1, {}},
      {"out of range before the count", "latitude,longitude,name\r\n91,4.89,A\r\n",
       "Error TAMBRIX/2  Coordinate out of range: geo.txt;(line 2) [Quit] [Retry] [Default]", "Quit", 1, {}},
      {"empty", "", "Error TAMBRIX/3  Places not matching words.dbf: geo.txt;(0 places, 3 records) [Quit] [Retry] "
       "[Default]", "Quit", 1, {}},
      {"one place, singular", "52.37,4.89,A",
       "Error TAMBRIX/3  Places not matching words.dbf: geo.txt;(1 place, 3 records) [Quit] [Retry] [Default]",
       "Quit", 1, {}},
      {"in shape", kAnswer, "", "", 0, {"Amsterdam", "Rotterdam", "Utrecht"}},
      {"a first place not located, without a header, keeps its position",
       "0,0,Atlantis\r\n51.9244201,4.4777325,Rotterdam\r\n52.0907374,5.1214201,Utrecht\r\n", "", "", 0,
       {"*Atlantis", "Rotterdam", "Utrecht"}},
  };
  for (const Case& test : cases) {
    testing::ScratchDir dir;
    const WholeRun run = testing::RunWholeConversion(ThreePlaces(test.answer), Shortcuts::kTaken,
                                                     value::PosixFiles(), {test.answered});
    if (test.alert.empty()) {
      EXPECT_TRUE(run.alerts.empty()) << test.what << ": " << run.alerts.front();
    } else {
      ASSERT_FALSE(run.alerts.empty()) << test.what;
      EXPECT_EQ(run.alerts.front(), test.alert) << test.what;
      EXPECT_EQ(run.alerts.size(), 1u) << test.what;
    }
    EXPECT_EQ(run.status, test.status) << test.what << ": " << run.errors;
    EXPECT_EQ(Places(run), test.places) << test.what;
  }
}

TEST(GeocoderAnswer, PastedAnswersDropTheSecondHeader) {
  testing::ScratchDir dir;
  // The header and the first place, then the whole answer again: four place lines for three records.
  const WholeRun run = testing::RunWholeConversion(ThreePlaces(kAnswer.substr(0, kAnswer.find("51.")) + kAnswer), Shortcuts::kTaken,
                                                   value::PosixFiles(), {"Default"});
  ASSERT_EQ(run.alerts.size(), 1u);
  EXPECT_EQ(run.alerts.front(),
            "Error TAMBRIX/3  Places not matching words.dbf: geo.txt;(4 places, 3 records) [Quit] [Retry] [Default]");
  EXPECT_EQ(Places(run), (std::vector<std::string>{"Amsterdam", "Amsterdam", "Rotterdam", "Utrecht"}));
}

TEST(GeocoderAnswer, QuitLeavesTheMessageTheNoteAndTheImportsTrace) {
  testing::ScratchDir dir;
  const WholeRun run =
      testing::RunWholeConversion(ThreePlaces("latitude,longitude,name\r\n"), Shortcuts::kTaken, value::PosixFiles(),
                                  {"Quit"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors,
            "\r\nError TAMBRIX/3  Places not matching words.dbf: geo.txt (0 places, 3 records)"
            "\r\nCalled from __DBAPP(0)  \r\nCalled from __DBDELIM(0)  \r\nCalled from TAMBRIX(56)  ");
  EXPECT_FALSE(run.files.contains("vorlaxen.kml"));
  EXPECT_FALSE(run.files.contains("temp.txt"));
}

// Retry opens the answer again: the user mended it while the alert was up.
class MendingAlert : public value::Alert {
 public:
  int Show(std::string_view text, const std::vector<std::string>&) override {
    shown.emplace_back(text);
    testing::WriteFile("geo.txt", kAnswer);
    return 2;  // Retry
  }
  std::vector<std::string> shown;
};

TEST(GeocoderAnswer, RetryReadsTheMendedAnswer) {
  testing::ScratchDir dir;
  MendingAlert alert;
  const WholeRun run = testing::RunWholeConversion(ThreePlaces("52.37;4.89;Amsterdam\r\n"), Shortcuts::kTaken,
                                                   value::PosixFiles(), alert);
  ASSERT_EQ(alert.shown.size(), 1u);
  EXPECT_EQ(alert.shown.front(), "Error TAMBRIX/3  Places not matching words.dbf: geo.txt;(1 place, 3 records)");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(Places(run), (std::vector<std::string>{"Amsterdam", "Rotterdam", "Utrecht"}));
}

}  // namespace
}  // namespace tambrix::run
