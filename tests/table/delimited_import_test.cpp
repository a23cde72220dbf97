#include "table/delimited_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "support/failure_text.h"
#include "support/faulty_files.h"
#include "support/scratch_dir.h"
#include "support/scripted_alert.h"
#include "table/delimited_parser.h"
#include "table/table_creation.h"
#include "table/work_areas.h"
#include "value/termination.h"

namespace tambrix::table {

using namespace tambrix::value;
using testing::FailureText;

namespace {

// The geocode table: LATIT N(10,5), LONGIT N(10,5), WORD C(50), VARNAME C(10); 81-byte records.
DelimitedLayout GeocodeLayout() {
  return {{{DelimitedFieldKind::kNumeric, 10, 5, 1},
           {DelimitedFieldKind::kNumeric, 10, 5, 11},
           {DelimitedFieldKind::kCharacter, 50, 0, 21},
           {DelimitedFieldKind::kCharacter, 10, 0, 71}},
          81};
}

std::string Pad(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// A geocode record image from its four field texts; the numeric texts are given as stored (10 bytes) or
// empty for a field left blank.
std::string Geo(const std::string& latit, const std::string& longit, const std::string& word = "",
                const std::string& varname = "") {
  return " " + Pad(latit, 10) + Pad(longit, 10) + Pad(word, 50) + Pad(varname, 10);
}

const std::string kZero = "   0.00000";

// Hands out `text` in pieces of at most `piece` bytes per call, as a file read may.
ByteSource StringSource(const std::string& text, std::size_t piece = SIZE_MAX) {
  return [text, piece, at = std::size_t{0}](char* into, std::size_t count) mutable -> std::ptrdiff_t {
    const std::size_t n = std::min({count, piece, text.size() - at});
    std::memcpy(into, text.data() + at, n);
    at += n;
    return static_cast<std::ptrdiff_t>(n);
  };
}

std::vector<std::string> ParseAll(const DelimitedLayout& layout, const std::string& text,
                                  std::size_t buffer_size, std::size_t piece = SIZE_MAX) {
  DelimitedParser parser(layout, StringSource(text, piece), buffer_size);
  std::vector<std::string> images;
  while (parser.Next()) images.push_back(parser.Image());
  EXPECT_FALSE(parser.Next()) << "a parser that ended must stay ended";
  return images;
}

struct ParseCase {
  std::string name;
  std::string text;
  std::vector<std::string> records;
};

// Every case is parsed through buffers from the smallest to the default and with reads that return one
// byte at a time: refills fall inside values, line ends and the final 0x1A, and must change nothing.
void ExpectRecords(const DelimitedLayout& layout, const std::vector<ParseCase>& cases) {
  struct Reading {
    std::size_t buffer;
    std::size_t piece;
  };
  const std::vector<Reading> readings = {{1, SIZE_MAX},
                                         {2, SIZE_MAX},
                                         {3, SIZE_MAX},
                                         {7, SIZE_MAX},
                                         {DelimitedParser::kBufferSize, SIZE_MAX},
                                         {DelimitedParser::kBufferSize, 1}};
  for (const ParseCase& c : cases) {
    for (const Reading& reading : readings) {
      SCOPED_TRACE(c.name + ", buffer " + std::to_string(reading.buffer) + ", pieces of " +
                   (reading.piece == SIZE_MAX ? std::string("any size") : std::to_string(reading.piece)));
      EXPECT_EQ(ParseAll(layout, c.text, reading.buffer, reading.piece), c.records);
    }
  }
}

// The value as written in the line, and the ten bytes LATIT stores.
std::vector<ParseCase> NumberCases() {
  return {
      {"more decimals than the field", "52.3702157", {Geo("  52.37022", "")}},
      {"nine bytes", "4.8951679", {Geo("   4.89517", "")}},
      {"cut after ten bytes", "-122.4194155", {Geo("-122.41941", "")}},
      {"negative below one", "-0.5", {Geo("  -0.50000", "")}},
      {"a word", "latitude", {Geo(kZero, "")}},
      {"empty value", ",1", {Geo(kZero, "   1.00000")}},
      {"too large", "12345.6", {Geo("**********", "")}},
      {"too small", "-1234.5", {Geo("**********", "")}},
      {"exponent not read", "1e5", {Geo("   1.00000", "")}},
      {"sign then space", "- 5", {Geo(kZero, "")}},
      {"plus sign", "+7", {Geo("   7.00000", "")}},
      {"leading point", ".5,-.5", {Geo("   0.50000", "  -0.50000")}},
      {"second point ends it", "1.2.3", {Geo("   1.20000", "")}},
      // The rest of a value longer than the field is dropped up to the separator.
      {"long number, then the next value", "1234567890123,7", {Geo("**********", "   7.00000")}},
      {"ten bytes then the separator", "52.3702157,4.8951679", {Geo("  52.37022", "   4.89517")}},
      // A tab is not skipped as a space, but the conversion skips it inside the ten bytes.
      {"tab before a number", "\t52.5", {Geo("  52.50000", "")}},
      {"tabs count toward the width", "\t\t\t\t\t\t\t\t52,1", {Geo("  52.00000", "   1.00000")}},
      {"tabs push digits past the width", "\t\t\t\t\t\t\t\t\t52,1", {Geo("   5.00000", "   1.00000")}},
  };
}

std::vector<ParseCase> LineCases() {
  const std::string line = "52.5,4.5,\"Delft\",x";
  const std::string record = Geo("  52.50000", "   4.50000", "Delft", "x");
  const std::string blank = Geo(kZero, "");
  return {
      {"empty text", "", {}},
      {"a lone 0x1A", "\x1A", {}},
      {"final CR LF", line + "\r\n" + line + "\r\n", {record, record}},
      {"final CR LF and 0x1A", line + "\r\n" + line + "\r\n\x1A", {record, record}},
      {"last line without line end", line + "\r\n" + line, {record, record}},
      {"last line ended by 0x1A", line + "\x1A", {record}},
      {"empty line first", "\r\n" + line, {blank, record}},
      {"two CR LF at the end", line + "\r\n\r\n", {record, blank}},
      {"spaces only at the end", line + "\r\n   ", {record, blank}},
      {"a line of spaces", "     \r\n" + line, {blank, record}},
      {"one number", "52.5", {Geo("  52.50000", "")}},
      {"header line", "latitude,longitude,name,desc", {Geo(kZero, kZero, "name", "desc")}},
      {"values past the last field",
       "1,2,a,b,c,\"d\r\n" + line,
       {Geo("   1.00000", "   2.00000", "a", "b"), record}},
      // Lines also end at a LF alone; a lone CR stays an ordinary byte.
      {"LF line ends", line + "\n" + line + "\n", {record, record}},
      {"LF then 0x1A", line + "\n\x1A", {record}},
      {"mixed line ends", line + "\r\n" + line + "\n" + line, {record, record, record}},
      {"empty LF lines", "\n\n", {blank, blank}},
      {"CR CR LF", "1,2,a\r\r\n", {Geo("   1.00000", "   2.00000", "a\r")}},
      {"lone CR inside a value", "1,2,a\rb,c\r\n", {Geo("   1.00000", "   2.00000", "a\rb", "c")}},
      {"lone CR at the end", "1,2,a\r", {Geo("   1.00000", "   2.00000", "a\r")}},
      {"lone CR ends no number", "5\r,6", {Geo("   5.00000", "   6.00000")}},
      {"LF ends an open delimited value",
       "1,2,\"open\n3,4",
       {Geo("   1.00000", "   2.00000", "open"), Geo("   3.00000", "   4.00000")}},
      {"CR LF ends an open delimited value",
       "1,2,\"open\r\n3",
       {Geo("   1.00000", "   2.00000", "open"), Geo("   3.00000", "")}},
      // A byte-order mark at the very start is no data; anywhere else its bytes are ordinary.
      {"byte-order mark before the first line", "\xEF\xBB\xBF" + line + "\r\n" + line, {record, record}},
      {"byte-order mark alone", "\xEF\xBB\xBF", {}},
      {"byte-order mark and 0x1A", "\xEF\xBB\xBF\x1A", {}},
      {"byte-order mark before a line end", "\xEF\xBB\xBF\r\n", {blank}},
      {"byte-order mark on a later line", line + "\n\xEF\xBB\xBF" "1,2", {record, Geo(kZero, "   2.00000")}},
      {"part of a mark", "\xEF\xBB" "1,2", {Geo(kZero, "   2.00000")}},
  };
}

std::vector<ParseCase> ValueCases() {
  const std::string one = "   1.00000";
  const std::string two = "   2.00000";
  const std::string sixty(60, 'w');
  return {
      {"comma inside delimiters",
       "52.37,4.89,\"Den Haag, NL\",x",
       {Geo("  52.37000", "   4.89000", "Den Haag, NL", "x")}},
      {"bytes after a closing delimiter", "1,2,\"Oslo\" xyz,abc", {Geo(one, two, "Oslo", "abc")}},
      {"doubled delimiter is no escape", "1,2,\"Oslo\"\"s\",x", {Geo(one, two, "Oslo", "x")}},
      {"delimiter never closed", "1,2,\"Oslo, NL, more\r\n", {Geo(one, two, "Oslo, NL, more")}},
      {"never closed, cut at the width", "1,2,\"" + sixty + ",x", {Geo(one, two, sixty.substr(0, 50))}},
      {"delimiter inside an open value", "1,2,Os\"lo,x\"y", {Geo(one, two, "Os\"lo", "x\"y")}},
      {"long values cut",
       "1,2," + sixty + ",abcdefghijkl",
       {Geo(one, two, sixty.substr(0, 50), "abcdefghij")}},
      {"empty values", ",,,", {Geo(kZero, kZero)}},
      {"empty delimited values", "\"\",\"\",\"\",\"\"", {Geo(kZero, kZero)}},
      {"decimal commas split a number", "52,37,4,89", {Geo("  52.00000", "  37.00000", "4", "89")}},
      {"delimited decimal comma is one value", "\"52,37\",1", {Geo("  52.00000", one)}},
      {"delimited number, bytes after", "\"52.5\" junk,7", {Geo("  52.50000", "   7.00000")}},
      // Past its width a delimited number is dropped up to the next separator, even inside the
      // delimiters.
      {"delimited number past the width", "\"1234567890123,4\",x", {Geo("**********", "   4.00000", "x")}},
      {"spaces before values", "  1,  2,   \"  Oslo \" ,  x", {Geo(one, two, "  Oslo ", "x")}},
      {"spaces after an undelimited value", "1,2,Oslo  ,x  ", {Geo(one, two, "Oslo  ", "x  ")}},
      {"tab before a character value", "1,2,\tOslo,\t\"x\"", {Geo(one, two, "\tOslo", "\t\"x\"")}},
      {"0x1A inside values",
       "1,2,a\x1A"
       "b,\x1A\r\n",
       {Geo(one, two,
            "a\x1A"
            "b",
            "\x1A")}},
      {"0x1A before a line end", "1,2,a\x1A\n", {Geo(one, two, "a\x1A")}},
      {"NUL and high bytes",
       std::string("1,2,") + '\0' + "\x80\xFF\xE9,\xC3\xA9",
       {Geo(one, two, std::string("\0\x80\xFF\xE9", 4), "\xC3\xA9")}},
  };
}

TEST(DelimitedParser, NumericValuesOfTheGeocodeTable) { ExpectRecords(GeocodeLayout(), NumberCases()); }
TEST(DelimitedParser, LinesAndTheEndOfTheText) { ExpectRecords(GeocodeLayout(), LineCases()); }
TEST(DelimitedParser, ValuesAndDelimiters) { ExpectRecords(GeocodeLayout(), ValueCases()); }

TEST(DelimitedParser, OtherLayouts) {
  // C(3), N(3,0), C(1): a narrow record where a numeric field is cut and the fields have no decimals.
  const DelimitedLayout narrow = {{{DelimitedFieldKind::kCharacter, 3, 0, 1},
                                   {DelimitedFieldKind::kNumeric, 3, 0, 4},
                                   {DelimitedFieldKind::kCharacter, 1, 0, 7}},
                                  8};
  ExpectRecords(narrow, {
                            {"fits", "abc,12,z", {" abc 12z"}},
                            {"cut", "abcdef,1234,zz", {" abc123z"}},
                            {"negative", "a,-12,", {" a  -12 "}},
                            {"no decimals rounds", "a,9.5", {" a   10 "}},
                        });
  // A table without fields still takes one record per line.
  ExpectRecords({{}, 1}, {{"no fields", "a,b\r\nc\n\x1A", {" ", " "}}});
}

// A source that fails after its bytes: the parse ends there, keeps the line it had and says so.
TEST(DelimitedParser, SourceFailureEndsTheText) {
  bool done = false;
  DelimitedParser parser(
      GeocodeLayout(),
      [&](char* into, std::size_t count) -> std::ptrdiff_t {
        if (done) return -1;
        done = true;
        const std::string text = "1,2,a\r\n3,4,b";
        const std::size_t n = std::min(count, text.size());
        std::memcpy(into, text.data(), n);
        return static_cast<std::ptrdiff_t>(n);
      },
      64);
  std::vector<std::string> images;
  while (parser.Next()) images.push_back(parser.Image());
  EXPECT_TRUE(parser.SourceFailed());
  EXPECT_EQ(images, (std::vector<std::string>{Geo("   1.00000", "   2.00000", "a"),
                                              Geo("   3.00000", "   4.00000", "b")}));
}

TEST(DelimitedFileName, DefaultExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"geo", "geo.txt"},
      {"geo.txt", "geo.txt"},
      {"geo.", "geo."},
      {".txt", ".txt.txt"},
      {"", ".txt"},
      {"data\\geo", "data\\geo.txt"},
      {"data/geo", "data/geo.txt"},
      {"c:geo", "c:geo.txt"},
      {"dir.d/geo", "dir.d/geo.txt"},
      {"dir/geo.csv", "dir/geo.csv"},
      {"a/.b", "a/.b.txt"},
  };
  for (const auto& [name, resolved] : cases) EXPECT_EQ(DelimitedFileName(name), resolved) << name;
}

constexpr std::size_t kGeoHeaderLength = 162;
constexpr std::size_t kGeoRecordLength = 81;

// A workspace in a scratch directory with the geocode table open in work area 3.
class DelimitedImportTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateGeo(); }

  void CreateGeo() {
    SelectArea(workspace_, std::int64_t{3});
    const std::vector<StructureRow> structure = {
        {Value("LATIT"), Value("N"), Value(Number::Integer(10)), Value(Number::Integer(5))},
        {Value("LONGIT"), Value("N"), Value(Number::Integer(10)), Value(Number::Integer(5))},
        {Value("WORD"), Value("C"), Value(Number::Integer(50)), Value(Number::Integer(0))},
        {Value("VARNAME"), Value("C"), Value(Number::Integer(10)), Value(Number::Integer(0))}};
    ASSERT_TRUE(CreateTable(workspace_, "geo", structure, "GEO"));
  }

  // Closes everything and returns the records stored in geo.dbf, checking the layout around them.
  std::vector<std::string> StoredRecords() {
    CloseAll(workspace_);
    const std::string bytes = testing::ReadFile("geo.dbf");
    EXPECT_GE(bytes.size(), kGeoHeaderLength + 1);
    if (bytes.size() < kGeoHeaderLength + 1) return {};
    const std::size_t count = (bytes.size() - kGeoHeaderLength - 1) / kGeoRecordLength;
    EXPECT_EQ(bytes.size(), kGeoHeaderLength + count * kGeoRecordLength + 1) << "whole records only";
    EXPECT_EQ(bytes.back(), '\x1A');
    std::uint32_t header_count = 0;
    std::memcpy(&header_count, bytes.data() + 4, sizeof header_count);  // little-endian host
    EXPECT_EQ(header_count, count);
    std::vector<std::string> records;
    for (std::size_t i = 0; i < count; ++i) {
      records.push_back(bytes.substr(kGeoHeaderLength + i * kGeoRecordLength, kGeoRecordLength));
    }
    return records;
  }

  testing::ScratchDir dir_;
  testing::TestFaults faults_;
  Workspace workspace_{faults_.faults, PosixFiles(), SystemClock()};
};

