#include "table/table_file.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "table/dbf_layout.h"
#include "table/table_error.h"
#include "table/zero_field.h"
#include "value/any_case_name.h"
#include "value/compare.h"
#include "value/number_format.h"
#include "value/string_ops.h"
#include "value/termination.h"

namespace tambrix::table {

using namespace tambrix::value;
using namespace tambrix::table::dbf;

std::string TableFileName(std::string_view name) { return WithDefaultExtension(name, ".dbf"); }

Table::Table(Faults& faults, Clock& clock, std::string file_name)
    : faults_(faults), clock_(clock), file_name_(std::move(file_name)) {}

Table::~Table() = default;

void Table::RaiseIo(int gencode, int subcode) {
  faults_.RaiseFatal(TableError(gencode, subcode, file_name_, records_.LastError(), Choices::kQuitOnly));
}

// Opens `name` for exclusive use as `access` asks, under another case of its name when it is not found as
// written.
AnyCaseOpen OpenForUse(Faults& faults, FileSystem& files, const std::string& name, Access access,
                       const RunError& failure) {
  return OpenRetryingInAnyCase(
      faults, files, name,
      [&](const std::string& spelling) {
        return access == Access::kReadOnly ? File::OpenReadExclusive(spelling, files)
                                           : File::OpenExclusive(spelling, files);
      },
      failure);
}

std::unique_ptr<Table> Table::Open(Faults& faults, FileSystem& files, Clock& clock, const std::string& file_name,
                                   Access access) {
  std::unique_ptr<Table> table(new Table(faults, clock, file_name));
  AnyCaseOpen opened = OpenForUse(faults, files, file_name, access,
                                  TableError(kGenOpen, kTableOpenSubcode, file_name, 0, Choices::kRetryOrDefault));
  File& file = opened.file;
  if (!file.IsOpen()) return nullptr;
  const std::optional<unsigned char> version = table->ReadHeader(file);
  if (!version || !table->ReadDescriptors(file) || !table->OpenMemo(files, opened.name, *version, access)) {
    return nullptr;
  }
  const std::optional<std::int64_t> count = table->CountRecords(file);
  if (!count) return nullptr;
  table->records_.Attach(std::move(file), table->header_length_, table->record_length_, table->fields_, *count,
                         false);
  table->MoveTo(1);
  return table;
}

namespace {

// Whether a numeric field's bytes, read as text, are greater than 0, for the usual cell: spaces, then one to
// nineteen digits up to its end, whose value is the digits' (number_format.h) and so above 0 when one of
// them is not 0. Anything else is left to the value it reads as (nullopt).
std::optional<bool> PlainWholeAboveZero(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size() && bytes[at] == ' ') ++at;
  constexpr std::size_t kDigitsAlwaysHeld = 19;
  if (at == bytes.size() || bytes.size() - at > kDigitsAlwaysHeld) return std::nullopt;
  bool above = false;
  for (; at < bytes.size(); ++at) {
    if (bytes[at] < '0' || bytes[at] > '9') return std::nullopt;
    above = above || bytes[at] != '0';
  }
  return above;
}

// Whether the descriptors of `head` (a table's bytes up to its header length) all decode in this layout, up
// to the terminator or the end of the header.
bool DescriptorsDecode(std::string_view head) {
  for (std::size_t at = kHeaderSize; at + kDescriptorSize <= head.size(); at += kDescriptorSize) {
    const auto* descriptor = reinterpret_cast<const unsigned char*>(head.data()) + at;
    if (descriptor[0] == static_cast<unsigned char>(kTerminator)) break;
    Field field;
    if (!DecodeDescriptor(descriptor, field)) return false;
  }
  return true;
}

// Whether the table of `version` whose first bytes are `header` is one of the later layout: read in it, its
// descriptors fit, and read in this one (where its version is one of this layout too) they do not. A head
// that cannot be read whole is left to the reads of the open.
bool InLaterLayout(File& file, const unsigned char* header, unsigned char version) {
  if (!LaterLayoutVersion(version)) return false;
  std::string head(DecodeHeader(header).header_length, '\0');
  if (head.size() < kHeaderSize || file.ReadAt(head.data(), head.size(), 0) != static_cast<ssize_t>(head.size())) {
    return false;
  }
  return FitsLaterLayout(head) && !(AcceptedVersion(version) && DescriptorsDecode(head));
}

}  // namespace

