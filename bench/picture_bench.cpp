// What a picture costs, by stage, on maps like those of bench/run's generated projects: places spread over
// most of the world, links between pairs drawn at random (so most are long lines across the map). Where a
// benchmark has a "threads" argument, the picture's work is split over that many threads (the run gives it its
// own thread count); the bytes are the same whatever it is.
// - BM_ReadDocument: the committed document's lines read back into places and links, in the blocks the run
//   reads it in;
// - BM_StrokedLinks / BM_DensityLinks: the whole PNG with that many links stroked one by one, or accumulated
//   into the density layer; the two at the same counts show where stroking stops paying (picture.h's
//   kMostStrokedLinks). Their widths are 0.7 to 3 pixels (links of 1 to 20 co-occurrences);
//   BM_StrokedWideLinks strokes links 5 to 7 pixels wide, as bench/run's generated projects have them;
//   BM_DensityLinks with no links is what the land, the dots, the names and the file cost alone;
// - BM_Svg: the SVG of the same maps, as the program draws it (strokes up to the threshold, the layer above);
// - BM_PictureOf2000PlacesAt10Percent: the PNG of the largest generated project, as the program draws it;
// - BM_PngOfMap: the PNG file of a drawn map's pixels, by the drawing library's writer (0) and by the
//   program's (1).

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstring>
#include <random>
#include <string>

#include "picture/map_document.h"
#include "picture/picture.h"
#include "picture/png_file.h"