// The same cases as the parse, now through a file on disk into geo.dbf and back from its bytes.
TEST_F(DelimitedImportTest, StoresOneRecordPerLine) {
  std::vector<ParseCase> cases = NumberCases();
  for (auto more : {LineCases(), ValueCases()}) cases.insert(cases.end(), more.begin(), more.end());
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    CreateGeo();
    testing::WriteFile("geo.txt", c.text);
    EXPECT_TRUE(ImportDelimited(workspace_, "geo"));
    EXPECT_EQ(StoredRecords(), c.records);
  }
  EXPECT_TRUE(faults_.alert.shown.empty());
}

// Binary garbage is content like any other: one whole, unmarked record per line and nothing raised.
TEST_F(DelimitedImportTest, BinaryGarbageAppendsWholeRecords) {
  std::string garbage(256 * 1024, '\0');
  std::uint32_t state = 12345;
  std::size_t lines = 1;
  for (char& byte : garbage) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
    lines += byte == '\n';
  }
  garbage.back() = 'x';  // so that the last line is a line
  testing::WriteFile("garbage.bin", garbage);
  EXPECT_TRUE(ImportDelimited(workspace_, "garbage.bin"));
  const std::vector<std::string> records = StoredRecords();
  EXPECT_EQ(records.size(), lines);
  for (const std::string& record : records) ASSERT_EQ(record[0], ' ');
  EXPECT_TRUE(faults_.alert.shown.empty());
}

