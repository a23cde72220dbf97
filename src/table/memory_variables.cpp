#include "table/memory_variables.h"

namespace tambrix {

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

UpperName::UpperName(std::string_view name) : view_(name) {
  for (const char c : name) {
    if (c >= 'a' && c <= 'z') {
      copy_ = UpperCase(name);
      view_ = copy_;
      return;
    }
  }
}

MemoryVariables::MemoryVariables() { Set("GETLIST", Value(List{})); }

void MemoryVariables::Set(std::string_view name, Value value) {
  const UpperName upper(name);
  if (const auto found = variables_.find(upper.View()); found != variables_.end()) {
    found->second = std::move(value);
  } else {
    variables_.emplace(std::string(upper.View()), std::move(value));
  }
}

const Value* MemoryVariables::Find(std::string_view name) const {
  const auto found = variables_.find(UpperName(name).View());
  return found == variables_.end() ? nullptr : &found->second;
}

}  // namespace tambrix
