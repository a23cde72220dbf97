#include "table/field_tally.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/faulty_files.h"
#include "table/dbf_fixture.h"
#include "table/memory_variables.h"
#include "table/names.h"
#include "table/navigation.h"
#include "table/table_test_support.h"

namespace tambrix::table {

using namespace tambrix::value;

namespace {

using testing::DbfBytes;
using testing::TableTest;
using testing::WriteFile;

TEST(FieldTally, CountsTrimmedValuesWithoutMoving) {
  TableTest t;
  WriteFile("cs2.dbf", DbfBytes({{"COUNTRY", 'C', 6, 0}},
                                {" Oslo  ", "*Oslo  ", " oslo  ", " Oslo x", "       "}));
  SelectArea(t.workspace, std::int64_t{4});
  ASSERT_TRUE(UseArea(t.workspace, "cs2"));
  Goto(t.workspace, 3);
  const auto counts = CountTrimmedEquals(t.workspace, "country", 1);
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(counts->at("Oslo"), 2);
  EXPECT_EQ(counts->at("oslo"), 1);
  EXPECT_EQ(counts->at("Oslo x"), 1);
  EXPECT_EQ(counts->at(""), 1);
  EXPECT_EQ(Recno(t.workspace), 3);
  EXPECT_FALSE(CountTrimmedEquals(t.workspace, "NOSUCH", 1).has_value());
}

// A pass reads the records in parts of the image, or in blocks of the file once the table was written:
// values on both sides of a part's or a block's edge count, and the current record counts as changed, both
// before it is written back and after (when the records come from the table's copy); on one thread or four.
TEST(FieldTally, CountsAcrossBlocksAndSeesTheChangedRecord) {
  for (const int threads : {1, 4}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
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
      const auto counts = CountTrimmedEquals(t.workspace, "COUNTRY", threads);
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
}

// A value whose null bit is set counts as a blank one, in every part.
TEST(FieldTally, NullValuesCountAsBlankOnOneAndSeveralThreads) {
  constexpr int kNullable = 0x02;
  std::vector<std::string> records;
  for (int i = 0; i < 3000; ++i) {
    const bool null = i % 3 == 1;
    records.push_back(std::string(" ") + (i % 3 == 0 ? "Paris" : i % 3 == 1 ? "Rome " : "Oslo ") + (null ? '\x01' : '\0'));
  }
  TableTest t;
  WriteFile("nulls.dbf",
            DbfBytes({{"COUNTRY", 'C', 5, 0, kNullable}, {"_NullFlags", '0', 1, 0, 0x05}}, records, {.version = 0x30}));
  ASSERT_TRUE(UseArea(t.workspace, "nulls"));
  for (const int threads : {1, 4}) {
    const auto counts = CountTrimmedEquals(t.workspace, "COUNTRY", threads);
    ASSERT_TRUE(counts.has_value());
    const std::map<std::string, std::int64_t> sorted(counts->begin(), counts->end());
    EXPECT_EQ(sorted, (std::map<std::string, std::int64_t>{{"Paris", 1000}, {"", 1000}, {"Oslo", 1000}}))
        << "threads " << threads;
  }
}

// Another program cuts the table while it is counted through its image: the pages past the cut read as zeros,
// and the tally declines, on one thread and on several, so that the caller's walk meets the read error.
TEST(FieldTally, ATableCutUnderTheImageIsNotCountedOnOneAndSeveralThreads) {
  for (const int threads : {1, 4}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    TableTest t;
    std::vector<std::string> records;
    for (int i = 0; i < 3000; ++i) records.push_back(" place" + std::to_string(i % 9) + std::string(14, ' '));
    WriteFile("cut.dbf", DbfBytes({{"COUNTRY", 'C', 20, 0}}, records));
    ASSERT_TRUE(UseArea(t.workspace, "cut", Access::kReadOnly));
    ASSERT_TRUE(CountTrimmedEquals(t.workspace, "COUNTRY", threads).has_value());
    ASSERT_EQ(::truncate("cut.dbf", 8192), 0);
    EXPECT_FALSE(CountTrimmedEquals(t.workspace, "COUNTRY", threads).has_value());
    t.test_faults.faults.EndQuietly();
    CloseAll(t.workspace);
  }
}

// The tally reads and compares values a word at a time: values that differ only in their last bytes or
// only in length, padding that spans words, the narrowest and widest fields, bytes above 0x7F, and more
// values than its first table holds; on one thread, and in parts on several, whose tallies are added.
TEST(FieldTally, ValuesAcrossWidthsAndWordsOnOneAndSeveralThreads) {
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
    for (const int threads : {1, 3, 8}) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      const auto counts = CountTrimmedEquals(t.workspace, "COUNTRY", threads);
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
}

// Every byte of the value decides, at every width: the tally reads a value as whole words (the last
// overlapping the one before, a narrow field's bytes folded into one word) whose number depends on the width.
// For each width, values that differ from a run of 'a' in one byte only (a letter, a byte above 0x7F, a zero
// byte, a space), and the run's every length, each seen 1 to 3 times; the fields before and after COUNTRY
// change from record to record, so a read past either end of the value splits its count. On one thread and
// on four: the records of the wider fields fall into several parts.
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
    for (const int threads : {1, 4}) {
      const auto counts = CountTrimmedEquals(t.workspace, "COUNTRY", threads);
      ASSERT_TRUE(counts.has_value());
      const std::map<std::string, std::int64_t> sorted(counts->begin(), counts->end());
      EXPECT_EQ(sorted, wanted) << "threads " << threads;
    }
  }
}

}  // namespace
}  // namespace tambrix::table

