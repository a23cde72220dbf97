#pragma once
// Memory variables: named values of the run, created by their first assignment and visible to every
// expression. Names are compared without regard to case and held in upper case. `GETLIST` exists from the
// start, holding an empty list (the list of entry fields).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/program_name.h"
#include "value/value.h"

namespace tambrix::table {

class MemoryVariables {
 public:
  MemoryVariables();

  // Assigns the variable `name`, creating it when it does not exist.
  void Set(std::string_view name, value::Value value);
  void Set(std::string_view upper_name, std::size_t hash, value::Value value);
  // The variable's value, or nullptr when no variable has that name. Valid until the next Set or Clear.
  const value::Value* Find(std::string_view name) const;
  const value::Value* Find(std::string_view upper_name, std::size_t hash) const;
  bool Exists(std::string_view name) const { return Find(name) != nullptr; }
  // Releases every variable (the final clear of the run).
  void Clear();
  // Changes whenever a variable is created or released or may have moved: while it stays the same, a
  // pointer Find gave still points to that variable, and a name Find did not find still names none.
  std::uint64_t Layout() const { return layout_; }

 private:
  // Open addressing over a power-of-two number of slots, kept at most half full: a run reads a handful of
  // variables for every link it writes, and a node map's hashing and division showed in that.
  struct Slot {
    bool used = false;
    std::size_t hash = 0;  // of the name: most probes end at a different hash without comparing names
    std::string name;      // upper case
    value::Value value;
  };
  static constexpr std::size_t kInitialSlots = 32;
  // The slot holding `upper_name`, or the free slot where it would go.
  std::size_t SlotOf(std::string_view upper_name, std::size_t hash) const;
  void Grow();

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::uint64_t layout_ = 0;
};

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

}  // namespace tambrix::table
