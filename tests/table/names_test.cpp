#include "table/names.h"

#include <gtest/gtest.h>

#include "support/failure_text.h"
#include "table/dbf_fixture.h"
#include "table/memory_variables.h"
#include "table/navigation.h"
#include "table/table_test_support.h"

namespace tambrix::table {

using namespace tambrix::value;
using testing::FailureText;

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
    std::optional<std::size_t> field;  // the field found for reading at every record, if Macro reads one
  };
  const std::vector<Case> cases = {
      {Value("col7"), "5", 0},
      {Value("   COL7  "), "5", 0},
      {Value("vrecno"), "42", std::nullopt},
      {Value(""), FailureText("BASE", kGenSyntax, 1449, "&"), std::nullopt},
      {Value("   "), FailureText("BASE", kGenSyntax, 1449, "&"), std::nullopt},
      {Value("123"), FailureText("BASE", kGenSyntax, 1449, "&"), std::nullopt},
      {Value("col7+1"), FailureText("BASE", kGenSyntax, 1449, "&"), std::nullopt},
      {Value("a b"), FailureText("BASE", kGenSyntax, 1449, "&"), std::nullopt},
      {Value(Number::Integer(7)), FailureText("BASE", kGenArgument, 1065, "&"), std::nullopt},
      {Value("nosuch"), FailureText("BASE", kGenNoVariable, 1003, "NOSUCH"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    TableTest t;
    OpenCoocc(t);
    AssignName(t.workspace, "VRECNO", Value(Number::Integer(42)));
    const std::optional<FieldIndex> field = MacroField(t.workspace, c.text);
    EXPECT_EQ(field ? std::optional(field->Position()) : std::nullopt, c.field);
    if (field) {
      EXPECT_EQ(std::to_string(ReadFieldAt(t.workspace, *t.workspace.CurrentTable(), *field).Num().integer), c.result);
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
  EXPECT_EQ(t.Alert().shown.back(), FailureText("BASE", kGenNoVariable, 1003, "VARNAME"));
  EXPECT_EQ(t.workspace.Current(), 3);
  EXPECT_THROW(ReadAliased(t.workspace, "words", "VARNAME"), ProgramEnd);
  EXPECT_EQ(t.Alert().shown.back(), FailureText("BASE", kGenNoAlias, 1002, "words"));
  EXPECT_EQ(t.Alert().offered.back(), (std::vector<std::string>{"Quit", "Retry"}));
  EXPECT_EQ(t.workspace.Current(), 3);
}

TEST(Names, ReplaceNeedsAField) {
  TableTest t;
  OpenCoocc(t);
  t.Answer("Retry");
  EXPECT_THROW(Replace(t.workspace, "varname", Value("x")), ProgramEnd);
  ASSERT_EQ(t.Alert().shown.size(), 2u);
  EXPECT_EQ(t.Alert().shown[1], FailureText("BASE", kGenNoVariable, 1003, "VARNAME"));
}

}  // namespace
}  // namespace tambrix::table
