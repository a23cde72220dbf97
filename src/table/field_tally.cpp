#include "table/field_tally.h"

#include "table/memory_variables.h"

namespace tambrix {

std::optional<TrimmedCounts> CountTrimmedEquals(Workspace& workspace, std::string_view field) {
  Table* table = workspace.CurrentTable();
  if (table == nullptr) return std::nullopt;
  const int index = table->FieldIndex(UpperCase(field));
  if (index < 0 || table->Fields()[static_cast<std::size_t>(index)].kind != FieldKind::kCharacter) {
    return std::nullopt;
  }
  TrimmedCounts counts;
  table->ForEachFieldBytes(index, [&](std::string_view bytes) {
    std::size_t end = bytes.size();
    while (end > 0 && bytes[end - 1] == ' ') --end;
    const std::string_view trimmed = bytes.substr(0, end);
    if (auto found = counts.find(trimmed); found != counts.end()) {
      ++found->second;
    } else {
      counts.emplace(std::string(trimmed), 1);
    }
  });
  table->ReleaseReadImage();  // a single pass: its pages need not stay resident
  return counts;
}

}  // namespace tambrix
