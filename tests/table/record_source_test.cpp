// The records a written table serves must be what its file holds, whatever the file refused.

#include "table/record_source.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/faulty_files.h"
#include "support/scratch_dir.h"
#include "table/field.h"

namespace tambrix::table {

namespace {

constexpr std::size_t kHeader = 8;
constexpr std::size_t kRecord = 5;

std::string Served(RecordSource& source, std::int64_t number) {
  const char* bytes = source.Record(number);
  return bytes == nullptr ? std::string("(unreadable)") : std::string(bytes, kRecord);
}

// Four records; the cut to two fails, so the file keeps all four, and a write after them must not make the
// copy of the records invent spaces where the file still holds record 3.
TEST(RecordSource, AFailedCutLeavesTheRecordsAsTheFileHoldsThem) {
  testing::ScratchDir dir;
  testing::FaultyFiles files;
  files.FailCallOf(testing::FileCall::kCut, "t.dbf", 1, {EIO});
  value::File file = value::File::CreateExclusive("t.dbf", files);
  const std::string records = std::string(kHeader, 'h') + " aaaa bbbb cccc dddd";
  ASSERT_EQ(file.WriteAt(records.data(), records.size(), 0), static_cast<ssize_t>(records.size()));
  const std::vector<Field> fields = {{"F", 'C', FieldKind::kCharacter, 4, 0, 1}};
  RecordSource source;
  source.Attach(std::move(file), kHeader, kRecord, fields, 4, true);
  ASSERT_EQ(Served(source, 4), " dddd");  // the records are read, and kept, as written

  EXPECT_FALSE(source.Truncate(kHeader + 2 * kRecord));
  source.SetRecordCount(4);
  ASSERT_TRUE(source.Write(kHeader + 3 * kRecord, " eeee", kRecord));
  EXPECT_EQ(Served(source, 3), " cccc");
  EXPECT_EQ(Served(source, 4), " eeee");
  EXPECT_EQ(testing::ReadFile("t.dbf"), std::string(kHeader, 'h') + " aaaa bbbb cccc eeee");
}

}  // namespace
}  // namespace tambrix::table
