#include "table/table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/failure_text.h"
#include "support/faulty_files.h"
#include "table/dbf_fixture.h"
#include "table/names.h"
#include "table/navigation.h"
#include "table/table_creation.h"
#include "table/table_test_support.h"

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

// Where the lookup by name finds `name`, as a plain position to compare and print.
std::optional<std::size_t> PositionOf(const Table& table, std::string_view name) {
  const std::optional<FieldIndex> index = table.FindField(name);
  return index ? std::optional(index->Position()) : std::nullopt;
}

const std::vector<FieldSpec> kGeoFields = {
    {"LATIT", 'N', 10, 5}, {"LONGIT", 'N', 10, 5}, {"WORD", 'C', 50, 0}, {"VARNAME", 'C', 10, 0}};

// Each text is padded or cut to its field width, so a record is 1 + 10 + 10 + 50 + 10 = 81 bytes
// whatever is passed. Numbers end up left-aligned, and the reads must accept that.
std::string GeoRecord(const std::string& latit, const std::string& longit, const std::string& word,
                      const std::string& varname = "") {
  auto pad = [](std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
  };
  return " " + pad(latit, 10) + pad(longit, 10) + pad(word, 50) + pad(varname, 10);
}

TEST(TableFileNames, ExtensionAndBaseName) {
  struct Case {
    const char* name;
    const char* file;
    const char* base;
  };
  // An extension counts in the last part of the path alone: the dot in dir.x belongs to a
  // directory, and a backslash separates parts just as a slash does. A leading dot starts a name,
  // not an extension. In a.b.c the last dot decides, which leaves a.b as the base.
  for (const Case& c : std::initializer_list<Case>{{"coocc", "coocc.dbf", "coocc"},
                                                   {"geo.dbf", "geo.dbf", "geo"},
                                                   {"data/geo", "data/geo.dbf", "geo"},
                                                   {"dir.x\\geo", "dir.x\\geo.dbf", "geo"},
                                                   {".hidden", ".hidden.dbf", ".hidden"},
                                                   {"a.b.c", "a.b.c", "a.b"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TableFileName(c.name), c.file);
    EXPECT_EQ(FileBaseName(TableFileName(c.name)), c.base);
  }
}

TEST(TableFileOpen, CountFromFileSizeNotHeader) {
  TableTest t;
  std::vector<std::string> records;
  for (int i = 1; i <= 12; ++i) records.push_back(GeoRecord(std::to_string(i), "", "w"));
  // The header claims 10 records while 12 are written; the open has to go by the size.
  std::string bytes = DbfBytes(kGeoFields, records, {.claimed_count = 10, .end_of_file = false});
  // Adds 40 bytes of a thirteenth record and an end mark. After the header come 12 * 81 + 41 =
  // 1013 bytes, which hold 12 whole records; the rest is not counted.
  bytes += GeoRecord("99", "", "partial").substr(0, 40) + "\x1A";
  WriteFile("coocc.dbf", bytes);
  ASSERT_TRUE(UseArea(t.workspace, "coocc"));
  Table& table = *t.workspace.CurrentTable();
  EXPECT_EQ(table.Alias(), "COOCC");
  EXPECT_EQ(table.RecordCount(), 12);
  EXPECT_EQ(table.RecordLength(), 81u);
  Goto(t.workspace, 12);
  EXPECT_EQ(ReadName(t.workspace, "LATIT").Num().AsDouble(), 12);
  Skip(t.workspace, 1);
  EXPECT_TRUE(Eof(t.workspace));
  EXPECT_EQ(Recno(t.workspace), 13);
}

TEST(TableFileOpen, EveryFieldOfAWideTableIsFoundByName) {
  TableTest t;
  // Hundreds of names share the slots of the name index; a repeated name finds its first field.
  std::vector<FieldSpec> fields;
  std::string record = " ";
  for (int i = 0; i < 300; ++i) {
    fields.push_back({"C" + std::to_string(i), 'N', 4, 0});
    record += "   " + std::to_string(i % 10);
  }
  // A second C7, at position 300. The lookup must go on giving position 7, which the loop below
  // checks among the others.
  fields.push_back({"C7", 'C', 2, 0});
  record += "xx";
  WriteFile("wide.dbf", DbfBytes(fields, {record}));
  ASSERT_TRUE(UseArea(t.workspace, "wide"));
  const Table& table = *t.workspace.CurrentTable();
  for (std::size_t i = 0; i < 300; ++i) EXPECT_EQ(PositionOf(table, "C" + std::to_string(i)), i);
  // The lookup compares whole names in their exact case: neither the prefix C nor the lower-case
  // c1 finds anything.
  for (const char* missing : {"C300", "C", "", "c1", "C01", "WORD"}) {
    EXPECT_EQ(PositionOf(table, missing), std::nullopt) << missing;
  }
  // ReadName, unlike FindField, accepts lower case. Field C123 holds 123 % 10 = 3.
  EXPECT_EQ(ReadName(t.workspace, "c123").Num().integer, 3);
}

TEST(TableFileOpen, TerminatorOnlyHeaderAndLowerCaseNames) {
  TableTest t;
  // A name starts with a space, and a stray x follows its zero byte. What counts ends at the zero
  // byte, loses the space and is put in upper case, which gives WORD. The explicit length of 7
  // keeps the bytes after the zero.
  const std::vector<FieldSpec> fields = {{std::string(" word\0x", 7), 'C', 5, 0}, {"n", 'N', 3, 0}};
  WriteFile("short.dbf", DbfBytes(fields, {" hello 42"}, {.terminator_only = true}));
  WriteFile("full.dbf", DbfBytes(fields, {" hello 42"}));
  // Both files hold the same fields and record and differ in how the header ends, so they must
  // read alike. The second open reuses the area of the first.
  for (const char* name : {"short", "full"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(UseArea(t.workspace, name));
    Table& table = *t.workspace.CurrentTable();
    ASSERT_EQ(table.Fields().size(), 2u);
    EXPECT_EQ(table.Fields()[0].name, "WORD");
    EXPECT_EQ(table.Fields()[1].name, "N");
    // One byte of deletion mark and the five of WORD come before it.
    EXPECT_EQ(table.Fields()[1].offset, 6);
    EXPECT_EQ(ReadName(t.workspace, "word").Str(), "hello");
    EXPECT_EQ(ReadName(t.workspace, "N").Num().integer, 42);
  }
}

TEST(TableFileRead, NumericAttributes) {
  struct Case {
    int width;
    int decimals;
    std::string bytes;
    double value;
    bool is_integer;
    int shown_width;
    int shown_decimals;
  };
  // A field with decimals shows the width left of the point: 10 - 5 - 1 = 4. Without decimals the
  // field width is kept. Blanks and stars read as 0, but as a real with the field's decimals,
  // while 1.5 in a field without decimals stays a real instead of being cut to an integer.
  const std::vector<Case> cases = {
      {10, 5, "  52.37020", 52.3702, false, 4, 5},
      {10, 5, "-122.41941", -122.41941, false, 4, 5},
      {10, 5, "          ", 0, false, 4, 5},
      {10, 5, "**********", 0, false, 4, 5},
      {5, 0, "   12", 12, true, 5, 0},
      {5, 0, "  1.5", 1.5, false, 5, 0},
      {3, 0, " 10", 10, true, 3, 0},
      {3, 2, "1.5", 1.5, false, 10, 2},  // width 3 - 2 - 1 = 0: the default width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.bytes + "]");
    TableTest t;
    WriteFile("n.dbf", DbfBytes({{"V", 'N', c.width, c.decimals}}, {" " + c.bytes}));
    ASSERT_TRUE(UseArea(t.workspace, "n"));
    const Value value = ReadName(t.workspace, "V");
    ASSERT_TRUE(value.IsNumber());
    EXPECT_DOUBLE_EQ(value.Num().AsDouble(), c.value);
    EXPECT_EQ(value.Num().is_integer, c.is_integer);
    EXPECT_EQ(value.Num().width, c.shown_width);
    EXPECT_EQ(value.Num().decimals, c.shown_decimals);
  }
}

TEST(TableFileRead, LogicalAndCharacterBytes) {
  TableTest t;
  // Control, high and zero bytes: a character field must return them untouched and must not stop
  // at the zero. The length of 4 is given because the literal contains a zero itself.
  const std::string odd = std::string("\x01\xFF\0z", 4);
  std::vector<std::string> records;
  // T and Y in either case mean true; F, N, a space and a question mark read as false.
  for (char flag : std::string("TtYyFN ?")) records.push_back(" " + std::string(1, flag) + odd);
  WriteFile("l.dbf", DbfBytes({{"FLAG", 'L', 1, 0}, {"RAW", 'C', 4, 0}}, records));
  ASSERT_TRUE(UseArea(t.workspace, "l"));
  std::string seen;
  while (!Eof(t.workspace)) {
    seen += ReadName(t.workspace, "FLAG").Logical() ? '1' : '0';
    EXPECT_EQ(ReadName(t.workspace, "RAW").Str(), odd);
    Skip(t.workspace, 1);
  }
  EXPECT_EQ(seen, "11110000");
}

// The forward search a walk uses to pass records: it sees each record's value as a read would, stops at the
// first greater than 0, and leaves the pointer and the current record alone; a table that was changed, or a
// field that is not numeric, is not searched this way.
TEST(TableFileRead, NextPositiveStopsAtTheFirstValueAboveZeroWithoutMoving) {
  TableTest t;
  const std::vector<std::string> values = {"   0", "  -3", "    ", "  17", " 0.5", "   0"};
  std::vector<std::string> records;
  for (const std::string& value : values) records.push_back(" " + value + "ab");
  WriteFile("walk.dbf", DbfBytes({{"V", 'N', 4, 0}, {"T", 'C', 2, 0}}, records));
  ASSERT_TRUE(UseArea(t.workspace, "walk"));
  Table& table = *t.workspace.CurrentTable();
  // Puts the pointer on record 2, away from where the searches start and stop, so that any
  // movement would show.
  Goto(t.workspace, 2);
  const FieldIndex index = table.FindField("V").value();

  struct Case {
    std::int64_t first;
    std::int64_t stopped_at;
  };
  // From 1 the search passes 0, -3 and the blank and stops at 17 in record 4. A start that already
  // holds a positive value stops at once, and 0.5 counts as positive. From 6 nothing is left, so
  // the answer is count + 1 = 7. Starting at 0 gives the same as starting at 1.
  for (const Case& c : std::initializer_list<Case>{{1, 4}, {4, 4}, {5, 5}, {6, 7}, {7, 7}, {0, 4}}) {
    SCOPED_TRACE(c.first);
    const std::optional<Table::WalkStop> stop = table.NextPositive(c.first, index);
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(stop->record, c.stopped_at);
    EXPECT_FALSE(stop->terminating);
  }
  EXPECT_EQ(Recno(t.workspace), 2);
  EXPECT_EQ(ReadName(t.workspace, "V").Num().integer, -3);
  EXPECT_FALSE(table.NextPositive(1, table.FindField("T").value()).has_value());

  Replace(t.workspace, "T", Value(std::string("zz")));
  EXPECT_FALSE(table.NextPositive(1, index).has_value());
}

// Each cell as its value is: digits told from 0 without a value made (leading zeros, a zero among others)
// and every other form read as its value, in a field without and with decimals.
TEST(TableFileRead, NextPositiveSeesEveryFormOfCellAsItsValue) {
  const std::vector<std::string> cells = {"   0", "0000", "  00", " 010", "0001", "   1", "9999", " 1 2", "  +5",
                                          "  -0", " -10", " 1.0", "  .0", "    ", "1e3 ", " 0  ", "x   ", "0.01"};
  for (const int decimals : {0, 1}) {
    SCOPED_TRACE(decimals);
    TableTest t;
    std::vector<std::string> records;
    for (const std::string& cell : cells) records.push_back(" " + cell);
    WriteFile("cells.dbf", DbfBytes({{"V", 'N', 4, decimals}}, records));
    ASSERT_TRUE(UseArea(t.workspace, "cells"));
    Table& table = *t.workspace.CurrentTable();
    const FieldIndex index = table.FindField("V").value();
    for (std::size_t k = 0; k < cells.size(); ++k) {
      SCOPED_TRACE(cells[k]);
      const auto record = static_cast<std::int64_t>(k + 1);
      Goto(t.workspace, record);
      const Value value = ReadName(t.workspace, "V");
      const bool above_zero = value.IsNumber() && (value.Num().is_integer ? value.Num().integer > 0
                                                                           : value.Num().real > 0);
      const std::optional<Table::WalkStop> stop = table.NextPositive(record, index);
      ASSERT_TRUE(stop.has_value());
      EXPECT_EQ(stop->record == record, above_zero);
    }
  }
}

// A wide, long table: the walks down its columns read copied slices of neighbouring fields, which end at a
// field boundary and after a budget of records; every walk still sees every record's own bytes, and a read
// of the record it stopped at (from the slice) gives that record's value.
TEST(TableFileRead, NextPositiveAcrossSlicesOfFieldsAndRecords) {
  TableTest t;
  constexpr int kFields = 30;
  constexpr int kRecords = 10000;  // with 30 six-byte fields, more than one slice of records
  // The remainder runs from 0 to 10. Most records subtract 8 in all, so just remainders 9 and 10
  // are positive; records divisible by 97 subtract 3, which lets larger values through. For record
  // 1 and field 0, 31 % 11 = 9 gives 1.
  auto value = [](int record, int field) { return (record * 31 + field * 7) % 11 - 3 - (record % 97 == 0 ? 0 : 5); };
  auto cell = [&](int record, int field) {
    std::string text = std::to_string(value(record, field));
    return std::string(6 - text.size(), ' ') + text;
  };
  std::vector<FieldSpec> fields;
  for (int f = 0; f < kFields; ++f) fields.push_back({"C" + std::to_string(f), 'N', 6, 0});
  std::vector<std::string> records;
  for (int r = 1; r <= kRecords; ++r) {
    std::string record = " ";
    for (int f = 0; f < kFields; ++f) record += cell(r, f);
    records.push_back(record);
  }
  WriteFile("wide.dbf", DbfBytes(fields, records));
  ASSERT_TRUE(UseArea(t.workspace, "wide"));
  Table& table = *t.workspace.CurrentTable();
  // The order jumps ahead and then back to 3 and 0, so a column is also walked again after others
  // have been read.
  for (const int field : {0, 20, 21, 29, 3, 0}) {
    // The bound lets a search start one past the last record. This happens for field 0: record
    // 10000 has 310000 % 11 = 9 and so the value 1, after which first is 10001.
    for (std::int64_t first = 1; first <= kRecords + 1;) {
      SCOPED_TRACE(std::to_string(field) + " from " + std::to_string(first));
      // Finds the answer with a plain loop over the formula, independent of the table; it ends at
      // kRecords + 1 when no positive value is left.
      std::int64_t expected = first;
      while (expected <= kRecords && value(static_cast<int>(expected), field) <= 0) ++expected;
      const std::optional<Table::WalkStop> stop = table.NextPositive(first, FieldIndex(field));
      ASSERT_TRUE(stop.has_value());
      ASSERT_EQ(stop->record, expected);
      if (expected > kRecords) break;
      GoToRecord(t.workspace, table, expected);
      EXPECT_EQ(table.ReadField(FieldIndex(field)).Num().integer, value(static_cast<int>(expected), field));
      first = expected + 1;
    }
  }
}

// Each failure of the open, as the user sees it, and what it leaves behind.
TEST(TableFileOpen, FailureRows) {
  struct Case {
    const char* label;
    std::string bytes;  // empty: no file at all
    const char* name;
    std::string shown;
    std::vector<std::string> buttons;
  };
  const std::string good = DbfBytes({{"A", 'C', 2, 0}}, {" ab"});
  std::string bad_version = good;
  bad_version[0] = 0x02;
  std::string cut_descriptors = good.substr(0, 40);
  std::string bad_type = good;
  bad_type[32 + 11] = 'X';
  std::string empty_name = good;
  empty_name.replace(32, 10, std::string("  \0", 3) + std::string(7, '\0'));
  std::string memo = DbfBytes({{"NOTE", 'M', 10, 0}}, {" 0000000001"}, {.version = 0x83});
  const std::vector<std::string> all = {"Quit", "Retry", "Default"};
  const std::vector<std::string> only_default = {"Quit", "Default"};
  const std::vector<Case> cases = {
      {"missing", "", "coocc", FailureText("DBFNTX", kGenOpen, 1001, "coocc.dbf") + ";(DOS Error 2)", all},
      {"short header", good.substr(0, 20), "t", FailureText("DBFNTX", kGenRead, 1010, "t.dbf"), all},
      {"version byte", bad_version, "t", FailureText("DBFNTX", kGenCorruption, 1012, "t.dbf"), all},
      {"descriptors cut short", cut_descriptors, "t", FailureText("DBFNTX", kGenCorruption, 1012, "t.dbf"), all},
      {"type letter", bad_type, "t", FailureText("DBFNTX", kGenCorruption, 1012, "t.dbf"), only_default},
      {"empty name", empty_name, "t", FailureText("DBFNTX", kGenCorruption, 1012, "t.dbf"), only_default},
      {"memo file missing", memo, "t", FailureText("DBFNTX", kGenOpen, 1002, "t.dbt") + ";(DOS Error 2)", all},
      {"alias illegal", good, "1abc", FailureText("DBCMD", kGenAliasIllegal, 1010, "1ABC"), only_default},
      {"alias reserved", good, "m", FailureText("DBCMD", kGenAliasInUse, 1011, "M"), only_default},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TableTest t;
    if (!c.bytes.empty()) WriteFile(TableFileName(c.name), c.bytes);
    const int descriptors = testing::OpenDescriptorCount();
    const bool retry = c.buttons.size() == 3;
    if (retry) t.Answer("Retry");
    t.Answer("Default");
    EXPECT_FALSE(UseArea(t.workspace, c.name));
    ASSERT_EQ(t.Alert().shown.size(), retry ? 2u : 1u);
    EXPECT_EQ(t.Alert().shown[0], c.shown);
    EXPECT_EQ(t.Alert().offered[0], c.buttons);
    EXPECT_FALSE(Used(t.workspace));
    EXPECT_EQ(testing::OpenDescriptorCount(), descriptors);
    if (!c.bytes.empty()) {
      EXPECT_EQ(ReadFile(TableFileName(c.name)), c.bytes);
    }
  }
}

TEST(TableFileOpen, AliasInUseByAnotherArea) {
  TableTest t;
  WriteFile("t.dbf", DbfBytes({{"A", 'C', 1, 0}}, {}));
  std::filesystem::create_directory("sub");
  WriteFile("sub/t.dbf", DbfBytes({{"A", 'C', 1, 0}}, {}));
  ASSERT_TRUE(UseArea(t.workspace, "t"));
  SelectArea(t.workspace, std::int64_t{2});
  t.Answer("Default");
  EXPECT_FALSE(UseArea(t.workspace, "sub/t"));
  ASSERT_EQ(t.Alert().shown.size(), 1u);
  EXPECT_EQ(t.Alert().shown[0], FailureText("DBCMD", kGenAliasInUse, 1011, "T"));
  EXPECT_FALSE(Used(t.workspace));
}

TEST(TableFileOpen, MemoFileOpenedBesideTable) {
  TableTest t;
  // With this version byte the memo file beside the table is t.fpt, where 0x83 above asked for
  // t.dbt. Reading the memo field returns its ten stored bytes, not text from the memo file.
  WriteFile("t.dbf", DbfBytes({{"NOTE", 'M', 10, 0}}, {" 0000000001"}, {.version = 0xF5}));
  WriteFile("t.fpt", std::string(512, '\0'));
  ASSERT_TRUE(UseArea(t.workspace, "t"));
  EXPECT_EQ(ReadName(t.workspace, "NOTE").Str(), "0000000001");
}

// Any bytes at all: every truncation and a few damaged headers open or fail, never crash, never read past
// the end, and a file only read stays as it was.
TEST(TableFileOpen, DamagedFilesNeverCrashOrChange) {
  const std::string good = DbfBytes(kGeoFields, {GeoRecord("1", "2", "x"), GeoRecord("3", "4", "y")});
  std::vector<std::string> inputs;
  // Cuts the file at steps of seven bytes, from the empty file upwards, so cuts fall in the
  // header, the descriptors and the records.
  for (std::size_t size = 0; size <= good.size(); size += 7) inputs.push_back(good.substr(0, size));
  auto patched = [&](std::size_t at, std::string bytes) {
    std::string copy = good;
    copy.replace(at, bytes.size(), bytes);
    return copy;
  };
  inputs.push_back(patched(8, "\xFF\xFF"));                      // header length past the end
  inputs.push_back(patched(8, std::string("\x20\x00", 2)));      // zero fields
  inputs.push_back(patched(8, std::string("\x00\x00", 2)));      // header length below 32
  inputs.push_back(patched(32 + 16, std::string("\0\0", 2)));    // a width of 0
  inputs.push_back(patched(64 + 32 + 16, "\xFF\xFF"));           // a record longer than the file
  inputs.push_back(patched(32, "\x01\x02\x03"));                 // control bytes in a name
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(i);
    TableTest t;
    WriteFile("d.dbf", inputs[i]);
    // An input may fail with an alert or open without one; the queued answers let a failing open
    // return false instead of ending the program.
    t.Answer("Default", 4);
    if (UseArea(t.workspace, "d")) {
      Table& table = *t.workspace.CurrentTable();
      // Reads all fields of at most two records. That reaches the data behind damaged widths and
      // lengths, where a wrong offset would lead outside the record.
      for (int pass = 0; pass < 2 && !Eof(t.workspace); ++pass) {
        for (std::size_t f = 0; f < table.Fields().size(); ++f) table.ReadField(FieldIndex(f));
        Skip(t.workspace, 1);
      }
    }
    CloseAll(t.workspace);
    EXPECT_EQ(ReadFile("d.dbf"), inputs[i]);
  }
}

TEST(TableFileClose, ReadOnlyUseWritesNothing) {
  TableTest t;
  // The header claims 7 records while the file holds 2, so a close that corrected the count would
  // change the bytes.
  const std::string bytes =
      DbfBytes(kGeoFields, {GeoRecord("1", "2", "x"), GeoRecord("3", "4", "y")}, {.claimed_count = 7});
  WriteFile("coocc.dbf", bytes);
  struct stat before {};
  ::stat("coocc.dbf", &before);
  ASSERT_TRUE(UseArea(t.workspace, "coocc"));
  while (!Eof(t.workspace)) {
    ReadName(t.workspace, "WORD");
    Skip(t.workspace, 1);
  }
  Goto(t.workspace, 1);
  CloseAll(t.workspace);
  struct stat after {};
  ::stat("coocc.dbf", &after);
  EXPECT_EQ(ReadFile("coocc.dbf"), bytes);
  // Equal bytes alone would not reveal a rewrite with the same contents; the modification time,
  // compared down to the nanosecond, does.
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

// A table this program wrote is committed after its last write and before its close, so that a power cut
// after the run finds it whole; one only read is never committed (nothing of it could be lost). A commit
// that fails is the table's write error, as a failed close of a written table is.
TEST(TableFileClose, AWrittenTableIsCommittedBeforeItsClose) {
  struct Case {
    std::string name;
    void (*use)(Workspace&);
    bool committed;
  };
  const std::vector<Case> cases = {
      {"only read", [](Workspace& w) { ReadName(w, "WORD"); }, false},
      {"a record changed", [](Workspace& w) { Replace(w, "WORD", Value("Utrecht")); }, true},
      {"a record appended", [](Workspace& w) { Append(w); }, true},
  };
  for (const bool commit_fails : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (commit_fails ? ", the commit failing" : ""));
      testing::ScratchDir dir;
      testing::TestFaults faults;
      testing::FaultyFiles files;
      if (commit_fails) files.FailCallOf(testing::FileCall::kCommit, "geo.dbf", 1, {EIO});
      Workspace workspace(faults.faults, files, SystemClock());
      WriteFile("geo.dbf", DbfBytes(kGeoFields, {GeoRecord("1", "2", "x")}));
      ASSERT_TRUE(UseArea(workspace, "geo"));
      c.use(workspace);
      if (commit_fails && c.committed) {
        EXPECT_THROW(CloseAll(workspace), ProgramEnd);
        EXPECT_EQ(faults.alert.shown,
                  std::vector<std::string>{FailureText("DBFNTX", kGenWrite, 1011, "geo.dbf") + ";(DOS Error 31)"});
        continue;
      }
      CloseAll(workspace);
      EXPECT_EQ(faults.alert.shown, std::vector<std::string>{});
      std::vector<testing::FileCall> after_last_write;
      for (const testing::RecordedCall& call : files.Calls()) {
        if (call.call == testing::FileCall::kWrite || call.call == testing::FileCall::kCut) after_last_write.clear();
        if (call.call == testing::FileCall::kCommit || call.call == testing::FileCall::kClose) {
          after_last_write.push_back(call.call);
        }
      }
      const std::vector<testing::FileCall> committed = {testing::FileCall::kCommit, testing::FileCall::kClose};
      const std::vector<testing::FileCall> closed = {testing::FileCall::kClose};
      EXPECT_EQ(after_last_write, c.committed ? committed : closed);
    }
  }
}

