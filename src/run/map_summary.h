#pragma once
// What a complete run put on the map, for the line the program shows after it: the point placemarks, the
// places left off because the geocoder did not locate them, and the link placemarks. The KML phase counts
// them as it writes the document, so the figures are the document's without another pass over a table.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::run {

class MapSummary {
 public:
  // How many of the places left off the line names; the rest are counted.
  static constexpr std::size_t kNamedPlaces = 5;

  void AddPoint() { ++points_; }
  void AddLink() { ++links_; }
  // A place left off the map; `name` (trailing spaces are dropped) is kept while fewer than kNamedPlaces
  // are. KeepsNames() tells whether the name would be kept, so that the caller reads it only then.
  void AddNotLocated(std::string_view name);
  bool KeepsNames() const { return names_.size() < kNamedPlaces; }
  // The run reached its end: the document is complete and closed.
  void MarkComplete() { complete_ = true; }

  bool Complete() const { return complete_; }
  std::int64_t Points() const { return points_; }
  std::int64_t Links() const { return links_; }
  std::int64_t NotLocated() const { return not_located_; }
  const std::vector<std::string>& NotLocatedNames() const { return names_; }

 private:
  bool complete_ = false;
  std::int64_t points_ = 0;
  std::int64_t links_ = 0;
  std::int64_t not_located_ = 0;
  std::vector<std::string> names_;
};

// The summary as one line without its line end, e.g. "vorlaxen.kml: 44 places, 2 not located (Atlantis,
// Xyzzy), 187 lines"; past kNamedPlaces names, "and N more". Names are spelled as in the document (UTF-8);
// a control character of a name shows as "?", so that the line cannot move a terminal's cursor or change its
// colours.
std::string SummaryLine(const MapSummary& summary);

}  // namespace tambrix::run
