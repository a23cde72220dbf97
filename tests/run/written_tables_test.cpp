// The two tables a run writes, every byte of them, with the tables' clock fixed: geo.dbf (the places as the
// answer gives them, a place not located marked for deletion in its position) and temp.dbf (the structure it
// was created from), each built here byte by byte, date included, with the table fixture. The run itself
// goes through the program as main builds it but for the device, the alert and the clock.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "console/memory_backend.h"
#include "run/program.h"
#include "support/scratch_dir.h"
#include "support/scripted_alert.h"
#include "table/dbf_fixture.h"
#include "value/clock.h"
#include "value/file_system.h"

namespace tambrix::run {
namespace {

using testing::DbfBytes;
using testing::DbfOptions;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text);
  padded.resize(width, ' ');
  return padded;
}

// A geo.dbf record: the deletion flag, LATIT and LONGIT as N(10,5), WORD C(50), VARNAME C(10).
std::string GeoRecord(bool deleted, std::string_view latitude, std::string_view longitude, std::string_view word,
                      std::string_view varname) {
  return (deleted ? "*" : " ") + std::string(latitude) + std::string(longitude) + Padded(word, 50) +
         Padded(varname, 10);
}

TEST(WrittenTables, GeoAndTempHoldEveryByteTheirLayoutSaysWithTheClocksDate) {
  struct Case {
    value::LocalDate today;
    unsigned char date_bytes[3];
  };
  const std::vector<Case> cases = {
      {{2031, 7, 4}, {131, 7, 4}},
      {{1999, 12, 31}, {99, 12, 31}},
      {{2156, 2, 29}, {0, 2, 29}},  // the year byte counts from 1900 and wraps at 256
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.today.year) + "-" + std::to_string(test.today.month) + "-" +
                 std::to_string(test.today.day));
    ScratchDir scratch;
    WriteFile("geo.txt",
              "latitude,longitude,name,desc\r\n"
              "52.3702157,4.8951679,Amsterdam,a\r\n"
              "0,0,Atlantis,b\r\n"
              "-.5,+7,Equator east,c\r\n"
              "4.7376e+01,8.5417,Z\xC3\xBCrich,d\r\n");
    WriteFile("words.dbf", DbfBytes({{"WORD", 'C', 12}, {"VARNAME", 'C', 4}},
                                    {" Amsterdam   AMS ", " Atlantis    ATL ", " Equator eastEQU ", " Zurich      ZUR "}));
    WriteFile("coocc.dbf", DbfBytes({{"AMS", 'N', 2}, {"ATL", 'N', 2}, {"EQU", 'N', 2}, {"ZUR", 'N', 2}},
                                    {"  0 1 1 1", "  1 0 0 0", "  1 0 0 2", "  1 0 2 0"}));
    WriteFile("cs2.dbf", DbfBytes({{"COUNTRY", 'C', 10}}, {" Amsterdam ", " Zurich    "}));

    console::MemoryBackend backend(25, 80, console::InputKind::kScripted);
    backend.Bytes("geo.txt\n");
    testing::ScriptedAlert alert;
    std::string errors;
    value::FixedClock clock(test.today);
    int status = 0;
    {
      Program program(backend, value::PosixFiles(), alert, [&errors](std::string_view text) { errors.append(text); },
                      {.clock = &clock});
      status = program.Run();
    }
    ASSERT_EQ(status, 0) << errors;

    DbfOptions dated;
    for (int i = 0; i < 3; ++i) dated.date[i] = test.date_bytes[i];
    const std::string geo = DbfBytes({{"LATIT", 'N', 10, 5}, {"LONGIT", 'N', 10, 5}, {"WORD", 'C', 50},
                                      {"VARNAME", 'C', 10}},
                                     {
                                         GeoRecord(false, "  52.37022", "   4.89517", "Amsterdam", "AMS"),
                                         GeoRecord(true, "   0.00000", "   0.00000", "Atlantis", "ATL"),
                                         GeoRecord(false, "  -0.50000", "   7.00000", "Equator east", "EQU"),
                                         GeoRecord(false, "  47.37600", "   8.54170", "Z\xC3\xBCrich", "ZUR"),
                                     },
                                     dated);
    const std::string temp = DbfBytes({{"FIELD_NAME", 'C', 10}, {"FIELD_TYPE", 'C', 1}, {"FIELD_LEN", 'N', 3},
                                       {"FIELD_DEC", 'N', 3}},
                                      {" latit     n 10  5", " longit    n 10  5", " word      c 50   ",
                                       " varname   c 10   "},
                                      dated);
    for (const auto& [name, expected] : {std::pair{"geo.dbf", geo}, std::pair{"temp.dbf", temp}}) {
      const std::string written = ReadFile(name);
      std::size_t at = 0;
      while (at < written.size() && at < expected.size() && written[at] == expected[at]) ++at;
      EXPECT_EQ(written, expected) << name << ": first difference at byte " << at << " of " << written.size()
                                   << " (" << expected.size() << " expected)";
    }
  }
}

}  // namespace
}  // namespace tambrix::run