TEST_F(DelimitedImportTest, StandsOnTheLastRecordAndLeavesNoTraceOfTheSource) {
  Table* geo = workspace_.CurrentTable();
  ASSERT_NE(geo, nullptr);
  AppendRecordImage(workspace_, Geo("   9.00000", "", "before"));
  testing::WriteFile("places.csv", "1,1,a\r\n2,2,b\r\n3,3,c\r\n\x1A");

  EXPECT_TRUE(ImportDelimited(workspace_, "places.csv"));
  EXPECT_EQ(workspace_.Current(), 3);
  EXPECT_EQ(geo->RecordCount(), 4);
  EXPECT_EQ(geo->RecordNumber(), 4);
  EXPECT_FALSE(geo->AtEof());
  EXPECT_EQ(geo->RecordBytes(), Geo("   3.00000", "   3.00000", "c"));
  EXPECT_EQ(workspace_.OpenTables(), std::vector<Table*>{geo});
  EXPECT_EQ(workspace_.LowestEmptyArea(), 1);
  EXPECT_TRUE(faults_.faults.Calls().Levels().empty());

  // Nothing appended: the position stays where it was.
  geo->MoveTo(2);
  testing::WriteFile("empty.txt", "\x1A");
  EXPECT_TRUE(ImportDelimited(workspace_, "empty"));
  EXPECT_EQ(geo->RecordNumber(), 2);
  EXPECT_EQ(
      StoredRecords(),
      (std::vector<std::string>{Geo("   9.00000", "", "before"), Geo("   1.00000", "   1.00000", "a"),
                                Geo("   2.00000", "   2.00000", "b"), Geo("   3.00000", "   3.00000", "c")}));
}

