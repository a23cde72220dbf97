#pragma once
// An open table file: the dBase-format bytes as this program reads and writes them, the record buffer and
// the record pointer of one table. Work areas own tables; relations and the work-area side of every
// operation live above this file (work_areas.h, navigation.h, relations.h).
//
// Layout: a 32-byte header, one 32-byte descriptor per field, the terminator 0x0D (and 0x00 when written
// here), the records (a deletion-flag byte, then every field at its width), and one end-of-file byte 0x1A.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/field.h"
#include "table/program_name.h"
#include "table/record_source.h"
#include "value/clock.h"
#include "value/faults.h"
#include "value/file.h"
#include "value/file_name.h"
#include "value/value.h"

namespace tambrix::table {

struct Relation;

// The table file name for `name`: its default extension is ".dbf".
std::string TableFileName(std::string_view name);

// The position and relation bookkeeping a table carries for relations.h; the table itself only drops a
// pending relation where the rules say so (append, go to, pack, close).
struct RelationLinks {
  std::vector<std::shared_ptr<Relation>> as_parent;  // in the order they were set
  int as_child = 0;                                   // relations in which this table is the child
  // The relation this table waits on, if any. Not an owner: a relation lives in its parent's list, and
  // every way out of that list repositions or drops a child still waiting on it first. A parent's every move
  // marks its children, so this pointer is set once per record of a walk.
  const Relation* pending = nullptr;
};

// How a table is opened: for reading and writing, or for reading only (a table the program never writes,
// which may then be a read-only file). Both hold it for exclusive use.
enum class Access { kReadWrite, kReadOnly };

class Table {
 public:
  // Opens an existing table for exclusive use (File::OpenExclusive, or OpenReadExclusive for kReadOnly,
  // through `files`; its memo file the same way), with every rule of
  // opening: header, version byte, descriptors up to 0x0D, type letters, memo file, record count from the
  // file size (a size that cannot be read raises "Read error" as a header that cannot be read does). Each
  // failure is raised through `faults` with its retry/default loop. Returns nullptr when the open fails;
  // then no descriptor stays open. `file_name` is already formed (TableFileName). Stands on record 1, or
  // at end of file when there is no record. Registers no alias. Every header it writes later is dated by
  // `clock`, which must outlive the table.
  static std::unique_ptr<Table> Open(value::Faults& faults, value::FileSystem& files, value::Clock& clock,
                                     const std::string& file_name, Access access);

  // Creates (or takes and cuts to 0) `file_name` for exclusive use and writes the header with the date of
  // `clock` (which dates every later header write too, and must outlive the table), the descriptors, 0x0D
  // 0x00 and 0x1A. The create failure is raised with retry and default; nullptr
  // after default (no descriptor open). The new table is empty, at end of file on record 1.
  static std::unique_ptr<Table> Create(value::Faults& faults, value::FileSystem& files, value::Clock& clock,
                                       const std::string& file_name, std::vector<Field> fields);

  // Releases the descriptors without writing anything; Close() is the orderly way out.
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::string& Alias() const { return alias_; }
  void SetAlias(std::string alias) { alias_ = std::move(alias); }
  int Area() const { return area_; }
  void SetArea(int area) { area_ = area; }

  const std::vector<Field>& Fields() const { return fields_; }
  // The field named `upper_name` (already upper case), if the table has one.
  std::optional<FieldIndex> FindField(std::string_view upper_name) const {
    return FindField(upper_name, NameHash(upper_name));
  }
  // The same with the name's NameHash already known (a name the program writes has it when it is compiled).
  std::optional<FieldIndex> FindField(std::string_view upper_name, std::size_t hash) const;
  const Field& FieldAt(FieldIndex index) const { return fields_.at(index.Position()); }
  // The system field that holds the null bits of the fields that may hold null, kept out of Fields(): no
  // name reads it. Its bytes lie in the record where its descriptor put them.
  const std::optional<Field>& NullFlags() const { return null_flags_; }
  // Whether `field` holds null in the record `record` (record length bytes, deletion flag first).
  bool HoldsNull(const Field& field, const char* record) const;
  std::size_t HeaderLength() const { return header_length_; }
  // The header's code-page mark (byte 29), which names the code page of the texts: 0 when none is marked.
  std::uint8_t CodePageMark() const { return code_page_mark_; }
  std::size_t RecordLength() const { return record_length_; }
  std::int64_t RecordCount() const { return records_.RecordCount(); }

  // The position, as it stands (pending relations are the caller's business).
  std::int64_t RecordNumber() const { return record_number_; }
  bool AtEof() const { return eof_; }

