#pragma once
// The mention count's comparison of a mention (TRIM(COUNTRY) of cs2.dbf) with its place's name (VWORD, from
// the answer) as text, where their bytes differ: each in the form value::MatchKey gives, a mention decoded
// with the mention table's code-page mark and the place's name as the answer's text (no mark). The keys are
// kept, so that each distinct name is put in that form once in a phase.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "table/field_tally.h"

namespace tambrix::run {

class MentionKeys {
 public:
  // The mention table's code-page mark; a mark other than the one before forgets the mentions' keys.
  void UseCodePage(std::uint8_t code_page_mark);

  const std::string& OfMention(std::string_view mention);
  const std::string& OfPlace(std::string_view place);
  bool EqualAsText(std::string_view mention, std::string_view place) { return OfMention(mention) == OfPlace(place); }

 private:
  std::uint8_t code_page_mark_ = 0;
  std::unordered_map<std::string, std::string, table::TextHash, std::equal_to<>> mentions_;
  std::string place_;  // the place's name last put in its form, and the form
  std::string place_key_;
  bool place_known_ = false;
};

}  // namespace tambrix::run
