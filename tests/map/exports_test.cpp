// The exports of a small map: the meridian split of GeoJSON lines, CSV quoting and the edge table's name,
// the coordinates as the document wrote them, links that are no edges, and a KMZ inflated back.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "map/csv_tables.h"
#include "map/geojson.h"
#include "map/graph_files.h"
#include "map/zip_archive.h"
#include "map/map_content.h"

namespace tambrix::map {
namespace {

// Takes the longitude before the latitude, as text, and both must parse or std::stod throws. The
// numbers are read into the point first, because the texts are moved into the place afterwards.
// Mentions are twice the record, so record 3 shows 6 in a node table.
map::Place PlaceAt(std::int64_t record, std::string name, std::string longitude, std::string latitude) {
  map::Place place;
  place.at = {std::stod(longitude), std::stod(latitude)};
  place.name = std::move(name);
  place.record = record;
  place.mentions = record * 2;
  place.scale = 1.5;
  place.longitude = std::move(longitude);
  place.latitude = std::move(latitude);
  return place;
}

// The two ends are positions in the content's places, not record numbers, and the points are
// copied from there. The places must therefore be filled in before a link is made.
map::Link LinkOf(const map::MapContent& content, std::size_t from, std::size_t to, double count) {
  map::Link link;
  link.from_place = from;
  link.to_place = to;
  link.from = content.places[from].at;
  link.to = content.places[to].at;
  link.count = count;
  link.width = 1.1;
  return link;
}

// The split latitude is interpolated along the short way round. From 170 to -170 is 20 degrees, 10
// of them before the meridian, so latitude 10 to 20 gives 15. From -175 to 165 the meridian comes
// after 5 of 20 degrees, so 0 to -20 gives -5. A difference of exactly 180 degrees is not split.
TEST(GeoJson, ALineAcrossTheAntimeridianIsSplitWhereItCrossesIt) {
  struct Case {
    const char* what;
    std::string from_lon, from_lat, to_lon, to_lat;
    std::string geometry;
  };
  const std::vector<Case> cases = {
      {"east to west across", "170.00000", "10.00000", "-170.00000", "20.00000",
       "{\"type\": \"MultiLineString\", \"coordinates\": [[[170.00000, 10.00000], [180, 15]], "
       "[[-180, 15], [-170.00000, 20.00000]]]}"},
      {"west to east across", "-175.00000", "0.00000", "165.00000", "-20.00000",
       "{\"type\": \"MultiLineString\", \"coordinates\": [[[-175.00000, 0.00000], [-180, -5]], "
       "[[180, -5], [165.00000, -20.00000]]]}"},
      {"a half turn exactly stays whole", "-90.00000", "0.00000", "90.00000", "0.00000",
       "{\"type\": \"LineString\", \"coordinates\": [[-90.00000, 0.00000], [90.00000, 0.00000]]}"},
  };
  for (const Case& c : cases) {
    map::MapContent content;
    content.places = {PlaceAt(1, "A", c.from_lon, c.from_lat), PlaceAt(2, "B", c.to_lon, c.to_lat)};
    content.links = {LinkOf(content, 0, 1, 3)};
    const std::string json = GeoJson(content);
    // Source and target are the records 1 and 2, not the positions 0 and 1 that the link holds.
    EXPECT_NE(json.find("\"geometry\": " + c.geometry + ", \"properties\": {\"source\": 1, \"target\": 2, "
                        "\"count\": 3, \"width\": 1.1}"),
              std::string::npos)
        << c.what << "\n" << json;
  }
}

// A comma, a quote or a leading space puts a name in quotes, with inner quotes doubled, while the
// non-ASCII letter in Zürich does not. Lines end in CR LF, and the latitude comes before the
// longitude in both tables.
TEST(CsvTables, NamesAreQuotedAsTheRfcAsksAndLinksOffTheMapAreNoEdges) {
  map::MapContent content;
  content.places = {PlaceAt(3, "Washington, D.C.", "-77.03637", "38.89511"),
                    PlaceAt(7, "The \"Big\" Apple", "-74.00597", "40.71427"), PlaceAt(9, " Bern", "7.44744", "46.94809"),
                    PlaceAt(12, "Zürich", "8.55000", "47.36667")};
  content.links = {LinkOf(content, 0, 1, 4), LinkOf(content, 2, 3, 1)};
  // Both of its points stay valid, so only the missing place index can tell the writers to leave
  // it out.
  map::Link off_the_map = LinkOf(content, 0, 1, 2);
  off_the_map.to_place = map::kNoPlace;
  content.links.push_back(off_the_map);

  EXPECT_EQ(NodeTable(content),
            "Id,Label,latitude,longitude,mentions\r\n"
            "3,\"Washington, D.C.\",38.89511,-77.03637,6\r\n"
            "7,\"The \"\"Big\"\" Apple\",40.71427,-74.00597,14\r\n"
            "9,\" Bern\",46.94809,7.44744,18\r\n"
            "12,Zürich,47.36667,8.55000,24\r\n");
  EXPECT_EQ(EdgeTable(content),
            "Source,Target,Type,Weight,lat0,lng0,lat1,lng1\r\n"
            "3,7,Undirected,4,38.89511,-77.03637,40.71427,-74.00597\r\n"
            "9,12,Undirected,1,46.94809,7.44744,47.36667,8.55000\r\n");
  // Two links are real edges. With ids counted from 0, the id 2 could only belong to the link off
  // the map.
  EXPECT_EQ(Gexf(content).find("<edge id=\"2\""), std::string::npos) << "an edge to no node";
  EXPECT_NE(Gexf(content).find("label=\"The &quot;Big&quot; Apple\""), std::string::npos);
  // The link off the map also starts at record 3, so the first edge from 3 to 7 has to be the last
  // edge from 3 as well.
  EXPECT_EQ(GraphMl(content).find("<edge source=\"3\" target=\"7\">"), GraphMl(content).rfind("<edge source=\"3\""));
}

// The suffix goes in before the last dot, so the dot in the directory a.b is passed over, and the
// extension keeps its case.
TEST(CsvTables, TheEdgeTableIsNamedBesideTheNodeTable) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"map.csv", "map-edges.csv"}, {"out/Map.CSV", "out/Map-edges.CSV"}, {"a.b/c.csv", "a.b/c-edges.csv"}};
  for (const auto& [nodes, edges] : cases) EXPECT_EQ(EdgeTableName(nodes), edges) << nodes;
}

