#pragma once
// The mention count's answer for every place of a phase from one tally of cs2.dbf (table::CountTrimmedEquals):
// the mentions whose bytes are the place's name, and the others equal to it as text (mention_keys.h). Each
// distinct mention is put in its compared form once, when the tally is taken; a place whose name a mention
// has as bytes then needs one lookup, and only any other place its name's form.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "run/mention_keys.h"
#include "table/field_tally.h"

namespace tambrix::run {

class MentionTally {
 public:
  // `counts` of the mention table whose header has `code_page_mark`.
  MentionTally(const table::TrimmedCounts& counts, std::uint8_t code_page_mark);

  struct Count {
    std::int64_t as_bytes = 0;  // mentions with the bytes of the place's name
    std::int64_t as_text = 0;   // the others equal to it as text
  };
  Count Of(std::string_view place);

 private:
  struct Mention {
    std::int64_t count = 0;
    std::int64_t others_as_text = 0;  // the other mentions with its form
    bool own_form = true;             // whether a place of its bytes has its form (its bytes decode alike)
  };
  std::unordered_map<std::string, Mention, table::TextHash, std::equal_to<>> mentions_;
  std::unordered_map<std::string, std::int64_t, table::TextHash, std::equal_to<>> by_form_;
  MentionKeys keys_;
};

}  // namespace tambrix::run
