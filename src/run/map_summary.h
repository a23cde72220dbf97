#pragma once
// What a complete run put on the map, for the line the program shows after it: the point placemarks, the
// places left off because the geocoder did not locate them, the link placemarks, and the places on the map
// that no record of cs2.dbf mentions. The KML phase counts them as it writes the document, so the figures
// are the document's without another pass over a table.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tambrix::run {

class MapSummary {
 public:
  // How many of the places left off the line names; the rest are counted.
  static constexpr std::size_t kNamedPlaces = 5;

  void AddPoint() { ++points_; }
  void AddLink() { ++links_; }
  // A place left off the map; `name` (trailing spaces are dropped) is kept while fewer than kNamedPlaces
  // are. KeepsNotLocatedNames() tells whether the name would be kept, so that the caller reads it only then.
  void AddNotLocated(std::string_view name) { not_located_.Add(name); }
  bool KeepsNotLocatedNames() const { return not_located_.KeepsNames(); }
  // A place on the map whose mention count gave 0; `name` is kept as AddNotLocated keeps it.
  void AddNeverMentioned(std::string_view name) { never_mentioned_.Add(name); }
  // Mentions a count found equal to their place's name as text alone (value/text_match.h), their bytes
  // differing.
  void AddMatchedAsText(std::int64_t mentions) { matched_as_text_ += mentions; }
  // A place whose name in the answer is not its `word` in words.dbf (a geocoder that answered another
  // name); the first kNamedPlaces are kept by both names.
  void AddRenamed(std::string_view word, std::string_view name) {
    ++renamed_;
    if (renamed_names_.size() < kNamedPlaces) renamed_names_.emplace_back(word, name);
  }
  // The run reached its end: the document is complete and closed.
  void MarkComplete() { complete_ = true; }
  // The picture `file` was drawn after it (outputs_phase.h).
  void NotePicture(std::string file) { picture_ = std::move(file); }
  // The export `file` was written after it (outputs_phase.h), in this order.
  void NoteExport(std::string file) { exports_.push_back(std::move(file)); }

  bool Complete() const { return complete_; }
  std::int64_t Points() const { return points_; }
  std::int64_t Links() const { return links_; }
  std::int64_t NotLocated() const { return not_located_.count; }
  const std::vector<std::string>& NotLocatedNames() const { return not_located_.names; }
  std::int64_t NeverMentioned() const { return never_mentioned_.count; }
  const std::vector<std::string>& NeverMentionedNames() const { return never_mentioned_.names; }
  std::int64_t MatchedAsText() const { return matched_as_text_; }
  std::int64_t Renamed() const { return renamed_; }
  const std::vector<std::pair<std::string, std::string>>& RenamedNames() const { return renamed_names_; }
  const std::optional<std::string>& Picture() const { return picture_; }
  const std::vector<std::string>& Exports() const { return exports_; }

 private:
  // Places counted, the first kNamedPlaces of them by name.
  struct NamedCount {
    std::int64_t count = 0;
    std::vector<std::string> names;
    void Add(std::string_view name);
    bool KeepsNames() const { return names.size() < kNamedPlaces; }
  };

  bool complete_ = false;
  std::int64_t points_ = 0;
  std::int64_t links_ = 0;
  NamedCount not_located_;
  NamedCount never_mentioned_;
  std::int64_t matched_as_text_ = 0;
  std::int64_t renamed_ = 0;
  std::vector<std::pair<std::string, std::string>> renamed_names_;  // word, name
  std::optional<std::string> picture_;
  std::vector<std::string> exports_;
};

// "1 place", "43 places": `count` and the word for it.
std::string Counted(std::int64_t count, std::string_view one, std::string_view many);

// The summary as one line without its line end, e.g. "vorlaxen.kml: 44 places, 2 not located (Atlantis,
// Xyzzy), 187 lines"; past kNamedPlaces names, "and N more". When places were never mentioned, a last
// clause names them the same way: "..., 187 lines, 3 never mentioned in cs2.dbf ("  Zürich", ZÜRICH,
// Kraków)"; without any, the line has no such clause. Names are spelled as in the document (UTF-8); a
// control character of a name shows as "?", so that the line cannot move a terminal's cursor or change its
// colours. A never-mentioned name that starts or ends with a space, or is empty (a WORD of spaces), stands
// in double quotes, so that a padded name, the one that was not matched, can be told from the plain one.
// When mentions matched their place only as text, a clause says how many: ", 37 mentions matched by case or
// spacing". Places named otherwise in the answer than in words.dbf come next, each as its word and its name:
// "..., 1 named otherwise than in words.dbf (Bombay: Mumbai)". After a picture was drawn the line ends
// "; picture map.png", its name spelled as the names are, and after exports were written "; exported
// map.geojson, map.csv, map-edges.csv", each file written named.
std::string SummaryLine(const MapSummary& summary);
// The line up to what it says of the picture and the exports: the map's own figures.
std::string MapFigures(const MapSummary& summary);

}  // namespace tambrix::run
