/*
 * Keeps match keys between calls: one per distinct mention until the code page changes, and for
 * places just the last one asked for.
 */
#include "run/mention_keys.h"

#include "value/text_match.h"

namespace tambrix::run {

void MentionKeys::UseCodePage(std::uint8_t code_page_mark) {
  if (code_page_mark == code_page_mark_) return;
  code_page_mark_ = code_page_mark;
  mentions_.clear();
}

const std::string& MentionKeys::OfMention(std::string_view mention) {
  const auto found = mentions_.find(mention);
  if (found != mentions_.end()) return found->second;
  return mentions_.emplace(std::string(mention), value::MatchKey(mention, code_page_mark_)).first->second;
}

// Without place_known_, an empty first name would equal the empty place_ and get a key never
// computed. A later call with a different name overwrites the string returned.
const std::string& MentionKeys::OfPlace(std::string_view place) {
  // The count compares every mention with one place's name.
  if (!place_known_ || place != place_) {
    place_.assign(place);
    place_key_ = value::MatchKey(place, value::kNoCodePage);
    place_known_ = true;
  }
  return place_key_;
}

}  // namespace tambrix::run