// The first 32 bytes: a version byte this program reads, and the header length.
std::optional<unsigned char> Table::ReadHeader(File& file) {
  unsigned char header[kHeaderSize];
  const bool read = RetryWhileAsked(faults_, [&](RunError& error) {
    const ssize_t got = file.ReadAt(header, kHeaderSize, 0);
    if (got != static_cast<ssize_t>(kHeaderSize)) {
      error = TableError(kGenRead, kTableReadSubcode, file_name_, got < 0 ? file.LastError() : 0,
                         Choices::kRetryOrDefault);
      return false;
    }
    const unsigned char version = DecodeHeader(header).version;
    if (InLaterLayout(file, header, version)) {
      error = LaterLayoutError(file_name_);
      return false;
    }
    if (AcceptedVersion(version)) return true;
    error = TableError(kGenCorruption, kTableCorruptionSubcode, file_name_, 0, Choices::kRetryOrDefault);
    return false;
  });
  if (!read) return std::nullopt;
  const HeaderFacts facts = DecodeHeader(header);
  header_length_ = facts.header_length;
  code_page_mark_ = facts.code_page_mark;
  return facts.version;
}

// The descriptors the header length leaves room for, up to the first 0x0D; the record length from their
// widths.
bool Table::ReadDescriptors(File& file) {
  const std::size_t slots = header_length_ > kHeaderSize ? (header_length_ - kHeaderSize) / kDescriptorSize : 0;
  std::string descriptors(slots * kDescriptorSize, '\0');
  const bool read = RetryWhileAsked(faults_, [&](RunError& error) {
    const ssize_t got = file.ReadAt(descriptors.data(), descriptors.size(), kHeaderSize);
    if (got == static_cast<ssize_t>(descriptors.size())) return true;
    error = got < 0 && file.LastError() != 0
                ? TableError(kGenRead, kTableReadSubcode, file_name_, file.LastError(), Choices::kRetryOrDefault)
                : TableError(kGenCorruption, kTableCorruptionSubcode, file_name_, 0, Choices::kRetryOrDefault);
    return false;
  });
  if (!read) return false;
  std::size_t offset = 1;
  for (std::size_t slot = 0; slot < slots; ++slot) {
    const auto* descriptor = reinterpret_cast<const unsigned char*>(descriptors.data()) + slot * kDescriptorSize;
    if (descriptor[0] == static_cast<unsigned char>(kTerminator)) break;
    Field field;
    // The system field of the null bits is no field a name reads: it is kept apart. A table has one at most;
    // a second one says nothing that could be read.
    const bool second_null_flags = null_flags_ && descriptor[kTypeAt] == static_cast<unsigned char>(kNullFlagsLetter);
    if (!DecodeDescriptor(descriptor, field) || second_null_flags) {
      faults_.Raise(TableError(kGenCorruption, kTableCorruptionSubcode, file_name_, 0, Choices::kDefault));
      return false;
    }
    field.offset = static_cast<int>(offset);
    offset += static_cast<std::size_t>(field.width);
    if (field.letter == kNullFlagsLetter) {
      null_flags_ = std::move(field);
      continue;
    }
    fields_.push_back(std::move(field));
  }
  record_length_ = offset;
  // Each field that may hold null has the next bit of the null flags, in the order of the fields.
  if (null_flags_) {
    int bit = 0;
    for (Field& field : fields_) {
      if (field.nullable) field.null_bit = bit++;
    }
  }
  IndexFields();
  return true;
}

bool Table::HoldsNull(const Field& field, const char* record) const {
  return FieldHoldsNull(null_flags_, field, record);
}

