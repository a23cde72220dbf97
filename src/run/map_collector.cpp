#include "run/map_collector.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>
#include <utility>

#include "run/kml_text.h"

namespace tambrix::run {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A number as a reader of the document takes it: blanks about it and a plus sign allowed.
std::optional<double> NumberOfText(std::string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

std::optional<map::GeoPoint> PointOfTexts(std::string_view longitude, std::string_view latitude) {
  const std::optional<double> lon = NumberOfText(longitude);
  const std::optional<double> lat = NumberOfText(latitude);
  if (!lon || !lat) return std::nullopt;
  return map::GeoPoint{*lon, *lat};
}

std::string_view WithoutTrailingSpaces(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

}  // namespace

void MapCollector::AddPlace(std::int64_t record, std::string_view word, std::string longitude,
                            std::string latitude, std::string_view scale, std::int64_t mentions) {
  const std::optional<map::GeoPoint> at = PointOfTexts(longitude, latitude);
  if (!at) return;
  map::Place place;
  place.at = *at;
  place.scale = NumberOfText(scale).value_or(0);  // a scale that is no number counts as 0
  place.name = WellFormedPlaceName(word);
  place.record = record;
  place.mentions = mentions;
  place.longitude = std::move(longitude);
  place.latitude = std::move(latitude);
  if (record > 0) {
    const auto at = static_cast<std::size_t>(record);
    if (place_of_record_.size() <= at) place_of_record_.resize(at + 1, map::kNoPlace);
    place_of_record_[at] = content_.places.size();
  }
  content_.places.push_back(std::move(place));
}

std::size_t MapCollector::PlaceOfRecord(std::int64_t record) const {
  if (record <= 0 || static_cast<std::size_t>(record) >= place_of_record_.size()) return map::kNoPlace;
  return place_of_record_[static_cast<std::size_t>(record)];
}

std::optional<map::GeoPoint> MapCollector::End(std::size_t index, const std::string& longitude,
                                               const std::string& latitude) const {
  if (index != map::kNoPlace) {
    const map::Place& place = content_.places[index];
    if (place.longitude == longitude && place.latitude == latitude) return place.at;
  }
  return PointOfTexts(longitude, latitude);
}

void MapCollector::AddLink(std::int64_t from_record, std::int64_t to_record, double count, const LinkTexts& texts) {
  if (content_.links.capacity() == 0) ReserveLinks();
  map::Link link;
  link.from_place = PlaceOfRecord(from_record);
  link.to_place = PlaceOfRecord(to_record);
  const std::optional<map::GeoPoint> from = End(link.from_place, texts.from_longitude, texts.from_latitude);
  const std::optional<map::GeoPoint> to = End(link.to_place, texts.to_longitude, texts.to_latitude);
  if (!from || !to) return;
  link.from = *from;
  link.to = *to;
  link.count = count;
  link.width = WidthOfText(texts.width);
  content_.links.push_back(link);
}

// A link's width is a text of a few digits, and a document has few of them (one per count of co-occurrences): each
// is parsed once, then found by its hash.
double MapCollector::WidthOfText(const std::string& text) {
  KnownWidth& known = known_widths_[std::hash<std::string>{}(text) % known_widths_.size()];
  if (!known.parsed || known.text != text) {
    known.text = text;
    known.width = NumberOfText(text).value_or(0);  // a width that is no number counts as 0
    known.parsed = true;
  }
  return known.width;
}

// The links come after every place, and there is at most one between two of them: room for that many, up to
// kMostLinksReserved, is taken at the first. It is address space alone until links fill it, so a small map
// costs nothing more, and a large one is written in place, without the copies and the fresh pages of each time
// the links would outgrow their room.
void MapCollector::ReserveLinks() {
  const std::size_t places = content_.places.size();
  const std::size_t pairs = places < 2 ? 1 : places / 2 * (places - 1) + (places % 2) * ((places - 1) / 2);
  content_.links.reserve(std::min(pairs, kMostLinksReserved));
}

void MapCollector::AddLeftOff(std::int64_t record, std::string_view word) {
  content_.left_off.push_back({record, std::string(WithoutTrailingSpaces(word))});
}

}  // namespace tambrix::run
