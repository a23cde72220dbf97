/*
 * Settles the text of each coordinate, keeping the written form if its syntax is plain and
 * formatting the double otherwise. CoordinateTexts does this for every place in its constructor.
 * AppendEnd then chooses, for each link end, between those stored texts and freshly formatted
 * numbers.
 */
#include "map/number_text.h"

#include <charconv>
#include <cmath>

namespace tambrix::map {

namespace {

// Checks syntax only, not range: "-0.50" passes and keeps its last zero, while "+5", ".5", "5.",
// "05" and "1e3" are refused.
bool PlainDecimal(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && text[at] == '-') ++at;
  const std::size_t first_digit = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  const std::size_t whole_digits = at - first_digit;
  // JSON allows no zero in front of another digit.
  if (whole_digits == 0 || (whole_digits > 1 && text[first_digit] == '0')) return false;
  if (at < text.size() && text[at] == '.') {
    const std::size_t fraction = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == fraction) return false;
  }
  return at == text.size();
}

// The comparison is exact: a place at longitude 180 reached at -180 does not match, and the end
// keeps its own number. An index past the places is no match either.
bool SamePlacePoint(const map::MapContent& content, std::size_t place, const map::GeoPoint& point) {
  if (place >= content.places.size()) return false;
  const map::GeoPoint& at = content.places[place].at;
  return at.lon == point.lon && at.lat == point.lat;
}

}  // namespace

std::string NumberText(double number) {
  if (!std::isfinite(number)) return "0";
  if (number == 0) return "0";  // -0 too
  // The shortest form of a double takes at most 24 characters; to_chars adds no terminating zero,
  // hence the string built from both ends.
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, number);
  if (error != std::errc()) return "0";
  return std::string(text, end);
}

std::string CoordinateText(std::string_view written, double number) {
  return PlainDecimal(written) ? std::string(written) : NumberText(number);
}

// `content` is kept by reference for AppendEnd, so it must outlive this object with its places
// unchanged.
CoordinateTexts::CoordinateTexts(const map::MapContent& content) : content_(content) {
  longitudes_.reserve(content.places.size());
  latitudes_.reserve(content.places.size());
  for (const map::Place& place : content.places) {
    longitudes_.push_back(LongitudeText(place));
    latitudes_.push_back(LatitudeText(place));
  }
}

void CoordinateTexts::AppendEnd(std::string& out, std::size_t place, const map::GeoPoint& point, bool latitude_first,
                                std::string_view between) const {
  const bool at_place = SamePlacePoint(content_, place, point);
  const std::string longitude = at_place ? std::string() : NumberText(point.lon);
  const std::string latitude = at_place ? std::string() : NumberText(point.lat);
  // Both branches are const lvalues, so the stored text is bound without a copy.
  const std::string& first = latitude_first ? (at_place ? latitudes_[place] : latitude)
                                            : (at_place ? longitudes_[place] : longitude);
  const std::string& second = latitude_first ? (at_place ? longitudes_[place] : longitude)
                                             : (at_place ? latitudes_[place] : latitude);
  out += first;
  out += between;
  out += second;
}

}  // namespace tambrix::map
