// Writes the map page of a generated network, for the browser tests and the page's benchmark, and beside it
// what the network is, as the page's test checks it: every place's name and partners with their counts, and
// the closing line.
//
//     make_test_page PLACES PERCENT PREFIX      writes PREFIX.html and PREFIX.json
//
// PLACES places spread over the inhabited world (a few across the 180th meridian, one named with accents,
// one whose name holds what would end a script), PERCENT of all pairs linked, counts mostly small as
// co-occurrences are; the same arguments give the same files.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "map/map_page.h"
#include "run/map_summary.h"
#include "run/page_world.h"

namespace {

using tambrix::map::JsonText;
using tambrix::map::PageContent;

class Draws {
 public:
  // A number in [0, 1).
  double Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 11) / 9007199254740992.0;
  }

 private:
  std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

std::string NameOf(std::size_t k) {
  if (k == 0) return "Kraków";
  if (k == 1) return "Zürich & <Baden>";
  if (k == 2) return "</script> Suva";
  return "Place " + std::to_string(k);
}

void Write(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::cerr << "make_test_page: cannot write " << name << "\n";
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_test_page PLACES PERCENT PREFIX\n";
    return 2;
  }
  const auto places = static_cast<std::size_t>(std::stoul(argv[1]));
  const double percent = std::stod(argv[2]);
  const std::string prefix = argv[3];
  Draws draw;

  PageContent page;
  page.title = "vorlaxen.kml";
  for (std::size_t k = 0; k < places; ++k) {
    const bool pacific = k % 25 == 2;  // Suva and others near the 180th meridian
    const double lon = pacific ? 170 + 20 * draw.Next() : -125 + 270 * draw.Next();
    const double lat = pacific ? -25 + 20 * draw.Next() : -40 + 100 * draw.Next();
    const auto mentions = static_cast<std::int64_t>(1 + 200 * draw.Next() * draw.Next());
    page.places.push_back({static_cast<std::int64_t>(k + 1), NameOf(k), std::round(lat * 1e4) / 1e4,
                           std::round((lon > 180 ? lon - 360 : lon) * 1e4) / 1e4, mentions, 0});
  }
  std::int64_t most_mentions = 1;
  for (const auto& place : page.places) most_mentions = std::max(most_mentions, place.mentions);
  for (auto& place : page.places) place.scale = std::round(100 * (0.5 + 2.5 * place.mentions / most_mentions)) / 100;

  std::vector<std::vector<std::pair<std::size_t, std::int64_t>>> partners(places);
  for (std::size_t a = 0; a < places; ++a) {
    for (std::size_t b = a + 1; b < places; ++b) {
      if (draw.Next() * 100 >= percent && !(a == 0 && b == 1)) continue;
      const auto count = static_cast<std::int64_t>(std::clamp(1 / (draw.Next() + 0.004), 1.0, 500.0));
      // The document's width: the logarithm of the count and 1, with two decimals.
      page.links.push_back({a, b, static_cast<double>(count), std::round(100 * std::log(count + 1.0)) / 100});
      partners[a].emplace_back(b, count);
      partners[b].emplace_back(a, count);
    }
  }

  tambrix::run::MapSummary summary;
  for (std::size_t k = 0; k < places; ++k) summary.AddPoint();
  for (std::size_t k = 0; k < page.links.size(); ++k) summary.AddLink();
  summary.AddNotLocated("Atlantis");
  summary.MarkComplete();
  page.not_located = summary.NotLocated();
  page.figures = tambrix::run::SummaryLine(summary);
  tambrix::run::OnPictureWorld(page);
  Write(prefix + ".html", tambrix::map::MapPage(page));

  std::string facts = "{\"figures\":" + JsonText(page.figures) + ",\"places\":[";
  for (std::size_t k = 0; k < places; ++k) {
    if (k) facts += ",\n";
    facts += "{\"name\":" + JsonText(page.places[k].name) + ",\"partners\":[";
    bool first = true;
    for (const auto& [partner, count] : partners[k]) {
      facts += (first ? "[" : ",[") + std::to_string(partner) + "," + std::to_string(count) + "]";
      first = false;
    }
    facts += "]}";
  }
  Write(prefix + ".json", facts + "]}\n");
  return 0;
}
