#pragma once
// The map as one HTML page that a browser opens from the disk and that needs nothing else: its scripts, its
// style, the world's outline and the map's data are all inside it, and a content policy in the page forbids
// it to load anything more. The page (its files under map/page, embedded at build time) draws the outline in
// the picture's frame, every place as a dot sized by its icon scale, every link as its great circle the short
// way round; it pans and zooms, names what is hovered, lists a clicked place's partners with their counts,
// finds a place by name, hides the links below a count, and shows the places as a table.
//
// The data is one JSON block: names once, every other figure in arrays of plain numbers, the outline as the
// picture's data keeps it (thousandths of a degree, each point as a step from the one before).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::map {

struct PagePlace {
  std::int64_t record = 0;  // its record number in the tables
  std::string name;         // UTF-8
  double latitude = 0;
  double longitude = 0;
  std::int64_t mentions = 0;
  double scale = 0;  // the icon scale
};

struct PageLink {
  std::size_t from = 0;  // indices into PageContent::places
  std::size_t to = 0;
  double count = 0;  // the co-occurrences it was drawn from
  double width = 0;
};

struct PagePoint {
  double lon = 0;
  double lat = 0;
};
// A ring or a line of the outline, its longitudes one continuous run.
using PageRun = std::vector<PagePoint>;

// The part of the world shown, in degrees, and its shape in pixels: the picture's frame.
struct PageFrame {
  double west = -180;
  double east = 180;
  double south = -90;
  double north = 90;
  int width = 1600;
  int height = 800;
};

struct PageColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

struct PageColours {
  PageColour line{0xFF, 0x55, 0xFF};
  double line_alpha = 1;  // 0 to 1
  PageColour dot;
  PageColour land;
  PageColour sea;
  PageColour border;
};

struct PageContent {
  std::string title;    // the page's title, e.g. the document's name
  std::string figures;  // the closing line
  std::vector<PagePlace> places;
  std::vector<PageLink> links;  // a link whose places are not in `places` is left out
  std::int64_t not_located = 0;
  PageFrame frame;
  PageColours colours;
  std::vector<PageRun> land;
  std::vector<PageRun> borders;
};

// The whole page's bytes.
std::string MapPage(const PageContent& content);

// `text` as a JSON string, quotes included, that may stand inside the page's script element: besides what
// JSON needs escaped, "<", ">" and "&" are written as \u escapes, so that no "</script>" can end the element.
std::string JsonText(std::string_view text);

}  // namespace tambrix::map
