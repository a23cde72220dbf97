// Names equal as text though their bytes differ, and names that stay apart.

#include "value/text_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tambrix::value {
namespace {

// One row pairs a name as a document writes it with a place name, and says whether both must yield
// the same key.
struct Case {
  const char* what;
  // Raw bytes in whatever encoding the row is about, so this need not be valid UTF-8.
  std::string mention;
  // Goes to the mention's key alone. It decides the reading only where the bytes are not valid
  // UTF-8: "Z\x81rich" equals Zürich under mark 0x01 but not under kNoCodePage, while UTF-8 bytes
  // under 0x02 still match.
  std::uint8_t code_page_mark;
  std::string place;
  bool equal;
};

TEST(TextMatch, NamesEqualAsTextWhateverTheirBytes) {
  const std::string zurich = "Z\xC3\xBCrich";
  // Some literals are split after a hex escape because the escape takes in every hex digit that
  // follows: "\x9F" "e" written as one piece would be read as \x9Fe.
  const std::vector<Case> cases = {
      {"the same bytes", zurich, kNoCodePage, zurich, true},
      {"upper case", "Z\xC3\x9CRICH", kNoCodePage, zurich, true},
      {"full case folding: sharp s and SS", "STRASSE", kNoCodePage, "Stra\xC3\x9F" "e", true},
      {"final sigma", "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", kNoCodePage, "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1", true},
      {"spaces before", "  Zurich", kNoCodePage, "Zurich", true},
      {"tab, CR and LF after", "Zurich\t\r\n", kNoCodePage, "Zurich", true},
      {"no-break spaces at both ends", "\xC2\xA0Zurich\xC2\xA0", kNoCodePage, "Zurich", true},
      {"a no-break space in Windows-1252", "Z\xFCrich\xA0", kNoCodePage, zurich, true},
      {"decomposed accents", "Zu\xCC\x88rich", kNoCodePage, zurich, true},
      {"decomposed and upper case", "ZU\xCC\x88RICH", kNoCodePage, zurich, true},
      {"Windows-1252 against UTF-8", "Z\xFCrich", kNoCodePage, zurich, true},
      {"Windows-1252 beyond Latin-1", "\x8A" "koda", kNoCodePage, "\xC5\xA0koda", true},
      {"code page 437 by the table's mark", "Z\x81rich", 0x01, zurich, true},
      {"code page 850 by the table's mark", "Z\x9A" "RICH", 0x02, zurich, true},
      {"code page 1250 by the table's mark", "\xA3\xF3" "d\x9F", 0xC8, "\xC5\x81\xC3\xB3" "d\xC5\xBA", true},
      {"code page 1251 by the table's mark", "\xCC\xEE\xF1\xEA\xE2\xE0", 0xC9,
       "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", true},
      {"code page 866 by the table's mark", "\x8C\xAE\xE1\xAA\xA2\xA0", 0x65,
       "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", true},
      {"code page 1255, whose last letter waits for marks", "\xE7\xE9\xF4\xE4", 0x7D,
       "\xD7\x97\xD7\x99\xD7\xA4\xD7\x94", true},
      {"a national variant's mark: code page 850", "Z\x81rich", 0x10, zurich, true},
      {"valid UTF-8 whatever the mark", zurich, 0x02, zurich, true},
      {"an unknown mark: Windows-1252", "Z\xFCrich", 0x7A, zurich, true},
      {"a byte the marked page lacks: Windows-1252", "Z\xFCrich\x98", 0xC9, zurich + "\xCB\x9C", true},
      // Other names stay other names.
      {"without the accent", "Zurich", kNoCodePage, zurich, false},
      {"inner spaces", "San  Francisco", kNoCodePage, "San Francisco", false},
      {"code page 437 without its mark", "Z\x81rich", kNoCodePage, zurich, false},
      {"a longer name", "Zurichsee", kNoCodePage, "Zurich", false},
      {"empty against blanks", "", kNoCodePage, " \t", true},
  };
  for (const Case& test : cases) {
    // Comparing the equality with the expected flag makes the false rows count too: a key that
    // folded accents away or squeezed inner spaces would fail here. The place is keyed without a
    // mark, so a row's mark can change one side only.
    EXPECT_EQ(MatchKey(test.mention, test.code_page_mark) == MatchKey(test.place, kNoCodePage), test.equal)
        << test.what;
  }
}

}  // namespace
}  // namespace tambrix::value
