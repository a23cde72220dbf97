/*
 * Fills an HTML template with the title, the style sheet, the script and the map's data, giving
 * the whole page as one string. MapPage walks the template and replaces its markers; Data builds
 * the JSON put in for one of them. Text is escaped for the place it goes to, by HtmlText for the
 * title in the markup and by JsonText for strings in the data. Links refer to places by position,
 * so the place arrays must keep the order of content.places.
 */
#include "map/map_page.h"

#include <cmath>

#include "map/number_text.h"

namespace tambrix::map {

namespace page_files {
// Written by cmake/embed_page.cmake from the files under map/page.
extern const std::string_view kTemplate;
extern const std::string_view kStyle;
extern const std::string_view kScript;
}  // namespace page_files

namespace {

// Coordinates are rounded to a thousandth of a degree: 12.4942 becomes 12494.
constexpr double kOutlineUnit = 1000;  // points per degree in the outline's data

// Writes the highest digit first and pads with zeros; bits above `digits` are dropped. The value
// 10 with two digits gives "0a".
void AppendHex(std::string& out, unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

// The quotes are part of the result, ready to stand as a JSON value: 255, 85, 255 gives "#ff55ff".
std::string ColourText(PageColour colour) {
  std::string text = "\"#";
  AppendHex(text, colour.red, 2);
  AppendHex(text, colour.green, 2);
  AppendHex(text, colour.blue, 2);
  return text + '"';
}

// Goes over the text once, so the & of an entity just written is not escaped again. The double
// quote is replaced too, which lets the result stand in a quoted attribute.
std::string HtmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A JSON array of one figure of every element.
template <typename Elements, typename Figure>
void AppendArray(std::string& out, std::string_view key, const Elements& elements, Figure figure) {
  // The key is written unescaped, so it must be plain like the literals Data passes, and `figure`
  // must return finished JSON.
  out += '"';
  out += key;
  out += "\":[";
  bool first = true;
  for (const auto& element : elements) {
    if (!first) out += ',';
    first = false;
    out += figure(element);
  }
  out += ']';
}

// The outline's runs as the page decodes them (geometry.js decodeRuns): count, first point, steps.
void AppendRuns(std::string& out, std::string_view key, const std::vector<PageRun>& runs) {
  out += '"';
  out += key;
  out += "\":[";
  bool first = true;
  const auto add = [&](std::int64_t number) {
    if (!first) out += ',';
    first = false;
    out += std::to_string(number);
  };
  for (const PageRun& run : runs) {
    // An empty run leaves no trace, not even a count of 0.
    if (run.empty()) continue;
    add(static_cast<std::int64_t>(run.size()));
    // Each run starts again from 0, 0, so its first step is the point itself. The points (10.5,
    // 50) and (10.6, 50.1) give 2, 10500, 50000, 100, 100.
    std::int64_t x = 0;
    std::int64_t y = 0;
    for (std::size_t k = 0; k < run.size(); ++k) {
      // Rounded before the difference is taken, so that rounding errors do not add up along a run.
      const std::int64_t nx = std::llround(run[k].lon * kOutlineUnit);
      const std::int64_t ny = std::llround(run[k].lat * kOutlineUnit);
      add(nx - x);
      add(ny - y);
      x = nx;
      y = ny;
    }
  }
  out += ']';
}

std::string Data(const PageContent& content) {
  std::string out = "{\"title\":" + JsonText(content.title) + ",\"figures\":" + JsonText(content.figures);
  out += ",\"notLocated\":" + std::to_string(content.not_located);
  const PageFrame& frame = content.frame;
  out += ",\"frame\":[" + NumberText(frame.west) + ',' + NumberText(frame.east) + ',' + NumberText(frame.south) +
         ',' + NumberText(frame.north) + ',' + std::to_string(frame.width) + ',' + std::to_string(frame.height) +
         ']';
  const PageColours& colours = content.colours;
  out += ",\"colours\":{\"line\":" + ColourText(colours.line) + ",\"lineAlpha\":" + NumberText(colours.line_alpha) +
         ",\"dot\":" + ColourText(colours.dot) + ",\"land\":" + ColourText(colours.land) +
         ",\"sea\":" + ColourText(colours.sea) + ",\"border\":" + ColourText(colours.border) + '}';

  // One array per figure rather than one object per place, so the key names are written once;
  // element k of every array belongs to the same place.
  const auto& places = content.places;
  out += ",\"places\":{";
  AppendArray(out, "record", places, [](const PagePlace& p) { return std::to_string(p.record); });
  out += ',';
  AppendArray(out, "name", places, [](const PagePlace& p) { return JsonText(p.name); });
  out += ',';
  AppendArray(out, "lat", places, [](const PagePlace& p) { return NumberText(p.latitude); });
  out += ',';
  AppendArray(out, "lon", places, [](const PagePlace& p) { return NumberText(p.longitude); });
  out += ',';
  AppendArray(out, "mentions", places, [](const PagePlace& p) { return std::to_string(p.mentions); });
  out += ',';
  AppendArray(out, "scale", places, [](const PagePlace& p) { return NumberText(p.scale); });
  out += '}';

  // Filtered once, so that the four arrays below stay equally long. The pointers refer into
  // content.links, which outlives them.
  std::vector<const PageLink*> links;
  links.reserve(content.links.size());
  for (const PageLink& link : content.links) {
    if (link.from < places.size() && link.to < places.size()) links.push_back(&link);
  }
  out += ",\"links\":{";
  AppendArray(out, "a", links, [](const PageLink* l) { return std::to_string(l->from); });
  out += ',';
  AppendArray(out, "b", links, [](const PageLink* l) { return std::to_string(l->to); });
  out += ',';
  AppendArray(out, "count", links, [](const PageLink* l) { return NumberText(l->count); });
  out += ',';
  AppendArray(out, "width", links, [](const PageLink* l) { return NumberText(l->width); });
  out += "},";
  AppendRuns(out, "land", content.land);
  out += ',';
  AppendRuns(out, "borders", content.borders);
  out += '}';
  return out;
}

}  // namespace

std::string JsonText(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
    // character below.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || c == '<' || c == '>' || c == '&' || byte == 0x7F) {
          out += "\\u00";
          AppendHex(out, byte, 2);
        } else {
          out += c;
        }
    }
  }
  return out + '"';
}