  // Goes to record `number`: writes back a changed record, drops a pending relation, and stands on it, or
  // at end of file (record count + 1, blank buffer) when it is outside 1..count. Reads nothing.
  void MoveTo(std::int64_t number);

  // The current record's bytes (record length, deletion flag first), read on first use. A short read
  // raises "Read error" (no retry, no default); the view is valid until the next call on this table.
  std::string_view RecordBytes();
  bool IsDeleted();

  // The value of field `index` of the current record.
  value::Value ReadField(FieldIndex index);

  // Assigns field `index` of the current record: nothing at end of file; "Data width error" (asterisks
  // stay) and "Data type error" (field unchanged) raised with default only. The record stays changed.
  void AssignField(FieldIndex index, const value::Value& value);

  // Marks the current record for deletion; nothing at end of file.
  void MarkDeleted();

  // Appends a record whose bytes are exactly `image` (cut or space-padded to the record length) and stands
  // on it: writes back a changed record, drops a pending relation, sets the header-pending mark. The
  // record reaches the file when it is written back.
  void AppendRecord(std::string_view image);
  void AppendBlank() { AppendRecord({}); }

  // Removes the records marked for deletion, keeping order; writes the header once when the count
  // changed; nothing is written when no record is marked. Stands on record 1 afterwards.
  void Pack();

  // Writes back a changed record ("Write error" when it cannot be written whole).
  void WriteBack() {
    if (changed_) WriteChangedRecord();
  }

  // Writes the header (the clock's date, count, lengths), the end-of-file byte, and cuts the file after it.
  void WriteHeader();

  // Writes back, writes a pending header, commits a written table to the disk (unless nothing was written
  // since Commit) and closes. A table only read is closed without any write or commit. A written table whose
  // commit or close fails raises "Write error".
  void Close();
  // Writes what is pending (the changed record, the header of a table that grew or shrank) and commits a
  // written table to the disk, as its close would, leaving it open: its close then has nothing to write.
  void Commit();

  RelationLinks& Links() { return links_; }

  // Calls `visit` with the bytes of field `index` of every record, 1 to count, in order, without moving the
  // pointer or touching the record buffer; a changed current record is seen as changed, and a field that
  // holds null as blank. Raises nothing: false, after visiting only part of the records, when a block of
  // records cannot be read whole.
  template <typename Visit>
  bool ForEachFieldBytes(FieldIndex index, Visit visit);
  // Whether reading the records one by one, as a walk from the top does, can neither fail nor write: every
  // record is read from the read image and no changed record waits to be written back.
  bool ReadsFromImageAlone() const { return !changed_ && records_.ImageHoldsAll(); }
  // Records first .. first + count - 1 (within 1 .. count), side by side as the image holds them, when the
  // table ReadsFromImageAlone; else nullptr. A pass over them makes no file call and moves nothing, so it may
  // be split over threads; the view stays valid until the table is written or closed. A cut by another
  // program may have turned some of its bytes to zeros: ImageLost() says so once the pass is done.
  const char* ImageRecords(std::int64_t first, std::int64_t count) {
    return ReadsFromImageAlone() && count > 0 ? records_.ImageRecords(first, count) : nullptr;
  }
  bool ImageLost() const { return records_.ImageLost(); }
  // A mapping of the records of its own, for a pass on another thread that outlives anything the table does:
  // `records` the first record's bytes, `base` and `size` what the caller unmaps through `files` once done.
  struct OwnMapping {
    const char* base = nullptr;
    std::uint64_t size = 0;
    const char* records = nullptr;
    value::FileSystem* files = nullptr;
  };
  // nullopt when the table is written, not read through its image whole, or without records.
  std::optional<OwnMapping> MapRecordsAgain() {
    if (!ReadsFromImageAlone()) return std::nullopt;
    std::uint64_t size = 0;
    const char* base = records_.MapAgain(size);
    if (base == nullptr) return std::nullopt;
    return OwnMapping{base, size, base + records_.HeaderLength(), &records_.System()};
  }
  // Lets the pages of `count` bytes of such a view go, so that a pass that reads a large table once keeps
  // little of it resident; any thread may call it while others read other bytes of the view.
  void ReleaseImageBytes(const char* bytes, std::size_t count) const { records_.ReleaseImageBytes(bytes, count); }

  // Where a walk down the numeric field `index`, from record `first` on, stops: at the first record whose
  // field holds more than 0, at the first record it was about to step past when the termination flag went
  // up (`terminating`), or at the count + 1. Moves nothing and raises nothing. nullopt when the field is not
  // numeric or the table was written (its records are then read one by one, as usual).
  struct WalkStop {
    std::int64_t record = 0;
    bool terminating = false;
  };
  std::optional<WalkStop> NextPositive(std::int64_t first, FieldIndex index);