// The memo file beside a table that has a memo field, named by the version's kind.
// It is named after the table as it was found: a table found in another case has its memo file beside it in
// that case, or is found in another case itself.
bool Table::OpenMemo(FileSystem& files, const std::string& opened_name, unsigned char version, Access access) {
  const bool has_memo =
      std::any_of(fields_.begin(), fields_.end(), [](const Field& field) { return field.kind == FieldKind::kMemo; });
  if (!has_memo) return true;
  const std::string memo_name = WithExtension(opened_name, MemoExtension(version));
  memo_ = OpenForUse(faults_, files, memo_name, access,
                     TableError(kGenOpen, kMemoOpenSubcode, memo_name, 0, Choices::kRetryOrDefault))
              .file;
  return memo_.IsOpen();
}

// The record count comes from the size: one that cannot be read is a header that cannot be read, not an
// empty table.
std::optional<std::int64_t> Table::CountRecords(File& file) {
  std::int64_t size = -1;
  const bool known = RetryWhileAsked(faults_, [&](RunError& error) {
    size = file.Size();
    if (size >= 0) return true;
    error = TableError(kGenRead, kTableReadSubcode, file_name_, file.LastError(), Choices::kRetryOrDefault);
    return false;
  });
  if (!known) return std::nullopt;
  const auto header = static_cast<std::int64_t>(header_length_);
  const std::int64_t whole = size > header ? (size - header) / static_cast<std::int64_t>(record_length_) : 0;
  return RecordsBeforeEndMark(file, whole);
}

// A record begins with its deletion flag, never with the end-of-file byte: one met there ends the records,
// and what follows it (a copy padded to whole blocks, a second end-of-file byte) is none. Nor does a record
// begin with a zero byte: records of nothing but zeros after the last one are padding too (a copy padded to
// whole blocks of a table written without its end-of-file byte). The records are read in
// large blocks; a block that cannot be read is raised as the size is.
std::optional<std::int64_t> Table::RecordsBeforeEndMark(File& file, std::int64_t whole) {
  const std::int64_t per_block = std::max<std::int64_t>(1, static_cast<std::int64_t>(kPassBlock / record_length_));
  std::string block;
  std::int64_t zeros_from = whole;  // the first of the records of zeros that end the file so far
  for (std::int64_t first = 0; first < whole; first += per_block) {
    const std::int64_t count = std::min(per_block, whole - first);
    block.resize(static_cast<std::size_t>(count) * record_length_);
    const std::uint64_t offset = header_length_ + static_cast<std::uint64_t>(first) * record_length_;
    const bool read = RetryWhileAsked(faults_, [&](RunError& error) {
      const ssize_t got = file.ReadAt(block.data(), block.size(), offset);
      if (got == static_cast<ssize_t>(block.size())) return true;
      error = TableError(kGenRead, kTableReadSubcode, file_name_, got < 0 ? file.LastError() : 0,
                         Choices::kRetryOrDefault);
      return false;
    });
    if (!read) return std::nullopt;
    for (std::int64_t k = 0; k < count; ++k) {
      const std::string_view record(block.data() + static_cast<std::size_t>(k) * record_length_, record_length_);
      if (record.front() == kEndOfFile) return first + k;
      if (record.front() != '\0' || record.find_first_not_of('\0') != std::string_view::npos) {
        zeros_from = whole;
      } else if (zeros_from == whole) {
        zeros_from = first + k;
      }
    }
  }
  return zeros_from;
}

std::unique_ptr<Table> Table::Create(Faults& faults, FileSystem& files, Clock& clock, const std::string& file_name,
                                     std::vector<Field> fields) {
  std::unique_ptr<Table> table(new Table(faults, clock, file_name));
  Table& t = *table;
  File file = OpenRetrying(faults, [&] { return File::CreateExclusive(file_name, files); },
                           TableError(kGenCreate, kTableCreateSubcode, file_name, 0, Choices::kRetryOrDefault));
  if (!file.IsOpen()) return nullptr;
  t.header_length_ = WrittenHeaderLength(fields.size());
  const std::string descriptors = EncodeDescriptors(fields, t.record_length_);
  t.fields_ = std::move(fields);
  t.IndexFields();
  t.records_.Attach(std::move(file), t.header_length_, t.record_length_, t.fields_, 0, true);
  t.Write(kHeaderSize, descriptors.data(), descriptors.size());
  t.WriteHeader();
  t.MoveTo(1);
  return table;
}