TEST_F(DelimitedImportTest, OpenFailureNamesTheResolvedFile) {
  struct Case {
    std::string typed;
    std::string shown;
  };
  for (const Case& c :
       std::vector<Case>{{"geo", FailureText("DELIM", kGenOpen, 1001, "geo.txt") + ";(DOS Error 2)"},
                         {"", FailureText("DELIM", kGenOpen, 1001, ".txt") + ";(DOS Error 2)"},
                         {"nodir/geo.txt",
                          FailureText("DELIM", kGenOpen, 1001, "nodir/geo.txt") + ";(DOS Error 3)"}}) {
    SCOPED_TRACE(c.typed);
    faults_.alert.shown.clear();
    faults_.alert.offered.clear();
    faults_.alert.Answer("Default");
    EXPECT_FALSE(ImportDelimited(workspace_, c.typed));
    EXPECT_EQ(faults_.alert.shown, std::vector<std::string>{c.shown});
    EXPECT_EQ(faults_.alert.offered, (std::vector<std::vector<std::string>>{{"Quit", "Retry", "Default"}}));
    EXPECT_EQ(workspace_.Current(), 3);
  }
  EXPECT_EQ(StoredRecords(), std::vector<std::string>{});
}

// An alert that puts the missing file in place before answering Retry, as a user would.
class CreatingAlert : public Alert {
 public:
  int Show(std::string_view, const std::vector<std::string>& buttons) override {
    ++shown;
    testing::WriteFile("geo.txt", "52.5,4.5");
    return static_cast<int>(std::find(buttons.begin(), buttons.end(), "Retry") - buttons.begin()) + 1;
  }
  int shown = 0;
};