 private:
  Table(value::Faults& faults, value::Clock& clock, std::string file_name);
  // The steps of Open, each raising its own failures: false (nullopt) when the handler gave up.
  std::optional<unsigned char> ReadHeader(value::File& file);  // the version byte; sets the header length
  bool ReadDescriptors(value::File& file);                     // the fields and the record length
  bool OpenMemo(value::FileSystem& files, const std::string& opened_name, unsigned char version, Access access);
  std::optional<std::int64_t> CountRecords(value::File& file);
  std::optional<std::int64_t> RecordsBeforeEndMark(value::File& file, std::int64_t whole);
  void LoadRecord();
  // A read of the image that another program's cut made read zeros is a read error, as a short read is.
  void CheckImage();
  void WriteChangedRecord();
  // Takes the current record out of the record source into the buffer, where it can be changed and where
  // no write of the source can move it, and marks the table written: its read image and slice end
  // (RecordSource::MarkWritten), so that every later read goes to the file.
  void HoldRecordAndEndImage();
  // Every write of the table: the current record held and the image ended first; "Write error" (Quit only)
  // unless written whole.
  void Write(std::uint64_t offset, const char* bytes, std::size_t count);
  static constexpr std::size_t kPassBlock = std::size_t{256} << 10;
  // The table's input/output failure `gencode`/`subcode`, with Quit as its only choice, for a step that
  // cannot go on: raised through Faults::RaiseFatal, which ends the run even when no one answers.
  [[noreturn]] void RaiseIo(int gencode, int subcode);

  value::Faults& faults_;
  value::Clock& clock_;
  std::string file_name_;
  std::string alias_;
  int area_ = 0;
  RecordSource records_;
  value::File memo_;

  std::vector<Field> fields_;
  std::optional<Field> null_flags_;
  // The field positions by name, for the name reads of every record: open addressing over a power-of-two
  // number of slots, each holding a field position + 1 (0 for an empty slot) in its low half and the top of
  // the name's hash in its high half. A lookup of a name that is no field of a wide table (a variable read
  // while it is current) then passes the slots it probes without looking at the fields. A header has room
  // for fewer than 2,048 fields, so a position always fits. The first of two fields with the same name is
  // the one found.
  std::vector<std::uint32_t> field_slots_;
  static constexpr std::uint32_t kSlotTagMask = 0xFFFF0000;
  static std::uint32_t SlotTag(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32) & kSlotTagMask; }
  static std::size_t FieldOfSlot(std::uint32_t slot) { return (slot & ~kSlotTagMask) - 1; }
  void IndexFields();
  std::size_t header_length_ = 0;
  std::uint8_t code_page_mark_ = 0;
  std::size_t record_length_ = 1;

  std::int64_t record_number_ = 1;
  bool eof_ = true;
  std::string buffer_;            // the record buffer, where a record is held
  const char* record_ = nullptr;  // the current record's bytes while valid: the buffer or a view of the source
  bool valid_ = false;
  bool changed_ = false;
  bool header_pending_ = false;
  bool write_failed_ = false;  // a write of the file failed: its size, not the count, says what it holds

  RelationLinks links_;
};

template <typename Visit>
bool Table::ForEachFieldBytes(FieldIndex index, Visit visit) {
  const Field& field = FieldAt(index);
  const std::string blank(static_cast<std::size_t>(field.width), field.storage == FieldStorage::kText ? ' ' : '\0');
  // A single pass reads the records in large blocks, which leaves no pages of the image resident; it costs
  // about what one thread's walk over the mapped image costs (a pass split over threads reads ImageRecords).
  const std::int64_t per_block = std::max<std::int64_t>(1, static_cast<std::int64_t>(kPassBlock / record_length_));
  std::string block;
  for (std::int64_t first = 1; first <= RecordCount(); first += per_block) {
    const std::int64_t count = std::min(per_block, RecordCount() - first + 1);
    block.resize(static_cast<std::size_t>(count) * record_length_);
    if (!records_.Read(first, count, block.data())) return false;
    for (std::int64_t k = 0; k < count; ++k) {
      const char* bytes = valid_ && !eof_ && first + k == record_number_
                              ? record_
                              : block.data() + static_cast<std::size_t>(k) * record_length_;
      visit(HoldsNull(field, bytes) ? std::string_view(blank)
                                    : std::string_view(bytes + field.offset, static_cast<std::size_t>(field.width)));
    }
  }
  return true;
}

}  // namespace tambrix::table
