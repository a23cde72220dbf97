/*
 * Creates DBF tables and assigns to their fields, then compares the result with the exact bytes
 * the file or record should hold. Expected files are put together from a 32-byte header, one
 * 32-byte descriptor per field, a two-byte terminator, the records and a closing 0x1A. One helper
 * takes the two-step route, where the rows of a structure table become the fields of a second
 * table; other tests hand the rows straight to CreateTable. Where a failure alert offers a choice,
 * its answer is queued before the operation that raises it. Several tests read the file again
 * after CloseAll, because the record count in the header is brought up to date at close.
 */
#include "table/table_creation.h"

#include <gtest/gtest.h>

#include "support/failure_text.h"
#include "table/dbf_fixture.h"
#include "table/names.h"
#include "table/navigation.h"
#include "table/table_test_support.h"
#include "value/file.h"

namespace tambrix::table {

using namespace tambrix::value;
using testing::FailureText;

namespace {

using testing::ReadFile;
using testing::TableTest;
using testing::TodayBytes;
using testing::WriteFile;

Value N(std::int64_t value) { return Value(Number::Integer(value)); }

// Sets just the low byte of the count and of both lengths, so it suits values up to 255. The
// header length of 162 used below is 32 + 4 * 32 + 2.
std::string Header(char count, char header_length, char record_length) {
  std::string header(32, '\0');
  header[0] = 0x03;
  header.replace(1, 3, TodayBytes());
  header[4] = count;
  header[8] = header_length;
  header[10] = record_length;
  return header;
}

// The name is padded with NULs, not spaces. The bytes at 16 and 17 are width and decimals for a
// numeric field, but for a character field they can act as one width, low + 256 * high.
std::string Descriptor(const std::string& name, char type, int low, int high) {
  std::string descriptor(32, '\0');
  descriptor.replace(0, name.size(), name);
  descriptor[11] = type;
  descriptor[16] = static_cast<char>(low);
  descriptor[17] = static_cast<char>(high);
  return descriptor;
}

// The run's own steps: temp.dbf with four rows, then geo.dbf from it.
void BuildTempAndGeo(Workspace& workspace) {
  SelectArea(workspace, "3");
  // A failed ASSERT returns from this helper alone, so the calling test would still run on.
  ASSERT_TRUE(CreateStructureExtended(workspace, "temp"));
  const struct {
    const char* name;
    const char* type;
    int len;
    int dec;
  } rows[] = {{"latit", "n", 10, 5}, {"longit", "n", 10, 5}, {"word", "c", 50, -1}, {"varname", "c", 10, -1}};
  for (const auto& row : rows) {
    Append(workspace);
    Replace(workspace, "FIELD_NAME", Value(row.name));
    Replace(workspace, "FIELD_TYPE", Value(row.type));
    Replace(workspace, "FIELD_LEN", N(row.len));
    // A dec of -1 leaves FIELD_DEC blank instead of storing 0. The blank shows as three spaces in
    // temp.dbf and becomes 0 decimals in geo.dbf.
    if (row.dec >= 0) Replace(workspace, "FIELD_DEC", N(row.dec));
  }
  ASSERT_TRUE(CreateFromStructureExtended(workspace, "geo", "temp"));
}

TEST(TableCreation, TempAndGeoByteForByte) {
  TableTest t;
  BuildTempAndGeo(t.workspace);
  const std::string descriptors = Descriptor("FIELD_NAME", 'C', 10, 0) + Descriptor("FIELD_TYPE", 'C', 1, 0) +
                                  Descriptor("FIELD_LEN", 'N', 3, 0) + Descriptor("FIELD_DEC", 'N', 3, 0);
  // A record is 18 bytes: the deletion mark, then 10 + 1 + 3 + 3. The count is already 4 although
  // CloseAll has not run, so building geo.dbf must also have finished temp.dbf's header. The
  // terminator needs an explicit length because its literal contains a NUL.
  const std::string temp = Header(4, static_cast<char>(162), 18) + descriptors + std::string("\x0D\0", 2) +
                           " latit     n 10  5" + " longit    n 10  5" + " word      c 50   " +
                           " varname   c 10   " + "\x1A";
  EXPECT_EQ(temp.size(), 235u);
  EXPECT_EQ(ReadFile("temp.dbf"), temp);

  // Names and types typed in lower case come out in upper case. The record length is 1 + 10 + 10 +
  // 50 + 10 = 81, and with no records the 0x1A follows the 162-byte header directly.
  const std::string geo = Header(0, static_cast<char>(162), 81) + Descriptor("LATIT", 'N', 10, 5) +
                          Descriptor("LONGIT", 'N', 10, 5) + Descriptor("WORD", 'C', 50, 0) +
                          Descriptor("VARNAME", 'C', 10, 0) + std::string("\x0D\0\x1A", 3);
  EXPECT_EQ(geo.size(), 163u);
  EXPECT_EQ(ReadFile("geo.dbf"), geo);
  EXPECT_EQ(t.workspace.CurrentTable()->Alias(), "GEO");
  EXPECT_TRUE(Eof(t.workspace));
  EXPECT_EQ(Recno(t.workspace), 1);
  CloseAll(t.workspace);
  EXPECT_EQ(ReadFile("geo.dbf"), geo);  // nothing appended: nothing written at close
}

TEST(TableCreation, CreateOverExistingFileAndAppendHeaderAtClose) {
  TableTest t;
  // Far longer than the new table, so leftover bytes would show if the old file were not cut.
  WriteFile("geo.dbf", std::string(5000, 'x'));
  BuildTempAndGeo(t.workspace);
  EXPECT_EQ(ReadFile("geo.dbf").size(), 163u);
  Append(t.workspace);
  Replace(t.workspace, "WORD", Value("Amsterdam"));
  Append(t.workspace);
  // Appends do not rewrite the header: it still says 0 records.
  EXPECT_EQ(ReadFile("geo.dbf")[4], 0);
  CloseAll(t.workspace);
  const std::string bytes = ReadFile("geo.dbf");
  ASSERT_EQ(bytes.size(), 162u + 2 * 81 + 1);
  EXPECT_EQ(bytes[4], 2);
  EXPECT_EQ(bytes.back(), '\x1A');
  // WORD starts 21 bytes into the record, after the deletion mark and two numeric fields of 10.
  EXPECT_EQ(bytes.substr(162 + 21, 9), "Amsterdam");
  // The second record was appended but not assigned to, so it is 81 spaces, mark included.
  EXPECT_EQ(bytes.substr(162 + 81), std::string(81, ' ') + "\x1A");
}

TEST(TableCreation, CharacterDecimalsWidenOnlyThroughStructureExtended) {
  TableTest t;
  ASSERT_TRUE(CreateStructureExtended(t.workspace, "s"));
  Append(t.workspace);
  Replace(t.workspace, "FIELD_NAME", Value("note"));
  Replace(t.workspace, "FIELD_TYPE", Value("c"));
  Replace(t.workspace, "FIELD_LEN", N(10));
  Replace(t.workspace, "FIELD_DEC", N(1));
  ASSERT_TRUE(CreateFromStructureExtended(t.workspace, "wide", "s"));
  // Length 10 with 1 decimal is read as 10 + 256 * 1 = 266, while the descriptor keeps the two
  // bytes apart. The same row given to CreateTable below stays 10 wide.
  EXPECT_EQ(t.workspace.CurrentTable()->Fields()[0].width, 266);
  const std::string wide = ReadFile("wide.dbf");
  EXPECT_EQ(wide[32 + 16], 10);
  EXPECT_EQ(wide[32 + 17], 1);

  ASSERT_TRUE(CreateTable(t.workspace, "narrow", {{Value("note"), Value("C"), N(10), N(1)}}, "NARROW"));
  EXPECT_EQ(t.workspace.CurrentTable()->Fields()[0].width, 10);
}

// The blank name comes second, after a valid field, so the whole structure has to be checked
// before the existing file is touched. The refusal is a plain false, with no alert.
TEST(TableCreation, EmptyNameCreatesNothing) {
  TableTest t;
  WriteFile("old.dbf", "keep me");
  EXPECT_FALSE(CreateTable(t.workspace, "old",
                           {{Value("A"), Value("C"), N(3), N(0)}, {Value("  "), Value("C"), N(3), N(0)}}, "OLD"));
  EXPECT_TRUE(t.Alert().shown.empty());
  EXPECT_FALSE(Used(t.workspace));
  EXPECT_EQ(ReadFile("old.dbf"), "keep me");
}

TEST(TableCreation, ArgumentFailures) {
  const std::vector<std::vector<StructureRow>> structures = {
      {{Value("A"), Value("C"), N(3)}},                 // three elements
      {{Value("A"), N(1), N(3), N(0)}},                 // type not a string
      {{Value("A"), Value("N"), N(256), N(0)}},         // numeric width above 255
      {{Value("A"), Value("X"), N(3), N(0)}},           // unaccepted type letter
  };
  // A fresh TableTest per structure keeps the count of one alert tied to that structure.
  for (std::size_t i = 0; i < structures.size(); ++i) {
    SCOPED_TRACE(i);
    TableTest t;
    EXPECT_THROW(CreateTable(t.workspace, "x", structures[i], "X1"), ProgramEnd);
    ASSERT_EQ(t.Alert().shown.size(), 1u);
    EXPECT_EQ(t.Alert().shown[0], FailureText("DBCMD", kGenArgument, 1014, "DBCREATE"));
    EXPECT_EQ(t.Alert().offered[0], std::vector<std::string>{"Quit"});
    EXPECT_FALSE(std::filesystem::exists("x.dbf"));
  }
}

TEST(TableCreation, CreateFailureRetryThenDefault) {
  TableTest t;
  WriteFile("geo.dbf", "held");
  File holder = File::OpenExclusive("geo.dbf", PosixFiles());
  ASSERT_TRUE(holder.IsOpen());
  t.Answer("Retry");
  t.Answer("Default");
  // Counted after the holder is open, so a difference later can come only from a descriptor
  // CreateTable left behind.
  const int descriptors = testing::OpenDescriptorCount();
  EXPECT_FALSE(CreateTable(t.workspace, "geo", {{Value("A"), Value("C"), N(3), N(0)}}, "GEO"));
  // Retry meets the same lock and alerts again; Default then gives up and returns false.
  ASSERT_EQ(t.Alert().shown.size(), 2u);
  EXPECT_EQ(t.Alert().shown[1], FailureText("DBFNTX", kGenCreate, 1004, "geo.dbf") + ";(DOS Error 32)");
  EXPECT_EQ(t.Alert().offered[1], (std::vector<std::string>{"Quit", "Retry", "Default"}));
  EXPECT_FALSE(Used(t.workspace));
  EXPECT_EQ(testing::OpenDescriptorCount(), descriptors);
  EXPECT_EQ(ReadFile("geo.dbf"), "held");
  EXPECT_EQ(t.test_faults.faults.Calls().Levels().size(), 0u);
}

TEST(TableAssignment, StoredBytesAndFailures) {
  struct Case {
    const char* field;
    Value value;
    std::string stored;   // the field's bytes afterwards
    std::string failure;  // the message shown, or empty
  };
  // The two kinds of failure differ in what they leave. 12345.6 with 5 decimals needs 11
  // characters, so the field of 10 is filled with asterisks; a value of the wrong type leaves the
  // earlier contents in place.
  const std::vector<Case> cases = {
      {"LATIT", Value(Number::Real(-999.99999, 10, 5)), "-999.99999", ""},
      {"LATIT", Value(Number::Real(52.3702157, 10, 7)), "  52.37022", ""},
      {"LATIT", Value(Number::Real(12345.6, 10, 1)), "**********",
       FailureText("DBFNTX", kGenDataWidth, 1021, "LATIT")},
      {"LATIT", Value("52"), "   1.00000", FailureText("DBFNTX", kGenDataType, 1020, "LATIT")},
      {"WORD", N(5), "x", FailureText("DBFNTX", kGenDataType, 1020, "WORD")},
      {"VARNAME", Value("abcdefghijkl"), "abcdefghij", ""},
      {"VARNAME", Value("abc"), "abc       ", ""},
      {"FLAG", Value(true), "T", ""},
      {"FLAG", Value(false), "F", ""},
      {"FLAG", Value("F"), "T", FailureText("DBFNTX", kGenDataType, 1020, "FLAG")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + std::string(" ") + c.stored);
    TableTest t;
    ASSERT_TRUE(CreateTable(t.workspace, "geo",
                            {{Value("LATIT"), Value("N"), N(10), N(5)},
                             {Value("WORD"), Value("C"), N(1), N(0)},
                             {Value("VARNAME"), Value("C"), N(10), N(0)},
                             {Value("FLAG"), Value("L"), N(1), N(0)}},
                            "GEO"));
    Append(t.workspace);
    // These starting values make a refused assignment visible: LATIT must still read 1.00000, WORD
    // x and FLAG T.
    Replace(t.workspace, "LATIT", N(1));
    Replace(t.workspace, "WORD", Value("x"));
    Replace(t.workspace, "FLAG", Value(true));
    Table& table = *t.workspace.CurrentTable();
    if (!c.failure.empty()) t.Answer("Default");
    Replace(t.workspace, c.field, c.value);
    if (!c.failure.empty()) {
      ASSERT_EQ(t.Alert().shown.size(), 1u);
      EXPECT_EQ(t.Alert().shown[0], c.failure);
      EXPECT_EQ(t.Alert().offered[0], (std::vector<std::string>{"Quit", "Default"}));
    } else {
      EXPECT_TRUE(t.Alert().shown.empty());
    }
    // FindField matches upper-case names exactly, so the cases must spell their fields that way.
    // The offset counts from the deletion mark at byte 0.
    const Field& field = table.FieldAt(table.FindField(c.field).value());
    const std::string expected = c.stored;
    EXPECT_EQ(table.RecordBytes().substr(static_cast<std::size_t>(field.offset),
                                         static_cast<std::size_t>(field.width)),
              expected);
  }
}

TEST(TableAssignment, AtEndOfFileNothingHappens) {
  TableTest t;
  ASSERT_TRUE(CreateTable(t.workspace, "g", {{Value("LATIT"), Value("N"), N(10), N(5)}}, "GX"));
  // With no record to write to, the assignment is dropped before its type is looked at, so even a
  // string for a numeric field raises no alert.
  Replace(t.workspace, "LATIT", Value("not even the right type"));
  EXPECT_TRUE(t.Alert().shown.empty());
  const Value value = ReadName(t.workspace, "LATIT");
  EXPECT_EQ(value.Num().AsDouble(), 0);
  CloseAll(t.workspace);
  EXPECT_EQ(ReadFile("g.dbf").size(), 32u + 32 + 2 + 1);
}

TEST(TableAssignment, OverflowReadsBackAsZero) {
  TableTest t;
  ASSERT_TRUE(CreateTable(t.workspace, "g", {{Value("LATIT"), Value("N"), N(10), N(5)}}, "GX"));
  Append(t.workspace);
  t.Answer("Default");
  Replace(t.workspace, "LATIT", Value(Number::Real(12345.6, 10, 1)));
  Goto(t.workspace, 1);
  EXPECT_EQ(ReadName(t.workspace, "LATIT").Num().AsDouble(), 0);
  CloseAll(t.workspace);
  // The 12 bytes after the 66-byte header are the mark, ten asterisks and the 0x1A: the file keeps
  // the overflow although the field reads as 0.
  EXPECT_EQ(ReadFile("g.dbf").substr(32 + 32 + 2, 12), " **********\x1A");
}

}  // namespace
}  // namespace tambrix::table
