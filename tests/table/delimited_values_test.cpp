#include "table/delimited_values.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "table/delimited_parser.h"

namespace tambrix::table {

namespace {

struct Split {
  std::string text;
  bool quoted = false;
  bool operator==(const Split&) const = default;
};

std::vector<Split> SplitOf(std::string_view line, char delimiter) {
  std::vector<DelimitedValue> values;
  SplitValues(line, delimiter, values);
  std::vector<Split> split;
  for (const DelimitedValue& value : values) split.push_back({std::string(value.text), value.quoted});
  return split;
}

TEST(DelimitedValues, DelimiterFromTheFirstLine) {
  const std::vector<std::pair<std::string, char>> cases = {
      {"latitude,longitude,name", ','},
      {"52,3702;4,8952;Amsterdam", ';'},
      {"lat\tlon\tname", '\t'},
      {"lat\tlon;name;x", ';'},                       // one tab is not enough
      {"a\tb\tc;d;e", '\t'},                          // tabs before semicolons
      {"1,2,\"a; b; c\"", ','},                        // inside quotes they do not count
      {"1,2,\"a\tb\tc\"", ','},
      {"1;2", ','},
      {"", ','},
  };
  for (const auto& [line, delimiter] : cases) EXPECT_EQ(ChooseDelimiter(line), delimiter) << line;
}

TEST(DelimitedValues, SplitByTheImportsRules) {
  struct Case {
    std::string line;
    char delimiter;
    std::vector<Split> values;
  };
  const std::vector<Case> cases = {
      {"52.37,4.89,Amsterdam", ',', {{"52.37"}, {"4.89"}, {"Amsterdam"}}},
      {"  52.37,  \"Den Haag, NL\",x", ',', {{"52.37"}, {"Den Haag, NL", true}, {"x"}}},
      {"1,2,\"Oslo\" xyz,abc", ',', {{"1"}, {"2"}, {"Oslo", true}, {"abc"}}},
      {"1,\"open to the end, still", ',', {{"1"}, {"open to the end, still", true}}},
      {"1,2,", ',', {{"1"}, {"2"}, {""}}},
      {"", ',', {{""}}},
      {"\"a\"", ',', {{"a", true}}},
      {"\"a\",", ',', {{"a", true}, {""}}},
      {"52,37;4,89;Amsterdam", ';', {{"52,37"}, {"4,89"}, {"Amsterdam"}}},
      {"52.37\t 4.89\t\tname", '\t', {{"52.37"}, {"4.89"}, {""}, {"name"}}},
      {"\ta,b", ',', {{"\ta"}, {"b"}}},  // only spaces are skipped before a value
  };
  for (const Case& test : cases) EXPECT_EQ(SplitOf(test.line, test.delimiter), test.values) << test.line;
}

bool HasContentIs(std::string_view line) { return HasContent(line); }

TEST(DelimitedValues, ContentIsAnythingButSpacesAndTabs) {
  EXPECT_FALSE(HasContentIs(" \t  "));
  EXPECT_FALSE(HasContentIs(""));
  EXPECT_TRUE(HasContentIs(",,,"));
}

// A comma-delimited line becomes the same record image through its values as through the streaming parse,
// so an answer in the geocoder's own shape reads as it always did. The one line the two read apart: a
// quoted number longer than its field with a comma after the field's width, which the streaming parse cuts
// at that comma inside the quotes.
TEST(DelimitedValues, ValuesGiveTheStreamingParsesImages) {
  const DelimitedLayout layout{{{DelimitedFieldKind::kNumeric, 10, 5, 1},
                                {DelimitedFieldKind::kNumeric, 10, 5, 11},
                                {DelimitedFieldKind::kCharacter, 50, 0, 21},
                                {DelimitedFieldKind::kCharacter, 10, 0, 71}},
                               81};
  const std::string alphabet = "0123456789..--,,,\"\"  \tae\xC3\xBC";
  std::mt19937 random(7);
  int compared = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    const int length = 1 + static_cast<int>(random() % 40);  // an empty text holds no line
    for (int k = 0; k < length; ++k) line += alphabet[random() % alphabet.size()];

    std::vector<DelimitedValue> values;
    SplitValues(line, ',', values);
    bool apart = false;
    for (std::size_t k = 0; k < 2 && k < values.size(); ++k) {
      apart = apart || (values[k].quoted && values[k].text.size() > 10 && values[k].text.substr(10).find(',') != std::string_view::npos);
    }
    if (apart) continue;

    DelimitedParser parser(layout, [&line, done = false](char* into, std::size_t count) mutable -> std::ptrdiff_t {
      if (done) return 0;
      done = true;
      const std::size_t n = std::min(count, line.size());
      std::copy_n(line.data(), n, into);
      return static_cast<std::ptrdiff_t>(n);
    });
    ASSERT_TRUE(parser.Next()) << line;
    std::string image(layout.record_length, ' ');
    for (std::size_t k = 0; k < layout.fields.size() && k < values.size(); ++k) {
      WriteDelimitedValue(layout.fields[k], values[k].text, image);
    }
    ASSERT_EQ(image, parser.Image()) << "line \"" << line << "\"";
    ++compared;
  }
  EXPECT_GT(compared, 15000);
}

}  // namespace
}  // namespace tambrix::table
