// Opens any bytes as a table through the work area, reads every field of every record, walks the record
// pointer, counts a character field and closes, answering every failure Default where it is offered.
// Besides the sanitizers' findings it stops on: a record that is not the file's own bytes at its place
// (a read outside the file shows up here too, since a mapped read past the end does not fault), records
// that do not fit the file, field offsets that do not add up, a position that leaves 1..count + 1, a
// descriptor left open, and any change to the table or memo file, which were only opened.
//
// Tables of every version of the layout are opened, with binary fields, null flags and whatever follows the
// records; a field that holds null must read as blank.
//
// Input: byte 0 bit 0 puts a memo file beside the table under each memo extension a version names (byte 1
// its length, taken from the end of the input); every other byte is the table file.

#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "table/field_tally.h"
#include "table/navigation.h"
#include "table/work_areas.h"
#include "value/faults.h"

namespace {

using namespace tambrix::value;
using namespace tambrix::table;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Nobody at the keyboard: Default where it is offered, otherwise the first button (Quit).
class DefaultAlert : public Alert {
 public:
  int Show(std::string_view, const std::vector<std::string>& buttons) override {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i] == "Default") return static_cast<int>(i + 1);
    }
    return 1;
  }
};

const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/tambrix-table-fuzz-XXXXXX";
    Check(::mkdtemp(pattern) != nullptr);
    return std::string(pattern);
  }();
  return folder;
}

void WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Check(out.good());
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int OpenDescriptors() {
  DIR* listing = ::opendir("/proc/self/fd");
  if (listing == nullptr) return -1;
  int count = 0;
  while (::readdir(listing) != nullptr) ++count;
  ::closedir(listing);
  return count;
}

