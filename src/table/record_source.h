#pragma once
// Where the records of one open table come from, and the one way they are written. Reads are served, in
// this order, from a slice of neighbouring fields (a walk down a column), from the mapped image of a table
// that was never written, from a copy of the records of one that was (while it stays small), and otherwise
// from the file. Every write goes through Write, which keeps them all what the file holds:
// - the first write ends the image and the slice for good (views into them are gone);
// - the copy follows every write and every cut.
// A view a read gives is valid until the next call that writes or cuts, or the next Record.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/field.h"
#include "table/read_image.h"
#include "value/file.h"

namespace tambrix::table {

class RecordSource {
 public:
  RecordSource() = default;
  RecordSource(const RecordSource&) = delete;
  RecordSource& operator=(const RecordSource&) = delete;

  // Takes the open file of a table whose `count` records start at `header_length`, `record_length` bytes
  // each, laid out as `fields` says (the table keeps them; they outlive this source). A table that was only
  // opened (not `written`) is read through an image of its file when it has records.
  void Attach(value::File file, std::size_t header_length, std::size_t record_length, const std::vector<Field>& fields,
              std::int64_t count, bool written);
  // The number of records, as appending and packing change it.
  void SetRecordCount(std::int64_t count) { record_count_ = count; }
  // The one record count of the table.
  std::int64_t RecordCount() const { return record_count_; }
  // The table counts as written from the first change of a record on, and is read as such: the image and
  // the slice end, and every view they gave is gone. Write and Truncate do the same.
  void MarkWritten();

  bool ThroughImage() const { return image_.IsMapped(); }
  // Bytes served from the image since it was mapped may not be the file's: another program cut it.
  bool ImageLost() const { return image_.Lost(); }
  // Whether every record is read from the image, so that reading any of them makes no file call and cannot
  // fail (true for a table without records, which has nothing to read).
  bool ImageHoldsAll() const {
    return record_count_ == 0 || image_.Holds(header_length_, static_cast<std::size_t>(record_count_) * record_length_);
  }

  // Records first .. first + count - 1 side by side as the image holds them, or nullptr when it does not hold
  // them all. The view stays valid until the table is written or closed; see ReadImage::Release.
  const char* ImageRecords(std::int64_t first, std::int64_t count) {
    const std::size_t size = static_cast<std::size_t>(count) * record_length_;
    return image_.Holds(OffsetOf(first), size) ? image_.At(OffsetOf(first), size) : nullptr;
  }
  void ReleaseImageBytes(const char* bytes, std::size_t count) const { image_.Release(bytes, count); }
  // A mapping of its own of the file up to the last record, for a pass that must outlive what the table does
  // (it may be closed meanwhile); nullptr when the table is not read through its image whole or the file
  // system maps none. The caller unmaps it through the file system, `size` bytes from the start of the file.
  const char* MapAgain(std::uint64_t& size) {
    if (!ImageHoldsAll() || record_count_ == 0) return nullptr;
    size = OffsetOf(record_count_ + 1);
    return file_.Map(size);
  }
  value::FileSystem& System() const { return file_.System(); }
  std::size_t HeaderLength() const { return header_length_; }
  // The bytes of record `number` (1 to the count), or nullptr when they cannot be read whole.
  const char* Record(std::int64_t number);
  // Records first .. first + count - 1 into `into`; false when they cannot be read whole.
  bool Read(std::int64_t first, std::int64_t count, char* into);
  // The bytes of field `index` of `record` when the slice holds them (its pages are warm), else nullptr.
  const char* SlicedField(FieldIndex index, std::int64_t record) const {
    return slice_.Covers(index, record) ? SliceField(index, record) : nullptr;
  }

  // Gives `stop` the bytes of field `index` of each record from `first` on, in order, and returns the number
  // of the record where it stopped: the first whose bytes `stop` accepts, the first the image does not hold,
  // or the count + 1. Only while ThroughImage(). The values come from the slice: a walk down one column of a
  // wide table touches a new page at every record, and the walks down the next columns read the slice.
  template <typename Stop>
  std::int64_t FindFieldBytes(std::int64_t first, FieldIndex index, Stop stop);

