/*
 * Pins how a place name's raw bytes become text the KML document can hold. One table gives each
 * name's two escaped forms, for element text and for a CDATA section; the other gives its
 * well-formed UTF-8 for a given field width. A single loop walks each table, and the rows share no
 * state, so their order does not matter.
 */
#include "run/kml_text.h"

#include <gtest/gtest.h>

namespace tambrix::run {

namespace {

struct EscapeCase {
  std::string name;
  std::string element;
  // Inside CDATA only ]]> needs care, as it would end the section: x]]>y keeps ]] in the first
  // section, closes it, and opens a second that starts with >.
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
      // Bytes that are no UTF-8 are read as Windows-1252 before anything is escaped.
      {"Caf\xe9 & <Bar>", "Caf\xc3\xa9 &amp; &lt;Bar&gt;", "Caf\xc3\xa9 & <Bar>"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeElementText(c.name), c.element) << c.name;
    EXPECT_EQ(EscapeCdataText(c.name), c.cdata) << c.name;
  }
}

struct NameCase {
  const char* what;
  std::string name;
  // The width tells whether an incomplete last character was cut: 48 letters plus E5 8C fill a
  // field of 50, so those two bytes are dropped. Filling the field is not enough: F4 90 80 80 with
  // width 4 begins no character, so each byte is read as Windows-1252.
  std::size_t field_width;
  std::string well_formed;
};

TEST(KmlText, EveryNameBecomesWellFormedUtf8) {
  const std::string cut_chinese = std::string(48, 'a') + "\xe5\x8c";  // 50 bytes, the last character cut
  const NameCase cases[] = {
      {"ASCII", "Amsterdam", 50, "Amsterdam"},
      {"UTF-8 kept", "Z\xc3\xbcrich \xe5\x8c\x97\xf0\x9f\x97\xba", 50, "Z\xc3\xbcrich \xe5\x8c\x97\xf0\x9f\x97\xba"},
      {"Windows-1252 letters", "Z\xfcrich, S\xe3o Paulo", 50, "Z\xc3\xbcrich, S\xc3\xa3o Paulo"},
      {"Windows-1252 signs from 0x80", "\x80 \x8c \x89 \x93q\x94 \x9f", 50,
       "\xe2\x82\xac \xc5\x92 \xe2\x80\xb0 \xe2\x80\x9cq\xe2\x80\x9d \xc5\xb8"},
      {"bytes Windows-1252 leaves undefined", "\x81\x8d\x8f\x90\x9d", 50, "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d"},
      // A short name ending in a lead byte was not cut by its field: the byte is a Windows-1252 letter.
      {"Windows-1252 letter at the end", "Bogot\xe1", 50, "Bogot\xc3\xa1"},
      {"incomplete character cut by the field", cut_chinese, 50, std::string(48, 'a')},
      {"cut, but other bytes are no UTF-8", "\xfc" + cut_chinese.substr(1), 50,
       "\xc3\xbc" + std::string(47, 'a') + "\xc3\xa5\xc5\x92"},
      {"overlong form", "a\xc0\xafz", 50, "a\xc3\x80\xc2\xafz"},
      {"surrogate", "\xed\xa0\x80", 50, "\xc3\xad\xc2\xa0\xe2\x82\xac"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", 4, "\xc3\xb4\xc2\x90\xe2\x82\xac\xe2\x82\xac"},
      {"controls XML forbids", std::string("a\x01" "b\x1f" "c\x00" "d\te\nf\rg", 14), 50, "abcd\te\nf\rg"},
      {"controls in Windows-1252", std::string("\xfc\x01\x7f", 3), 50, "\xc3\xbc\x7f"},
      {"not characters", "a\xef\xbf\xbe" "b\xef\xbf\xbf" "c\xef\xbf\xbd", 50, "abc\xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WellFormedName(c.name, c.field_width), c.well_formed) << c.what;
  }
}

}  // namespace
}  // namespace tambrix::run
