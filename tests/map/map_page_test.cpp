/*
 * Builds pages in memory from one small content and searches their text for what must and must not
 * be there. TwoPlaces supplies the content, MapPage turns it into a single HTML string, and
 * DataBlock cuts the embedded JSON out of it. Checks of values look in that block, while checks
 * for outside references and broken-out markup search the whole page. The last test calls the JSON
 * text and number writers directly.
 */
#include "map/map_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "map/number_text.h"

namespace tambrix::map {
namespace {

// Ends the block at the first closing script tag, as a browser would, so a name that let such a
// tag through would cut the data short.
std::string DataBlock(const std::string& page) {
  const std::string start = "<script type=\"application/json\" id=\"map-data\">";
  const std::size_t at = page.find(start);
  EXPECT_NE(at, std::string::npos);
  const std::size_t end = page.find("</script>", at);
  EXPECT_NE(end, std::string::npos);
  return page.substr(at + start.size(), end - at - start.size());
}

PageContent TwoPlaces() {
  PageContent content;
  content.title = "vorlaxen.kml";
  content.figures = "vorlaxen.kml: 2 places, 1 not located (Atlantis), 1 line";
  content.not_located = 1;
  content.places = {{3, "Zürich", 47.3769, 8.5417, 12, 1.25}, {7, "Bern", 46.948, 7.4474, 1, 0.5}};
  content.links = {{0, 1, 4.5, 2.5}, {0, 2, 9, 1}};  // the second names no place
  content.land = {{{1, 2}, {1.5, 2.25}, {1, 2}}};
  // An empty run, and a coordinate that rounds to zero from below, which must come out as 0 and
  // not -0.
  content.borders = {{}, {{-0.0004, 0}}};
  return content;
}

// Entries at the same position in each column belong to one place, and links refer to those
// positions, not to records. Outline points are in thousandths: (1, 2) gives 1000,2000, the step
// to (1.5, 2.25) gives 500,250, and the way back gives -500,-250.
TEST(MapPage, HoldsItsDataOnceInColumnsAndTheOutlineAsSteps) {
  const std::string data = DataBlock(MapPage(TwoPlaces()));
  for (const std::string expected :
       {"\"figures\":\"vorlaxen.kml: 2 places, 1 not located (Atlantis), 1 line\"", "\"notLocated\":1",
        "\"record\":[3,7]", "\"name\":[\"Zürich\",\"Bern\"]", "\"lat\":[47.3769,46.948]",
        "\"lon\":[8.5417,7.4474]", "\"mentions\":[12,1]", "\"scale\":[1.25,0.5]",
        // The link to a place not on the page is left out.
        "\"links\":{\"a\":[0],\"b\":[1],\"count\":[4.5],\"width\":[2.5]}",
        // A run: its count, its first point, then steps; an empty run is left out.
        "\"land\":[3,1000,2000,500,250,-500,-250]", "\"borders\":[1,0,0]",
        "\"frame\":[-180,180,-90,90,1600,800]", "\"line\":\"#ff55ff\""}) {
    EXPECT_NE(data.find(expected), std::string::npos) << expected << " in " << data;
  }
}

TEST(MapPage, IsOneFileThatAsksForNothingOutside) {
  const std::string page = MapPage(TwoPlaces());
  // Searching backwards from position 0 can match only at the very start, so nothing may precede
  // the doctype.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  // Every marker of the template is filled in.
  for (const std::string marker : {"@title@", "@style@", "@data@", "@script@"}) {
    EXPECT_EQ(page.find(marker), std::string::npos) << marker;
  }
  // No address, no file beside it, and a policy that forbids loading anything.
  for (const std::string outside : {"http:", "https:", "//cdn", " src=", "<link", "@import", "url(", "fetch("}) {
    // The search covers scripts, style and data too, so even a comment in a script that mentions
    // such a text fails here.
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(page.find("content=\"default-src 'none';"), std::string::npos);
  EXPECT_NE(page.find("function greatCircle("), std::string::npos);  // the scripts are inside
  EXPECT_NE(page.find("#tooltip {"), std::string::npos);             // and the style
}

TEST(MapPage, TextsCannotEndTheirElementOrBeReadAsMarkers) {
  PageContent content = TwoPlaces();
  content.title = "<b>map</b> & \"more\"";
  content.places[0].name = "</script><script>alert(1)</script>";
  content.places[1].name = "@script@";
  const std::string page = MapPage(content);
  EXPECT_NE(page.find("<title>&lt;b&gt;map&lt;/b&gt; &amp; &quot;more&quot;</title>"), std::string::npos);
  const std::string data = DataBlock(page);
  EXPECT_NE(data.find("\"\\u003c/script\\u003e\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\""),
            std::string::npos);
  EXPECT_NE(data.find("\"@script@\""), std::string::npos);  // put in once, not filled in again
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
}

// Angle brackets and ampersands are escaped although JSON allows them, since the text sits inside
// HTML.
TEST(MapPage, JsonTextAndNumbers) {
  const struct {
    std::string text;
    std::string json;
  } texts[] = {
      {"", "\"\""},
      {"Kraków", "\"Kraków\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab\tline\nbell\x07", "\"tab\\tline\\nbell\\u0007\""},
      {"<!-- & -->", "\"\\u003c!-- \\u0026 --\\u003e\""},
  };
  for (const auto& [text, json] : texts) EXPECT_EQ(JsonText(text), json) << text;

  // Numbers take a short form, 0.1 or 12 without a decimal point. Negative zero loses its sign,
  // and NaN and infinity, which JSON cannot express, become 0.
  const struct {
    double value;
    std::string json;
  } numbers[] = {
      {0.1, "0.1"},
      {-33.8688, "-33.8688"},
      {1e-7, "1e-07"},
      {-0.0, "0"},
      {12, "12"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const auto& [value, json] : numbers) EXPECT_EQ(NumberText(value), json) << value;
}

}  // namespace
}  // namespace tambrix::map