// Everything a reader of the table can ask, checked against the file's bytes.
void ReadAll(Workspace& workspace, const std::string& bytes) {
  Table* table = workspace.CurrentTable();
  Check(table != nullptr);
  const std::vector<Field>& fields = table->Fields();
  // The fields, and the null flags where their descriptor put them, follow each other from byte 1 on.
  std::size_t end = 1;
  bool null_flags_placed = !table->NullFlags().has_value();
  // Placed where it begins, after a field of width 0 that begins there too.
  auto place_null_flags = [&](const Field* next) {
    if (null_flags_placed || static_cast<std::size_t>(table->NullFlags()->offset) != end) return;
    if (next != nullptr && static_cast<std::size_t>(next->offset) == end && table->NullFlags()->width > 0) return;
    end += static_cast<std::size_t>(table->NullFlags()->width);
    null_flags_placed = true;
  };
  for (const Field& field : fields) {
    place_null_flags(&field);
    Check(field.width >= 0 && static_cast<std::size_t>(field.offset) == end);
    Check(field.null_bit < 0 || table->NullFlags().has_value());
    end += static_cast<std::size_t>(field.width);
  }
  place_null_flags(nullptr);
  Check(null_flags_placed);
  const std::size_t record_length = table->RecordLength();
  const std::size_t header_length = table->HeaderLength();
  const std::int64_t count = table->RecordCount();
  Check(record_length == end && count >= 0);
  // A header longer than the file is read as a table without records.
  Check(count == 0 || header_length + static_cast<std::size_t>(count) * record_length <= bytes.size());
  // The size gives the count, unless an end-of-file byte stands where a record would begin, or the records from
  // there to the end are nothing but zero bytes (padding).
  const std::size_t by_size = bytes.size() > header_length ? (bytes.size() - header_length) / record_length : 0;
  const std::size_t counted_end = header_length + static_cast<std::size_t>(count) * record_length;
  const std::size_t whole_end = header_length + by_size * record_length;
  const bool zeros_after = counted_end < whole_end &&
      std::string_view(bytes).substr(counted_end, whole_end - counted_end).find_first_not_of('\0') ==
          std::string_view::npos;
  Check(static_cast<std::size_t>(count) == by_size ||
        (static_cast<std::size_t>(count) < by_size && (bytes[counted_end] == '\x1A' || zeros_after)));

  GoTop(workspace);
  std::int64_t expected = 1;
  while (!Eof(workspace)) {
    Check(Recno(workspace) == expected && expected <= count);
    const std::string_view record = table->RecordBytes();
    const std::size_t at = header_length + static_cast<std::size_t>(expected - 1) * record_length;
    Check(record == std::string_view(bytes).substr(at, record_length) && record[0] != '\x1A');
    Check(table->IsDeleted() == (record[0] == '*'));
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const Value value = table->ReadField(FieldIndex(i));
      const bool null = table->HoldsNull(fields[i], record.data());
      if (fields[i].kind == FieldKind::kCharacter) {
        const std::string_view stored = record.substr(static_cast<std::size_t>(fields[i].offset),
                                                      static_cast<std::size_t>(fields[i].width));
        Check(value.IsString() &&
              value.Str() == (null ? std::string(stored.size(), ' ') : std::string(stored)));
      }
      if (fields[i].kind == FieldKind::kNumeric) Check(value.IsNumber() && (!null || value.Num().AsDouble() == 0));
    }
    Skip(workspace, 1);
    ++expected;
  }
  Check(expected == count + 1 && Recno(workspace) == count + 1);
  Check(table->RecordBytes() == std::string(record_length, ' '));

  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::int64_t number = 0;
    const bool whole = table->ForEachFieldBytes(FieldIndex(i), [&](std::string_view field) {
      const std::size_t start = header_length + static_cast<std::size_t>(number) * record_length;
      const std::string_view stored = std::string_view(bytes).substr(
          start + static_cast<std::size_t>(fields[i].offset), static_cast<std::size_t>(fields[i].width));
      if (table->HoldsNull(fields[i], bytes.data() + start)) {
        Check(field.size() == stored.size() && field.find_first_not_of(std::string_view(" \0", 2)) == field.npos);
      } else {
        Check(field == stored);
      }
      ++number;
    });
    Check(whole && number == count);
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field& field = fields[i];
    // A name is found as its first field; a later field of the same name is not counted by name.
    if (field.kind != FieldKind::kCharacter || table->FindField(field.name) != FieldIndex(i)) continue;
    const auto counts = CountTrimmedEquals(workspace, field.name, 1);
    Check(counts.has_value());
    std::int64_t total = 0;
    for (const auto& [text, times] : *counts) total += times;
    Check(total == count);
    // In parts on several threads: the same counts.
    Check(CountTrimmedEquals(workspace, field.name, 3) == counts);
    break;
  }

  // Positions outside 1..count all end at count + 1; skipping back from there lands on the last record.
  for (const std::int64_t target : {count, std::int64_t{0}, count + 1, std::int64_t{-1}, count + 5}) {
    Goto(workspace, target);
    const bool inside = target >= 1 && target <= count;
    Check(Eof(workspace) == !inside && Recno(workspace) == (inside ? target : count + 1));
  }
  Skip(workspace, -1);
  Check(Recno(workspace) == (count > 0 ? count : 1));
  Skip(workspace, -count - 3);
  Check(Recno(workspace) == 1 || count == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool with_memo = (data[0] & 1) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string memo;
  if (with_memo && !rest.empty()) {
    const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(rest[0]), rest.size() - 1);
    memo = std::string(rest.substr(rest.size() - length));
    rest = rest.substr(1, rest.size() - 1 - length);
  }
  const std::string bytes(rest);
  const std::string table_name = Folder() + "/t.dbf";
  const std::vector<std::string> memo_names = {Folder() + "/t.dbt", Folder() + "/t.fpt", Folder() + "/t.smt"};
  WriteFile(table_name, bytes);
  if (with_memo) {
    for (const std::string& memo_name : memo_names) WriteFile(memo_name, memo);
  }

  const int descriptors = OpenDescriptors();
  {
    DefaultAlert alert;
    Faults faults(alert, [](std::string_view) {});
    Workspace workspace(faults, PosixFiles(), SystemClock());
    try {
      if (UseArea(workspace, table_name)) {
        ReadAll(workspace, bytes);
      } else {
        Check(workspace.CurrentTable() == nullptr && OpenDescriptors() == descriptors);
      }
      CloseAll(workspace);
      Check(OpenDescriptors() == descriptors);
    } catch (const ProgramEnd&) {
      // Quit: a failure without Default; the workspace lets go of the table below.
    }
    Check(faults.Calls().Levels().empty());
  }
  Check(OpenDescriptors() == descriptors);
  Check(ReadFile(table_name) == bytes);
  std::remove(table_name.c_str());
  for (const std::string& memo_name : memo_names) {
    if (with_memo) Check(ReadFile(memo_name) == memo);
    std::remove(memo_name.c_str());
  }
  return 0;
}
