// Tables as other programs write them: every version byte of this layout, with the memo file its version
// names; binary integer, double, currency and date-and-time fields; the null flags; the later layout that
// is refused; what follows the records; and a table found under its name in another case.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/failure_text.h"
#include "support/faulty_files.h"
#include "table/dbf_fixture.h"
#include "table/names.h"
#include "table/navigation.h"
#include "table/table_file.h"
#include "table/table_test_support.h"
#include "value/any_case_name.h"

namespace tambrix::table {

using namespace tambrix::value;
using testing::FailureText;

namespace {

using testing::DbfBytes;
using testing::DbfOptions;
using testing::FieldSpec;
using testing::ReadFile;
using testing::TableTest;
using testing::WriteFile;

template <typename Number>
std::string Little(Number value) {
  std::string bytes(sizeof value, '\0');
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

const std::vector<std::string> kAllButtons = {"Quit", "Retry", "Default"};

TEST(TableKinds, EveryVersionOfThisLayoutOpensWithTheMemoFileItNames) {
  struct Case {
    unsigned char version;
    const char* memo;  // the memo file's extension, for a table with a memo field
  };
  const std::vector<Case> cases = {
      {0x03, ".dbt"}, {0x04, ".dbt"}, {0x30, ".fpt"}, {0x31, ".fpt"}, {0x32, ".fpt"}, {0x43, ".dbt"},
      {0x7B, ".dbt"}, {0x83, ".dbt"}, {0x8B, ".dbt"}, {0x8E, ".dbt"}, {0xCB, ".dbt"}, {0xF5, ".fpt"},
      {0xFB, ".dbt"}, {0xE5, ".smt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.version));
    TableTest t;
    WriteFile("plain.dbf", DbfBytes({{"V", 'N', 4, 0}}, {"   7"}, {.version = c.version}));
    ASSERT_TRUE(UseArea(t.workspace, "plain"));
    EXPECT_EQ(ReadName(t.workspace, "V").Num().integer, 7);

    const std::string memo_table = DbfBytes({{"V", 'N', 4, 0}, {"NOTE", 'M', 10, 0}}, {"   7         1"},
                                            {.version = c.version});
    WriteFile("memo.dbf", memo_table);
    t.Answer("Default");
    EXPECT_FALSE(UseArea(t.workspace, "memo"));
    ASSERT_EQ(t.Alert().shown.size(), 1u);
    EXPECT_EQ(t.Alert().shown[0],
              FailureText("DBFNTX", kGenOpen, 1002, std::string("memo") + c.memo) + ";(DOS Error 2)");
    WriteFile(std::string("memo") + c.memo, std::string(512, '\0'));
    ASSERT_TRUE(UseArea(t.workspace, "memo"));
    EXPECT_EQ(ReadName(t.workspace, "V").Num().integer, 7);
    EXPECT_EQ(t.Alert().shown.size(), 1u);
  }
}

// A binary field named by its type letter. (Built by a function: GCC 12 at -O3 takes the name of such a field,
// brace-initialized inside a table of cases, for uninitialized.)
FieldSpec Binary(char type, int width, int decimals = 0) { return {std::string(1, type), type, width, decimals}; }

// Each value as the numeric field that holds every value of its kind reads it: an integer as N 11 0, a
// double as N 20 and its decimals, a currency as N 20 4; a date and time as the date field of its day.
TEST(TableKinds, BinaryFieldsReadAsNumbersAndDates) {
  struct Case {
    const char* label;
    FieldSpec field;
    std::string bytes;
    Number number;         // for a numeric field
    std::string text = {};  // for a date and time
  };
  const std::vector<Case> cases = {
      {"integer", Binary('I', 4), Little<std::int32_t>(12), Number::Integer(12, 11)},
      {"negative integer", Binary('I', 4), Little<std::int32_t>(-7), Number::Integer(-7, 11)},
      {"largest integer", Binary('I', 4), Little<std::int32_t>(2147483647), Number::Integer(2147483647, 11)},
      {"zero integer", Binary('I', 4), std::string(4, '\0'), Number::Integer(0, 11)},
      // Bytes that read as the text "   0" hold a large integer, not a zero.
      {"integer of text bytes", Binary('I', 4), "   0", Number::Integer(0x30202020, 11)},
      {"whole double", Binary('B', 8, 0), Little<double>(12.0), Number::Integer(12, 20)},
      {"fractional double", Binary('B', 8, 0), Little<double>(2.5), Number::Real(2.5, 20, 0)},
      {"double with decimals", Binary('B', 8, 3), Little<double>(2.5), Number::Real(2.5, 16, 3)},
      {"currency", Binary('Y', 8), Little<std::int64_t>(12345678), Number::Real(1234.5678, 15, 4)},
      {"negative currency", Binary('Y', 8), Little<std::int64_t>(-5), Number::Real(-0.0005, 15, 4)},
      {"date and time", Binary('T', 8), Little<std::int32_t>(2451545) + Little<std::int32_t>(43200000), {},
       "20000101"},
      {"leap day", Binary('T', 8), Little<std::int32_t>(2460370) + Little<std::int32_t>(0), {}, "20240229"},
      {"no date", Binary('T', 8), std::string(8, '\0'), {}, "        "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TableTest t;
    WriteFile("kinds.dbf", DbfBytes({c.field, {"AFTER", 'C', 2}}, {" " + c.bytes + "ok"}, {.version = 0x30}));
    ASSERT_TRUE(UseArea(t.workspace, "kinds"));
    const Value value = ReadName(t.workspace, c.field.name);
    if (!c.text.empty()) {
      ASSERT_TRUE(value.IsString());
      EXPECT_EQ(value.Str(), c.text);
    } else {
      ASSERT_TRUE(value.IsNumber());
      const Number& got = value.Num();
      EXPECT_EQ(got.is_integer, c.number.is_integer);
      EXPECT_EQ(got.AsDouble(), c.number.AsDouble());
      EXPECT_EQ(got.width, c.number.width);
      EXPECT_EQ(got.decimals, c.number.decimals);
    }
    EXPECT_EQ(ReadName(t.workspace, "AFTER").Str(), "ok");
  }
}

// A binary field of another width than its kind's holds no value of that kind: the table is damaged. (A B
// field of another width than a double's is the binary memo field of the earlier kinds.)
TEST(TableKinds, BinaryFieldOfAnotherWidthIsCorruption) {
  for (const FieldSpec& field : std::vector<FieldSpec>{{"I", 'I', 8}, {"Y", 'Y', 4}, {"T", 'T', 4}}) {
    SCOPED_TRACE(field.type);
    TableTest t;
    WriteFile("t.dbf", DbfBytes({field}, {std::string(1 + field.width, ' ')}, {.version = 0x30}));
    t.Answer("Default");
    EXPECT_FALSE(UseArea(t.workspace, "t"));
    ASSERT_EQ(t.Alert().shown.size(), 1u);
    EXPECT_EQ(t.Alert().shown[0], FailureText("DBFNTX", kGenCorruption, 1012, "t.dbf"));
  }
  TableTest t;
  WriteFile("t.dbf", DbfBytes({{"BLOB", 'B', 10}}, {"           "}, {.version = 0x8B}));
  t.Answer("Default");
  EXPECT_FALSE(UseArea(t.workspace, "t"));
  ASSERT_EQ(t.Alert().shown.size(), 1u);
  EXPECT_EQ(t.Alert().shown[0], FailureText("DBFNTX", kGenOpen, 1002, "t.dbt") + ";(DOS Error 2)");
  WriteFile("t.dbt", std::string(512, '\0'));
  EXPECT_TRUE(UseArea(t.workspace, "t"));
}

// A walk down a binary column decodes every value: bytes that look like the text of a zero are none.
TEST(TableKinds, AWalkDownABinaryColumnDecodesEveryValue) {
  TableTest t;
  const std::vector<std::string> values = {std::string(4, '\0'), Little<std::int32_t>(-3), "   0",
                                           Little<std::int32_t>(5)};
  std::vector<std::string> records;
  for (const std::string& value : values) records.push_back(" " + value);
  WriteFile("walk.dbf", DbfBytes({{"V", 'I', 4}}, records, {.version = 0x30}));
  ASSERT_TRUE(UseArea(t.workspace, "walk"));
  Table& table = *t.workspace.CurrentTable();
  const FieldIndex index = table.FindField("V").value();
  const std::optional<Table::WalkStop> first = table.NextPositive(1, index);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->record, 3);
  EXPECT_EQ(table.NextPositive(4, index)->record, 4);
}

// The null flags are no field a name reads; a field whose bit is set reads as a blank field of its kind,
// wherever it is read (a read by name, a pass over a column), and a walk down it reads it with its record.
TEST(TableKinds, NullFlagsAreSkippedAndTheirBitsHonoured) {
  constexpr int kNullable = 0x02;
  const std::vector<FieldSpec> fields = {{"NAME", 'C', 5, 0, kNullable},
                                         {"COUNT", 'N', 4, 0, kNullable},
                                         {"SOLID", 'C', 3},
                                         {"BIG", 'I', 4, 0, kNullable},
                                         {"_NullFlags", '0', 1, 0, 0x05}};
  // NAME is bit 0, COUNT bit 1, BIG bit 2.
  auto record = [](const std::string& name, const std::string& count, std::int32_t big, char flags) {
    return " " + name + count + "abc" + Little<std::int32_t>(big) + std::string(1, flags);
  };
  const std::vector<std::string> records = {record("Paris", "  12", 40, 0), record("Rome ", "   9", 50, 0x03),
                                            record("Oslo ", "   8", 60, 0x04)};
  TableTest t;
  WriteFile("nulls.dbf", DbfBytes(fields, records, {.version = 0x30}));
  ASSERT_TRUE(UseArea(t.workspace, "nulls"));
  Table& table = *t.workspace.CurrentTable();
  EXPECT_EQ(table.Fields().size(), 4u);
  EXPECT_FALSE(table.FindField("_NULLFLAGS").has_value());
  ASSERT_TRUE(table.NullFlags().has_value());
  EXPECT_EQ(table.NullFlags()->offset, 17);
  EXPECT_EQ(table.RecordLength(), 18u);

  struct Row {
    std::string name;
    std::int64_t count;
    std::int64_t big;
  };
  const std::vector<Row> expected = {{"Paris", 12, 40}, {"     ", 0, 50}, {"Oslo ", 8, 0}};
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    Goto(t.workspace, static_cast<std::int64_t>(k + 1));
    EXPECT_EQ(ReadName(t.workspace, "NAME").Str(), expected[k].name);
    EXPECT_EQ(ReadName(t.workspace, "COUNT").Num().integer, expected[k].count);
    EXPECT_EQ(ReadName(t.workspace, "COUNT").Num().width, 4);
    EXPECT_EQ(ReadName(t.workspace, "BIG").Num().integer, expected[k].big);
    EXPECT_EQ(ReadName(t.workspace, "SOLID").Str(), "abc");
  }
  std::vector<std::string> names;
  EXPECT_TRUE(table.ForEachFieldBytes(table.FindField("NAME").value(),
                                      [&](std::string_view bytes) { names.emplace_back(bytes); }));
  EXPECT_EQ(names, (std::vector<std::string>{"Paris", "     ", "Oslo "}));
  EXPECT_FALSE(table.NextPositive(1, table.FindField("COUNT").value()).has_value());

  // A second null flags field says nothing that could be read: the table is damaged.
  std::vector<FieldSpec> twice = fields;
  twice.push_back({"_NullFlags", '0', 1, 0, 0x05});
  WriteFile("twice.dbf", DbfBytes(twice, {records[0] + std::string(1, '\0')}, {.version = 0x30}));
  t.Answer("Default");
  EXPECT_FALSE(UseArea(t.workspace, "twice"));
  ASSERT_EQ(t.Alert().shown.size(), 1u);
  EXPECT_EQ(t.Alert().shown[0], FailureText("DBFNTX", kGenCorruption, 1012, "twice.dbf"));
}

// The later layout: 68 header bytes, then descriptors of 48 bytes (a 32-byte name, the type letter, the
// width, the decimals).
std::string LaterLayoutTable(unsigned char version) {
  std::string bytes(68, '\0');
  bytes[0] = static_cast<char>(version);
  const std::size_t header_length = 68 + 2 * 48 + 1;
  bytes[8] = static_cast<char>(header_length & 0xFF);
  bytes[9] = static_cast<char>(header_length >> 8);
  bytes[10] = 1 + 10 + 4;
  bytes.replace(32, 8, "DBWINUS0");
  for (const auto& [name, letter, width] : {std::tuple{"WORD", 'C', 10}, std::tuple{"COUNT", 'N', 4}}) {
    std::string descriptor(48, '\0');
    descriptor.replace(0, std::strlen(name), name);
    descriptor[32] = letter;
    descriptor[33] = static_cast<char>(width);
    bytes += descriptor;
  }
  bytes += '\x0D';
  bytes += " Paris        3\x1A";
  return bytes;
}

TEST(TableKinds, TheLaterLayoutIsRefusedWithItsOwnText) {
  const std::string text = "Error DBFNTX/1013  Table layout not supported: t.dbf;(dBase 7: save it as dBase III or IV)";
  for (const unsigned char version : {0x04, 0x8C}) {
    SCOPED_TRACE(static_cast<int>(version));
    TableTest t;
    const std::string bytes = LaterLayoutTable(version);
    WriteFile("t.dbf", bytes);
    t.Answer("Retry");
    t.Answer("Default");
    EXPECT_FALSE(UseArea(t.workspace, "t"));
    ASSERT_EQ(t.Alert().shown.size(), 2u);
    EXPECT_EQ(t.Alert().shown[0], text);
    EXPECT_EQ(t.Alert().offered[0], kAllButtons);
    EXPECT_EQ(ReadFile("t.dbf"), bytes);
  }
  // A table of version 0x04 in this layout is read; 0x8C in this layout is no table this program knows.
  TableTest t;
  WriteFile("four.dbf", DbfBytes({{"V", 'N', 4, 0}}, {"   7"}, {.version = 0x04}));
  ASSERT_TRUE(UseArea(t.workspace, "four"));
  EXPECT_EQ(ReadName(t.workspace, "V").Num().integer, 7);
  WriteFile("eight.dbf", DbfBytes({{"V", 'N', 4, 0}}, {"   7"}, {.version = 0x8C}));
  t.Answer("Default");
  EXPECT_FALSE(UseArea(t.workspace, "eight"));
  ASSERT_EQ(t.Alert().shown.size(), 1u);
  EXPECT_EQ(t.Alert().shown[0], FailureText("DBFNTX", kGenCorruption, 1012, "eight.dbf"));
}

// The records end where an end-of-file byte stands where a record would begin, or where records of zeros
// begin that last to the end; an end-of-file byte inside a record, or none at all, leaves the count the size
// gives.
TEST(TableKinds, AnEndOfFileByteWhereARecordBeginsEndsTheRecords) {
  const std::vector<FieldSpec> fields = {{"W", 'C', 3}};
  const std::vector<std::string> three = {" abc", " def", "*ghi"};
  struct Case {
    const char* label;
    std::string after;  // the bytes after the three records (DbfBytes adds no end-of-file byte)
    std::int64_t count;
  };
  const std::vector<Case> cases = {
      {"end-of-file byte", "\x1A", 3},
      {"padded to a block", "\x1A" + std::string(509, '\0'), 3},
      {"two end-of-file bytes", "\x1A\x1A", 3},
      {"two end-of-file bytes and a record's worth", "\x1A\x1A\x1A\x1A\x1A", 3},
      {"a record after it", "\x1A jkl", 3},
      {"none", "", 3},
      {"a record, then padding", " jkl\x1A\0\0\0\0\0\0", 4},
      {"one inside a record", " j\x1Al", 4},
      {"none, padded to a block with zeros", std::string(508, '\0'), 3},
      {"none, zeros short of a record", std::string(2, '\0'), 3},
      {"a record of zeros, then a record", std::string(4, '\0') + " jkl", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TableTest t;
    WriteFile("t.dbf", DbfBytes(fields, three, {.end_of_file = false}) + c.after);
    ASSERT_TRUE(UseArea(t.workspace, "t"));
    EXPECT_EQ(t.workspace.CurrentTable()->RecordCount(), c.count);
  }
  TableTest t;
  WriteFile("t.dbf", DbfBytes(fields, {}, {.end_of_file = false}) + "\x1A" + std::string(100, '\0'));
  ASSERT_TRUE(UseArea(t.workspace, "t"));
  EXPECT_EQ(t.workspace.CurrentTable()->RecordCount(), 0);
  EXPECT_TRUE(Eof(t.workspace));
}

// A name not found as written is found in another case, with its memo file in that case; the name as
// written goes first; several spellings are named in the failure.
TEST(TableKinds, ATableNotFoundAsNamedIsFoundInAnotherCase) {
  const std::string table = DbfBytes({{"V", 'N', 4, 0}, {"NOTE", 'M', 10, 0}}, {"   7         1"}, {.version = 0x83});
  {
    TableTest t;
    WriteFile("COOCC.DBF", table);
    WriteFile("COOCC.DBT", std::string(512, '\0'));
    ASSERT_TRUE(UseArea(t.workspace, "coocc"));
    EXPECT_EQ(t.workspace.CurrentTable()->Alias(), "COOCC");
    EXPECT_EQ(ReadName(t.workspace, "V").Num().integer, 7);
    EXPECT_TRUE(t.Alert().shown.empty());
  }
  {
    TableTest t;
    WriteFile("Coocc.dbf", DbfBytes({{"V", 'N', 4, 0}}, {"   1"}));
    WriteFile("coocc.dbf", DbfBytes({{"V", 'N', 4, 0}}, {"   2"}));
    ASSERT_TRUE(UseArea(t.workspace, "coocc"));
    EXPECT_EQ(ReadName(t.workspace, "V").Num().integer, 2);
  }
  {
    TableTest t;
    WriteFile("COOCC.DBF", table);
    WriteFile("Coocc.dbf", table);
    t.Answer("Retry");
    t.Answer("Default");
    EXPECT_FALSE(UseArea(t.workspace, "coocc"));
    ASSERT_EQ(t.Alert().shown.size(), 2u);
    EXPECT_EQ(t.Alert().shown[0],
              FailureText("DBFNTX", kGenOpen, 1001, "coocc.dbf") + ";(found as COOCC.DBF and Coocc.dbf)");
    EXPECT_EQ(t.Alert().offered[0], kAllButtons);
  }
}

// A folder that cannot be listed has no other spelling to offer: the file is missing, as before; a retry lists
// it again and finds the table.
TEST(TableKinds, AFolderThatCannotBeListedLeavesTheNameMissing) {
  testing::ScratchDir dir;
  WriteFile("COOCC.DBF", DbfBytes({{"V", 'N', 4, 0}}, {"   7"}));
  testing::FaultyFiles files;
  files.FailCallOf(testing::FileCall::kListFolder, ".", 1, {EIO});
  testing::TestFaults test_faults;
  Workspace workspace(test_faults.faults, files, SystemClock());
  test_faults.alert.Answer("Retry");
  EXPECT_TRUE(UseArea(workspace, "coocc"));
  ASSERT_EQ(test_faults.alert.shown.size(), 1u);
  EXPECT_EQ(test_faults.alert.shown[0], FailureText("DBFNTX", kGenOpen, 1001, "coocc.dbf") + ";(DOS Error 2)");
  EXPECT_TRUE(files.Injected());
  EXPECT_EQ(ReadName(workspace, "V").Num().integer, 7);
  CloseAll(workspace);
}

TEST(AnyCaseName, OtherSpellingsInTheNamesFolder) {
  testing::ScratchDir dir;
  std::filesystem::create_directory("sub");
  for (const char* name : {"sub/GEO.TXT", "sub/Geo.txt", "sub/geo.txt.bak", "sub/geö.txt", "GEO.TXT"}) {
    WriteFile(name, "x");
  }
  EXPECT_EQ(OtherCaseSpellings("sub/geo.txt", PosixFiles()), (std::vector<std::string>{"sub/GEO.TXT", "sub/Geo.txt"}));
  EXPECT_EQ(OtherCaseSpellings("geo.txt", PosixFiles()), std::vector<std::string>{"GEO.TXT"});
  EXPECT_EQ(OtherCaseSpellings("GEO.TXT", PosixFiles()), std::vector<std::string>{});
  EXPECT_EQ(OtherCaseSpellings("missing/geo.txt", PosixFiles()), std::vector<std::string>{});
  EXPECT_EQ(SeveralSpellingsNote({"A", "a", "á"}), "(found as A, a and á)");
}

}  // namespace
}  // namespace tambrix::table
