/*
 * Checks the comparison operators and And on strings, numbers and logicals, and the errors they
 * raise for operands of the wrong kind. Operators take the Faults to report to and give a Value,
 * read here through Logical(); CompareNumbers takes no Faults and gives an ordering directly.
 * TestFaults stands in for the user, recording the alerts shown and the error text written.
 */
#include "value/compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/failure_text.h"
#include "support/scripted_alert.h"

namespace tambrix::value {
namespace {

using testing::FailureText;
using testing::TestFaults;

// A single = asks whether the left string starts with the right one, so the order of operands
// matters: "names" = "name" holds, "name" = "names" does not, and an empty right side matches any
// left side. The == form needs the same bytes and the same length.
TEST(StringEqual, PrefixRuleAndExactEquality) {
  struct Case {
    std::string a, b;
    bool equal;          // a = b
    bool exactly_equal;  // a == b
  };
  const std::vector<Case> cases = {
      {"names", "name", true, false},
      {"name ", "name", true, false},
      {"name", "name", true, true},
      {"name", "names", false, false},
      {"Name", "name", false, false},
      {"", "name", false, false},
      {"name", "", true, false},
      {"", "", true, true},
      {"abc ", "abc", true, false},
      {"\xE9t\xE9", "\xC9T\xC9", false, false},  // no case folding beyond ASCII either
  };
  TestFaults t;
  for (const Case& c : cases) {
    EXPECT_EQ(Equal(t.faults, c.a, c.b).Logical(), c.equal) << '"' << c.a << "\" = \"" << c.b << '"';
    EXPECT_EQ(ExactlyEqual(t.faults, c.a, c.b).Logical(), c.exactly_equal)
        << '"' << c.a << "\" == \"" << c.b << '"';
  }
}

TEST(NumberCompare, ByValueAlone) {
  const double nan = std::nan("");
  // 2^53 + 1 is 9007199254740993, which rounds to 9007199254740992 as a double. Comparing both
  // sides as doubles would call them equal, where the integer is greater by one.
  const std::int64_t big = (std::int64_t{1} << 53) + 1;  // not a double
  using std::partial_ordering;
  EXPECT_EQ(CompareNumbers(Number::Integer(1), Number::Real(1.0, 4, 5)), partial_ordering::equivalent);
  EXPECT_EQ(CompareNumbers(Number::Real(-0.0, 4, 5), Number::Integer(0)), partial_ordering::equivalent);
  // The two arguments after the value differ here and must not affect the result, nor may the sign
  // of zero.
  EXPECT_EQ(CompareNumbers(Number::Real(-0.0, 1, 0), Number::Real(0.0, 20, 9)), partial_ordering::equivalent);
  // Cutting the real down to an integer would make 0.5 equal to 0; this and the next two lines
  // rule that out.
  EXPECT_EQ(CompareNumbers(Number::Real(0.5, 10, 2), Number::Integer(0)), partial_ordering::greater);
  EXPECT_EQ(CompareNumbers(Number::Integer(0), Number::Real(0.5, 10, 2)), partial_ordering::less);
  EXPECT_EQ(CompareNumbers(Number::Real(-0.5, 10, 2), Number::Integer(0)), partial_ordering::less);
  EXPECT_EQ(CompareNumbers(Number::Integer(big), Number::Real(static_cast<double>(big), 10, 0)),
            partial_ordering::greater);
  // The largest integer is one below 2^63, but as a double it would round up to exactly 2^63 and
  // compare equal.
  EXPECT_EQ(CompareNumbers(Number::Integer(std::numeric_limits<std::int64_t>::max()),
                           Number::Real(9223372036854775808.0, 20, 0)),
            partial_ordering::less);
  EXPECT_EQ(CompareNumbers(Number::Real(nan, 10, 0), Number::Integer(0)),
            std::partial_ordering::unordered);

  TestFaults t;
  EXPECT_TRUE(Greater(t.faults, Number::Real(0.1, 4, 5), Number::Integer(0)).Logical());
  EXPECT_FALSE(Greater(t.faults, Number::Integer(0), Number::Integer(0)).Logical());
  EXPECT_TRUE(Less(t.faults, Number::Integer(-1), Number::Real(0.0, 4, 5)).Logical());
  EXPECT_TRUE(Equal(t.faults, Number::Integer(3), Number::Real(3.0, 4, 5)).Logical());
  // The sum is slightly above 0.3 in binary, and the 2 given with both numbers does not make the
  // comparison round.
  EXPECT_FALSE(Equal(t.faults, Number::Real(0.1 + 0.2, 10, 2), Number::Real(0.3, 10, 2)).Logical());
  EXPECT_TRUE(Equal(t.faults, true, true).Logical());
}

TEST(And, ShortCircuit) {
  TestFaults t;
  int evaluated = 0;
  // Makes a right operand that counts its evaluations. The result is captured by value because the
  // parameter is gone by the time the operand is called.
  auto right = [&](bool result) {
    return [&evaluated, result] {
      ++evaluated;
      return Value(result);
    };
  };
  EXPECT_FALSE(And(t.faults, false, right(true)).Logical());
  EXPECT_EQ(evaluated, 0);
  EXPECT_TRUE(And(t.faults, true, right(true)).Logical());
  EXPECT_FALSE(And(t.faults, true, right(false)).Logical());
  // Both calls with a true left side evaluated the right one, once each.
  EXPECT_EQ(evaluated, 2);
}

// Each operator reports its own code and symbol. An empty Value is a wrong kind as well, and And
// checks its left operand.
TEST(CompareErrors, DifferentKindsRaiseTheOperatorsRow) {
  struct Case {
    std::string message;
    std::function<void(Faults&)> call;
  };
  const std::vector<Case> cases = {
      {FailureText("BASE", kGenArgument, 1071, "="), [](Faults& f) { Equal(f, std::string("1"), Number::Integer(1)); }},
      {FailureText("BASE", kGenArgument, 1075, ">"),
       [](Faults& f) { Greater(f, std::string("  "), Number::Integer(0)); }},
      {FailureText("BASE", kGenArgument, 1073, "<"), [](Faults& f) { Less(f, Value(), Number::Integer(0)); }},
      {FailureText("BASE", kGenArgument, 1070, "=="), [](Faults& f) { ExactlyEqual(f, true, std::string("T")); }},
      {FailureText("BASE", kGenArgument, 1078, ".AND."),
       [](Faults& f) { And(f, Number::Integer(1), [] { return Value(true); }); }},
  };
  for (const Case& c : cases) {
    TestFaults t;
    // Gives the error text a caller to name, seen below as TAMBRIX(113).
    t.faults.Calls().Push("TAMBRIX", 113);
    EXPECT_THROW(c.call(t.faults), ProgramEnd) << c.message;
    // Stops the test here if no alert was shown, since the next lines read the first one.
    ASSERT_EQ(t.alert.shown.size(), 1u);
    EXPECT_EQ(t.alert.shown[0], c.message);
    // Quit alone is offered: these errors can be neither retried nor defaulted.
    EXPECT_EQ(t.alert.offered[0], std::vector<std::string>{"Quit"});
    // Operators add no call level of their own.
    EXPECT_EQ(t.errors, "\r\n" + c.message + "\r\nCalled from TAMBRIX(113)  ");
  }
}

}  // namespace
}  // namespace tambrix::value
