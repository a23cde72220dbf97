/*
 * Checks that TextLines splits a file into the lines a reader would expect, whatever its line
 * ends, encoding, marks and trailing filler bytes. Most tests go through LinesOf, which writes the
 * bytes to a file, reads them back in chunks of a chosen size and gathers the lines. Small chunks
 * put line ends and characters across the border of two reads, where the splitting is hardest. The
 * remaining tests drive TextLines directly to check a failed read and a second pass. Names are
 * relative, so a ScratchDir must be alive before a file is written.
 */
#include "table/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/faulty_files.h"
#include "support/scratch_dir.h"
#include "value/file.h"
#include "value/file_system.h"

namespace tambrix::table {

namespace {

using testing::ScratchDir;
using testing::WriteFile;

// Every line of `bytes`, read through chunks of `chunk` bytes.
std::vector<std::string> LinesOf(const std::string& bytes, std::size_t chunk) {
  WriteFile("text.txt", bytes);
  value::File file = value::File::OpenShared("text.txt", value::PosixFiles());
  TextLines text(file, chunk);
  std::vector<std::string> lines;
  while (text.Next()) {
    lines.emplace_back(text.Line());
    // The number counts from one and already includes the line just given.
    EXPECT_EQ(text.Number(), static_cast<std::int64_t>(lines.size()));
  }
  // Next() gives false at the end of the text and on a failure alike; only Failed() tells them
  // apart.
  EXPECT_FALSE(text.Failed());
  return lines;
}

// Spells out UTF-16 bytes by hand, so the result does not depend on the machine's byte order:
// U+00FC becomes FC 00 when little, 00 FC otherwise. Units are not checked, which lets a case hold
// lone surrogates.
std::string Utf16(const std::u16string& text, bool little, bool mark = true) {
  std::string bytes = !mark ? "" : little ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += little ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

// The bytes are a std::string because several cases hold NUL bytes, which need an explicit length.
struct LinesCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(TextLines, LineEndsEncodingsAndMarksReadAsMeantAtEveryChunkSize) {
  // Some literals are split, as in "\x1A" "b", because b would otherwise be read as a further hex
  // digit. In the lone surrogate case D800, DC00 and the odd last byte each become U+FFFD, written
  // EF BF BD.
  const std::vector<LinesCase> cases = {
      {"CR LF", "a,b\r\nc,d\r\n", {"a,b", "c,d"}},
      {"LF alone", "a\nb\n", {"a", "b"}},
      {"CR CR LF, as a file converted twice", "a\r\r\nb\r\r\n", {"a", "b"}},
      {"a lone CR beside line feeds is a byte", "a\rx\r\nb", {"a\rx", "b"}},
      {"CR alone, with no line feed anywhere", "a\rb\rc", {"a", "b", "c"}},
      {"CR alone, the last one ending the text", "a\rb\r", {"a", "b"}},
      {"a last line without its end", "a\r\nb", {"a", "b"}},
      {"blank lines stay lines", "\r\n\r\na\r\n", {"", "", "a"}},
      {"nothing", "", {}},
      {"only the end-of-file byte", "\x1A", {}},
      {"the end-of-file byte after the last line end", "a\r\n\x1A", {"a"}},
      {"an inner end-of-file byte is a byte", "a\x1A" "b\r\n", {"a\x1A" "b"}},
      {"the UTF-8 mark", "\xEF\xBB\xBFlatitude\r\n", {"latitude"}},
      {"UTF-16 little-endian", Utf16(u"Z\u00FCrich,1\r\nKrak\u00F3w\r\n", true), {"Z\xC3\xBCrich,1", "Krak\xC3\xB3w"}},
      {"UTF-16 big-endian", Utf16(u"\u00C5s\r\n", false), {"\xC3\x85s"}},
      {"UTF-16 surrogate pair", Utf16(u"\U0001F30D\n", true), {"\xF0\x9F\x8C\x8D"}},
      {"UTF-16 lone surrogates and a last odd byte", Utf16(u"\xD800x\xDC00", true) + "y",
       {"\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD"}},
      {"UTF-16 carriage returns only", Utf16(u"a\rb", true), {"a", "b"}},
      {"UTF-16 end-of-file character", Utf16(u"a\r\n\x1A", true), {"a"}},
      {"UTF-16 little-endian without its mark", Utf16(u"lat,lon\r\n1,Z\u00FCrich\r\n", true, false),
       {"lat,lon", "1,Z\xC3\xBCrich"}},
      {"UTF-16 big-endian without its mark", Utf16(u"lat\r\n\u0141\r\n", false, false), {"lat", "\xC5\x81"}},
      {"a NUL in a first line that is not UTF-16", std::string("a\0b\0cd\r\ne", 10), {std::string("a\0b\0cd", 6), "e"}},
      {"a NUL first, then bytes", std::string("\0abc\r\n", 6), {std::string("\0abc", 4)}},
      {"two UTF-16 texts joined", Utf16(u"a\r\n", true) + Utf16(u"b\r\n", true), {"a", "b"}},
      {"a UTF-8 mark starting a later line", "a\r\n\xEF\xBB\xBF" "b\r\n", {"a", "b"}},
      {"NUL bytes ending the text", std::string("a\r\nb\r\n\0\0\0\0\0", 11), {"a", "b"}},
      {"NUL bytes ending the last line", std::string("a\r\nb\0\0\0", 7), {"a", "b"}},
      {"NUL bytes after the end-of-file byte", std::string("a\r\n\x1A\0\0", 6), {"a"}},
      {"inner NUL bytes are bytes", std::string("a\0\0\r\nb", 6), {std::string("a\0\0", 3), "b"}},
      {"UTF-16 NUL characters ending the text", Utf16(std::u16string(u"a\r\n\0\0", 5), true), {"a"}},
      {"UTF-16 and an odd number of NUL bytes", Utf16(u"a\r\n", true) + std::string(3, '\0'), {"a"}},
      {"UTF-16 and one last NUL byte", Utf16(u"a\r\n", true) + std::string(1, '\0'), {"a"}},
  };
  // With chunks of 4, "a,b\r\n" has its CR in the first chunk and its LF in the second. The odd
  // sizes can end a chunk inside a two-byte UTF-16 unit.
  for (const std::size_t chunk : {std::size_t{4}, std::size_t{5}, std::size_t{7}, TextLines::kChunk}) {
    ScratchDir dir;
    for (const LinesCase& test : cases) {
      EXPECT_EQ(LinesOf(test.bytes, chunk), test.lines) << test.what << ", chunks of " << chunk;
    }
  }
}

TEST(TextLines, LineFeedPastTheFirstChunkStillDecidesTheLineEnds) {
  ScratchDir dir;
  // Carriage returns fill the first chunks; one line feed far on makes them ordinary bytes.
  const std::string bytes = "a\rb\r" + std::string(100, 'x') + "\n" + "c";
  // The line feed is at offset 104, the first byte of the fourteenth chunk of 8. Deciding from the
  // earlier chunks alone would split at each CR and give "a" and "b" as lines.
  EXPECT_EQ(LinesOf(bytes, 8), (std::vector<std::string>{"a\rb\r" + std::string(100, 'x'), "c"}));
}

TEST(TextLines, LongLineKeepsItsStartAndTheNextLineFollows) {
  ScratchDir dir;
  const std::string longest(TextLines::kLongestLine, 'x');
  // The 5,000 surplus bytes are more than one chunk of 4,096, so dropping them has to go on across
  // reads until the line end is found.
  const std::vector<std::string> lines = LinesOf(longest + std::string(5000, 'y') + "\r\nnext\x1A", 4096);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], longest);
  EXPECT_EQ(lines[1], "next");
}

// The look at the first line of a text that may be UTF-16 without its mark is a read of its own: when it fails,
// the text fails, with no line given.
TEST(TextLines, AFailedLookAtTheFirstLineFailsTheText) {
  ScratchDir dir;
  WriteFile("text.txt", Utf16(u"lat,lon\r\n1,2\r\n", true, false));
  testing::FaultyFiles files;
  // The first read succeeds and the second, the look ahead, fails.
  files.FailCallOf(testing::FileCall::kRead, "text.txt", 2, {EIO});
  value::File file = value::File::OpenShared("text.txt", files);
  TextLines text(file, 4);
  EXPECT_FALSE(text.Next());
  EXPECT_TRUE(text.Failed());
  // EIO is reported by its DOS number, 31, a general failure.
  EXPECT_EQ(text.Error(), 31);
  // Without this, the test could pass for some other failure, with the planned one never reached.
  EXPECT_TRUE(files.Injected());
}

TEST(TextLines, RewindReadsTheSameLinesAgain) {
  ScratchDir dir;
  WriteFile("text.txt", "a\rb\rc");
  value::File file = value::File::OpenShared("text.txt", value::PosixFiles());
  // The text has five bytes, so chunks of 4 make the second pass return to an earlier chunk.
  TextLines text(file, 4);
  std::vector<std::string> first;
  while (text.Next()) first.emplace_back(text.Line());
  text.Rewind();
  std::vector<std::string> again;
  while (text.Next()) again.emplace_back(text.Line());
  EXPECT_EQ(first, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(again, first);
  // Rewind restarts the numbering too: without that, this would be 6.
  EXPECT_EQ(text.Number(), 3);
}

}  // namespace
}  // namespace tambrix::table
