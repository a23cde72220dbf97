#pragma once
// The places and links of a map read back from the KML document the run wrote (docs/formats.md), so that a
// picture shows exactly what the document holds. The reader knows the document's own lines, one element a
// line, and takes the bytes in pieces of any size:
// - a point placemark gives a place: "<coordinates>LON, LAT</coordinates>", its "<name>" (element text,
//   "&amp;", "&lt;" and "&gt;" read back; a name may run over several lines) and its icon "<scale>";
// - a link placemark gives a link: its "<width>" and the two "LON, LAT, 0" lines of its "<coordinates>";
//   its "<color>" (aabbggrr) is the line colour of the map. The CDATA of its description is passed over,
//   whatever it holds.
// A placemark whose coordinates are not numbers is left out; a scale or width that is not one counts as 0.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "map/map_content.h"
#include "picture/world_outline.h"

namespace tambrix::picture {

// The map's content is the map layer's (map/map_content.h); the drawing names it as its own.
using Colour = map::Colour;
using Place = map::Place;
using Link = map::Link;
using MapContent = map::MapContent;

class DocumentReader {
 public:
  // A reader that reads up to `threads` stretches of the bytes it is given at once: each stretch but the first
  // from a line "<Placemark>" on, read as the start of a document would be, and read again after the stretch
  // before it when that one ended inside a name, a CDATA section or a list of coordinates. What it reads is the
  // same whatever the number of threads and however the bytes come in pieces.
  explicit DocumentReader(int threads = 1) : threads_(threads) {}
  // The next bytes of the document.
  void Read(std::string_view bytes);
  // What the document held, its last line included; the reader starts afresh.
  MapContent Finish();

 private:
  enum class Inside { kNothing, kName, kCdata, kLineCoordinates };
  // Whole lines, each ended by its "\n".
  void Lines(std::string_view lines);
  // Whole lines, in stretches on the threads.
  void LinesInStretches(std::string_view lines);
  // What a reader of the stretch after this one's read found, this one having ended outside any element's
  // text: its places and links after these, its placemark the one being read. `next` is left empty.
  void Continue(DocumentReader& next);
  void Line(std::string_view line);
  void EndPlacemark();
  // The first link's <color>.
  void Colour(std::string_view aabbggrr);

  int threads_;
  // The readers of the stretches after the first, kept from one block to the next with their memory.
  std::vector<DocumentReader> stretch_readers_;
  // Once stretches are read, the links in runs in the document's order, content_.links the last, all joined
  // at the end: joining each stretch's on would copy them all again whenever the vector grows.
  std::vector<std::vector<Link>> link_runs_;
  void EndLinkRun();
  std::string partial_;  // a line not ended yet
  MapContent content_;
  bool colour_read_ = false;
  // The placemark being read.
  Inside inside_ = Inside::kNothing;
  bool point_ = false;
  bool point_valid_ = false;
  GeoPoint point_at_;
  std::string name_;
  double value_ = 0;  // its scale or width
  std::vector<GeoPoint> line_points_;
  bool line_valid_ = true;
};

// The document's whole text read at once.
MapContent ReadDocument(std::string_view document);

}  // namespace tambrix::picture
