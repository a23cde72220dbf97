#pragma once
// The dBase layout in one place: the 32-byte header, the 32-byte field descriptors after it and the bytes
// that end them, each encode beside its decode, every offset named. The tables open and write through it;
// nothing else knows where a byte of the header lies.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/field.h"
#include "value/clock.h"
#include "value/file.h"

namespace tambrix::table::dbf {

inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kDescriptorSize = 32;
inline constexpr char kTerminator = 0x0D;                  // after the last descriptor
inline constexpr char kEndOfFile = value::kEndOfFileMark;  // after the last record
inline constexpr char kDeletedMark = '*';                  // byte 0 of a record marked for deletion

// The header's bytes.
inline constexpr std::size_t kVersionAt = 0;        // 1 byte
inline constexpr std::size_t kDateAt = 1;           // 3 bytes: year - 1900, month, day
inline constexpr std::size_t kCountAt = 4;          // 4 bytes, little-endian
inline constexpr std::size_t kHeaderLengthAt = 8;   // 2 bytes
inline constexpr std::size_t kRecordLengthAt = 10;  // 2 bytes
inline constexpr std::size_t kCodePageAt = 29;      // 1 byte: the code page of the texts, when marked
// A descriptor's bytes.
inline constexpr std::size_t kNameBytes = 10;   // from 0; byte 10 is always a terminator
inline constexpr std::size_t kTypeAt = 11;      // the type letter
inline constexpr std::size_t kWidthAt = 16;     // the width; of a character field its low byte
inline constexpr std::size_t kDecimalsAt = 17;  // the decimals; of a character field the width's high byte
inline constexpr std::size_t kFlagsAt = 18;     // of the later kinds: 0x02 when the field may hold null
inline constexpr unsigned char kNullableFlag = 0x02;
// The type letter of the system field that holds the null bits of a table's fields (named _NullFlags).
inline constexpr char kNullFlagsLetter = '0';

// The version byte of the tables written here.
inline constexpr unsigned char kWrittenVersion = 0x03;

// What a header read tells: its version, the header length it gives and its code-page mark.
struct HeaderFacts {
  unsigned char version = 0;
  std::size_t header_length = 0;
  unsigned char code_page_mark = 0;
};

// A header for `count` records, dated `date` (the day of the write: Table asks its clock).
std::string EncodeHeader(const value::LocalDate& date, std::int64_t count, std::size_t header_length,
                         std::size_t record_length);
// The first kHeaderSize bytes of a table.
HeaderFacts DecodeHeader(const unsigned char* header);
// Whether this program reads tables of `version`: every version whose tables have this layout, whatever it
// says about memo files and transactions.
bool AcceptedVersion(unsigned char version);
// Whether `version` may be that of the later layout with 68 header bytes and 48-byte descriptors, which this
// program does not read (0x04 is also a version of this layout).
bool LaterLayoutVersion(unsigned char version);
// Whether `head`, a table's bytes from its start up to its header length, reads as the later layout: its
// descriptors each with a name and a type letter, then the terminator, their widths adding up to the record
// length the header gives.
bool FitsLaterLayout(std::string_view head);
// The memo file extension of a version byte.
std::string_view MemoExtension(unsigned char version);

// The header length of a table written with `field_count` fields: the header, the descriptors, the
// terminator and a zero byte.
std::size_t WrittenHeaderLength(std::size_t field_count);
// The descriptors of `fields`, then the terminator and a zero byte. Gives every field its name in upper case
// and its offset in the record (byte 0 is the deletion flag); returns the record length in `record_length`.
std::string EncodeDescriptors(std::vector<Field>& fields, std::size_t& record_length);
// One descriptor of kDescriptorSize bytes into `field` (its offset left to the caller); false for a type this
// program does not know, a binary field of another width than its kind's, or an empty name. The null flags
// field (kNullFlagsLetter) comes back as a character field of that letter, for the table to set aside.
bool DecodeDescriptor(const unsigned char* descriptor, Field& field);

}  // namespace tambrix::table::dbf
