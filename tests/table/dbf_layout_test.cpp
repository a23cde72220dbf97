// The header and the descriptors as written decode to what was written; the named offsets hold the bytes the
// format puts there.

#include "table/dbf_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tambrix::table {

namespace {

const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

TEST(DbfLayout, DescriptorsDecodeToTheFieldsEncoded) {
  // Offsets start at 0 and are filled in by EncodeDescriptors, so the vector cannot be const.
  std::vector<Field> fields = {{"latit", 'N', FieldKind::kNumeric, 10, 5, 0},
                               {"Word", 'C', FieldKind::kCharacter, 300, 0, 0},
                               {"FLAG", 'L', FieldKind::kLogical, 1, 0, 0},
                               {"DAY", 'D', FieldKind::kDate, 8, 0, 0},
                               {"NOTES", 'M', FieldKind::kMemo, 10, 0, 0},
                               {"AVERYLONGNAME", 'C', FieldKind::kCharacter, 3, 0, 0}};
  std::size_t record_length = 0;
  const std::string descriptors = dbf::EncodeDescriptors(fields, record_length);
  // The two extra bytes are the terminator and the zero byte checked next.
  ASSERT_EQ(descriptors.size(), fields.size() * dbf::kDescriptorSize + 2);
  EXPECT_EQ(descriptors[descriptors.size() - 2], dbf::kTerminator);
  EXPECT_EQ(descriptors.back(), '\0');
  // The leading 1 is the deletion mark that precedes the fields in a record, giving 333 bytes
  // here.
  EXPECT_EQ(record_length, 1u + 10 + 300 + 1 + 8 + 10 + 3);
  // A character field keeps its width's high byte where a numeric one keeps its decimals.
  EXPECT_EQ(static_cast<unsigned char>(descriptors[dbf::kDescriptorSize + dbf::kWidthAt]), 300 & 0xFF);
  // 300 is 1 * 256 + 44, so the width byte holds 44 and the decimals byte 1.
  EXPECT_EQ(static_cast<unsigned char>(descriptors[dbf::kDescriptorSize + dbf::kDecimalsAt]), 300 >> 8);
  EXPECT_EQ(descriptors[dbf::kDecimalsAt], 5);

  // Names come back in upper case and cut to ten bytes.
  const std::vector<std::string> names = {"LATIT", "WORD", "FLAG", "DAY", "NOTES", "AVERYLONGN"};
  // Offsets count from the start of the record, whose byte 0 is the mark: 1, 11, 311, 312, 320,
  // 330.
  int offset = 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(fields[i].offset, offset);
    offset += fields[i].width;
    Field decoded;
    ASSERT_TRUE(dbf::DecodeDescriptor(Bytes(descriptors) + i * dbf::kDescriptorSize, decoded));
    EXPECT_EQ(decoded.name, names[i]);
    EXPECT_EQ(decoded.letter, fields[i].letter);
    EXPECT_EQ(decoded.kind, fields[i].kind);
    EXPECT_EQ(decoded.width, fields[i].width);
    // Word must decode to 0 decimals although its decimals byte holds 1, since that byte is part
    // of its width.
    EXPECT_EQ(decoded.decimals, fields[i].decimals);
  }
}

TEST(DbfLayout, HeaderDecodesToItsVersionAndLength) {
  const std::string header = dbf::EncodeHeader({2027, 3, 9}, 70000, dbf::WrittenHeaderLength(4), 81);
  ASSERT_EQ(header.size(), dbf::kHeaderSize);
  const dbf::HeaderFacts facts = dbf::DecodeHeader(Bytes(header));
  EXPECT_EQ(facts.version, dbf::kWrittenVersion);
  EXPECT_EQ(facts.header_length, 32u + 4 * 32 + 2);
  EXPECT_EQ(header.substr(dbf::kDateAt, 3), std::string("\x7F\x03\x09", 3));  // years since 1900
  EXPECT_EQ(header.substr(dbf::kCountAt, 4), std::string("\x70\x11\x01\x00", 4));
  EXPECT_EQ(header.substr(dbf::kRecordLengthAt, 2), std::string("\x51\x00", 2));
  EXPECT_TRUE(dbf::AcceptedVersion(facts.version));
}

// The end-to-end model keeps its own list of the version bytes read (tests/e2e/model.py, VERSIONS): the two
// lists must agree on every byte, so that neither learns a version the other does not.
TEST(DbfLayout, TheVersionsReadAreTheModelsVersions) {
  const std::filesystem::path model = std::filesystem::path(__FILE__).parent_path().parent_path() / "e2e" / "model.py";
  std::ifstream in(model);
  ASSERT_TRUE(in) << model;
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  std::smatch list;
  ASSERT_TRUE(std::regex_search(source, list, std::regex(R"(\nVERSIONS = \{([^}]*)\})")));
  std::set<int> listed;
  const std::string numbers = list[1];
  const std::regex hex("0x[0-9A-Fa-f]{2}");
  for (std::sregex_iterator it(numbers.begin(), numbers.end(), hex), end; it != end; ++it) {
    listed.insert(std::stoi(it->str(), nullptr, 16));
  }
  ASSERT_GE(listed.size(), 13u);  // the list is found whole, not an empty match
  for (int version = 0; version < 256; ++version) {
    EXPECT_EQ(dbf::AcceptedVersion(static_cast<unsigned char>(version)), listed.count(version) == 1) << version;
  }
}

}  // namespace
}  // namespace tambrix::table
