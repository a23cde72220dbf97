#include "value/text_encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tambrix::value {

namespace {

TEST(TextEncoding, CodePage437SpelledInUtf8AndBack) {
  struct Case {
    const char* what;
    std::string held;     // in code page 437
    std::string spelled;  // in UTF-8
  };
  const Case cases[] = {
      {"ASCII", "geo.txt", "geo.txt"},
      {"letters", "z\x81rich \x84\x94\x8e", "z\xc3\xbcrich \xc3\xa4\xc3\xb6\xc3\x84"},
      {"signs and frames", "\x9c\xe1\xc4\xda\xff", "\xc2\xa3\xc3\x9f\xe2\x94\x80\xe2\x94\x8c\xc2\xa0"},
      {"control bytes stay bytes", std::string("a\0\x1b\x7f", 4), std::string("a\0\x1b\x7f", 4)},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8FromCodePage437(c.held), c.spelled) << c.what;
    EXPECT_EQ(CodePage437FromUtf8(c.spelled), std::optional<std::string>(c.held)) << c.what;
  }
}

TEST(TextEncoding, Utf8TheCodePageCannotHold) {
  const char* const cases[] = {
      "\xe5\x8c\x97\xe4\xba\xac",  // characters the code page lacks
      "\xc5\x92uvre",              // one it lacks among ones it has
      "Z\xfcrich",                 // no UTF-8
      "\xc3",                      // cut
      "\xc0\xbc",                  // an overlong form
      "\xe0\x80\xbc",              // a longer overlong form
  };
  for (const char* text : cases) EXPECT_EQ(CodePage437FromUtf8(text), std::nullopt) << text;
}

}  // namespace
}  // namespace tambrix::value