  // `count` bytes at `offset` of the file; false when they were not written whole.
  bool Write(std::uint64_t offset, const char* bytes, std::size_t count);
  // Cuts the file at `size`; false when it could not.
  bool Truncate(std::uint64_t size);
  // Commits a written file to the disk, then closes it; false when the commit or the close of a written
  // file failed (a lost write shows there), with LastError() from the last that failed. A file only read
  // is not committed: none of its bytes can be lost.
  bool Close();
  int LastError() const { return file_.LastError(); }
  // Commits what was written since the last commit to the disk; true when nothing was, which has nothing
  // to lose.
  bool Commit() {
    if (!uncommitted_) return true;
    uncommitted_ = !file_.Commit();
    return !uncommitted_;
  }
  // The size of the file in bytes, or -1.
  std::int64_t FileSize() { return file_.Size(); }

 private:
  std::uint64_t OffsetOf(std::int64_t record) const {
    return header_length_ + static_cast<std::uint64_t>(record - 1) * record_length_;
  }
  void LoadCopy();

  // The bytes of fields [first_field, end_field) of records [first_record, end_record), `span` bytes a record
  // in record order, as the image holds them.
  struct Slice {
    FieldIndex first_field{0};
    FieldIndex end_field{0};  // the first field after the slice
    std::int64_t first_record = 0;
    std::int64_t end_record = 0;
    std::size_t span = 0;
    std::string bytes;
    bool Covers(FieldIndex field, std::int64_t record) const {
      return field >= first_field && field < end_field && record >= first_record && record < end_record;
    }
  };
  static constexpr std::size_t kSliceSpan = 128;                     // bytes of a record: a few fields
  static constexpr std::size_t kSliceBudget = std::size_t{1} << 20;  // bytes of all records of one slice
  // Copies the slice that starts at field `index` and record `first`; false when the image does not hold it.
  bool CopySlice(FieldIndex index, std::int64_t first);
  // Inline, as every record of a walk passes here.
  int FieldOffset(FieldIndex index) const { return (*fields_)[index.Position()].offset; }
  int FieldEnd(FieldIndex index) const {
    const Field& field = (*fields_)[index.Position()];
    return field.offset + field.width;
  }
  const char* SliceField(FieldIndex index, std::int64_t record) const {
    return slice_.bytes.data() + static_cast<std::size_t>(record - slice_.first_record) * slice_.span +
           static_cast<std::size_t>(FieldOffset(index) - FieldOffset(slice_.first_field));
  }

  value::File file_;
  std::size_t header_length_ = 0;
  std::size_t record_length_ = 1;
  const std::vector<Field>* fields_ = nullptr;
  std::int64_t record_count_ = 0;
  bool written_ = false;
  bool uncommitted_ = false;  // written to since the last commit
  ReadImage image_;  // the mapped file while the table is only read
  Slice slice_;
  // Once the table is written, a copy of its records as they stand in the file (held exclusively, so only
  // this table changes it), kept while it stays under kCopyBudget.
  static constexpr std::size_t kCopyBudget = std::size_t{16} << 20;
  std::string copy_;
  enum class Copy { kNotLoaded, kLoaded, kTooLarge } copy_state_ = Copy::kNotLoaded;
  std::string read_;  // a record read from the file
};

template <typename Stop>
std::int64_t RecordSource::FindFieldBytes(std::int64_t first, FieldIndex index, Stop stop) {
  const auto width = static_cast<std::size_t>(FieldEnd(index) - FieldOffset(index));
  std::int64_t record = std::clamp<std::int64_t>(first, 1, record_count_ + 1);
  while (record <= record_count_) {
    if (!slice_.Covers(index, record) && !CopySlice(index, record)) break;
    const char* bytes = SliceField(index, record);
    for (; record < slice_.end_record; ++record, bytes += slice_.span) {
      if (stop(std::string_view(bytes, width))) return record;
    }
  }
  return record;
}

}  // namespace tambrix::table