TEST(TableFileLock, HeldFileIsRefusedSilentlyAndHoldsOthersOff) {
  TableTest t;
  const std::string bytes = DbfBytes({{"A", 'C', 1, 0}}, {" a"});
  WriteFile("coocc.dbf", bytes);
  {
    File other = File::OpenExclusive("coocc.dbf", PosixFiles());
    ASSERT_TRUE(other.IsOpen());
    EXPECT_FALSE(UseArea(t.workspace, "coocc"));
    EXPECT_TRUE(t.Alert().shown.empty());
    EXPECT_FALSE(Used(t.workspace));
  }
  ASSERT_TRUE(UseArea(t.workspace, "coocc"));
  File second = File::OpenExclusive("coocc.dbf", PosixFiles());
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(second.LastError(), 32);
  // Creating over a held file is refused before anything is cut.
  SelectArea(t.workspace, std::int64_t{2});
  t.Answer("Default");
  EXPECT_FALSE(CreateStructureExtended(t.workspace, "coocc"));
  ASSERT_EQ(t.Alert().shown.size(), 1u);
  EXPECT_EQ(t.Alert().shown[0], FailureText("DBFNTX", kGenCreate, 1004, "coocc.dbf") + ";(DOS Error 32)");
  EXPECT_FALSE(Used(t.workspace));
  CloseAll(t.workspace);
  EXPECT_EQ(ReadFile("coocc.dbf"), bytes);
}