// Builds a hash table with linear probing. Its size is a power of two, at least twice the number
// of fields, so 5 fields get 16 slots and the empty ones end every probe. A slot keeps the field's
// index plus one beside a tag of its hash, which leaves 0 to mean empty. Of two fields with the
// same name, the first is the one found.
void Table::IndexFields() {
  std::size_t slots = 8;
  while (slots < 2 * fields_.size()) slots *= 2;
  field_slots_.assign(slots, 0);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const std::string& name = fields_[i].name;
    const std::size_t hash = NameHash(name);
    std::size_t at = hash & (slots - 1);
    while (field_slots_[at] != 0 && fields_[FieldOfSlot(field_slots_[at])].name != name) at = (at + 1) & (slots - 1);
    if (field_slots_[at] == 0) field_slots_[at] = SlotTag(hash) | static_cast<std::uint32_t>(i + 1);
  }
}

// `hash` must be the NameHash of `upper_name`, or the probe starts in the wrong place. Comparing
// tags first settles many mismatches without touching a string; an unknown name ends at an empty
// slot.
std::optional<FieldIndex> Table::FindField(std::string_view upper_name, std::size_t hash) const {
  if (field_slots_.empty()) return std::nullopt;
  const std::size_t mask = field_slots_.size() - 1;
  const std::uint32_t tag = SlotTag(hash);
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint32_t slot = field_slots_[at];
    if (slot == 0) return std::nullopt;
    if ((slot & kSlotTagMask) == tag && fields_[FieldOfSlot(slot)].name == upper_name) {
      return FieldIndex(FieldOfSlot(slot));
    }
  }
}

// Sets the position without reading the record. The changed record is written first, while
// record_number_ still names it, and a waiting relation is dropped because this move replaces it.
// A number outside the table means end of file, one past the last record: with 5 records, 0 and 9
// both give 6.
void Table::MoveTo(std::int64_t number) {
  WriteBack();
  links_.pending = nullptr;
  valid_ = false;
  record_ = nullptr;
  if (number >= 1 && number <= RecordCount()) {
    record_number_ = number;
    eof_ = false;
  } else {
    record_number_ = RecordCount() + 1;
    eof_ = true;
  }
}

void Table::LoadRecord() {
  if (valid_) return;
  if (eof_) {
    buffer_.assign(record_length_, ' ');
    record_ = buffer_.data();
    valid_ = true;
    return;
  }
  record_ = records_.Record(record_number_);
  if (record_ == nullptr) RaiseIo(kGenRead, kTableReadSubcode);
  valid_ = true;
}

std::string_view Table::RecordBytes() {
  LoadRecord();
  return {record_, record_length_};
}

bool Table::IsDeleted() {
  if (eof_) return false;
  LoadRecord();
  const bool deleted = record_[0] == kDeletedMark;
  CheckImage();
  return deleted;
}

Value Table::ReadField(FieldIndex index) {
  const Field& field = FieldAt(index);
  if (eof_) return FieldValue(field, std::string(static_cast<std::size_t>(field.width), ' '));
  const auto width = static_cast<std::size_t>(field.width);
  if (field.null_bit >= 0) {
    LoadRecord();
    if (HoldsNull(field, record_)) {
      CheckImage();
      return NullFieldValue(field);
    }
  }
  // A walk stopped at this record has its field in the slice already; the image's page may be cold.
  const char* sliced = records_.SlicedField(index, record_number_);
  if (sliced == nullptr) LoadRecord();
  Value value = FieldValue(field, std::string_view(sliced != nullptr ? sliced : record_ + field.offset, width));
  CheckImage();
  return value;
}

