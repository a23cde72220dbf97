/*
 * Checks the string and number operations that programs call, both through their forms taking a
 * fault handler and values and through the plain number forms StrOf and LogOf. The main path runs
 * from a number's width and decimals through Log and Str to padded text, which LTrim then strips.
 * Good arguments must yield exact bytes, while a wrong kind must raise a failure, show it once and
 * end the program with a call trace. TestFaults carries the alert, the error text and the call
 * levels that the checks read back.
 */
#include "value/string_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/failure_text.h"
#include "support/scripted_alert.h"

namespace tambrix::value {
namespace {

using testing::FailureText;
using testing::TestFaults;

std::string Text(const Value& value) { return value.Str(); }

TEST(Str, CoordinatesAndLogarithmsAsTheRunWritesThem) {
  TestFaults t;
  // A value read from N(10,5) carries width 4 and 5 decimals.
  EXPECT_EQ(Text(Str(t.faults, Number::Real(52.3702, 4, 5))), "  52.37020");
  EXPECT_EQ(Text(LTrim(t.faults, Str(t.faults, Number::Real(52.3702, 4, 5)))), "52.37020");
  // Size is width plus a point plus decimals: 4 + 1 + 5 = 10, which this value fills exactly, sign
  // included, so no padding is left.
  EXPECT_EQ(Text(Str(t.faults, Number::Real(-179.99999, 4, 5))), "-179.99999");
  EXPECT_EQ(Text(Str(t.faults, Log(t.faults, Number::Integer(1)))), "         0.00");
  // Log of zero is minus infinity with width 20 and 2 decimals, so the overflow text is 20 + 1 + 2
  // = 23 asterisks, not the usual 13.
  EXPECT_EQ(Text(Str(t.faults, Log(t.faults, Number::Integer(0)))), std::string(23, '*'));
  EXPECT_EQ(Text(Str(t.faults, Log(t.faults, Number::Real(-3.0, 10, 0)))), std::string(23, '*'));
  const std::vector<std::pair<std::int64_t, std::string>> logs = {
      {2, "0.69"}, {3, "1.10"}, {100, "4.61"}, {1000, "6.91"}};
  for (const auto& [x, text] : logs) {
    // Str pads a logarithm to 10 + 1 + 2 = 13 characters, so LTrim has to take off the leading
    // spaces before the digits can be compared.
    EXPECT_EQ(Text(LTrim(t.faults, Str(t.faults, Log(t.faults, Number::Integer(x))))), text) << x;
  }
  EXPECT_TRUE(t.errors.empty());
  EXPECT_TRUE(t.faults.Calls().Levels().empty());  // every call level was popped again
}

TEST(Str, SizeRule) {
  EXPECT_EQ(StrOf(Number::Integer(42, 5)), "   42");
  EXPECT_EQ(StrOf(Number::Real(1.5, 120, 0)).size(), 90u);  // width capped at 90
  // The cap applies to the width alone; the point and decimals come on top: 90 + 1 + 2 = 93.
  EXPECT_EQ(StrOf(Number::Real(1.5, 120, 2)).size(), 93u);
  EXPECT_EQ(StrOf(Number::Integer(7, 0)), "");
}

TEST(Log, WidthByMagnitude) {
  EXPECT_EQ(LogOf(std::exp(1.0)).width, 10);
  EXPECT_EQ(LogOf(1.0).decimals, 2);
  const Number minus_infinity = LogOf(0.0);
  EXPECT_TRUE(std::isinf(minus_infinity.real) && minus_infinity.real < 0);
  EXPECT_EQ(minus_infinity.width, 20);
  EXPECT_EQ(LogOf(-1.0).real, minus_infinity.real);  // not NaN
}

// Trim takes only trailing spaces, so a tab or a zero byte stops it, while LTrim also takes
// leading tabs and line ends. Strings holding a zero byte need an explicit length, or the literal
// would end there.
TEST(Trim, OnlyTheRightBytes) {
  TestFaults t;
  EXPECT_EQ(Text(Trim(t.faults, std::string("a\t "))), "a\t");
  EXPECT_EQ(Text(Trim(t.faults, std::string("   "))), "");
  EXPECT_EQ(Text(Trim(t.faults, std::string("a\0 ", 3))), std::string("a\0", 2));
  EXPECT_EQ(Text(LTrim(t.faults, std::string(" \t\r\nx "))), "x ");
  EXPECT_EQ(Text(LTrim(t.faults, std::string(" \t\r\n"))), "");
}

TEST(Space, CountsAndLength) {
  TestFaults t;
  EXPECT_EQ(Text(Space(t.faults, Number::Integer(3))), "   ");
  EXPECT_EQ(Text(Space(t.faults, Number::Integer(-2))), "");
  // A fractional count is cut, not rounded: 2.9 gives two spaces.
  EXPECT_EQ(Text(Space(t.faults, Number::Real(2.9, 10, 1))), "  ");
  EXPECT_EQ(Len(t.faults, std::string("ab\0c", 4)).Num().integer, 4);
  EXPECT_EQ(Len(t.faults, List{Value(), Value()}).Num().integer, 2);
}

TEST(StrTran, SearchRule) {
  TestFaults t;
  struct Case {
    std::string text, find;
    Value repl;
    std::string result;
  };
  // Matches are taken from the left without overlap: in "aaa" the first "aa" becomes "b" and the
  // single "a" left over stays, giving "ba". An empty search string changes nothing.
  const std::vector<Case> cases = {
      {"\r\n<?xml ve", "\r\n", std::string(), "<?xml ve"},
      {"aaa", "aa", std::string("b"), "ba"},
      {"abc", "", std::string("x"), "abc"},
      {"ab", "abc", std::string("x"), "ab"},
      {"a-b-c", "-", Value(), "abc"},                   // a missing replacement is empty
      {"a-b", "-", Number::Integer(1), "ab"},           // so is one that is not a string
      {"aab", "ab", std::string("ab"), "aab"},          // no rescan of the replacement
      {std::string("x\0y", 3), std::string("\0", 1), std::string("+"), "x+y"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(StrTran(t.faults, c.text, c.find, c.repl)), c.result) << c.text;
  }
}

TEST(Plus, StringsAndNumbers) {
  TestFaults t;
  EXPECT_EQ(Text(Plus(t.faults, std::string("ab "), std::string(" c"))), "ab  c");
  const Value sum = Plus(t.faults, Number::Integer(2), Number::Integer(3));
  EXPECT_TRUE(sum.Num().is_integer);
  EXPECT_EQ(sum.Num().integer, 5);
  // One real operand makes the sum real. 1.5 and 2.5 are exact in binary, so plain equality holds.
  const Value mixed = Plus(t.faults, Number::Real(1.5, 4, 5), Number::Integer(1));
  EXPECT_FALSE(mixed.Num().is_integer);
  EXPECT_EQ(mixed.Num().real, 2.5);
}

// Every wrong kind raises its own failure, offers only Quit, and is traced from the operation's level
// (operators add none).
TEST(ArgumentErrors, EachOperationRaisesItsRow) {
  struct Case {
    std::string message;
    std::string trace;
    std::function<void(Faults&)> call;
  };
  const Value logical(true);
  const std::vector<Case> cases = {
      {FailureText("BASE", kGenArgument, 1099, "STR"), "STR(0)", [&](Faults& f) { Str(f, logical); }},
      {FailureText("BASE", kGenArgument, 1095, "LOG"), "LOG(0)", [&](Faults& f) { Log(f, std::string("1")); }},
      {FailureText("BASE", kGenArgument, 1100, "TRIM"), "TRIM(0)", [&](Faults& f) { Trim(f, Number::Integer(1)); }},
      {FailureText("BASE", kGenArgument, 1101, "LTRIM"), "LTRIM(0)", [&](Faults& f) { LTrim(f, Value()); }},
      {FailureText("BASE", kGenArgument, 1105, "SPACE"), "SPACE(0)", [&](Faults& f) { Space(f, std::string("3")); }},
      {FailureText("BASE", kGenArgument, 1111, "LEN"), "LEN(0)", [&](Faults& f) { Len(f, Number::Integer(3)); }},
      {FailureText("BASE", kGenArgument, 1126, "STRTRAN"), "STRTRAN(0)",
       [&](Faults& f) { StrTran(f, std::string("a"), Number::Integer(1)); }},
      {FailureText("BASE", kGenArgument, 1081, "+"), "TAMBRIX(84)",
       [&](Faults& f) { Plus(f, std::string("a"), Number::Integer(1)); }},
  };
  for (const Case& c : cases) {
    // Each case needs fresh faults, because the shown alerts and error text are compared whole.
    TestFaults t;
    t.faults.Calls().Push("TAMBRIX", 84);
    EXPECT_THROW(c.call(t.faults), ProgramEnd) << c.message;
    // Must stop the test on a mismatch, since the next lines index the first alert.
    ASSERT_EQ(t.alert.shown.size(), 1u) << c.message;
    EXPECT_EQ(t.alert.shown[0], c.message);
    EXPECT_EQ(t.alert.offered[0], std::vector<std::string>{"Quit"});
    const std::string expected_tail =
        c.trace == "TAMBRIX(84)" ? "\r\nCalled from TAMBRIX(84)  "
                                 : "\r\nCalled from " + c.trace + "  \r\nCalled from TAMBRIX(84)  ";
    EXPECT_EQ(t.errors, "\r\n" + c.message + expected_tail);
  }
}

}  // namespace
}  // namespace tambrix::value
