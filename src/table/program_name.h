#pragma once
// Names as the program's own statements write them: upper case already, and hashed where they are written.
// The field and variable lookups made for every record take such a name and skip upper-casing and hashing.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tambrix::table {

// FNV-1a: field and variable names are a few bytes long, too short to pay for a stronger hash.
constexpr std::size_t NameHash(std::string_view upper_name) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (const char c : upper_name) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
  return static_cast<std::size_t>(hash);
}

class ProgramName {
 public:
  // Only from a literal, checked and hashed when compiled: a lower-case letter does not compile.
  template <std::size_t N>
  consteval ProgramName(const char (&name)[N])  // NOLINT(google-explicit-constructor): written as a literal
      : text_(name, N - 1), hash_(NameHash(text_)) {
    for (const char c : text_) {
      if (c >= 'a' && c <= 'z') throw "a program name is written in upper case";
    }
  }

  std::string_view Text() const { return text_; }
  std::size_t Hash() const { return hash_; }

 private:
  std::string_view text_;
  std::size_t hash_;
};

}  // namespace tambrix::table
