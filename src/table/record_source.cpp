#include "table/record_source.h"

#include <cstring>
#include <utility>

#include "table/field.h"

namespace tambrix::table {

using namespace tambrix::value;

void RecordSource::Attach(File file, std::size_t header_length, std::size_t record_length,
                          const std::vector<Field>& fields, std::int64_t count, bool written) {
  file_ = std::move(file);
  header_length_ = header_length;
  record_length_ = record_length;
  fields_ = &fields;
  record_count_ = count;
  written_ = written;
  uncommitted_ = written;  // a table created was written before it came here
  if (!written && count > 0) image_.Map(file_, OffsetOf(count + 1));
}

const char* RecordSource::Record(std::int64_t number) {
  const std::uint64_t offset = OffsetOf(number);
  if (image_.Holds(offset, record_length_)) return image_.At(offset, record_length_);
  read_.resize(record_length_);
  return Read(number, 1, read_.data()) ? read_.data() : nullptr;
}

bool RecordSource::Read(std::int64_t first, std::int64_t count, char* into) {
  const std::uint64_t offset = OffsetOf(first);
  const std::size_t size = static_cast<std::size_t>(count) * record_length_;
  if (written_ && copy_state_ == Copy::kNotLoaded) LoadCopy();
  if (copy_state_ == Copy::kLoaded && offset - header_length_ + size <= copy_.size()) {
    std::memcpy(into, copy_.data() + (offset - header_length_), size);
    return true;
  }
  return file_.ReadAt(into, size, offset) == static_cast<ssize_t>(size);
}

void RecordSource::LoadCopy() {
  const std::uint64_t size = static_cast<std::uint64_t>(record_count_) * record_length_;
  if (size > kCopyBudget) {
    copy_state_ = Copy::kTooLarge;
    return;
  }
  std::string records(static_cast<std::size_t>(size), ' ');
  if (file_.ReadAt(records.data(), records.size(), header_length_) != static_cast<ssize_t>(records.size())) {
    return;  // reads go to the file, which reports its own failure
  }
  copy_ = std::move(records);
  copy_state_ = Copy::kLoaded;
}

bool RecordSource::CopySlice(FieldIndex index, std::int64_t first) {
  const auto start = static_cast<std::size_t>(FieldOffset(index));
  const FieldIndex end_of_fields(fields_->size());
  // The neighbours come along only as far as the rest of the table fits the budget with them: a slice that
  // ends before the walks down its fields do would be copied again for each of them.
  const auto rest = static_cast<std::size_t>(record_count_ - first + 1);
  const std::size_t span_wanted = std::min(kSliceSpan, kSliceBudget / rest);
  FieldIndex last_field = index;
  while (last_field.Next() < end_of_fields &&
         static_cast<std::size_t>(FieldEnd(last_field.Next())) - start <= span_wanted) {
    last_field = last_field.Next();
  }
  const std::size_t span = static_cast<std::size_t>(FieldEnd(last_field)) - start;
  // A field of width 0 (which a table may declare) alone spans nothing: every record fits the budget then.
  const std::size_t budget_bytes = kSliceBudget / std::max<std::size_t>(span, 1);
  const auto budget = std::max<std::int64_t>(1, static_cast<std::int64_t>(budget_bytes));
  const std::int64_t records = std::min<std::int64_t>(static_cast<std::int64_t>(rest), budget);
  std::string bytes = std::move(slice_.bytes);  // its room is reused: a fresh buffer would fault in every page
  bytes.resize(static_cast<std::size_t>(records) * span);
  slice_ = Slice{index, last_field.Next(), first, first, span, std::move(bytes)};
  char* into = slice_.bytes.data();
  for (std::int64_t record = first; record < first + records; ++record, into += span) {
    const std::uint64_t offset = OffsetOf(record) + start;
    if (!image_.Holds(offset, span)) break;
    std::memcpy(into, image_.At(offset, span), span);
    slice_.end_record = record + 1;
  }
  return slice_.end_record > first;
}

void RecordSource::MarkWritten() {
  image_.Unmap();
  slice_ = Slice{};
  written_ = true;
}

bool RecordSource::Write(std::uint64_t offset, const char* bytes, std::size_t count) {
  MarkWritten();
  uncommitted_ = true;
  const bool whole = file_.WriteAt(bytes, count, offset) == static_cast<ssize_t>(count);
  if (whole && copy_state_ == Copy::kLoaded && offset >= header_length_) {
    const std::uint64_t at = offset - header_length_;
    if (at + count > kCopyBudget) {
      copy_.clear();
      copy_.shrink_to_fit();
      copy_state_ = Copy::kTooLarge;
    } else {
      if (copy_.size() < at + count) copy_.resize(static_cast<std::size_t>(at + count), ' ');
      copy_.replace(static_cast<std::size_t>(at), count, bytes, count);
    }
  } else if (!whole && copy_state_ == Copy::kLoaded) {
    copy_state_ = Copy::kNotLoaded;  // what the file holds now is not known: read it again
    copy_.clear();
  }
  return whole;
}

bool RecordSource::Truncate(std::uint64_t size) {
  MarkWritten();
  uncommitted_ = true;
  const bool cut = file_.Truncate(size);
  if (!cut && copy_state_ == Copy::kLoaded) {
    copy_state_ = Copy::kNotLoaded;  // the file kept what the cut was to take away: read it again
    copy_.clear();
  } else if (copy_state_ == Copy::kLoaded && size >= header_length_ && copy_.size() > size - header_length_) {
    copy_.resize(static_cast<std::size_t>(size - header_length_));
  }
  return cut;
}

bool RecordSource::Close() {
  image_.Unmap();
  slice_ = Slice{};
  const bool committed = Commit();
  const bool closed = file_.Close();
  return !written_ || (committed && closed);
}

}  // namespace tambrix::table
