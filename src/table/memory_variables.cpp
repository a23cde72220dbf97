/*
 * Keeps the variables in a hash table with linear probing. Set and Find both go through SlotOf,
 * and the overloads that take a hash need the upper-case name together with its NameHash: any
 * other pair would miss the variable.
 */
#include "table/memory_variables.h"

#include <cstdint>

#include "value/string_ops.h"
#include "value/word_bytes.h"

namespace tambrix::table {

using namespace tambrix::value;

// The view is of the caller's bytes unless a copy was needed, so those bytes must outlive this
// object.
UpperName::UpperName(std::string_view name) : view_(name) {
  for (const char c : name) {
    if (c >= 'a' && c <= 'z') {
      copy_ = UpperCase(name);
      view_ = copy_;
      return;
    }
  }
}

MemoryVariables::MemoryVariables() : slots_(kInitialSlots) { Set("GETLIST", Value(List{})); }

// The probe ends because Set keeps free slots in the table; without one, an unknown name would go
// round for ever.
std::size_t MemoryVariables::SlotOf(std::string_view upper_name, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (!slot.used) return at;
    if (slot.hash == hash && slot.name.size() == upper_name.size() &&
        SameBytes(slot.name.data(), upper_name.data(), upper_name.size())) {
      return at;
    }
  }
}

void MemoryVariables::Grow() {
  ++layout_;
  std::vector<Slot> old = std::move(slots_);
  slots_ = std::vector<Slot>(old.size() * 2);
  for (Slot& slot : old) {
    if (slot.used) slots_[SlotOf(slot.name, slot.hash)] = std::move(slot);
  }
}

void MemoryVariables::Set(std::string_view name, Value value) {
  const UpperName upper(name);
  Set(upper.View(), NameHash(upper.View()), std::move(value));
}

void MemoryVariables::Set(std::string_view upper_name, std::size_t hash, Value value) {
  Slot& slot = slots_[SlotOf(upper_name, hash)];
  if (slot.used) {
    slot.value = std::move(value);
    return;
  }
  slot = Slot{true, hash, std::string(upper_name), std::move(value)};
  ++layout_;
  // The 17th variable, GETLIST included, makes 34 > 32 and doubles the table to 64. The reference
  // slot is stale after that.
  if (++used_ * 2 > slots_.size()) Grow();
}

const Value* MemoryVariables::Find(std::string_view name) const {
  const UpperName upper(name);
  return Find(upper.View(), NameHash(upper.View()));
}

const Value* MemoryVariables::Find(std::string_view upper_name, std::size_t hash) const {
  const Slot& slot = slots_[SlotOf(upper_name, hash)];
  return slot.used ? &slot.value : nullptr;
}

// GETLIST goes too. layout_ counts on instead of restarting, so a pointer found earlier cannot
// pass as current.
void MemoryVariables::Clear() {
  slots_ = std::vector<Slot>(kInitialSlots);
  used_ = 0;
  ++layout_;
}

}  // namespace tambrix::table