TEST(DelimitedImport, RetryOpensAgain) {
  testing::ScratchDir dir;
  CreatingAlert alert;
  std::string errors;
  Faults faults(alert, [&](std::string_view text) { errors.append(text); });
  Workspace workspace(faults, PosixFiles(), SystemClock());
  ASSERT_TRUE(CreateTable(
      workspace, "geo", {{Value("LATIT"), Value("N"), Value(Number::Integer(10)), Value(Number::Integer(5))}},
      "GEO"));
  EXPECT_TRUE(ImportDelimited(workspace, "geo"));
  EXPECT_EQ(alert.shown, 1);
  EXPECT_EQ(workspace.CurrentTable()->RecordCount(), 1);
}

// A typed name is held in the screen's code page (0x81 is u with diaeresis); the file system knows the file by
// the name's UTF-8 spelling, and the alert shows the name as typed.
TEST_F(DelimitedImportTest, TypedNameBeyondAsciiReachesTheFileSystemInUtf8) {
  faults_.alert.Answer("Default");
  EXPECT_FALSE(ImportDelimited(workspace_, "\x81" "berall"));
  EXPECT_EQ(faults_.alert.shown,
            std::vector<std::string>{FailureText("DELIM", kGenOpen, 1001, "\x81" "berall.txt") + ";(DOS Error 2)"});
  testing::WriteFile("z\xc3\xbcrich.txt", "52.5,4.5,Z\xc3\xbcrich\r\n");
  EXPECT_TRUE(ImportDelimited(workspace_, "z\x81rich"));
  EXPECT_EQ(StoredRecords(), std::vector<std::string>{Geo("  52.50000", "   4.50000", "Z\xc3\xbcrich")});
}