namespace tambrix::picture {

namespace {

constexpr int kPlaces = 2000;
// The blocks the run reads its document back in for the picture: 1 MiB on one thread, 8 MiB on several.
std::size_t BlockFor(int threads) { return threads > 1 ? std::size_t{8} << 20 : std::size_t{1} << 20; }

MapContent RandomMap(int links, double least_width = 0.7, double most_width = 3) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> lon(-170, 170);
  std::uniform_real_distribution<double> lat(-55, 70);
  std::uniform_real_distribution<double> scale(2, 8);
  std::uniform_real_distribution<double> width(least_width, most_width);
  MapContent map;
  for (int k = 0; k < kPlaces; ++k) {
    map.places.push_back({{lon(random), lat(random)}, scale(random), "Place " + std::to_string(k)});
  }
  std::uniform_int_distribution<int> place(0, kPlaces - 1);
  for (int k = 0; k < links; ++k) {
    map.links.push_back({map.places[place(random)].at, map.places[place(random)].at, width(random)});
  }
  return map;
}

// The document's lines for a map, as the run writes them.
std::string DocumentOf(const MapContent& map) {
  std::string text = "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<kml>\r\n  <Document>\r\n   <Folder>\r\n";
  char line[160];
  for (const Place& place : map.places) {
    std::snprintf(line, sizeof line, "         <coordinates>%.5f, %.5f</coordinates>\r\n", place.at.lon, place.at.lat);
    text += "     <Placemark>\r\n       <Point>\r\n" + std::string(line) + "       </Point>\r\n       <name>" +
            place.name + "</name>\r\n       <Style>\r\n         <IconStyle>\r\n";
    std::snprintf(line, sizeof line, "         <scale>%.2f</scale>\r\n", place.scale);
    text += line;
    text += "         <Icon>\r\n         <href>icon24.gif</href>\r\n         </Icon></IconStyle>\r\n"
            "       </Style>\r\n     </Placemark>\r\n";
  }
  for (const Link& link : map.links) {
    text += "     <Placemark>\r\n       <visibility>1</visibility>\r\n       <open>0</open>\r\n"
            "       <description>\r\n          <![CDATA[Place 1---Place 2]]>\r\n       </description>\r\n"
            "       <Style>\r\n          <LineStyle>\r\n            <color>ffff55ff</color>\r\n";
    std::snprintf(line, sizeof line, "            <width>%.2f</width>\r\n", link.width);
    text += line;
    text += "          </LineStyle>\r\n        </Style>\r\n        <LineString>\r\n"
            "        <tessellate>1</tessellate>\r\n        <coordinates>\r\n";
    std::snprintf(line, sizeof line, "           %.5f, %.5f, 0\r\n           %.5f, %.5f, 0\r\n", link.from.lon,
                  link.from.lat, link.to.lon, link.to.lat);
    text += line;
    text += "        </coordinates>\r\n        </LineString>\r\n      </Placemark>\r\n";
  }
  return text + "    </Folder>\r\n </Document>\r\n</kml>";
}

void BM_ReadDocument(benchmark::State& state) {
  const std::string document = DocumentOf(RandomMap(static_cast<int>(state.range(0))));
  const auto threads = static_cast<int>(state.range(1));
  const std::size_t block = BlockFor(threads);
  for (auto _ : state) {
    DocumentReader reader(threads);
    for (std::size_t at = 0; at < document.size(); at += block) {
      reader.Read(std::string_view(document).substr(at, block));
    }
    benchmark::DoNotOptimize(reader.Finish());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_ReadDocument)
    ->ArgsProduct({{190'000}, {1, 4, 8}})
    ->ArgNames({"links", "threads"})
    ->Unit(benchmark::kMillisecond);

void Draw(benchmark::State& state, PictureFormat format, LinkDrawing links, const MapContent& map,
          int threads = 1) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto drawn = DrawPicture(map, format, "2000 places", links, threads);
    bytes = drawn ? drawn->bytes.size() : 0;
  }
  state.counters["KB"] = static_cast<double>(bytes) / 1024;
}

int Links(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

void BM_StrokedLinks(benchmark::State& state) {
  Draw(state, PictureFormat::kPng, LinkDrawing::kStrokes, RandomMap(Links(state)));
}
void BM_StrokedWideLinks(benchmark::State& state) {
  Draw(state, PictureFormat::kPng, LinkDrawing::kStrokes, RandomMap(Links(state), 5, 7));
}
void BM_DensityLinks(benchmark::State& state) {
  Draw(state, PictureFormat::kPng, LinkDrawing::kDensity, RandomMap(Links(state)), static_cast<int>(state.range(1)));
}
void BM_Svg(benchmark::State& state) {
  Draw(state, PictureFormat::kSvg, LinkDrawingFor(static_cast<std::size_t>(Links(state))), RandomMap(Links(state)));
}
BENCHMARK(BM_StrokedLinks)->Arg(0)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokedWideLinks)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DensityLinks)
    ->ArgsProduct({{0, 2000, 5000, 20'000, 190'000}, {1}})
    ->ArgsProduct({{0, 190'000}, {4, 8}})
    ->ArgNames({"links", "threads"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Svg)->Arg(2000)->Arg(190'000)->Unit(benchmark::kMillisecond);

// The picture of bench/run's largest project, 2,000 places at 10 % link density (199,666 links), as the
// program draws it: the row whose cost a change to the drawing is held to.
void BM_PictureOf2000PlacesAt10Percent(benchmark::State& state) {
  const MapContent map = RandomMap(static_cast<int>(state.range(0)));
  Draw(state, PictureFormat::kPng, LinkDrawingFor(map.links.size()), map, static_cast<int>(state.range(1)));
}
BENCHMARK(BM_PictureOf2000PlacesAt10Percent)
    ->ArgsProduct({{199'666}, {1, 2, 4, 8}})
    ->ArgNames({"links", "threads"})
    ->Unit(benchmark::kMillisecond);

// The PNG file of a drawn map's pixels: by the drawing library's own writer (0) and by png_file.h's (1), for
// maps of 0, 2,000 and 190,000 links (the last drawn as the density layer), the program's on 1 to 8 threads; KB
// the file's size.
void BM_PngOfMap(benchmark::State& state) {
  const int links = static_cast<int>(state.range(1));
  const auto drawn = DrawPicture(RandomMap(links), PictureFormat::kPng, "2000 places");
  if (!drawn) {
    state.SkipWithError("not drawn");
    return;
  }
  struct Reader {
    const std::string* bytes;
    std::size_t at = 0;
  } reader{&drawn->bytes};
  cairo_surface_t* image = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, r->bytes->data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  cairo_surface_flush(image);
  std::string file;
  for (auto _ : state) {
    file.clear();
    if (state.range(0) == 0) {
      cairo_surface_write_to_png_stream(
          image,
          [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
          },
          &file);
    } else {
      AppendPng(cairo_image_surface_get_data(image), cairo_image_surface_get_width(image),
                cairo_image_surface_get_height(image), cairo_image_surface_get_stride(image), file,
                static_cast<int>(state.range(2)));
    }
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["KB"] = static_cast<double>(file.size()) / 1024;
  cairo_surface_destroy(image);
}
BENCHMARK(BM_PngOfMap)
    ->ArgsProduct({{0, 1}, {0, 2000, 190'000}, {1}})
    ->ArgsProduct({{1}, {190'000}, {4, 8}})
    ->ArgNames({"writer", "links", "threads"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tambrix::picture