void Table::CheckImage() {
  if (records_.ImageLost()) RaiseIo(kGenRead, kTableReadSubcode);
}

std::optional<Table::WalkStop> Table::NextPositive(std::int64_t first, FieldIndex index) {
  const Field& field = FieldAt(index);
  // A field that may hold null is read with its record, where its null bit is.
  if (field.kind != FieldKind::kNumeric || field.null_bit >= 0 || !records_.ThroughImage()) return std::nullopt;
  // Most records of a sparse column hold spaces and one 0, which reads as 0 without being parsed, and most
  // others spaces and digits, told from 0 without a value made; a number compared with 0 never raises. A
  // binary number's bytes are no text: they are always decoded.
  const ZeroField zero_field(field.width);
  const bool as_text = field.storage == FieldStorage::kText;
  const Value zero(Number::Integer(0));
  bool terminating = false;
  const std::int64_t record = records_.FindFieldBytes(first, index, [&](std::string_view bytes) {
    if (!(as_text && zero_field.Matches(bytes))) {
      const std::optional<bool> plain = as_text ? PlainWholeAboveZero(bytes) : std::nullopt;
      if (plain ? *plain : Greater(faults_, FieldValue(field, bytes), zero).Logical()) return true;
    }
    terminating = TerminationPending();
    return terminating;
  });
  CheckImage();
  return WalkStop{record, terminating};
}

void Table::HoldRecordAndEndImage() {
  if (valid_ && !eof_ && record_ != buffer_.data()) {
    buffer_.assign(record_, record_length_);
    record_ = buffer_.data();
  }
  records_.MarkWritten();
}

void Table::Write(std::uint64_t offset, const char* bytes, std::size_t count) {
  HoldRecordAndEndImage();
  if (records_.Write(offset, bytes, count)) return;
  write_failed_ = true;
  RaiseIo(kGenWrite, kTableWriteSubcode);
}

void Table::AssignField(FieldIndex index, const Value& value) {
  if (eof_) return;
  LoadRecord();
  HoldRecordAndEndImage();
  changed_ = true;
  const Field& field = FieldAt(index);
  char* bytes = buffer_.data() + field.offset;
  const auto width = static_cast<std::size_t>(field.width);
  auto raise = [&](int gencode, int subcode) {
    RunError error = TableError(gencode, subcode, "", 0, Choices::kDefault);
    error.operation = field.name;
    faults_.Raise(std::move(error));
  };
  // The tables this program writes hold every value as text; a binary field, or one whose null bit would
  // have to change, is written by no statement of the run and is refused rather than given text.
  if (field.storage != FieldStorage::kText || field.null_bit >= 0) {
    raise(kGenDataType, kDataTypeSubcode);
  } else if ((field.kind == FieldKind::kCharacter || field.kind == FieldKind::kDate) && value.IsString()) {
    const std::string& text = value.Str();
    for (std::size_t i = 0; i < width; ++i) bytes[i] = i < text.size() ? text[i] : ' ';
  } else if (field.kind == FieldKind::kNumeric && value.IsNumber()) {
    const std::string text = FixedWidth(value.Num(), field.width, field.decimals);
    for (std::size_t i = 0; i < width; ++i) bytes[i] = i < text.size() ? text[i] : ' ';
    if (IsOverflowText(text)) raise(kGenDataWidth, kDataWidthSubcode);
  } else if (field.kind == FieldKind::kLogical && value.IsLogical()) {
    if (width > 0) bytes[0] = value.Logical() ? 'T' : 'F';
  } else {
    raise(kGenDataType, kDataTypeSubcode);
  }
}

void Table::MarkDeleted() {
  if (eof_) return;
  LoadRecord();
  if (record_[0] == kDeletedMark) return;
  HoldRecordAndEndImage();
  buffer_[0] = kDeletedMark;
  changed_ = true;
}