// An answer not found as named is read under the one name that differs from it only in case; where several do,
// the alert names them as it names the answer, in the screen's code page.
TEST_F(DelimitedImportTest, AnAnswerNamedInAnotherCaseIsFound) {
  testing::WriteFile("Z\xc3\xbcRICH.TXT", "52.5,4.5,Z\xc3\xbcrich\r\n");
  EXPECT_TRUE(ImportDelimited(workspace_, "z\x81rich"));
  EXPECT_EQ(StoredRecords(), std::vector<std::string>{Geo("  52.50000", "   4.50000", "Z\xc3\xbcrich")});
  EXPECT_TRUE(faults_.alert.shown.empty());

  CreateGeo();
  testing::WriteFile("Z\xc3\xbcrich.TXT", "52.5,4.5,Z\xc3\xbcrich\r\n");
  faults_.alert.Answer("Default");
  EXPECT_FALSE(ImportDelimited(workspace_, "z\x81rich"));
  EXPECT_EQ(faults_.alert.shown, std::vector<std::string>{FailureText("DELIM", kGenOpen, 1001, "z\x81rich.txt") +
                                                          ";(found as Z\x81RICH.TXT and Z\x81rich.TXT)"});
}

// A name from the command line is already the file system's spelling; failures show it as it would show typed,
// or as given when the screen's code page lacks one of its characters.
TEST_F(DelimitedImportTest, NameInTheFileSystemsSpellingReachesItUnchanged) {
  faults_.alert.Answer("Default");
  faults_.alert.Answer("Default");
  EXPECT_FALSE(ImportDelimited(workspace_, "\xc3\xbc" "ber", NameSpelling::kFileSystem));
  EXPECT_FALSE(ImportDelimited(workspace_, "\xe5\x8c\x97", NameSpelling::kFileSystem));
  EXPECT_EQ(faults_.alert.shown,
            (std::vector<std::string>{FailureText("DELIM", kGenOpen, 1001, "\x81" "ber.txt") + ";(DOS Error 2)",
                                      FailureText("DELIM", kGenOpen, 1001, "\xe5\x8c\x97.txt") + ";(DOS Error 2)"}));
  testing::WriteFile("z\xc3\xbcrich.txt", "52.5,4.5,Z\r\n");
  EXPECT_TRUE(ImportDelimited(workspace_, "z\xc3\xbcrich", NameSpelling::kFileSystem));
  EXPECT_EQ(StoredRecords(), std::vector<std::string>{Geo("  52.50000", "   4.50000", "Z")});
}

