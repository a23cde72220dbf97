#include "table/names.h"

#include <gtest/gtest.h>

#include <map>

#include "table/dbf_fixture.h"
#include "table/field_tally.h"
#include "table/memory_variables.h"
#include "table/navigation.h"
#include "table/table_test_support.h"

namespace tambrix {
namespace {

using testing::DbfBytes;
using testing::TableTest;
using testing::WriteFile;

// Work area 1: a co-occurrence table with columns COL7, WORD and a column literally named "123".
void OpenCoocc(TableTest& t) {
  WriteFile("coocc.dbf", DbfBytes({{"COL7", 'N', 4, 0}, {"WORD", 'C', 3, 0}, {"123", 'N', 2, 0}},
                                  {"    5abc 9", "   12de  8"}));
  SelectArea(t.workspace, std::int64_t{1});
  ASSERT_TRUE(UseArea(t.workspace, "coocc"));
}

TEST(Names, FieldHidesVariableAndAssignmentGoesToVariable) {
  TableTest t;
  OpenCoocc(t);
  AssignName(t.workspace, "word", Value("memory"));
  EXPECT_EQ(ReadName(t.workspace, "Word").Str(), "abc");
  EXPECT_EQ(t.workspace.Variables().Find("WORD")->Str(), "memory");
  SelectArea(t.workspace, std::int64_t{4});
  EXPECT_EQ(ReadName(t.workspace, "WORD").Str(), "memory");
  EXPECT_TRUE(t.workspace.Variables().Find("GETLIST")->IsList());
}

// A name the program writes, hashed when compiled, reads and assigns exactly what the same name read at run
// time does: the field first, then the variable, one variable whatever the case of the other spelling.
TEST(Names, ProgramNamesMatchNamesReadAtRunTime) {
  TableTest t;
  OpenCoocc(t);
  AssignProgramName(t.workspace, "WORD", Value("memory"));
  AssignProgramName(t.workspace, "VCOUNT", Value(Number::Integer(3)));
  AssignName(t.workspace, "vcount", Value(Number::Integer(4)));
  EXPECT_EQ(ReadProgramName(t.workspace, "WORD").Str(), "abc");
  EXPECT_EQ(ReadProgramName(t.workspace, "COL7").Num().integer, 5);
  EXPECT_EQ(ReadProgramName(t.workspace, "VCOUNT").Num().integer, 4);
  EXPECT_EQ(ReadName(t.workspace, "Word").Str(), "abc");
  SelectArea(t.workspace, std::int64_t{4});
  EXPECT_EQ(ReadProgramName(t.workspace, "WORD").Str(), "memory");
  EXPECT_EQ(ReadName(t.workspace, "word").Str(), "memory");

  // Looked at in place only where the read gives the variable.
  EXPECT_EQ(FindProgramVariable(t.workspace, "WORD")->Str(), "memory");
  EXPECT_EQ(FindProgramVariable(t.workspace, "NOSUCH"), nullptr);
  SelectArea(t.workspace, std::int64_t{1});
  EXPECT_EQ(FindProgramVariable(t.workspace, "WORD"), nullptr);
  EXPECT_EQ(FindProgramVariable(t.workspace, "VCOUNT")->Num().integer, 4);

  t.Answer("Quit");
  EXPECT_THROW(ReadProgramName(t.workspace, "NOSUCH"), ProgramEnd);
}

// A kept lookup follows every change that could move its answer: the variable created after a miss, the
// current table changing to one with a field of the name and back, the variables' table growing.
TEST(Names, KeptVariableReadFollowsEveryChange) {
  TableTest t;
  OpenCoocc(t);  // area 1: fields COL7, WORD and "123"
  SelectArea(t.workspace, std::int64_t{4});
  ProgramVariableRead word("WORD");
  ProgramVariableRead missing("VLATER");
  EXPECT_EQ(missing.Find(t.workspace), nullptr);
  AssignProgramName(t.workspace, "VLATER", Value("now"));
  ASSERT_NE(missing.Find(t.workspace), nullptr);
  EXPECT_EQ(missing.Find(t.workspace)->Str(), "now");

  AssignProgramName(t.workspace, "WORD", Value("memory"));
  EXPECT_EQ(word.Find(t.workspace)->Str(), "memory");
  SelectArea(t.workspace, std::int64_t{1});
  EXPECT_EQ(word.Find(t.workspace), nullptr);  // the field hides the variable
  SelectArea(t.workspace, std::int64_t{4});
  AssignProgramName(t.workspace, "WORD", Value("again"));
  EXPECT_EQ(word.Find(t.workspace)->Str(), "again");

  for (int i = 0; i < 200; ++i) AssignName(t.workspace, "GROW" + std::to_string(i), Value(Number::Integer(i)));
  EXPECT_EQ(word.Find(t.workspace)->Str(), "again");
  EXPECT_EQ(missing.Find(t.workspace)->Str(), "now");
}

TEST(MemoryVariables, ManyNamesAnyCaseThroughGrowthAndClear) {
  MemoryVariables variables;
  // Enough names to grow the table several times; names that differ only in case are one variable.
  for (int i = 0; i < 300; ++i) variables.Set("var" + std::to_string(i), Value(Number::Integer(i)));
  for (int i = 0; i < 300; i += 3) variables.Set("VAR" + std::to_string(i), Value("again"));
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    const Value* value = variables.Find("Var" + std::to_string(i));
    ASSERT_NE(value, nullptr);
    if (i % 3 == 0) {
      EXPECT_EQ(value->Str(), "again");
    } else {
      EXPECT_EQ(value->Num().integer, i);
    }
  }
  EXPECT_FALSE(variables.Exists("VAR300"));
  EXPECT_FALSE(variables.Exists("VAR"));
  EXPECT_TRUE(variables.Find("getlist")->IsList());
  variables.Clear();
  EXPECT_FALSE(variables.Exists("VAR1"));
  EXPECT_FALSE(variables.Exists("GETLIST"));
  variables.Set("vname", Value("geo.txt"));
  EXPECT_EQ(variables.Find("VNAME")->Str(), "geo.txt");
}

TEST(Names, Macro) {
  struct Case {
    Value text;
    std::string result;  // the number read, or the failure shown
    int field;           // the field found for reading at every record, -1 where Macro reads no field
  };
  const std::vector<Case> cases = {
      {Value("col7"), "5", 0},
      {Value("   COL7  "), "5", 0},
      {Value("vrecno"), "42", -1},
      {Value(""), "Error BASE/1449  Syntax error: &", -1},
      {Value("   "), "Error BASE/1449  Syntax error: &", -1},
      {Value("123"), "Error BASE/1449  Syntax error: &", -1},
      {Value("col7+1"), "Error BASE/1449  Syntax error: &", -1},
      {Value("a b"), "Error BASE/1449  Syntax error: &", -1},
      {Value(Number::Integer(7)), "Error BASE/1065  Argument error: &", -1},
      {Value("nosuch"), "Error BASE/1003  Variable does not exist: NOSUCH", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    TableTest t;
    OpenCoocc(t);
    AssignName(t.workspace, "VRECNO", Value(Number::Integer(42)));
    const int field = MacroFieldIndex(t.workspace, c.text);
    EXPECT_EQ(field, c.field);
    if (field >= 0) {
      EXPECT_EQ(std::to_string(ReadFieldAt(t.workspace, *t.workspace.CurrentTable(), field).Num().integer), c.result);
    }
    try {
      const Value value = Macro(t.workspace, c.text);
      EXPECT_EQ(std::to_string(value.Num().integer), c.result);
    } catch (const ProgramEnd&) {
      ASSERT_EQ(t.Alert().shown.size(), 1u);
      EXPECT_EQ(t.Alert().shown[0], c.result);
      // No call level of its own: the failure is the statement's.
      EXPECT_EQ(t.test_faults.errors, "\r\n" + c.result);
    }
  }
}

TEST(Names, AliasedReadsRestoreTheCurrentArea) {
  TableTest t;
  OpenCoocc(t);
  SelectArea(t.workspace, std::int64_t{3});
  EXPECT_EQ(ReadAliased(t.workspace, "a", "WORD").Str(), "abc");
  EXPECT_EQ(ReadAliased(t.workspace, "coocc", "COL7").Num().integer, 5);
  EXPECT_EQ(t.workspace.Current(), 3);
  // Work area 2 is empty: the read fails, and area 3 is current all the same.
  EXPECT_THROW(ReadAliased(t.workspace, "B", "VARNAME"), ProgramEnd);
  EXPECT_EQ(t.Alert().shown.back(), "Error BASE/1003  Variable does not exist: VARNAME");
  EXPECT_EQ(t.workspace.Current(), 3);
  EXPECT_THROW(ReadAliased(t.workspace, "words", "VARNAME"), ProgramEnd);
  EXPECT_EQ(t.Alert().shown.back(), "Error BASE/1002  Alias does not exist: words");
  EXPECT_EQ(t.Alert().offered.back(), (std::vector<std::string>{"Quit", "Retry"}));
  EXPECT_EQ(t.workspace.Current(), 3);
}

TEST(Names, ReplaceNeedsAField) {
  TableTest t;
  OpenCoocc(t);
  t.Answer("Retry");
  EXPECT_THROW(Replace(t.workspace, "varname", Value("x")), ProgramEnd);
  ASSERT_EQ(t.Alert().shown.size(), 2u);
  EXPECT_EQ(t.Alert().shown[1], "Error BASE/1003  Variable does not exist: VARNAME");
}

TEST(FieldTally, CountsTrimmedValuesWithoutMoving) {
  TableTest t;
  WriteFile("cs2.dbf", DbfBytes({{"COUNTRY", 'C', 6, 0}},
                                {" Oslo  ", "*Oslo  ", " oslo  ", " Oslo x", "       "}));
  SelectArea(t.workspace, std::int64_t{4});
  ASSERT_TRUE(UseArea(t.workspace, "cs2"));
  Goto(t.workspace, 3);
  const auto counts = CountTrimmedEquals(t.workspace, "country");
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(counts->at("Oslo"), 2);
  EXPECT_EQ(counts->at("oslo"), 1);
  EXPECT_EQ(counts->at("Oslo x"), 1);
  EXPECT_EQ(counts->at(""), 1);
  EXPECT_EQ(Recno(t.workspace), 3);
  EXPECT_FALSE(CountTrimmedEquals(t.workspace, "NOSUCH").has_value());
}

// A pass reads the records in blocks: values on both sides of a block edge count, and the current record
// counts as changed, both before it is written back and after (when the records come from the table's copy).
TEST(FieldTally, CountsAcrossBlocksAndSeesTheChangedRecord) {
  TableTest t;
  constexpr int kRecords = 7000;  // of 61 bytes: more than one block
  std::vector<std::string> records;
  for (int i = 0; i < kRecords; ++i) {
    std::string value = "v" + std::to_string(i % 7);
    records.push_back(" " + value + std::string(60 - value.size(), ' '));
  }
  WriteFile("tally.dbf", DbfBytes({{"COUNTRY", 'C', 60, 0}}, records));
  ASSERT_TRUE(UseArea(t.workspace, "tally"));
  auto expect = [&](std::map<std::string, std::int64_t> wanted) {
    const auto counts = CountTrimmedEquals(t.workspace, "COUNTRY");
    ASSERT_TRUE(counts.has_value());
    const std::map<std::string, std::int64_t> sorted(counts->begin(), counts->end());
    EXPECT_EQ(sorted, wanted);
  };
  expect({{"v0", 1000}, {"v1", 1000}, {"v2", 1000}, {"v3", 1000}, {"v4", 1000}, {"v5", 1000}, {"v6", 1000}});
  Goto(t.workspace, 4300);  // holds v1; record 4300 lies past the first block
  Replace(t.workspace, "COUNTRY", Value("changed"));
  expect({{"v0", 1000}, {"v1", 999}, {"v2", 1000}, {"v3", 1000}, {"v4", 1000}, {"v5", 1000}, {"v6", 1000},
          {"changed", 1}});
  Goto(t.workspace, 1);  // writes record 4300 back
  expect({{"v0", 1000}, {"v1", 999}, {"v2", 1000}, {"v3", 1000}, {"v4", 1000}, {"v5", 1000}, {"v6", 1000},
          {"changed", 1}});
  EXPECT_EQ(Recno(t.workspace), 1);
}

// The tally reads and compares values a word at a time: values that differ only in their last bytes or
// only in length, padding that spans words, the narrowest and widest fields, bytes above 0x7F, and more
// values than its first table holds.
TEST(FieldTally, ValuesAcrossWidthsAndWords) {
  struct Case {
    std::string name;
    int width;
    std::vector<std::string> values;  // the field bytes of each record, padded with spaces to the width
    std::map<std::string, std::int64_t> counts;
  };
  const std::string x250(250, 'x');
  std::vector<std::string> many;
  std::map<std::string, std::int64_t> many_counts;
  for (int i = 0; i < 3000; ++i) {
    for (const int place : {i, i % 1000}) {
      many.push_back("a place of a long name " + std::to_string(place));
      ++many_counts[many.back()];
    }
  }
  const std::vector<Case> cases = {
      {"width 1", 1, {"a", " ", "a", "b"}, {{"a", 2}, {"", 1}, {"b", 1}}},
      {"lengths 1 to 9 of one letter",
       9,
       {"a", "aa", "aaa", "aaaa", "aaaaa", "aaaaaa", "aaaaaaa", "aaaaaaaa", "aaaaaaaaa", "aaaaaaaa"},
       {{"a", 1},
        {"aa", 1},
        {"aaa", 1},
        {"aaaa", 1},
        {"aaaaa", 1},
        {"aaaaaa", 1},
        {"aaaaaaa", 1},
        {"aaaaaaaa", 2},
        {"aaaaaaaaa", 1}}},
      {"last byte differs", 12, {"abcdefghijk1", "abcdefghijk2", "abcdefghijk1"},
       {{"abcdefghijk1", 2}, {"abcdefghijk2", 1}}},
      {"width 254",
       254,
       {x250 + "1", x250 + "2", x250 + "1", x250 + "1234", std::string(254, 'x'), x250},
       {{x250 + "1", 2}, {x250 + "2", 1}, {x250 + "1234", 1}, {std::string(254, 'x'), 1}, {x250, 1}}},
      {"inner spaces across a word", 20, {"a               b", "a", "a               "},
       {{"a               b", 1}, {"a", 2}}},
      {"all spaces and empty", 10, {"", "          ", "         x"}, {{"", 2}, {"         x", 1}}},
      {"bytes above 0x7F and zero bytes",
       6,
       {"\xE9t\xE9", "\xE9t\xE9  ", "\xC9T\xC9", std::string("ab\0", 3), "ab", "\xFF\xFF\xFF\xFF\xFF\xFF"},
       {{"\xE9t\xE9", 2}, {"\xC9T\xC9", 1}, {std::string("ab\0", 3), 1}, {"ab", 1}, {"\xFF\xFF\xFF\xFF\xFF\xFF", 1}}},
      {"more values than the first table holds", 30, many, many_counts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableTest t;
    std::vector<std::string> records;
    for (const std::string& value : c.values) {
      records.push_back(" " + value + std::string(static_cast<std::size_t>(c.width) - value.size(), ' '));
    }
    WriteFile("tally.dbf", DbfBytes({{"COUNTRY", 'C', c.width, 0}}, records));
    ASSERT_TRUE(UseArea(t.workspace, "tally"));
    const auto counts = CountTrimmedEquals(t.workspace, "COUNTRY");
    ASSERT_TRUE(counts.has_value());
    const std::map<std::string, std::int64_t> sorted(counts->begin(), counts->end());
    EXPECT_EQ(sorted, c.counts);
    for (const auto& [value, count] : c.counts) {
      const auto found = counts->find(std::string_view(value));
      ASSERT_NE(found, counts->end()) << value;
      EXPECT_EQ(found->second, count);
    }
  }
}

// Every byte of the value decides, at every width: the tally reads a value as whole words (the last
// overlapping the one before, a narrow field's bytes folded into one word) whose number depends on the width.
// For each width, values that differ from a run of 'a' in one byte only (a letter, a byte above 0x7F, a zero
// byte, a space), and the run's every length, each seen 1 to 3 times; the fields before and after COUNTRY
// change from record to record, so a read past either end of the value splits its count.
TEST(FieldTally, EveryByteDecidesAtEveryWidth) {
  for (const int width : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 31, 40, 49, 50, 56, 57, 63, 64, 65, 72, 73, 254}) {
    SCOPED_TRACE("width " + std::to_string(width));
    const auto w = static_cast<std::size_t>(width);
    std::vector<std::string> values;
    for (std::size_t at = 0; at < w; ++at) {
      for (const char other : {'b', '\x80', '\0', ' '}) {
        std::string value(w, 'a');
        value[at] = other;
        values.push_back(value);
      }
    }
    for (std::size_t length = 0; length <= w; ++length) {
      values.push_back(std::string(length, 'a') + std::string(w - length, ' '));
    }
    std::vector<std::string> records;
    std::map<std::string, std::int64_t> wanted;
    for (std::size_t k = 0; k < values.size(); ++k) {
      for (std::size_t copy = 0; copy <= k % 3; ++copy) {
        const std::string around = std::to_string(records.size() % 900 + 100);
        records.push_back(" " + around + values[k] + around + "xx");
        ++wanted[values[k].substr(0, values[k].find_last_not_of(' ') + 1)];  // npos + 1 is 0
      }
    }
    TableTest t;
    WriteFile("tally.dbf",
              DbfBytes({{"BEFORE", 'C', 3, 0}, {"COUNTRY", 'C', width, 0}, {"AFTER", 'C', 5, 0}}, records));
    ASSERT_TRUE(UseArea(t.workspace, "tally"));
    const auto counts = CountTrimmedEquals(t.workspace, "COUNTRY");
    ASSERT_TRUE(counts.has_value());
    const std::map<std::string, std::int64_t> sorted(counts->begin(), counts->end());
    EXPECT_EQ(sorted, wanted);
  }
}

}  // namespace
}  // namespace tambrix