// Root may write anything; the refusals of a read-only file are seen from a child that gave up root.
TEST(TableFileLock, ReadOnlyFileAsUnprivilegedUser) {
  testing::ScratchDir dir;
  const std::string bytes = DbfBytes({{"A", 'C', 1, 0}}, {" a"});
  WriteFile("ro.dbf", bytes);
  ::chmod("ro.dbf", 0444);
  ::chmod(dir.Path().c_str(), 0777);
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to change users";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = 0;
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(90);
    testing::TestFaults faults;
    Workspace workspace(faults.faults, PosixFiles(), SystemClock());
    if (UseArea(workspace, "ro")) status |= 1;          // refused with 32: default without a word
    if (!faults.alert.shown.empty()) status |= 2;
    faults.alert.Answer("Default");
    if (CreateStructureExtended(workspace, "ro")) status |= 4;  // a create failure is always shown
    if (faults.alert.shown.size() != 1 ||
        faults.alert.shown[0] != FailureText("DBFNTX", kGenCreate, 1004, "ro.dbf") + ";(DOS Error 5)") {
      status |= 8;
    }
    ::_exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile("ro.dbf"), bytes);
}

}  // namespace
}  // namespace tambrix::table

namespace tambrix::table {
namespace {

// A full disk refuses the k-th write: the program ends (Quit), and the table then closed must claim no
// record the file does not wholly hold. (A write cut short inside a record leaves a part that the count by
// whole records leaves out the same way.)
TEST(TableFileClose, AfterAFailedWriteTheHeaderCountsTheWholeRecordsTheFileHolds) {
  {
    for (std::size_t failing = 1; failing <= 4; ++failing) {
      SCOPED_TRACE("write " + std::to_string(failing) + " refused");
      testing::ScratchDir dir;
      testing::TestFaults faults;
      testing::FaultyFiles files;
      files.FailCallOf(testing::FileCall::kWrite, "geo.dbf", failing, {ENOSPC});
      Workspace workspace(faults.faults, files, SystemClock());
      WriteFile("geo.dbf", DbfBytes(kGeoFields, {}));
      ASSERT_TRUE(UseArea(workspace, "geo"));
      faults.alert.Answer("Quit");
      try {
        for (int k = 0; k < 6; ++k) {
          Append(workspace);
          Replace(workspace, "WORD", Value("place " + std::to_string(k)));
        }
        CloseAll(workspace);
        ADD_FAILURE() << "no write failed";
      } catch (const ProgramEnd&) {
        faults.faults.EndQuietly();
        try {
          CloseAll(workspace);
        } catch (const ProgramEnd&) {
        }
      }
      const std::string bytes = testing::ReadFile("geo.dbf");
      const std::size_t header = static_cast<unsigned char>(bytes[8]) + 256u * static_cast<unsigned char>(bytes[9]);
      const std::size_t record = static_cast<unsigned char>(bytes[10]) + 256u * static_cast<unsigned char>(bytes[11]);
      const auto claimed = static_cast<std::size_t>(static_cast<unsigned char>(bytes[4]));
      ASSERT_GE(bytes.size(), header + claimed * record) << "the header claims " << claimed << " records";
      EXPECT_EQ(claimed, (bytes.size() - header) / record);
      for (std::size_t k = 0; k < claimed; ++k) {
        EXPECT_EQ(bytes.substr(header + k * record + 21, 7), "place " + std::to_string(k));
      }
    }
  }
}

}  // namespace
}  // namespace tambrix::table

