#include "picture/map_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tambrix::picture {

namespace {

std::string PointPlacemark(const std::string& coordinates, const std::string& name, const std::string& scale) {
  return "     <Placemark>\r\n       <Point>\r\n         <coordinates>" + coordinates +
         "</coordinates>\r\n       </Point>\r\n       <name>" + name +
         "</name>\r\n       <Style>\r\n         <IconStyle>\r\n         <scale>" + scale +
         "</scale>\r\n         <Icon>\r\n         <href>http://maps.google.com/mapfiles/kml/gmaps/icon24.gif</href>\r\n"
         "         </Icon></IconStyle>\r\n       </Style>\r\n     </Placemark>\r\n";
}

std::string LinkPlacemark(const std::string& names, const std::string& colour, const std::string& width,
                          const std::string& from, const std::string& to) {
  return "     <Placemark>\r\n       <visibility>1</visibility>\r\n       <open>0</open>\r\n       <description>\r\n"
         "          <![CDATA[" + names + "]]>\r\n       </description>\r\n       <Style>\r\n          <LineStyle>\r\n"
         "            <color>" + colour + "</color>\r\n            <width>" + width +
         "</width>\r\n          </LineStyle>\r\n        </Style>\r\n        <LineString>\r\n"
         "        <tessellate>1</tessellate>\r\n        <coordinates>\r\n           " + from +
         ", 0\r\n           " + to + ", 0\r\n        </coordinates>\r\n        </LineString>\r\n      </Placemark>\r\n";
}

// A document as the run writes it, with the names that could mislead a reader of its lines: escaped
// characters, line breaks inside a name and inside a description, a description that holds the text of a
// closing tag, one whose "]]>" was escaped, and a placemark whose coordinates are no numbers.
std::string Document() {
  return "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<kml xmlns=\"http://earth.google.com/kml/2.2\">\r\n"
         "  <Document>\r\n   <Folder>\r\n" +
         PointPlacemark("4.89517, 52.37022", "Amsterdam", "1.61") +
         PointPlacemark("-0.12776, 51.50735", "Fish &amp; Chips &lt;Ltd&gt;", "0.00") +
         PointPlacemark("2.35222, 48.85661", "Two\nlines &amp; more", "2.40") +
         PointPlacemark("*********, 10.00000", "Nowhere", "1.00") +
         PointPlacemark("-122.41942, 37.77493", "Scale lost", "**") +
         LinkPlacemark("Amsterdam---Fish & Chips <Ltd>", "80123456", "0.69", "4.89517, 52.37022",
                       "-0.12776, 51.50735") +
         LinkPlacemark("A\n</Placemark>\n<Point>---B", "ffff55ff", "2.30", "2.35222, 48.85661", "4.89517, 52.37022") +
         LinkPlacemark("C]]]]><![CDATA[>D---E", "ffff55ff", "1.10", "-0.12776, 51.50735", "2.35222, 48.85661") +
         LinkPlacemark("F---G", "ffff55ff", "1.10", "-0.12776, 51.50735", "***, 48.85661") +
         "    </Folder>\r\n </Document>\r\n</kml>";
}

void ExpectTheDocumentsMap(const MapContent& map) {
  ASSERT_EQ(map.places.size(), 4u);
  EXPECT_EQ(map.places[0].name, "Amsterdam");
  EXPECT_DOUBLE_EQ(map.places[0].at.lon, 4.89517);
  EXPECT_DOUBLE_EQ(map.places[0].at.lat, 52.37022);
  EXPECT_DOUBLE_EQ(map.places[0].scale, 1.61);
  EXPECT_EQ(map.places[1].name, "Fish & Chips <Ltd>");
  EXPECT_DOUBLE_EQ(map.places[1].scale, 0);
  EXPECT_EQ(map.places[2].name, "Two\nlines & more");
  EXPECT_DOUBLE_EQ(map.places[2].at.lon, 2.35222);
  EXPECT_EQ(map.places[3].name, "Scale lost");
  EXPECT_DOUBLE_EQ(map.places[3].scale, 0);

  ASSERT_EQ(map.links.size(), 3u);
  EXPECT_DOUBLE_EQ(map.links[0].width, 0.69);
  EXPECT_DOUBLE_EQ(map.links[0].from.lon, 4.89517);
  EXPECT_DOUBLE_EQ(map.links[0].to.lat, 51.50735);
  EXPECT_DOUBLE_EQ(map.links[1].width, 2.3);
  EXPECT_DOUBLE_EQ(map.links[1].from.lat, 48.85661);
  EXPECT_DOUBLE_EQ(map.links[2].from.lon, -0.12776);
  EXPECT_DOUBLE_EQ(map.links[2].to.lon, 2.35222);
  // The first link's colour, aabbggrr.
  EXPECT_EQ(map.line_colour, (Colour{0x56, 0x34, 0x12}));
  EXPECT_EQ(map.line_alpha, 0x80);
}

TEST(DocumentReader, ReadsPlacesAndLinksOfTheDocumentsLines) { ExpectTheDocumentsMap(ReadDocument(Document())); }

// The blocks a file is read in end anywhere: inside a line, between a CR and its LF, inside a name.
TEST(DocumentReader, GivesTheSameMapWhereverTheBlocksEnd) {
  const std::string document = Document();
  for (std::size_t block = 1; block <= 97; block += (block < 16 ? 1 : 9)) {
    SCOPED_TRACE("blocks of " + std::to_string(block));
    DocumentReader reader;
    for (std::size_t at = 0; at < document.size(); at += block) reader.Read(document.substr(at, block));
    ExpectTheDocumentsMap(reader.Finish());
  }
}

// A document long enough to be read in stretches: places, then links, as the run writes them, where many lines
// "<Placemark>" are text (inside a name, a description's CDATA, or a link's coordinates) rather than a
// placemark's start, and the first link, far from the start, holds the line colour.
std::string LongDocument() {
  std::string document = "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<kml>\r\n  <Document>\r\n   <Folder>\r\n";
  constexpr int kEach = 900;
  for (int k = 0; k < kEach; ++k) {
    const std::string at = std::to_string(k % 360 - 180) + ".5, " + std::to_string(k % 140 - 70) + ".25";
    document += k % 3 == 0 ? PointPlacemark(at, "Place\n     <Placemark>\r\n" + std::to_string(k), "1.50")
                           : PointPlacemark(at, "Place " + std::to_string(k), std::to_string(k % 7) + ".00");
  }
  for (int k = 0; k < kEach; ++k) {
    const std::string from = std::to_string(k % 300 - 150) + ".5, 10.0";
    const std::string to = std::to_string(k % 200 - 100) + ".5, -20.0";
    const std::string colour = k == 0 ? "80123456" : "ffff55ff";
    if (k % 4 == 0) {  // a description's lines
      document += LinkPlacemark("A\r\n     <Placemark>\r\n       <Point>\r\n---B", colour, "1.50", from, to);
    } else if (k % 4 == 1) {  // a line among the coordinates
      document += LinkPlacemark("C---D", colour, "2.25", from + ", 0\r\n     <Placemark>\r\n           " + to, to);
    } else {
      document += LinkPlacemark("E---F", colour, std::to_string(k % 5) + ".75", from, to);
    }
  }
  return document + "    </Folder>\r\n </Document>\r\n</kml>";
}

void ExpectSameMaps(const MapContent& got, const MapContent& expected) {
  ASSERT_EQ(got.places.size(), expected.places.size());
  for (std::size_t k = 0; k < got.places.size(); ++k) {
    SCOPED_TRACE("place " + std::to_string(k));
    EXPECT_EQ(got.places[k].name, expected.places[k].name);
    EXPECT_EQ(got.places[k].at.lon, expected.places[k].at.lon);
    EXPECT_EQ(got.places[k].at.lat, expected.places[k].at.lat);
    EXPECT_EQ(got.places[k].scale, expected.places[k].scale);
  }
  ASSERT_EQ(got.links.size(), expected.links.size());
  for (std::size_t k = 0; k < got.links.size(); ++k) {
    SCOPED_TRACE("link " + std::to_string(k));
    EXPECT_EQ(got.links[k].from.lon, expected.links[k].from.lon);
    EXPECT_EQ(got.links[k].to.lat, expected.links[k].to.lat);
    EXPECT_EQ(got.links[k].width, expected.links[k].width);
  }
  EXPECT_EQ(got.line_colour, expected.line_colour);
  EXPECT_EQ(got.line_alpha, expected.line_alpha);
}

// However many threads read it, and in whatever blocks it comes, a document gives the one reader's map.
TEST(DocumentReader, GivesTheSameMapOnSeveralThreads) {
  const std::string document = LongDocument();
  const MapContent expected = ReadDocument(document);
  ASSERT_EQ(expected.places.size(), 900u);
  ASSERT_EQ(expected.links.size(), 675u);  // those whose coordinates hold a line of text are left out
  EXPECT_EQ(expected.line_alpha, 0x80);
  for (const int threads : {2, 3, 8}) {
    for (const std::size_t block : {document.size(), std::size_t{200'000}, std::size_t{131'111}}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, blocks of " + std::to_string(block));
      DocumentReader reader(threads);
      for (std::size_t at = 0; at < document.size(); at += block) reader.Read(document.substr(at, block));
      ExpectSameMaps(reader.Finish(), expected);
    }
  }
}

TEST(DocumentReader, AnEmptyMapKeepsTheDocumentsLineColour) {
  const MapContent map = ReadDocument("<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<kml>\r\n</kml>");
  EXPECT_TRUE(map.places.empty());
  EXPECT_TRUE(map.links.empty());
  EXPECT_EQ(map.line_colour, (Colour{0xFF, 0x55, 0xFF}));
}

}  // namespace

}  // namespace tambrix::picture
