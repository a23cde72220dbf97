// The map's content a run collects, on a small project whose every figure is known: each place's record,
// name, coordinates as written, mentions and scale, each link's places, count and width, the place left off;
// the same along the shortcuts and the statements, and exactly what the committed document holds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/map_content.h"
#include "support/map_content_check.h"
#include "support/whole_run.h"
#include "table/dbf_fixture.h"
#include "value/file_system.h"

namespace tambrix::run {
namespace {

using testing::DbfBytes;

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Amsterdam, Rotterdam, a place the geocoder did not find, Utrecht; Amsterdam mentioned twice, Utrecht once.
// The matrix links Amsterdam with Rotterdam (2) and Utrecht (1), and Utrecht with the place not found (5).
testing::ProjectFiles Project() {
  testing::ProjectFiles files;
  files["coocc.dbf"] = DbfBytes({{"V1", 'N', 5, 0}, {"V2", 'N', 5, 0}, {"V3", 'N', 5, 0}, {"V4", 'N', 5, 0}},
                                {"     0    2    0    1", "     2    0    0    0", "     0    0    0    5",
                                 "     1    0    5    0"});
  files["words.dbf"] = DbfBytes({{"WORD", 'C', 40, 0}, {"VARNAME", 'C', 10, 0}},
                                {" " + Padded("Amsterdam", 40) + Padded("V1", 10),
                                 " " + Padded("Rotterdam", 40) + Padded("V2", 10),
                                 " " + Padded("Nowhere", 40) + Padded("V3", 10),
                                 " " + Padded("Utrecht", 40) + Padded("V4", 10)});
  files["cs2.dbf"] = DbfBytes({{"DOC", 'N', 6, 0}, {"COUNTRY", 'C', 40, 0}},
                              {"      1" + Padded("Amsterdam", 40), "      2" + Padded("Amsterdam", 40),
                               "      2" + Padded("Utrecht", 40)});
  files["geo.txt"] =
      "latitude,longitude,name,desc,color,source,precision\r\n"
      "52.3702157,4.8951679,Amsterdam,\"Amsterdam, NL\",,Google,city/town\r\n"
      "51.9244201,4.4777325,Rotterdam,\"Rotterdam, NL\",,Google,city/town\r\n"
      "0,0,Nowhere,\"Nowhere\",,Google,\r\n"
      "52.0907374,5.1214201,Utrecht,\"Utrecht, NL\",,Google,city/town\r\n";
  return files;
}

TEST(MapContent, ARunCollectsWhatItPutsOnTheMap) {
  for (const Shortcuts shortcuts : {Shortcuts::kTaken, Shortcuts::kPlain}) {
    SCOPED_TRACE(shortcuts == Shortcuts::kTaken ? "shortcuts" : "statements");
    const testing::WholeRun run = testing::RunWholeConversion(Project(), shortcuts, value::PosixFiles(), {});
    ASSERT_EQ(run.status, 0) << run.errors;
    const map::MapContent& content = run.map;

    struct PlaceSeen {
      std::int64_t record;
      std::string name, longitude, latitude;
      std::int64_t mentions;
      double scale;
    };
    const std::vector<PlaceSeen> places = {{1, "Amsterdam", "4.89517", "52.37022", 2, 1.10},
                                           {2, "Rotterdam", "4.47773", "51.92442", 0, 0},
                                           {4, "Utrecht", "5.12142", "52.09074", 1, 0.69}};
    ASSERT_EQ(content.places.size(), places.size());
    for (std::size_t k = 0; k < places.size(); ++k) {
      const map::Place& place = content.places[k];
      EXPECT_EQ(place.record, places[k].record) << k;
      EXPECT_EQ(place.name, places[k].name) << k;
      EXPECT_EQ(place.longitude, places[k].longitude) << k;
      EXPECT_EQ(place.latitude, places[k].latitude) << k;
      EXPECT_EQ(place.at.lon, std::stod(places[k].longitude)) << k;
      EXPECT_EQ(place.mentions, places[k].mentions) << k;
      EXPECT_EQ(place.scale, places[k].scale) << k;
    }

    struct LinkSeen {
      std::size_t from, to;
      double count, width;
    };
    const std::vector<LinkSeen> links = {{0, 1, 2, 1.10}, {0, 2, 1, 0.69}};
    ASSERT_EQ(content.links.size(), links.size()) << "no link to the place left off";
    for (std::size_t k = 0; k < links.size(); ++k) {
      const map::Link& link = content.links[k];
      EXPECT_EQ(link.from_place, links[k].from) << k;
      EXPECT_EQ(link.to_place, links[k].to) << k;
      EXPECT_EQ(link.count, links[k].count) << k;
      EXPECT_EQ(link.width, links[k].width) << k;
      EXPECT_EQ(link.to.lat, content.places[links[k].to].at.lat) << k;
    }

    ASSERT_EQ(content.left_off.size(), 1u);
    EXPECT_EQ(content.left_off[0].record, 3);
    EXPECT_EQ(content.left_off[0].name, "Nowhere");

    const auto disagreement = testing::DocumentDisagrees(run.files.at("vorlaxen.kml"), content);
    EXPECT_FALSE(disagreement) << *disagreement;
  }
}

}  // namespace
}  // namespace tambrix::run
