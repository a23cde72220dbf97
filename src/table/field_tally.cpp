#include "table/field_tally.h"

#include <algorithm>
#include <system_error>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "table/memory_variables.h"
#include "table/read_image.h"
#include "value/mapped_pages.h"
#include "value/string_ops.h"
#include "value/word_bytes.h"
#include "value/work_split.h"

namespace tambrix::table {

using namespace tambrix::value;

namespace {

// The counts while the pass runs. Every value has the field's width, so a value is read as a fixed list of
// 8-byte words: word i at byte 8i, the last one at width - 8, overlapping the one before it when the width is
// no multiple of 8. For one width the list covers every byte, so two values are the same exactly when their
// lists are; a field narrower than 8 bytes gives one word of its bytes (see NarrowWord). The number of words
// is a template argument up to kInlineWords, so the reads, the hash and the comparison have no branch on the
// length; wider fields take a loop.
//
// Open addressing over a power-of-two number of slots, kept at most half full; each distinct value keeps its
// words (for the comparison) and its bytes (for the answer) side by side with the others'. A place table has
// a few thousand values.
class Tally {
 public:
  static constexpr std::size_t kInlineWords = 8;

  explicit Tally(std::size_t width)
      : width_(width), words_(width < 8 ? 1 : (width + 7) / 8), last_(width < 8 ? 0 : width - 8),
        scratch_(words_), slots_(1024), mask_(slots_.size() - 1) {}

  std::size_t Words() const { return words_; }

  // The value of the field at `bytes`; kWords is Words() when it is at most kInlineWords, else 0.
  template <std::size_t kWords>
  void Add(const char* bytes) {
    if constexpr (kWords == 0) {
      for (std::size_t i = 0; i < words_; ++i) scratch_[i] = Word(bytes, i, words_);
      std::uint64_t hash = (width_ + 1) * kChain;
      for (const std::uint64_t word : scratch_) hash = (hash ^ word) * kChain;
      Count(scratch_.data(), words_, Finish(hash), bytes);
    } else {
      std::uint64_t words[kWords];
      for (std::size_t i = 0; i < kWords; ++i) words[i] = Word(bytes, i, kWords);
      // Each word times its own odd constant, summed: the products do not wait on one another.
      std::uint64_t hash = width_;
      for (std::size_t i = 0; i < kWords; ++i) hash += words[i] * kMultipliers[i];
      Count(words, kWords, Finish(hash), bytes);
    }
  }

  // The counts of `other`, a tally of the same width over other records, added to these.
  void Add(const Tally& other) {
    for (const Slot& slot : other.slots_) {
      if (slot.count == 0) continue;
      const char* bytes = other.bytes_.data() + slot.key / words_ * width_;
      Count(other.keys_.data() + slot.key, words_, slot.hash, bytes, slot.count);
    }
  }

  TrimmedCounts Counts() const {
    TrimmedCounts counts;
    counts.reserve(used_);
    for (const Slot& slot : slots_) {
      if (slot.count == 0) continue;
      const std::string_view value = std::string_view(bytes_).substr(slot.key / words_ * width_, width_);
      counts.emplace(value.substr(0, value.find_last_not_of(' ') + 1), slot.count);  // npos + 1 is 0
    }
    return counts;
  }

 private:
  static constexpr std::uint64_t kChain = 0x9E3779B97F4A7C15;
  static constexpr std::uint64_t kMultipliers[kInlineWords] = {
      0x9E3779B97F4A7C15, 0xC2B2AE3D27D4EB4F, 0x165667B19E3779F9, 0xD6E8FEB86659FD93,
      0xFF51AFD7ED558CCD, 0xC4CEB9FE1A85EC53, 0xBF58476D1CE4E5B9, 0x94D049BB133111EB};

  // Word `i` of the `count` words of the value at `bytes`.
  std::uint64_t Word(const char* bytes, std::size_t i, std::size_t count) const {
    if (i + 1 < count) return Load64(bytes + 8 * i);
    return count == 1 && width_ < 8 ? NarrowWord(bytes) : Load64(bytes + last_);
  }

