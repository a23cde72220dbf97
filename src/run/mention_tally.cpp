#include "run/mention_tally.h"

#include "value/text_match.h"

namespace tambrix::run {

MentionTally::MentionTally(const table::TrimmedCounts& counts, std::uint8_t code_page_mark) {
  keys_.UseCodePage(code_page_mark);
  mentions_.reserve(counts.size());
  for (const auto& [mention, count] : counts) by_form_[keys_.OfMention(mention)] += count;
  for (const auto& [mention, count] : counts) {
    const std::string& form = keys_.OfMention(mention);
    // Without a mark a mention's bytes decode as a place's name does.
    const bool own_form = code_page_mark == value::kNoCodePage || keys_.OfPlace(mention) == form;
    mentions_.emplace(mention, Mention{count, by_form_[form] - count, own_form});
  }
}

MentionTally::Count MentionTally::Of(std::string_view place) {
  const auto found = mentions_.find(place);
  if (found != mentions_.end() && found->second.own_form) return {found->second.count, found->second.others_as_text};
  const auto same_form = by_form_.find(keys_.OfPlace(place));
  Count count;
  count.as_text = same_form == by_form_.end() ? 0 : same_form->second;
  if (found != mentions_.end()) {
    // Its bytes are a mention's, but decode otherwise as a place's name: none of that mention is in the sum.
    count.as_bytes = found->second.count;
  }
  return count;
}

}  // namespace tambrix::run