namespace tambrix::table {
namespace {

std::vector<std::string> PlaceRecords(int count) {
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) records.push_back(" place" + std::to_string(i % 9) + std::string(14, ' '));
  return records;
}

std::map<std::string, std::int64_t> Sorted(const std::optional<TrimmedCounts>& counts) {
  return counts ? std::map<std::string, std::int64_t>(counts->begin(), counts->end())
                : std::map<std::string, std::int64_t>{};
}

// A count begun ahead gives what the count at the moment gives, on one thread or several, and only to the table
// and field it was begun for, once.
TEST(TrimmedCountsAhead, OnOneAndSeveralThreadsItIsTheCountOfTheMoment) {
  for (const int threads : {1, 4}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    TableTest t;
    WriteFile("cs2.dbf", DbfBytes({{"COUNTRY", 'C', 20, 0}, {"OTHER", 'C', 3, 0}}, [] {
                std::vector<std::string> records = PlaceRecords(5000);
                for (std::string& record : records) record += "abc";
                return records;
              }()));
    ASSERT_TRUE(UseArea(t.workspace, "cs2", Access::kReadOnly));
    Table& table = *t.workspace.CurrentTable();
    TrimmedCountsAhead ahead(table, "country", threads);
    const auto now = CountTrimmedEquals(t.workspace, "COUNTRY", threads);
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(Sorted(ahead.Take(table, "COUNTRY")), Sorted(now));
    EXPECT_FALSE(ahead.Take(table, "COUNTRY").has_value()) << "taken twice";
    TrimmedCountsAhead other_field(table, "COUNTRY", threads);
    EXPECT_FALSE(other_field.Take(table, "OTHER").has_value());
    t.test_faults.faults.EndQuietly();
    CloseAll(t.workspace);
  }
}

// Nothing is begun for a table whose count is not the image's (a changed record waits to be written back), nor
// for a field that is not a character one; and a table closed while its count runs leaves the count reading its
// own mapping, let go of at the end.
TEST(TrimmedCountsAhead, BegunOnlyForATableReadThroughItsImageAndOutlivesItsClose) {
  TableTest t;
  WriteFile("cs2.dbf", DbfBytes({{"COUNTRY", 'C', 20, 0}, {"N", 'N', 3, 0}}, [] {
              std::vector<std::string> records = PlaceRecords(3000);
              for (std::string& record : records) record += "  1";
              return records;
            }()));
  ASSERT_TRUE(UseArea(t.workspace, "cs2"));
  Table& table = *t.workspace.CurrentTable();
  EXPECT_FALSE(TrimmedCountsAhead(table, "N", 2).Take(table, "N").has_value());
  {
    auto closed = std::make_unique<TrimmedCountsAhead>(table, "COUNTRY", 4);
    t.test_faults.faults.EndQuietly();
    CloseAll(t.workspace);
    closed.reset();  // waits for the count, which read its own mapping
  }
  ASSERT_TRUE(UseArea(t.workspace, "cs2"));
  Table& again = *t.workspace.CurrentTable();
  Replace(t.workspace, "COUNTRY", Value("changed"));
  TrimmedCountsAhead changed(again, "COUNTRY", 2);
  EXPECT_FALSE(changed.Take(again, "COUNTRY").has_value());
  t.test_faults.faults.EndQuietly();
  CloseAll(t.workspace);
}

// Another program cuts the table right after the count's mapping is made: its pages past the cut read as
// zeros, and the count ahead gives nothing, so that the caller's own count meets the cut.
TEST(TrimmedCountsAhead, ATableCutUnderItsMappingGivesNothingOnSeveralThreads) {
  testing::ScratchDir dir;
  testing::TestFaults faults;
  testing::FaultyFiles files;
  files.CutAfterMap("cs2.dbf", 2, 8192);  // the table's own image first, then the count's
  Workspace workspace(faults.faults, files, SystemClock());
  WriteFile("cs2.dbf", DbfBytes({{"COUNTRY", 'C', 20, 0}}, PlaceRecords(3000)));
  ASSERT_TRUE(UseArea(workspace, "cs2", Access::kReadOnly));
  Table& table = *workspace.CurrentTable();
  TrimmedCountsAhead ahead(table, "COUNTRY", 4);
  EXPECT_FALSE(ahead.Take(table, "COUNTRY").has_value());
  EXPECT_EQ(files.OpenMappings(), 1);  // the table's own
  faults.faults.EndQuietly();
  CloseAll(workspace);
  EXPECT_EQ(files.OpenMappings(), 0);
}

}  // namespace
}  // namespace tambrix::table
