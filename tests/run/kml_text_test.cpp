#include "run/kml_text.h"

#include <gtest/gtest.h>

namespace tambrix::run {

namespace {

struct EscapeCase {
  std::string name;
  std::string element;
  std::string cdata;
};

TEST(KmlText, EscapesOnlyWhatBreaksTheDocument) {
  const EscapeCase cases[] = {
      {"Amsterdam", "Amsterdam", "Amsterdam"},
      {"Bosnia & Herzegovina", "Bosnia &amp; Herzegovina", "Bosnia & Herzegovina"},
      {"a<b>c", "a&lt;b&gt;c", "a<b>c"},
      {"x]]>y", "x]]&gt;y", "x]]]]><![CDATA[>y"},
      {"]]>]]>", "]]&gt;]]&gt;", "]]]]><![CDATA[>]]]]><![CDATA[>"},
      {"]]]>", "]]]&gt;", "]]]]]><![CDATA[>"},
      {std::string("Z\xfcrich \x1a", 8), std::string("Z\xfcrich \x1a", 8), std::string("Z\xfcrich \x1a", 8)},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeElementText(c.name), c.element) << c.name;
    EXPECT_EQ(EscapeCdataText(c.name), c.cdata) << c.name;
  }
}

}  // namespace
}  // namespace tambrix::run