namespace tambrix::table {
namespace {

// Another program cuts a table while it is read through its image: the pages past the cut read as zeros
// instead of ending the program with a bus error, and the read that met them is a read error naming the
// table, whichever way the field was reached.
TEST(TableFileCutWhileRead, TheReadIsAReadErrorNotABusError) {
  for (const bool deletion_mark : {false, true}) {
    SCOPED_TRACE(deletion_mark ? "the deletion mark" : "a field");
    testing::ScratchDir dir;
    testing::TestFaults faults;
    Workspace workspace(faults.faults, PosixFiles(), SystemClock());
    std::vector<std::string> records;
    for (int i = 1; i <= 400; ++i) records.push_back(GeoRecord(std::to_string(i), "2", "place"));
    WriteFile("cs2.dbf", DbfBytes(kGeoFields, records));
    ASSERT_TRUE(UseArea(workspace, "cs2", Access::kReadOnly));
    EXPECT_EQ(ReadName(workspace, "WORD").Str().substr(0, 5), "place");
    ASSERT_EQ(::truncate("cs2.dbf", 4096), 0);
    faults.alert.Answer("Quit");
    GoToRecord(workspace, *workspace.CurrentTable(), 300);
    EXPECT_THROW(deletion_mark ? static_cast<void>(Deleted(workspace)) : static_cast<void>(ReadName(workspace, "WORD")),
                 ProgramEnd);
    EXPECT_EQ(faults.alert.shown, std::vector<std::string>{FailureText("DBFNTX", kGenRead, 1010, "cs2.dbf")});
    faults.faults.EndQuietly();
    CloseAll(workspace);
  }
}

}  // namespace
}  // namespace tambrix::table
