#pragma once
// Memory variables: named values of the run, created by their first assignment and visible to every
// expression. Names are compared without regard to case and held in upper case. `GETLIST` exists from the
// start, holding an empty list (the list of entry fields).

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "value/value.h"

namespace tambrix {

class MemoryVariables {
 public:
  MemoryVariables();

  // Assigns the variable `name`, creating it when it does not exist.
  void Set(std::string_view name, Value value);
  // The variable's value, or nullptr when no variable has that name. Valid until the next Set or Clear.
  const Value* Find(std::string_view name) const;
  bool Exists(std::string_view name) const { return Find(name) != nullptr; }
  // Releases every variable (the final clear of the run).
  void Clear() { variables_.clear(); }

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  // Keyed by the upper-case name; looked up by name without building a key.
  std::unordered_map<std::string, Value, NameHash, std::equal_to<>> variables_;
};

// `text` in upper case (ASCII letters only; other bytes unchanged).
std::string UpperCase(std::string_view text);

// A name in upper case, as UpperCase gives it. The names the program writes are upper case already and are
// looked up on every record, so only a name with a lower-case letter is copied.
class UpperName {
 public:
  explicit UpperName(std::string_view name);
  UpperName(const UpperName&) = delete;
  UpperName& operator=(const UpperName&) = delete;
  std::string_view View() const { return view_; }
  operator std::string_view() const { return view_; }

 private:
  std::string copy_;
  std::string_view view_;
};

}  // namespace tambrix
