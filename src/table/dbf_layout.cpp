/*
 * Converts between a table's header bytes and the facts and fields the program works with. On
 * reading, the header's version byte comes first: it tells whether the layout is known, and where
 * the version is ambiguous the descriptors themselves are tested. Each descriptor is then decoded
 * by itself. On writing, the descriptors give the record length that the header needs, so they are
 * encoded before it. Nothing here touches a file or keeps state between calls.
 */
#include "table/dbf_layout.h"

#include "value/string_ops.h"

namespace tambrix::table::dbf {

namespace {

// The bytes are unsigned, so one of 0x80 or more adds no sign bits: 0x41 0x01 reads as 65 + 256 =
// 321.
std::size_t Little16(const unsigned char* bytes) { return static_cast<std::size_t>(bytes[0] | (bytes[1] << 8)); }

// Overwrites in place, so `into` must already reach `at + size`. With size 2, 321 becomes 0x41
// 0x01.
void PutLittle(std::string& into, std::size_t at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) into[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The descriptor name: up to the first zero byte of its ten bytes, leading blanks skipped, upper case,
// trailing spaces removed.
std::string DescriptorName(const unsigned char* bytes) {
  // A name that fills all ten bytes has no zero among them, so the bound ends it.
  std::size_t end = 0;
  while (end < kNameBytes && bytes[end] != 0) ++end;
  std::size_t begin = 0;
  while (begin < end && (bytes[begin] == ' ' || bytes[begin] == '\t' || bytes[begin] == '\r' ||
                         bytes[begin] == '\n')) {
    ++begin;
  }
  while (end > begin && bytes[end - 1] == ' ') --end;
  return value::UpperCase(std::string_view(reinterpret_cast<const char*>(bytes) + begin, end - begin));
}

}  // namespace

std::string EncodeHeader(const value::LocalDate& date, std::int64_t count, std::size_t header_length,
                         std::size_t record_length) {
  // Bytes not set below stay zero, the code-page mark among them.
  std::string header(kHeaderSize, '\0');
  header[kVersionAt] = static_cast<char>(kWrittenVersion);
  // One byte holds the year: 2024 is stored as 124, and 2156 wraps to 0.
  header[kDateAt] = static_cast<char>((date.year - 1900) % 256);
  header[kDateAt + 1] = static_cast<char>(date.month);
  header[kDateAt + 2] = static_cast<char>(date.day);
  PutLittle(header, kCountAt, static_cast<std::uint64_t>(count), 4);
  PutLittle(header, kHeaderLengthAt, header_length, 2);
  PutLittle(header, kRecordLengthAt, record_length, 2);
  return header;
}

// The record count is not read: it comes from the file's size, which a crash cannot leave behind the header.
HeaderFacts DecodeHeader(const unsigned char* header) {
  return {header[kVersionAt], Little16(header + kHeaderLengthAt), header[kCodePageAt]};
}

bool AcceptedVersion(unsigned char version) {
  switch (version) {
    case 0x03: case 0x04: case 0x07: case 0x83: case 0x87: case 0xF5: case 0xE5:
    case 0x30: case 0x31: case 0x32: case 0x06: case 0x86: case 0xE6: case 0xF6:
    case 0x43: case 0x7B: case 0x8B: case 0x8E: case 0xCB: case 0xFB:
      return true;
    default:
      return false;
  }
}

// 0x04 is accepted above too, so the version alone does not decide the layout; FitsLaterLayout
// looks at the descriptors for that.
bool LaterLayoutVersion(unsigned char version) { return version == 0x04 || version == 0x8C; }

bool FitsLaterLayout(std::string_view head) {
  constexpr std::size_t kLaterHeaderSize = 68;
  constexpr std::size_t kLaterDescriptorSize = 48;
  constexpr std::size_t kLaterNameBytes = 32;
  constexpr std::string_view kLaterLetters = "CNFLDMBGIOTY+@0V";
  if (head.size() < kHeaderSize) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
  // Starts at 1 for the deletion flag: widths of 10 and 5 must meet a header record length of 16.
  std::size_t record_length = 1;
  std::size_t fields = 0;
  for (std::size_t at = kLaterHeaderSize; at < head.size(); at += kLaterDescriptorSize, ++fields) {
    // Tested before the room for a whole descriptor, since the terminator may be the last byte of
    // `head`.
    if (bytes[at] == static_cast<unsigned char>(kTerminator)) {
      return fields > 0 && record_length == Little16(bytes + kRecordLengthAt);
    }
    // The letter and width read next lie at 32 and 33 of the descriptor, within `head` only after
    // this check.
    if (at + kLaterDescriptorSize > head.size() || bytes[at] == 0) return false;
    const char letter = static_cast<char>(bytes[at + kLaterNameBytes]);
    if (kLaterLetters.find(letter) == std::string_view::npos) return false;
    record_length += bytes[at + kLaterNameBytes + 1];
  }
  // The bytes ran out before a terminator.
  return false;
}

// A version not listed gets .dbt, 0x03 too, so the answer does not tell whether a memo file
// exists.
std::string_view MemoExtension(unsigned char version) {
  switch (version) {
    case 0x30: case 0x31: case 0x32: case 0xF5: return ".fpt";
    case 0xE5: return ".smt";
    default: return ".dbt";
  }
}

// Must agree with the size EncodeDescriptors gives its string: three fields make 32 + 96 + 2 =
// 130.
std::size_t WrittenHeaderLength(std::size_t field_count) { return kHeaderSize + kDescriptorSize * field_count + 2; }

std::string EncodeDescriptors(std::vector<Field>& fields, std::size_t& record_length) {
  // Zero filled, which pads short names and supplies the final zero byte.
  std::string descriptors(kDescriptorSize * fields.size() + 2, '\0');
  std::size_t offset = 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    Field& field = fields[i];
    const std::size_t at = i * kDescriptorSize;
    field.name = value::UpperCase(field.name);
    // Only the stored name is cut to ten bytes; field.name keeps its full length, so a longer one
    // reads back shorter.
    const std::string stored = field.name.substr(0, kNameBytes);
    descriptors.replace(at, stored.size(), stored);
    descriptors[at + kTypeAt] = field.letter;
    // A character field of width 300 stores 44 here and 1 in the decimals byte; DecodeDescriptor
    // gives back 44 + 256 * 1.
    descriptors[at + kWidthAt] = static_cast<char>(field.width & 0xFF);
    descriptors[at + kDecimalsAt] = static_cast<char>(
        (field.kind == FieldKind::kCharacter ? field.width >> 8 : field.decimals) & 0xFF);
    field.offset = static_cast<int>(offset);
    offset += static_cast<std::size_t>(field.width);
  }
  descriptors[descriptors.size() - 2] = kTerminator;
  // The offset after the last field counts the deletion flag and every width; with no fields it is
  // 1.
  record_length = offset;
  return descriptors;
}

// `field` is filled step by step, so after false it may hold part of a descriptor and is not to be
// used.
bool DecodeDescriptor(const unsigned char* descriptor, Field& field) {
  field.name = DescriptorName(descriptor);
  field.letter = static_cast<char>(descriptor[kTypeAt]);
  const int low = descriptor[kWidthAt];
  const int high = descriptor[kDecimalsAt];
  field.decimals = 0;
  // Text unless the `binary` helper below sets another storage.
  field.storage = FieldStorage::kText;
  field.nullable = (descriptor[kFlagsAt] & kNullableFlag) != 0;
  // A binary field of another width than its kind's holds no value of that kind.
  auto binary = [&](FieldKind kind, FieldStorage storage, int width) {
    field.kind = kind;
    field.storage = storage;
    field.width = low;
    return low == width;
  };
  switch (field.letter) {
    case 'C': field.kind = FieldKind::kCharacter; field.width = low + 256 * high; break;
    case 'N':
    case 'F': field.kind = FieldKind::kNumeric; field.width = low; field.decimals = high; break;
    // The stored width is ignored for a logical field, and for a date unless it is 3 or 4.
    case 'L': field.kind = FieldKind::kLogical; field.width = 1; break;
    case 'D': field.kind = FieldKind::kDate; field.width = (low == 3 || low == 4) ? low : 8; break;
    case 'M': field.kind = FieldKind::kMemo; field.width = low; break;
    case 'I': if (!binary(FieldKind::kNumeric, FieldStorage::kInteger32, 4)) return false; break;
    case 'B':
      // A double of eight bytes; of any other width, the binary memo field of the earlier kinds.
      if (low != 8) {
        field.kind = FieldKind::kMemo;
        field.width = low;
        break;
      }
      // The result needs no check, as the width is known to be 8 here. Unlike the other binary
      // kinds, a double keeps its decimals byte.
      binary(FieldKind::kNumeric, FieldStorage::kDouble, 8);
      field.decimals = high;
      break;
    case 'Y': if (!binary(FieldKind::kNumeric, FieldStorage::kCurrency, 8)) return false; break;
    case 'T': if (!binary(FieldKind::kDate, FieldStorage::kDateTime, 8)) return false; break;
    case kNullFlagsLetter: field.kind = FieldKind::kCharacter; field.width = low; break;
    default: return false;
  }
  // A name of blanks alone is trimmed to nothing and refused here, whatever its type.
  return !field.name.empty();
}

}  // namespace tambrix::table::dbf