std::string MapPage(const PageContent& content) {
  const std::string title = HtmlText(content.title);
  const std::string data = Data(content);
  std::string page;
  page.reserve(page_files::kTemplate.size() + page_files::kStyle.size() + page_files::kScript.size() + data.size() +
               2 * title.size());
  // One pass over the template: what is put in is not looked at again.
  std::string_view rest = page_files::kTemplate;
  for (;;) {
    const std::size_t at = rest.find('@');
    // A single '@' with no partner also gives npos, and the rest is then copied as it stands.
    const std::size_t end = at == std::string_view::npos ? at : rest.find('@', at + 1);
    if (end == std::string_view::npos) {
      page += rest;
      break;
    }
    const std::string_view marker = rest.substr(at + 1, end - at - 1);
    page += rest.substr(0, at);
    if (marker == "title") {
      page += title;
    } else if (marker == "style") {
      page += page_files::kStyle;
    } else if (marker == "data") {
      page += data;
    } else if (marker == "script") {
      page += page_files::kScript;
    } else {
      // The second '@' stays in `rest` because it may open a real marker: in "a@b @data@" the text
      // "@b " is copied and the search goes on at "@data@".
      page += rest.substr(at, end - at);  // not a marker: the '@' and what follows it, up to the next '@'
      rest.remove_prefix(end);
      continue;
    }
    rest.remove_prefix(end + 1);
  }
  return page;
}

}  // namespace tambrix::map
