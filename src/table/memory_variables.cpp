#include "table/memory_variables.h"

namespace tambrix {

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

MemoryVariables::MemoryVariables() { Set("GETLIST", Value(List{})); }

void MemoryVariables::Set(std::string_view name, Value value) {
  variables_.insert_or_assign(UpperCase(name), std::move(value));
}

const Value* MemoryVariables::Find(std::string_view name) const {
  const auto found = variables_.find(UpperCase(name));
  return found == variables_.end() ? nullptr : &found->second;
}

}  // namespace tambrix