  // The bytes of a field narrower than 8 bytes as one word: from 4 bytes on, the first four and the last four
  // (overlapping); below that, the first, middle and last byte. Either way every byte is in it.
  std::uint64_t NarrowWord(const char* bytes) const {
    if (width_ >= 4) return Load32(bytes) | Load32(bytes + width_ - 4) << 32;
    if (width_ == 0) return 0;
    return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[0])) |
           static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[width_ / 2])) << 8 |
           static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[width_ - 1])) << 16;
  }

  // A bit of a sum of products depends only on the bits below it, and the slot index takes the low bits:
  // the high half is folded in before and after a multiplication.
  static std::uint64_t Finish(std::uint64_t hash) {
    hash = (hash ^ hash >> 32) * 0xD6E8FEB86659FD93;
    return hash ^ hash >> 32;
  }

  struct Slot {
    std::uint64_t hash = 0;
    std::int64_t count = 0;  // 0 for an empty slot: a value present was seen at least once
    std::size_t key = 0;     // where the value's words start in keys_
  };

  void Count(const std::uint64_t* words, std::size_t count, std::uint64_t hash, const char* bytes,
             std::int64_t times = 1) {
    std::size_t index = hash & mask_;
    for (;; index = (index + 1) & mask_) {
      Slot& slot = slots_[index];
      if (slot.count == 0) break;
      if (slot.hash == hash) {
        const std::uint64_t* known = keys_.data() + slot.key;
        std::uint64_t differ = 0;
        for (std::size_t i = 0; i < count; ++i) differ |= known[i] ^ words[i];
        if (differ == 0) {
          slot.count += times;
          return;
        }
      }
    }
    Insert(index, hash, bytes, times);
  }

  // A value not seen before, whose slot is `index`. It reads the words again rather than taking them, so
  // that the words of the value at hand never need a place in memory.
  [[gnu::noinline]] void Insert(std::size_t index, std::uint64_t hash, const char* bytes, std::int64_t times) {
    slots_[index] = Slot{hash, times, keys_.size()};
    for (std::size_t i = 0; i < words_; ++i) keys_.push_back(Word(bytes, i, words_));
    bytes_.append(bytes, width_);
    if (++used_ * 2 > slots_.size()) Grow();
  }

  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.count == 0) continue;
      std::size_t index = slot.hash & mask_;
      while (slots_[index].count != 0) index = (index + 1) & mask_;
      slots_[index] = slot;
    }
  }

  std::size_t width_;
  std::size_t words_;
  std::size_t last_;  // where the last word starts
  std::vector<std::uint64_t> scratch_;  // the words of the value at hand, for the loop
  std::vector<Slot> slots_;
  std::size_t mask_;                 // slots_.size() - 1
  std::size_t used_ = 0;             // slots that hold a value
  std::vector<std::uint64_t> keys_;  // Words() words of each distinct value, in order of first sight
  std::string bytes_;                // the field's bytes of each distinct value, in the same order
};

// Calls body(std::integral_constant<std::size_t, W>{}) with W = words when it is 1 .. kInlineWords, else 0.
template <typename Body, std::size_t... kWords>
void WithWords(std::size_t words, Body body, std::index_sequence<kWords...>) {
  const bool inline_words =
      ((words == kWords + 1 && (body(std::integral_constant<std::size_t, kWords + 1>{}), true)) || ...);
  if (!inline_words) body(std::integral_constant<std::size_t, 0>{});
}
template <typename Body>
void WithWords(std::size_t words, Body body) {
  WithWords(words, body, std::make_index_sequence<Tally::kInlineWords>());
}

// Records from the read image are counted in parts of at least this many, each into its own tally; the
// tallies are then added together in the parts' order.
constexpr std::size_t kLeastRecordsOfAPart = 256;
// Past this many threads the pass is bound by memory (the page cache's pages come in at the rate of the
// memory): field_tally_bench and whole runs at a million mentions were no faster on eight than on four.
constexpr int kMostThreads = 4;
// A part lets the pages it read go every this many bytes, so that the pass leaves little of a large
// table resident, whatever the number of threads. Each letting go interrupts the other threads' cores to
// forget the pages' mappings: every 256 KiB that cost a run at 1 % a tenth more processor time than every
// MiB, which kept 4 MB more resident at the peak than every 512 KiB (1.3 ms of processor time less).
constexpr std::size_t kReleaseSpan = std::size_t{512} << 10;

// What a pass over mapped records needs of their table: the records' length, the field counted and the null
// flags, copied, so that a pass may outlive the table.
struct CountedLayout {
  std::size_t length = 0;
  Field field;
  std::optional<Field> null_flags;
};

// The count of records [first, end) of `records` (the mapped bytes of every record, deletion flag first).
void CountPart(const CountedLayout& layout, const char* records, std::size_t first, std::size_t end, Tally& tally) {
  const Field& field = layout.field;
  const std::size_t length = layout.length;
  const std::string blank(static_cast<std::size_t>(field.width), field.storage == FieldStorage::kText ? ' ' : '\0');
  const bool nullable = field.null_bit >= 0;
  const auto offset = static_cast<std::size_t>(field.offset);
  const std::size_t per_release = std::max<std::size_t>(1, kReleaseSpan / length);
  std::size_t released = first;  // the records before it are let go
  WithWords(tally.Words(), [&](auto words) {
    constexpr std::size_t kWords = decltype(words)::value;
    for (std::size_t from = first; from < end; from += per_release) {
      const std::size_t to = std::min(end, from + per_release);
      for (std::size_t record = from; record < to; ++record) {
        const char* bytes = records + record * length;
        tally.template Add<kWords>(nullable && FieldHoldsNull(layout.null_flags, field, bytes) ? blank.data()
                                                                                               : bytes + offset);
      }
      // A page read maps the whole of the large block of the page cache it lies in, which may reach back into
      // the span before: the pages are let go a span behind the reading, and the rest at the end.
      if (from - first >= per_release) {
        LetGoOfMappedPages(records + released * length, (from - per_release - released) * length);
        released = from - per_release;
      }
    }
  });
  LetGoOfMappedPages(records + released * length, (end - released) * length);
}

