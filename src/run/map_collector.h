#pragma once
// The map's content (map/map_content.h) collected while the KML phase writes the document, at the points
// where the statements and the shortcuts meet and the closing summary is counted: each place from the texts
// its point placemark was written with, each link from the texts of its placemark and the records of its two
// places, and each place left off. A placemark whose coordinates are not numbers is no place or link on the
// map (a reader of the document passes it over), so it is left out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "map/map_content.h"

namespace tambrix::run {

// The texts a link placemark was written with, whichever path wrote it.
struct LinkTexts {
  std::string width;
  std::string from_longitude;
  std::string from_latitude;
  std::string to_longitude;
  std::string to_latitude;
};

class MapCollector {
 public:
  explicit MapCollector(map::MapContent& content) : content_(content) {}

  // A point placemark: the record of geo.dbf it came from, its trimmed WORD (in the answer's bytes), the
  // coordinate and scale texts it was written with, and the mentions counted for it.
  void AddPlace(std::int64_t record, std::string_view word, std::string longitude, std::string latitude,
                std::string_view scale, std::int64_t mentions);
  // A link placemark from the place of record `from_record` to that of `to_record`, drawn from `count` and
  // written with `texts`.
  void AddLink(std::int64_t from_record, std::int64_t to_record, double count, const LinkTexts& texts);
  // A place left off the map: its record and WORD (trailing spaces are dropped).
  void AddLeftOff(std::int64_t record, std::string_view word);

 private:
  // Room for the links (a million of them at most is 64 MiB of address space).
  static constexpr std::size_t kMostLinksReserved = std::size_t{1} << 20;
  void ReserveLinks();
  std::size_t PlaceOfRecord(std::int64_t record) const;
  // The point of the place `index` when it was written with these texts, else the texts read.
  std::optional<map::GeoPoint> End(std::size_t index, const std::string& longitude, const std::string& latitude) const;

  map::MapContent& content_;
  std::vector<std::size_t> place_of_record_;  // by record number, kNoPlace where none
  struct KnownWidth {
    bool parsed = false;
    std::string text;
    double width = 0;
  };
  double WidthOfText(const std::string& text);
  std::array<KnownWidth, 256> known_widths_{};  // by the hash of their text
};

}  // namespace tambrix::run