// A folder is no file another program holds: passing it over silently would leave an empty map.
TEST_F(DelimitedImportTest, FolderIsAMissingFile) {
  ASSERT_EQ(::mkdir("geo.txt", 0755), 0);
  faults_.alert.Answer("Default");
  EXPECT_FALSE(ImportDelimited(workspace_, "geo"));
  EXPECT_EQ(faults_.alert.shown,
            std::vector<std::string>{FailureText("DELIM", kGenOpen, 1001, "geo.txt") + ";(DOS Error 2)"});
  EXPECT_EQ(StoredRecords(), std::vector<std::string>{});
}

TEST_F(DelimitedImportTest, QuitReportsTheImportLevels) {
  struct Case {
    std::string name;
    int area;  // the work area current at the call
    std::string report;
  };
  const std::vector<Case> cases = {
      {"no table", 5, "\r\n" + FailureText("DBCMD", kGenNoWorkarea, 2001, "APPEND FROM")},
      {"missing file", 3, "\r\n" + FailureText("DELIM", kGenOpen, 1001, "missing.txt") + " (DOS Error 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    faults_.errors.clear();
    SelectArea(workspace_, std::int64_t{c.area});
    CallGuard caller(faults_.faults.Calls(), "TAMBRIX", 113);
    faults_.alert.Answer("Quit");
    try {
      ImportDelimited(workspace_, "missing");
      ADD_FAILURE() << "Quit must end the program";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 1);
    }
    EXPECT_EQ(faults_.errors, c.report +
                                  "\r\nCalled from __DBAPP(0)  \r\nCalled from __DBDELIM(0)  "
                                  "\r\nCalled from TAMBRIX(113)  ");
    EXPECT_EQ(workspace_.Current(), c.area);
  }
  // Without a table nothing was offered but Quit.
  EXPECT_EQ(faults_.alert.offered.front(), std::vector<std::string>{"Quit"});
}