// The counts of `count` mapped records at `records`, in parts on up to `threads` threads; nullopt when their
// mapping lost pages to another program's cut (they read as zeros), as lost() tells.
template <typename Lost>
std::optional<TrimmedCounts> CountMapped(const CountedLayout& layout, const char* records, std::size_t count,
                                         int threads, Lost lost) {
  // A cut before the pass takes the last page: its last byte, read here, shows it (the page reads as zeros,
  // the mapping is lost) before the parts could meet it on several threads.
  static_cast<void>(*static_cast<const volatile char*>(records + count * layout.length - 1));
  if (lost()) return std::nullopt;
  threads = std::min(threads, kMostThreads);
  // One part a thread: the parts' records cost the same, and each part's tally holds every distinct value.
  const std::size_t parts =
      std::min(PartsFor(threads, count, kLeastRecordsOfAPart), static_cast<std::size_t>(std::max(threads, 1)));
  const auto width = static_cast<std::size_t>(layout.field.width);
  std::vector<Tally> tallies;
  tallies.reserve(parts);
  for (std::size_t part = 0; part < parts; ++part) tallies.emplace_back(width);
  RunParts(threads, parts, [&](std::size_t part) {
    CountPart(layout, records, count * part / parts, count * (part + 1) / parts, tallies[part]);
  });
  if (lost()) return std::nullopt;
  Tally tally(width);
  for (const Tally& part : tallies) tally.Add(part);
  return tally.Counts();
}

// The counted field of `table`: a character field named `field`.
std::optional<FieldIndex> CountedField(const Table& table, std::string_view field) {
  const std::optional<FieldIndex> index = table.FindField(UpperCase(field));
  if (!index || table.FieldAt(*index).kind != FieldKind::kCharacter) return std::nullopt;
  return index;
}

CountedLayout LayoutOf(const Table& table, FieldIndex index) {
  return {table.RecordLength(), table.FieldAt(index), table.NullFlags()};
}

}  // namespace

std::optional<TrimmedCounts> CountTrimmedEquals(Workspace& workspace, std::string_view field, int threads) {
  Table* table = workspace.CurrentTable();
  if (table == nullptr) return std::nullopt;
  const std::optional<FieldIndex> index = CountedField(*table, field);
  if (!index) return std::nullopt;
  // Every value has the field's width, and only trailing spaces are trimmed, so two values are the same
  // trimmed exactly when their whole bytes are the same: the pass counts whole values, and trims each
  // distinct one once at the end.
  Tally tally(static_cast<std::size_t>(table->FieldAt(*index).width));
  const auto count = static_cast<std::size_t>(table->RecordCount());
  // The image's pages come in without a copy, on every thread at once; a table read from the file, or one
  // that waits to write a record back, is read in blocks on this thread.
  if (const char* records = table->ImageRecords(1, table->RecordCount())) {
    // Read as zeros where another program cut the file: the walk the caller takes then fails as it should.
    return CountMapped(LayoutOf(*table, *index), records, count, threads, [table] { return table->ImageLost(); });
  }
  bool whole = true;
  WithWords(tally.Words(), [&](auto words) {
    constexpr std::size_t kWords = decltype(words)::value;
    whole = table->ForEachFieldBytes(*index, [&](std::string_view bytes) { tally.template Add<kWords>(bytes.data()); });
  });
  if (!whole) return std::nullopt;
  return tally.Counts();
}

TrimmedCountsAhead::TrimmedCountsAhead(Table& table, std::string_view field, int threads) {
  const std::optional<FieldIndex> index = CountedField(table, field);
  if (!index || table.RecordCount() == 0) return;
  mapping_ = table.MapRecordsAgain();
  if (!mapping_) return;
  table_ = &table;
  field_ = UpperCase(field);
  records_ = table.RecordCount();
  const auto count = static_cast<std::size_t>(records_);
  try {
    counting_ = std::thread([this, layout = LayoutOf(table, *index), count, threads] {
      const char* base = mapping_->base;
      counts_ = CountMapped(layout, mapping_->records, count, threads, [base] { return MappingLost(base); });
    });
  } catch (const std::system_error&) {
    End();  // no thread to be had: the count is made when asked for
  }
}

TrimmedCountsAhead::~TrimmedCountsAhead() { End(); }

void TrimmedCountsAhead::End() {
  if (counting_.joinable()) counting_.join();
  if (mapping_) mapping_->files->Unmap(mapping_->base, mapping_->size);
  mapping_.reset();
  table_ = nullptr;
}

std::optional<TrimmedCounts> TrimmedCountsAhead::Take(const Table& table, std::string_view field) {
  if (counting_.joinable()) counting_.join();
  std::optional<TrimmedCounts> counts;
  if (table_ == &table && field_ == UpperCase(field) && table.ReadsFromImageAlone() &&
      table.RecordCount() == records_) {
    counts = std::move(counts_);
  }
  counts_.reset();
  End();
  return counts;
}

}  // namespace tambrix::table
