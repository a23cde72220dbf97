/*
 * Works on the text of names alone, without asking the disk.
 */
#include "value/file_name.h"

namespace tambrix::value {
namespace {

// A name that ends in a separator gives an empty component.
std::string_view LastComponent(std::string_view name) {
  const std::size_t cut = name.find_last_of("\\/:");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

}  // namespace

std::string WithDefaultExtension(std::string_view name, std::string_view extension) {
  std::string formed(name);
  // "data.v1/list" gets the extension, as its full stop belongs to a folder.
  if (LastComponent(name).find('.', 1) == std::string_view::npos) formed += extension;
  return formed;
}

std::string WithExtension(std::string_view file_name, std::string_view extension) {
  // For "data/coocc.dbf" this is 14 - 9 + 5 = 10, which keeps "data/coocc".
  const std::size_t base_end = file_name.size() - LastComponent(file_name).size() + FileBaseName(file_name).size();
  return std::string(file_name.substr(0, base_end)) + std::string(extension);
}

std::string FileBaseName(std::string_view file_name) {
  std::string_view last = LastComponent(file_name);
  const std::size_t dot = last.rfind('.');
  if (dot != std::string_view::npos && dot > 0) last = last.substr(0, dot);
  return std::string(last);
}

}  // namespace tambrix::value