void Table::AppendRecord(std::string_view image) {
  WriteBack();
  links_.pending = nullptr;
  HoldRecordAndEndImage();
  records_.SetRecordCount(RecordCount() + 1);
  record_number_ = RecordCount();
  eof_ = false;
  buffer_.assign(record_length_, ' ');
  buffer_.replace(0, std::min(image.size(), record_length_), image.substr(0, record_length_));
  record_ = buffer_.data();
  valid_ = true;
  changed_ = true;
  header_pending_ = true;
}

void Table::WriteChangedRecord() {
  changed_ = false;
  if (eof_ || !valid_) return;
  // Record 3, with a header of 97 and records of 16, starts at 97 + 2 x 16 = 129. AssignField,
  // MarkDeleted and AppendRecord have put the record in buffer_ by now, so HoldRecord inside Write
  // does not disturb this pointer.
  Write(header_length_ + static_cast<std::uint64_t>(record_number_ - 1) * record_length_, record_, record_length_);
}

void Table::WriteHeader() {
  header_pending_ = false;
  if (write_failed_) {
    // Records were appended that the file may not hold (a full disk takes the last of them, or part of it):
    // the header counts only the whole records the file has, so that no reader takes the rest for records.
    const std::int64_t size = records_.FileSize();
    if (size >= 0) {
      const std::int64_t header = static_cast<std::int64_t>(header_length_);
      const std::int64_t whole = size > header ? (size - header) / static_cast<std::int64_t>(record_length_) : 0;
      if (whole < RecordCount()) records_.SetRecordCount(whole);
    }
  }
  const std::string header = EncodeHeader(clock_.Today(), RecordCount(), header_length_, record_length_);
  Write(0, header.data(), header.size());
  const std::uint64_t end = header_length_ + static_cast<std::uint64_t>(RecordCount()) * record_length_;
  Write(end, &kEndOfFile, 1);
  if (!records_.Truncate(end + 1)) RaiseIo(kGenWrite, kTableWriteSubcode);
}

// Closes the gaps in place and in order. Of 4 records with the second deleted, 3 is written over 2
// and 4 over 3, and the count becomes 3. The target lies below the record being read, so no unread
// record is overwritten. WriteBack has to precede the reset of valid_, because WriteChangedRecord
// skips a record that is not valid.
void Table::Pack() {
  WriteBack();
  valid_ = false;  // the records move; the current one is read again where it lands
  std::string record;
  std::int64_t kept = 0;
  for (std::int64_t number = 1; number <= RecordCount(); ++number) {
    const char* bytes = records_.Record(number);
    if (bytes == nullptr) RaiseIo(kGenRead, kTableReadSubcode);
    if (bytes[0] == kDeletedMark) continue;
    ++kept;
    if (kept == number) continue;
    record.assign(bytes, record_length_);  // a view of the source does not outlive the write
    Write(header_length_ + static_cast<std::uint64_t>(kept - 1) * record_length_, record.data(), record_length_);
  }
  if (kept != RecordCount()) {
    records_.SetRecordCount(kept);
    WriteHeader();
  }
  MoveTo(1);
}

// A written table is committed to the disk before its close (RecordSource::Close), so that what the run
// reports done survives a power cut. A failed commit, and a failed close (a file system that writes at
// close, a network one, reports a lost write only there), of a written table is its write error; one only
// read has lost nothing. The memo file is only ever read.
void Table::Close() {
  try {
    WriteBack();
    if (header_pending_) WriteHeader();
  } catch (const ProgramEnd&) {
    // A write failed and the program ends: the header still counts the whole records the file holds, once
    // more when it was the header's own write that failed. No one is left to answer a failure on the way.
    faults_.EndQuietly();
    try {
      if (header_pending_ || write_failed_) WriteHeader();
    } catch (const ProgramEnd&) {
    }
    memo_.Close();
    records_.Close();
    throw;
  }
  memo_.Close();
  if (!records_.Close()) RaiseIo(kGenWrite, kTableWriteSubcode);
}

void Table::Commit() {
  WriteBack();
  if (header_pending_) WriteHeader();
  if (!records_.Commit()) RaiseIo(kGenWrite, kTableWriteSubcode);
}

}  // namespace tambrix::table