// A leading plus, a leading zero or a bare trailing dot makes the writer fall back to the parsed
// number: 012.25000 becomes 12.25 and "1." becomes 1. The text -0.00000 is a plain decimal and
// stays as written, sign and zeros included.
TEST(Coordinates, TextsThatAreNoPlainDecimalsAreWrittenAsTheNumberTheyRead) {
  map::MapContent content;
  content.places = {PlaceAt(1, "A", "+5.50000", "012.25000"), PlaceAt(2, "B", "-0.00000", "1.")};
  EXPECT_NE(NodeTable(content).find("1,A,12.25,5.5,2\r\n"), std::string::npos) << NodeTable(content);
  EXPECT_NE(NodeTable(content).find("2,B,1,-0.00000,4\r\n"), std::string::npos) << NodeTable(content);
}

// The archive's one entry, inflated: its name and bytes, checked against the CRC the archive gives.
struct Entry {
  std::string name;
  std::string bytes;
  bool crc_matches = false;
};

// Little-endian: the loop starts at the highest byte, so 78 56 34 12 reads as 0x12345678. The cast
// keeps bytes above 0x7f from being sign-extended into the value.
std::uint32_t Read32(const std::string& at, std::size_t offset) {
  std::uint32_t value = 0;
  for (int k = 3; k >= 0; --k) value = value << 8 | static_cast<unsigned char>(at[offset + static_cast<std::size_t>(k)]);
  return value;
}

// Reads the local file header at the start of the archive: CRC at 14, the two sizes at 18 and 22,
// the name's length at 26, the name at 30. The data is taken to begin right after the name, at 37
// for doc.kml, which holds only for a header with no extra field and with its sizes filled in.
Entry Unzipped(const std::string& archive) {
  Entry entry;
  const std::uint32_t crc = Read32(archive, 14);
  const std::uint32_t deflated = Read32(archive, 18);
  const std::uint32_t size = Read32(archive, 22);
  const std::size_t name_length = static_cast<unsigned char>(archive[26]) | static_cast<unsigned char>(archive[27]) << 8;
  entry.name = archive.substr(30, name_length);
  entry.bytes.resize(size);
  z_stream z{};
  // Negative window bits select raw deflate, since a ZIP entry carries no zlib header or checksum
  // of its own.
  inflateInit2(&z, -MAX_WBITS);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(archive.data() + 30 + name_length));
  z.avail_in = deflated;
  z.next_out = reinterpret_cast<Bytef*>(entry.bytes.data());
  z.avail_out = size;
  // All input and the exact output room are there at once, so a single call has to reach the end
  // of the stream.
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  inflateEnd(&z);
  entry.crc_matches =
      crc32(0, reinterpret_cast<const Bytef*>(entry.bytes.data()), static_cast<uInt>(entry.bytes.size())) == crc;
  return entry;
}

TEST(ZipOfOne, TheDocumentInflatesBackWhateverPiecesItCameIn) {
  std::string document = "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n";
  // The factor makes the numbers jump (0, 7919, 5831, ...) instead of counting up, and the product
  // stays well inside an int.
  for (int k = 0; k < 20000; ++k) document += "     <Placemark>" + std::to_string(k * 7919 % 10007) + "\r\n";
  // Pieces of the whole document, of a part of it and of one byte, given in pieces of many sizes.
  struct Case {
    std::size_t deflated_piece;
    std::size_t piece;
  };
  // The first case hands over the whole document in one Add. Pieces of 4093 do not divide 65536,
  // so the pieces given and the pieces deflated do not line up.
  for (const auto [deflated_piece, piece] : {Case{ZipOfOne::kPieceSize, std::size_t{1} << 20},
                                             Case{std::size_t{1} << 16, 4093}, Case{std::size_t{1} << 16, 1},
                                             Case{1, 7}, Case{1000, document.size()}}) {
    ZipOfOne zip("doc.kml", deflated_piece);
    for (std::size_t at = 0; at < document.size(); at += piece) zip.Add(std::string_view(document).substr(at, piece));
    const std::optional<std::string> archive = zip.Finish();
    // Stops the test here, because the archive is dereferenced below.
    ASSERT_TRUE(archive) << piece;
    // With deflated pieces of 1 and 1000 bytes only the round trip is checked, not the size.
    if (deflated_piece > 1000) {
      EXPECT_LT(archive->size(), document.size() / 3) << "deflated";
    }
    const Entry entry = Unzipped(*archive);
    EXPECT_EQ(entry.name, "doc.kml");
    // Compared as a bool so that a failure does not print the whole document twice.
    EXPECT_TRUE(entry.bytes == document) << "pieces of " << piece << " deflated in pieces of " << deflated_piece;
    EXPECT_TRUE(entry.crc_matches);
  }
  // Even an empty document must give an archive, with a deflate stream that ends properly.
  const std::optional<std::string> empty = ZipOfOneFile("doc.kml", "");
  ASSERT_TRUE(empty);
  EXPECT_EQ(Unzipped(*empty).bytes, "");
}

}  // namespace
}  // namespace tambrix::map
