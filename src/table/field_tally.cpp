#include "table/field_tally.h"

#include <string_view>
#include <vector>

#include "table/memory_variables.h"
#include "value/string_ops.h"
#include "value/word_bytes.h"

namespace tambrix {
namespace {

// A cheap hash of a value of at most a field's width: each 8-byte word multiplied in, the last partial
// word read overlapping the one before it (the length is mixed in, so two lengths cannot collide that way).
std::uint64_t HashText(std::string_view text) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15;
  const char* bytes = text.data();
  const std::size_t length = text.size();
  std::uint64_t hash = (length + 1) * kMultiplier;
  std::size_t at = 0;
  for (; at + 8 <= length; at += 8) hash = (hash ^ Load64(bytes + at)) * kMultiplier;
  if (at < length) {
    std::uint64_t last;
    if (length >= 8) {
      last = Load64(bytes + length - 8);
    } else if (length >= 4) {
      last = Load32(bytes) | Load32(bytes + length - 4) << 32;
    } else {
      last = static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[0])) |
             static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[length / 2])) << 8 |
             static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[length - 1])) << 16;
    }
    hash = (hash ^ last) * kMultiplier;
  }
  return hash ^ hash >> 32;
}

// The counts while the pass runs: open addressing over a power-of-two number of slots, kept at most half
// full, the values' bytes side by side in one string. Far cheaper per record than a node map, and small:
// a place table has a few thousand values.
class Tally {
 public:
  Tally() : slots_(1024) {}

  void Add(std::string_view text) {
    const std::uint64_t hash = HashText(text);
    std::size_t index = hash & (slots_.size() - 1);
    for (;; index = (index + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[index];
      if (slot.count == 0) break;
      if (slot.hash == hash && slot.length == text.size() &&
          SameBytes(bytes_.data() + slot.offset, text.data(), text.size())) {
        ++slot.count;
        return;
      }
    }
    slots_[index] = Slot{hash, 1, bytes_.size(), text.size()};
    bytes_.append(text);
    if (++used_ * 2 > slots_.size()) Grow();
  }

  TrimmedCounts Counts() const {
    TrimmedCounts counts;
    counts.reserve(used_);
    for (const Slot& slot : slots_) {
      if (slot.count == 0) continue;
      const std::string_view value = std::string_view(bytes_).substr(slot.offset, slot.length);
      counts.emplace(value.substr(0, value.find_last_not_of(' ') + 1), slot.count);  // npos + 1 is 0
    }
    return counts;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::int64_t count = 0;  // 0 for an empty slot: a value present was seen at least once
    std::size_t offset = 0;  // of the value's bytes in bytes_
    std::size_t length = 0;
  };

  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.count == 0) continue;
      std::size_t index = slot.hash & (slots_.size() - 1);
      while (slots_[index].count != 0) index = (index + 1) & (slots_.size() - 1);
      slots_[index] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::string bytes_;
  std::size_t used_ = 0;
};

}  // namespace

std::optional<TrimmedCounts> CountTrimmedEquals(Workspace& workspace, std::string_view field) {
  Table* table = workspace.CurrentTable();
  if (table == nullptr) return std::nullopt;
  const int index = table->FieldIndex(UpperCase(field));
  if (index < 0 || table->Fields()[static_cast<std::size_t>(index)].kind != FieldKind::kCharacter) {
    return std::nullopt;
  }
  Tally tally;
  // Every value has the field's width, and only trailing spaces are trimmed, so two values are the same
  // trimmed exactly when their whole bytes are the same: the pass counts whole values, and trims each
  // distinct one once at the end.
  table->ForEachFieldBytes(index, [&](std::string_view bytes) { tally.Add(bytes); });
  return tally.Counts();
}

}  // namespace tambrix
