#pragma once
// The fixed names and web addresses of the conversion run, in one place.

#include <cstdint>
#include <string_view>

namespace tambrix::run {

inline constexpr std::string_view kProcedureName = "TAMBRIX";

// The work areas the run selects by number: the companion program's three tables, and the table it
// creates (the structure table, then the geocode table).
inline constexpr int kMatrixArea = 1;
inline constexpr int kWordArea = 2;
inline constexpr int kGeocodeArea = 3;
inline constexpr int kMentionArea = 4;

// Tables of the companion program, opened by name in work areas 1, 2 and 4.
inline constexpr std::string_view kCooccurrenceTable = "coocc";
inline constexpr std::string_view kWordTable = "words";
inline constexpr std::string_view kMentionTable = "cs2";
// Tables the run creates in work area 3.
inline constexpr std::string_view kStructureTable = "temp";
inline constexpr std::string_view kStructureFile = "temp.dbf";
inline constexpr std::string_view kGeocodeTable = "geo";
// The width of geo.dbf's WORD, which holds a place name: a longer name is cut there, even inside a character.
inline constexpr std::int64_t kPlaceNameWidth = 50;
// The width of geo.dbf's VARNAME, which holds the name of a place's matrix column: a longer name is cut there.
inline constexpr std::int64_t kColumnNameWidth = 10;

inline constexpr std::string_view kCapturedText = "temp.txt";
inline constexpr std::string_view kCopiedText = "vorlaxen.txt";
inline constexpr std::string_view kResultFile = "vorlaxen.kml";

// The geocoder page the user sends the place names to, and where the companion program comes from.
inline constexpr std::string_view kGeocoderAddress = "http://www.gpsvisualizer.com/geocoder/";
inline constexpr std::string_view kCompanionAddress = "http://www.vorlaxen.org/download/";

// The KML 2.2 namespace in the form published with Google Earth, and the icon of every point.
inline constexpr std::string_view kKmlNamespace = "http://earth.google.com/kml/2.2";
inline constexpr std::string_view kIconAddress = "http://maps.google.com/mapfiles/kml/gmaps/icon24.gif";

}  // namespace tambrix::run
