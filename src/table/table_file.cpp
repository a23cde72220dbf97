#include "table/table_file.h"

#include <cstring>
#include <ctime>
#include <utility>

#include "table/memory_variables.h"
#include "value/number_format.h"
#include "value/string_ops.h"

namespace tambrix {
namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDescriptorSize = 32;
constexpr std::size_t kNameBytes = 10;  // byte 10 of the name area is always a terminator
constexpr char kTerminator = 0x0D;
constexpr char kEndOfFile = 0x1A;
constexpr char kDeletedMark = '*';

std::uint32_t Little16(const unsigned char* bytes) { return bytes[0] | (bytes[1] << 8); }

void PutLittle(std::string& into, std::size_t at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) into[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The memo file extension of a version byte, or empty for a kind without memo files.
std::string_view MemoExtension(unsigned char version) {
  switch (version) {
    case 0x83:
    case 0x87: return ".dbt";
    case 0xF5: return ".fpt";
    case 0xE5: return ".smt";
    default: return ".dbt";
  }
}

bool AcceptedVersion(unsigned char version) {
  switch (version) {
    case 0x03: case 0x07: case 0x83: case 0x87: case 0xF5: case 0xE5:
    case 0x30: case 0x31: case 0x32: case 0x06: case 0x86: case 0xE6: case 0xF6:
      return true;
    default:
      return false;
  }
}

// The descriptor name: up to the first zero byte of its ten bytes, leading blanks skipped, upper case,
// trailing spaces removed.
std::string DescriptorName(const unsigned char* bytes) {
  std::size_t end = 0;
  while (end < kNameBytes && bytes[end] != 0) ++end;
  std::size_t begin = 0;
  while (begin < end && (bytes[begin] == ' ' || bytes[begin] == '\t' || bytes[begin] == '\r' ||
                         bytes[begin] == '\n')) {
    ++begin;
  }
  while (end > begin && bytes[end - 1] == ' ') --end;
  return UpperCase(std::string_view(reinterpret_cast<const char*>(bytes) + begin, end - begin));
}

bool DecodeField(const unsigned char* descriptor, Field& field) {
  field.name = DescriptorName(descriptor);
  field.letter = static_cast<char>(descriptor[11]);
  const int low = descriptor[16];
  const int high = descriptor[17];
  field.decimals = 0;
  switch (field.letter) {
    case 'C': field.kind = FieldKind::kCharacter; field.width = low + 256 * high; break;
    case 'N':
    case 'F': field.kind = FieldKind::kNumeric; field.width = low; field.decimals = high; break;
    case 'L': field.kind = FieldKind::kLogical; field.width = 1; break;
    case 'D': field.kind = FieldKind::kDate; field.width = (low == 3 || low == 4) ? low : 8; break;
    case 'M': field.kind = FieldKind::kMemo; field.width = low; break;
    default: return false;
  }
  return !field.name.empty();
}

std::uint16_t WidthOrDefault(int width, double value) {
  if (width < 1 || width > 99) return DefaultWidth(value);
  return static_cast<std::uint16_t>(width);
}

std::string TodayHeader(std::int64_t count, std::size_t header_length, std::size_t record_length) {
  std::string header(kHeaderSize, '\0');
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  header[0] = 0x03;
  header[1] = static_cast<char>(local.tm_year % 256);
  header[2] = static_cast<char>(local.tm_mon + 1);
  header[3] = static_cast<char>(local.tm_mday);
  PutLittle(header, 4, static_cast<std::uint64_t>(count), 4);
  PutLittle(header, 8, header_length, 2);
  PutLittle(header, 10, record_length, 2);
  return header;
}

}  // namespace

Value FieldValue(const Field& field, std::string_view bytes) {
  switch (field.kind) {
    case FieldKind::kNumeric: {
      const NumericText text = ParseNumericText(bytes);
      if (field.decimals > 0) {
        return Value(Number::Real(text.value, WidthOrDefault(field.width - field.decimals - 1, text.value),
                                  static_cast<std::uint16_t>(field.decimals)));
      }
      if (text.had_point || !text.fits_integer) {
        return Value(Number::Real(text.value, WidthOrDefault(field.width, text.value), 0));
      }
      return Value(Number::Integer(text.integer, WidthOrDefault(field.width, text.value)));
    }
    case FieldKind::kLogical: {
      const char c = bytes.empty() ? ' ' : bytes[0];
      return Value(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    default:
      return Value(std::string(bytes));
  }
}

std::string TableFileName(std::string_view name) { return WithDefaultExtension(name, ".dbf"); }

Table::Table(Faults& faults, std::string file_name) : faults_(faults), file_name_(std::move(file_name)) {}

Table::~Table() = default;

void Table::RaiseIoOnce(int gencode, int subcode) {
  RunError error = MakeError("DBFNTX", gencode, subcode);
  error.filename = file_name_;
  error.oscode = file_.LastError();
  faults_.Raise(std::move(error));
}

void Table::RaiseIo(int gencode, int subcode) {
  // Neither retry nor default is offered: the handler's only answer is Quit, which does not return.
  RaiseIoOnce(gencode, subcode);
  throw ProgramEnd{1};
}

std::unique_ptr<Table> Table::Open(Faults& faults, FileSystem& files, const std::string& file_name) {
  std::unique_ptr<Table> table(new Table(faults, file_name));
  Table& t = *table;

  auto raise = [&](int gencode, int subcode, int oscode, bool can_retry, const std::string& name) {
    RunError error = MakeError("DBFNTX", gencode, subcode);
    error.filename = name;
    error.oscode = oscode;
    error.can_retry = can_retry;
    error.can_default = true;
    return faults.Raise(std::move(error)).answer == Answer::kRetry;
  };

  for (;;) {
    t.file_ = File::OpenExclusive(file_name, files);
    if (t.file_.IsOpen()) break;
    if (!raise(21, 1001, t.file_.LastError(), true, file_name)) return nullptr;
  }

  unsigned char header[kHeaderSize];
  for (;;) {
    const ssize_t got = t.file_.ReadAt(header, kHeaderSize, 0);
    if (got == static_cast<ssize_t>(kHeaderSize)) {
      if (AcceptedVersion(header[0])) break;
      if (!raise(32, 1012, 0, true, file_name)) return nullptr;
      continue;
    }
    if (!raise(23, 1010, got < 0 ? t.file_.LastError() : 0, true, file_name)) return nullptr;
  }
  const unsigned char version = header[0];
  t.header_length_ = Little16(header + 8);

  const std::size_t slots =
      t.header_length_ > kHeaderSize ? (t.header_length_ - kHeaderSize) / kDescriptorSize : 0;
  std::string descriptors(slots * kDescriptorSize, '\0');
  for (;;) {
    const ssize_t got = t.file_.ReadAt(descriptors.data(), descriptors.size(), kHeaderSize);
    if (got == static_cast<ssize_t>(descriptors.size())) break;
    const bool system_error = got < 0 && t.file_.LastError() != 0;
    const bool again = system_error ? raise(23, 1010, t.file_.LastError(), true, file_name)
                                    : raise(32, 1012, 0, true, file_name);
    if (!again) return nullptr;
  }

  std::size_t offset = 1;
  bool has_memo = false;
  for (std::size_t slot = 0; slot < slots; ++slot) {
    const auto* descriptor =
        reinterpret_cast<const unsigned char*>(descriptors.data()) + slot * kDescriptorSize;
    if (descriptor[0] == static_cast<unsigned char>(kTerminator)) break;
    Field field;
    if (!DecodeField(descriptor, field)) {
      raise(32, 1012, 0, false, file_name);
      return nullptr;
    }
    field.offset = static_cast<int>(offset);
    offset += static_cast<std::size_t>(field.width);
    has_memo = has_memo || field.kind == FieldKind::kMemo;
    t.fields_.push_back(std::move(field));
  }
  t.record_length_ = offset;
  t.IndexFields();

  if (has_memo) {
    const std::string memo_name = WithExtension(file_name, MemoExtension(version));
    for (;;) {
      t.memo_ = File::OpenExclusive(memo_name, files);
      if (t.memo_.IsOpen()) break;
      if (!raise(21, 1002, t.memo_.LastError(), true, memo_name)) return nullptr;
    }
  }

  // The record count comes from the size: one that cannot be read is a header that cannot be read, not an
  // empty table.
  std::int64_t size = t.file_.Size();
  while (size < 0) {
    if (!raise(23, 1010, t.file_.LastError(), true, file_name)) return nullptr;
    size = t.file_.Size();
  }
  if (size > static_cast<std::int64_t>(t.header_length_)) {
    t.record_count_ = (size - static_cast<std::int64_t>(t.header_length_)) /
                      static_cast<std::int64_t>(t.record_length_);
  }
  if (t.record_count_ > 0) t.image_.Map(t.file_, static_cast<std::uint64_t>(size));
  t.MoveTo(1);
  return table;
}

std::unique_ptr<Table> Table::Create(Faults& faults, FileSystem& files, const std::string& file_name,
                                     std::vector<Field> fields) {
  std::unique_ptr<Table> table(new Table(faults, file_name));
  Table& t = *table;
  for (;;) {
    t.file_ = File::CreateExclusive(file_name, files);
    if (t.file_.IsOpen()) break;
    RunError error = MakeError("DBFNTX", 20, 1004);
    error.filename = file_name;
    error.oscode = t.file_.LastError();
    error.can_retry = true;
    error.can_default = true;
    if (faults.Raise(std::move(error)).answer != Answer::kRetry) return nullptr;
  }
  t.written_ = true;
  t.header_length_ = kHeaderSize + kDescriptorSize * fields.size() + 2;
  std::string descriptors(kDescriptorSize * fields.size() + 2, '\0');
  std::size_t offset = 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    Field& field = fields[i];
    const std::size_t at = i * kDescriptorSize;
    const std::string stored = UpperCase(field.name).substr(0, kNameBytes);
    descriptors.replace(at, stored.size(), stored);
    descriptors[at + 11] = field.letter;
    if (field.kind == FieldKind::kCharacter) {
      descriptors[at + 16] = static_cast<char>(field.width & 0xFF);
      descriptors[at + 17] = static_cast<char>((field.width >> 8) & 0xFF);
    } else {
      descriptors[at + 16] = static_cast<char>(field.width & 0xFF);
      descriptors[at + 17] = static_cast<char>(field.decimals & 0xFF);
    }
    field.name = UpperCase(field.name);
    field.offset = static_cast<int>(offset);
    offset += static_cast<std::size_t>(field.width);
  }
  descriptors[descriptors.size() - 2] = kTerminator;
  t.fields_ = std::move(fields);
  t.record_length_ = offset;
  t.IndexFields();
  if (t.file_.WriteAt(descriptors.data(), descriptors.size(), kHeaderSize) !=
      static_cast<ssize_t>(descriptors.size())) {
    t.RaiseIo(24, 1011);
  }
  t.WriteHeader();
  t.MoveTo(1);
  return table;
}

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

int Table::FieldIndex(std::string_view upper_name, std::size_t hash) const {
  if (field_slots_.empty()) return -1;
  const std::size_t mask = field_slots_.size() - 1;
  const std::uint32_t tag = SlotTag(hash);
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint32_t slot = field_slots_[at];
    if (slot == 0) return -1;
    if ((slot & kSlotTagMask) == tag && fields_[FieldOfSlot(slot)].name == upper_name) {
      return static_cast<int>(FieldOfSlot(slot));
    }
  }
}

void Table::MoveTo(std::int64_t number) {
  WriteBack();
  links_.pending = nullptr;
  valid_ = false;
  record_ = nullptr;
  if (number >= 1 && number <= record_count_) {
    record_number_ = number;
    eof_ = false;
  } else {
    record_number_ = record_count_ + 1;
    eof_ = true;
  }
}

void Table::LoadShadow() {
  const std::uint64_t size = static_cast<std::uint64_t>(record_count_) * record_length_;
  if (size > kShadowBudget) {
    shadow_state_ = Shadow::kTooLarge;
    return;
  }
  std::string records(static_cast<std::size_t>(size), ' ');
  if (file_.ReadAt(records.data(), records.size(), header_length_) != static_cast<ssize_t>(records.size())) {
    return;  // reads go to the file, which reports its own failure
  }
  shadow_ = std::move(records);
  shadow_state_ = Shadow::kLoaded;
}

void Table::ShadowWritten(std::uint64_t offset, const char* bytes, std::size_t count) {
  if (shadow_state_ != Shadow::kLoaded || offset < header_length_) return;
  const std::uint64_t at = offset - header_length_;
  if (at + count > kShadowBudget) {
    shadow_.clear();
    shadow_.shrink_to_fit();
    shadow_state_ = Shadow::kTooLarge;
    return;
  }
  if (shadow_.size() < at + count) shadow_.resize(static_cast<std::size_t>(at + count), ' ');
  shadow_.replace(static_cast<std::size_t>(at), count, bytes, count);
}

void Table::ReadRecordsAt(std::int64_t first, std::int64_t count, char* into) {
  const std::uint64_t offset = header_length_ + static_cast<std::uint64_t>(first - 1) * record_length_;
  const std::size_t size = static_cast<std::size_t>(count) * record_length_;
  if (written_ && shadow_state_ == Shadow::kNotLoaded) LoadShadow();
  if (shadow_state_ == Shadow::kLoaded && offset - header_length_ + size <= shadow_.size()) {
    std::copy_n(shadow_.data() + (offset - header_length_), size, into);
    return;
  }
  if (file_.ReadAt(into, size, offset) != static_cast<ssize_t>(size)) RaiseIo(23, 1010);
}

void Table::LoadRecord() {
  if (valid_) return;
  if (eof_) {
    buffer_.assign(record_length_, ' ');
    record_ = buffer_.data();
    valid_ = true;
    return;
  }
  const std::uint64_t offset =
      header_length_ + static_cast<std::uint64_t>(record_number_ - 1) * record_length_;
  if (image_.Holds(offset, record_length_)) {
    record_ = image_.At(offset, record_length_);
  } else {
    buffer_.resize(record_length_);
    ReadRecordsAt(record_number_, 1, buffer_.data());
    record_ = buffer_.data();
  }
  valid_ = true;
}

std::string_view Table::RecordBytes() {
  LoadRecord();
  return {record_, record_length_};
}

bool Table::IsDeleted() {
  if (eof_) return false;
  LoadRecord();
  return record_[0] == kDeletedMark;
}

Value Table::ReadField(int index) {
  const Field& field = fields_.at(static_cast<std::size_t>(index));
  if (eof_) return FieldValue(field, std::string(static_cast<std::size_t>(field.width), ' '));
  // A walk stopped at this record has its field in the slice already; the image's page may be cold.
  if (slice_.Covers(index, record_number_)) {
    const auto width = static_cast<std::size_t>(field.width);
    return FieldValue(field, std::string_view(SliceField(index, record_number_), width));
  }
  LoadRecord();
  return FieldValue(field, std::string_view(record_ + field.offset, static_cast<std::size_t>(field.width)));
}

// From the first change on, the table is written: the image goes, and the current record moves into the
// buffer so that it can be changed.
void Table::StopImage() {
  if (valid_ && !eof_ && record_ != buffer_.data()) {
    buffer_.assign(record_, record_length_);
    record_ = buffer_.data();
  }
  image_.Unmap();
  slice_ = Slice{};
  written_ = true;
}

bool Table::CopySlice(int index, std::int64_t first) {
  const auto field_at = [this](int i) -> const Field& { return fields_[static_cast<std::size_t>(i)]; };
  const auto field_end = [&](int i) { return static_cast<std::size_t>(field_at(i).offset + field_at(i).width); };
  const auto start = static_cast<std::size_t>(field_at(index).offset);
  // The neighbours come along only as far as the rest of the table fits the budget with them: a slice that
  // ends before the walks down its fields do would be copied again for each of them.
  const auto rest = static_cast<std::size_t>(record_count_ - first + 1);
  const std::size_t span_wanted = std::min(kSliceSpan, kSliceBudget / rest);
  int end_field = index + 1;
  while (end_field < static_cast<int>(fields_.size()) && field_end(end_field) - start <= span_wanted) ++end_field;
  const std::size_t span = field_end(end_field - 1) - start;
  const auto budget = std::max<std::int64_t>(1, static_cast<std::int64_t>(kSliceBudget / span));
  const std::int64_t records = std::min<std::int64_t>(static_cast<std::int64_t>(rest), budget);
  std::string bytes = std::move(slice_.bytes);  // its room is reused: a fresh buffer would fault in every page
  bytes.resize(static_cast<std::size_t>(records) * span);
  slice_ = Slice{index, end_field, first, first, span, std::move(bytes)};
  char* into = slice_.bytes.data();
  for (std::int64_t record = first; record < first + records; ++record, into += span) {
    const std::uint64_t offset = header_length_ + static_cast<std::uint64_t>(record - 1) * record_length_ + start;
    if (!image_.Holds(offset, span)) break;
    std::memcpy(into, image_.At(offset, span), span);
    slice_.end_record = record + 1;
  }
  return slice_.end_record > first;
}

void Table::AssignField(int index, const Value& value) {
  if (eof_) return;
  LoadRecord();
  StopImage();
  changed_ = true;
  ++changes_;
  const Field& field = fields_.at(static_cast<std::size_t>(index));
  char* bytes = buffer_.data() + field.offset;
  const auto width = static_cast<std::size_t>(field.width);
  auto raise = [&](int gencode, int subcode) {
    RunError error = MakeError("DBFNTX", gencode, subcode);
    error.operation = field.name;
    error.can_default = true;
    faults_.Raise(std::move(error));
  };
  if ((field.kind == FieldKind::kCharacter || field.kind == FieldKind::kDate) && value.IsString()) {
    const std::string& text = value.Str();
    for (std::size_t i = 0; i < width; ++i) bytes[i] = i < text.size() ? text[i] : ' ';
  } else if (field.kind == FieldKind::kNumeric && value.IsNumber()) {
    const std::string text = FixedWidth(value.Num(), field.width, field.decimals);
    for (std::size_t i = 0; i < width; ++i) bytes[i] = i < text.size() ? text[i] : ' ';
    if (IsOverflowText(text)) raise(34, 1021);
  } else if (field.kind == FieldKind::kLogical && value.IsLogical()) {
    if (width > 0) bytes[0] = value.Logical() ? 'T' : 'F';
  } else {
    raise(33, 1020);
  }
}

void Table::MarkDeleted() {
  if (eof_) return;
  LoadRecord();
  if (record_[0] == kDeletedMark) return;
  StopImage();
  buffer_[0] = kDeletedMark;
  changed_ = true;
  ++changes_;
}

void Table::AppendRecord(std::string_view image) {
  WriteBack();
  links_.pending = nullptr;
  StopImage();
  ++record_count_;
  record_number_ = record_count_;
  eof_ = false;
  buffer_.assign(record_length_, ' ');
  buffer_.replace(0, std::min(image.size(), record_length_), image.substr(0, record_length_));
  record_ = buffer_.data();
  valid_ = true;
  changed_ = true;
  ++changes_;
  header_pending_ = true;
}

void Table::WriteChangedRecord() {
  changed_ = false;
  if (eof_ || !valid_) return;
  const std::uint64_t offset =
      header_length_ + static_cast<std::uint64_t>(record_number_ - 1) * record_length_;
  if (file_.WriteAt(record_, record_length_, offset) != static_cast<ssize_t>(record_length_)) {
    RaiseIo(24, 1011);
  }
  ShadowWritten(offset, record_, record_length_);
}

void Table::WriteHeader() {
  StopImage();
  header_pending_ = false;
  const std::string header = TodayHeader(record_count_, header_length_, record_length_);
  if (file_.WriteAt(header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) {
    RaiseIo(24, 1011);
  }
  const std::uint64_t end = header_length_ + static_cast<std::uint64_t>(record_count_) * record_length_;
  if (file_.WriteAt(&kEndOfFile, 1, end) != 1 || !file_.Truncate(end + 1)) RaiseIo(24, 1011);
  if (shadow_state_ == Shadow::kLoaded && shadow_.size() > end - header_length_) {
    shadow_.resize(static_cast<std::size_t>(end - header_length_));
  }
}

void Table::Pack() {
  WriteBack();
  ++changes_;
  std::string record(record_length_, ' ');
  std::int64_t kept = 0;
  for (std::int64_t number = 1; number <= record_count_; ++number) {
    const std::uint64_t offset = header_length_ + static_cast<std::uint64_t>(number - 1) * record_length_;
    const char* bytes = nullptr;
    if (image_.Holds(offset, record_length_)) {
      bytes = image_.At(offset, record_length_);
    } else {
      ReadRecordsAt(number, 1, record.data());
      bytes = record.data();
    }
    if (bytes[0] == kDeletedMark) continue;
    ++kept;
    if (kept == number) continue;
    if (bytes != record.data()) {
      record.assign(bytes, record_length_);
      bytes = record.data();
    }
    valid_ = false;  // the image may go; nothing may still point into it
    StopImage();
    const std::uint64_t to = header_length_ + static_cast<std::uint64_t>(kept - 1) * record_length_;
    if (file_.WriteAt(bytes, record_length_, to) != static_cast<ssize_t>(record_length_)) RaiseIo(24, 1011);
    ShadowWritten(to, bytes, record_length_);
  }
  if (kept != record_count_) {
    record_count_ = kept;
    WriteHeader();
  }
  MoveTo(1);
}

// No commit to the disk here: the tables this program writes are rebuilt by every run, and a commit made the
// end of a large run wait for every page the run had written to any file. A file system that writes at
// close (a network one) reports a lost write only there, so a failed close of a written table is its
// write error; one only read has lost nothing.
void Table::Close() {
  WriteBack();
  if (header_pending_) WriteHeader();
  image_.Unmap();
  memo_.Close();
  if (!file_.Close() && written_) RaiseIo(24, 1011);
}

}  // namespace tambrix