// A read that fails in the middle of the file: the lines read whole before it stay, the one it cut short is
// not appended, and the failure is shown with default as the only way on.
TEST(DelimitedImport, AFailedReadKeepsTheLinesReadWhole) {
  const std::string line = "1234567\r\n";
  const std::size_t whole_lines = DelimitedParser::kBufferSize / line.size();  // the rest comes in the second read
  for (const std::string answer : {"Default", "Quit"}) {
    SCOPED_TRACE(answer);
    testing::ScratchDir dir;
    testing::TestFaults faults;
    faults.alert.Answer(answer);
    testing::FaultyFiles files;
    files.FailCallOf(testing::FileCall::kRead, "geo.txt", 2, {EIO});
    Workspace workspace(faults.faults, files, SystemClock());
    ASSERT_TRUE(CreateTable(
        workspace, "geo", {{Value("LATIT"), Value("N"), Value(Number::Integer(10)), Value(Number::Integer(5))}},
        "GEO"));
    std::string text;
    for (std::size_t i = 0; i < whole_lines + 100; ++i) text += line;
    testing::WriteFile("geo.txt", text);
    if (answer == "Default") {
      EXPECT_FALSE(ImportDelimited(workspace, "geo"));
      EXPECT_EQ(workspace.CurrentTable()->RecordCount(), static_cast<std::int64_t>(whole_lines));
    } else {
      EXPECT_THROW(ImportDelimited(workspace, "geo"), ProgramEnd);
      const std::string report = "\r\n" + FailureText("DELIM", kGenRead, 1010, "geo.txt") + " (DOS Error 31)\r\n";
      EXPECT_EQ(faults.errors.substr(0, report.size()), report);
    }
    EXPECT_TRUE(files.Injected());
    EXPECT_EQ(faults.alert.shown,
              std::vector<std::string>{FailureText("DELIM", kGenRead, 1010, "geo.txt") + ";(DOS Error 31)"});
    EXPECT_EQ(faults.alert.offered, (std::vector<std::vector<std::string>>{{"Quit", "Default"}}));
  }
}

// Every line a record of the whole line, for imports that read their text as lines.
class WholeLines : public LineReading {
 public:
  Then Prepare(TextLines& text, const DelimitedLayout&, const std::string&) override {
    while (text.Next()) {
    }
    return Then::kAppend;
  }
  bool ImageOf(std::string_view line, std::string& image) override {
    image.replace(1, std::min(line.size(), image.size() - 1), line.substr(0, image.size() - 1));
    return true;
  }
};

// SIGTERM while a line of many chunks is read: the import ends at the next chunk, not at the line's end.
TEST(LineImport, TerminationEndsItInsideALongLine) {
  testing::ScratchDir dir;
  testing::TestFaults faults;
  testing::FaultyFiles files;
  Workspace workspace(faults.faults, files, SystemClock());
  ASSERT_TRUE(CreateTable(workspace, "geo", {{Value("WORD"), Value("C"), Value(Number::Integer(10)), Value(Number::Integer(0))}},
                          "GEO"));
  testing::WriteFile("geo.txt", std::string(40 * TextLines::kChunk, 'x') + "\r\n");
  WholeLines reading;
  RequestTermination(SIGTERM);
  try {
    ImportLines(workspace, "geo.txt", NameSpelling::kFileSystem, reading);
    ADD_FAILURE() << "the import went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 128 + SIGTERM);
  }
  std::size_t reads = 0;
  for (const testing::RecordedCall& call : files.Calls()) reads += call.call == testing::FileCall::kRead;
  EXPECT_LE(reads, 1u);
  EXPECT_EQ(workspace.CurrentTable()->RecordCount(), 0);
}

}  // namespace
}  // namespace tambrix::table
