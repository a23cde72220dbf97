#pragma once
// Table files built byte by byte, independently of the table store, for tests that open them.

#include <ctime>
#include <string>
#include <vector>

namespace tambrix::testing {

struct FieldSpec {
  std::string name;  // stored as given (up to 10 bytes), zero-padded
  char type = 'C';
  int width = 1;     // byte 16
  int decimals = 0;  // byte 17
  int flags = 0;     // byte 18: 0x02 when the field may hold null
};

struct DbfOptions {
  unsigned char version = 0x03;
  long claimed_count = -1;     // the header's record count; -1 for the true count
  bool terminator_only = false;  // header length 32 x fields + 33
  bool end_of_file = true;
  unsigned char date[3] = {99, 1, 2};  // bytes 1 to 3: the year less 1900, the month, the day
};

inline std::string DbfBytes(const std::vector<FieldSpec>& fields, const std::vector<std::string>& records,
                            DbfOptions options = {}) {
  const std::size_t header_length = 32 + 32 * fields.size() + (options.terminator_only ? 1 : 2);
  std::size_t record_length = 1;
  for (const FieldSpec& field : fields) record_length += field.type == 'C'
                                                             ? field.width + 256 * field.decimals
                                                             : field.type == 'L' ? 1 : field.width;
  std::string bytes(32, '\0');
  bytes[0] = static_cast<char>(options.version);
  for (int i = 0; i < 3; ++i) bytes[1 + i] = static_cast<char>(options.date[i]);
  const unsigned long count = options.claimed_count < 0 ? records.size() : options.claimed_count;
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  bytes[8] = static_cast<char>(header_length & 0xFF);
  bytes[9] = static_cast<char>(header_length >> 8);
  bytes[10] = static_cast<char>(record_length & 0xFF);
  bytes[11] = static_cast<char>(record_length >> 8);
  for (const FieldSpec& field : fields) {
    std::string descriptor(32, '\0');
    descriptor.replace(0, field.name.size(), field.name);
    descriptor[11] = field.type;
    descriptor[16] = static_cast<char>(field.width);
    descriptor[17] = static_cast<char>(field.decimals);
    descriptor[18] = static_cast<char>(field.flags);
    bytes += descriptor;
  }
  bytes += '\x0D';
  if (!options.terminator_only) bytes += '\0';
  for (const std::string& record : records) bytes += record;
  if (options.end_of_file) bytes += '\x1A';
  return bytes;
}

// The three date bytes a header written today holds.
inline std::string TodayBytes() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {static_cast<char>(local.tm_year % 256), static_cast<char>(local.tm_mon + 1),
          static_cast<char>(local.tm_mday)};
}

}  // namespace tambrix::testing
