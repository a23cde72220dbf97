/*
 * Builds a map's places, links and line colour from KML text that may arrive in pieces cut
 * anywhere. Read holds back an unfinished line in partial_ and passes whole lines to Line, a state
 * machine whose inside_ tells whether the next line is markup, name text, CDATA or coordinates;
 * EndPlacemark turns what was gathered into a place or a link. Long input is parted at Placemark
 * lines among stretch_readers_, whose results are joined in document order. Finish comes after the
 * last Read: it takes in a last line without a newline, joins the link runs and resets the reader.
 */
#include "picture/map_document.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "value/work_split.h"

namespace tambrix::picture {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && Blank(text[first])) ++first;
  std::size_t end = text.size();
  while (end > first && Blank(text[end - 1])) --end;
  return text.substr(first, end - first);
}

// The text between `open` and `close` when the line is just that element.
std::optional<std::string_view> Element(std::string_view line, std::string_view open, std::string_view close) {
  // The size test keeps the two tags from sharing characters, which would make the length below
  // wrap round under zero.
  if (!line.starts_with(open) || !line.ends_with(close) || line.size() < open.size() + close.size()) {
    return std::nullopt;
  }
  return line.substr(open.size(), line.size() - open.size() - close.size());
}

std::optional<double> Number(std::string_view text) {
  text = Trimmed(text);
  // std::from_chars takes neither leading blanks nor a plus sign, so both go first. It must then
  // use up the whole text: "12x" is no number, nor is an empty text.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "LON, LAT" or "LON, LAT, 0".
std::optional<GeoPoint> Coordinates(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(comma + 1);
  const std::size_t second = rest.find(',');
  // Whatever follows a second comma is dropped unread, so "12.5, 47.25, 0" gives longitude 12.5
  // and latitude 47.25.
  if (second != std::string_view::npos) rest = rest.substr(0, second);
  const std::optional<double> lon = Number(text.substr(0, comma));
  const std::optional<double> lat = Number(rest);
  if (!lon || !lat) return std::nullopt;
  return GeoPoint{*lon, *lat};
}

std::string Unescaped(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  // One pass, so text made by a replacement is not looked at again: "&amp;lt;" becomes "&lt;", not
  // "<". Each skip is one less than the entity's length, as the loop adds the last step; other
  // entities are copied as they stand.
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '&') {
      const std::string_view rest = text.substr(at);
      if (rest.starts_with("&amp;")) {
        plain += '&';
        at += 4;
        continue;
      }
      if (rest.starts_with("&lt;")) {
        plain += '<';
        at += 3;
        continue;
      }
      if (rest.starts_with("&gt;")) {
        plain += '>';
        at += 3;
        continue;
      }
    }
    plain += text[at];
  }
  return plain;
}

// The stretches a reader on several threads reads are at least this long: shorter ones would cost more to
// hand to a thread than to read.
constexpr std::size_t kLeastStretch = 64 * 1024;

// The start of the first line at or after `from` that is "<Placemark>" but for blanks round it; npos if none.
std::size_t PlacemarkLineFrom(std::string_view lines, std::size_t from) {
  constexpr std::string_view kOpen = "<Placemark>";
  for (std::size_t at = lines.find(kOpen, from); at != std::string_view::npos; at = lines.find(kOpen, at + 1)) {
    std::size_t start = at;
    while (start > 0 && Blank(lines[start - 1])) --start;
    if (start > 0 && lines[start - 1] != '\n') continue;
    std::size_t end = at + kOpen.size();
    while (end < lines.size() && Blank(lines[end])) ++end;
    // The line must end in a newline, and its leading blanks must not reach back before `from`:
    // the caller counts on a start no earlier than it asked for.
    if (end < lines.size() && lines[end] == '\n' && start >= from) return start;
  }
  return std::string_view::npos;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void DocumentReader::Read(std::string_view bytes) {
  // The held-back line is completed first, as it comes before everything in `bytes`. A piece
  // without a newline only lengthens it: "<na" and then "me>A</name>" stay one line until the
  // newline arrives.
  if (!partial_.empty()) {
    const void* found = std::memchr(bytes.data(), '\n', bytes.size());
    if (found == nullptr) {
      partial_.append(bytes);
      return;
    }
    const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    partial_.append(bytes.substr(0, length));
    Line(partial_);
    partial_.clear();
    bytes.remove_prefix(length + 1);
  }
  const std::size_t last = bytes.rfind('\n');
  if (last == std::string_view::npos) {
    partial_.assign(bytes);
    return;
  }
  const std::string_view lines = bytes.substr(0, last + 1);
  if (threads_ > 1 && lines.size() >= 2 * kLeastStretch) {
    LinesInStretches(lines);
  } else {
    Lines(lines);
  }
  partial_.assign(bytes.substr(last + 1));
}

// `lines` must be empty or end in a newline: the result of memchr is used without a test for null.
// Read cuts after the last newline, and stretches begin at line starts, so both callers keep to
// this.
void DocumentReader::Lines(std::string_view lines) {
  while (!lines.empty()) {
    const auto length = static_cast<std::size_t>(
        static_cast<const char*>(std::memchr(lines.data(), '\n', lines.size())) - lines.data());
    Line(lines.substr(0, length));
    lines.remove_prefix(length + 1);
  }
}

void DocumentReader::LinesInStretches(std::string_view lines) {
  // No more stretches than threads, and none aimed at less than kLeastStretch: 256 KiB with 8
  // threads gives 4, with cuts sought from 64, 128 and 192 KiB on.
  const std::size_t wanted = std::min(static_cast<std::size_t>(threads_), lines.size() / kLeastStretch);
  std::vector<std::size_t> starts{0};
  for (std::size_t k = 1; k < wanted; ++k) {
    // A Placemark found late may lie beyond the next target; asking for at least one past the last
    // start keeps the starts strictly rising.
    const std::size_t start = PlacemarkLineFrom(lines, std::max(starts.back() + 1, k * lines.size() / wanted));
    if (start == std::string_view::npos) break;
    starts.push_back(start);
  }
  starts.push_back(lines.size());
  const std::size_t stretches = starts.size() - 1;
  std::vector<DocumentReader>& readers = stretch_readers_;
  // Sized before the parts run, since growing the vector while they use its elements would move
  // them.
  if (readers.size() < stretches - 1) readers.resize(stretches - 1);
  const auto stretch = [&lines, &starts](std::size_t k) {
    return lines.substr(starts[k], starts[k + 1] - starts[k]);
  };
  // The first stretch goes on from this reader's own state; the others are read on the guess that
  // they begin outside any text or coordinates. Each part writes to its own reader only, so they
  // need no lock.
  value::RunParts(threads_, stretches, [&](std::size_t k) {
    if (k == 0) {
      Lines(stretch(0));
    } else {
      readers[k - 1].Lines(stretch(k));
    }
  });
  for (std::size_t k = 1; k < stretches; ++k) {
    // Here the guess is checked, in document order, as inside_ now tells how the stretch before
    // truly ended. If it holds, the opening "<Placemark>" has reset all that belongs to one
    // placemark, so nothing from before is missing in the other reader's result.
    if (inside_ == Inside::kNothing) {
      EndLinkRun();
      Continue(readers[k - 1]);
    } else {
      Lines(stretch(k));  // its "<Placemark>" was text: read on from where the stretch before ended
      // Drops what was read on the wrong guess, so that it can't be joined in by a later call.
      readers[k - 1] = DocumentReader();
    }
  }
}

void DocumentReader::Continue(DocumentReader& next) {
  content_.places.insert(content_.places.end(), std::make_move_iterator(next.content_.places.begin()),
                         std::make_move_iterator(next.content_.places.end()));
  // Links are kept as whole runs and copied only once, in Finish. The caller has just closed this
  // reader's own run, which keeps the runs in document order.
  link_runs_.push_back(std::move(next.content_.links));
  // The first valid colour in the document wins, so a later stretch's counts only while none has
  // been found.
  if (!colour_read_ && next.colour_read_) {
    content_.line_colour = next.content_.line_colour;
    content_.line_alpha = next.content_.line_alpha;
    colour_read_ = true;
  }
  // The stretch may end in the middle of a placemark, a name or a list of coordinates, so its
  // unfinished state is taken over for the lines that follow.
  inside_ = next.inside_;
  point_ = next.point_;
  point_valid_ = next.point_valid_;
  point_at_ = next.point_at_;
  name_ = next.name_;
  value_ = next.value_;
  line_points_ = next.line_points_;
  line_valid_ = next.line_valid_;
  // Empty for the next stretch, its memory kept.
  next.content_.places.clear();
  next.content_.links = {};
  next.colour_read_ = false;
  next.inside_ = Inside::kNothing;
  next.point_ = false;
  next.point_valid_ = false;
  next.line_points_.clear();
  next.line_valid_ = true;
}

void DocumentReader::EndLinkRun() {
  if (!content_.links.empty()) link_runs_.push_back(std::move(content_.links));
  content_.links = {};
}

MapContent DocumentReader::Finish() {
  // Comes before the runs are joined, because this last line may itself close a placemark and add
  // a link.
  if (!partial_.empty()) {
    const std::string last = std::move(partial_);
    partial_.clear();
    Line(last);
  }
  if (!link_runs_.empty()) {
    EndLinkRun();
    std::vector<std::size_t> starts{0};
    // Running sums give each run its own range to be copied into, so the parts never overlap: runs
    // of 3, 5 and 2 links start at 0, 3 and 8, with 10 in all.
    for (const std::vector<Link>& run : link_runs_) starts.push_back(starts.back() + run.size());
    content_.links.resize(starts.back());
    value::RunParts(threads_, link_runs_.size(), [this, &starts](std::size_t k) {
      std::copy(link_runs_[k].begin(), link_runs_[k].end(),
                content_.links.begin() + static_cast<std::ptrdiff_t>(starts[k]));
    });
  }
  MapContent content = std::move(content_);
  *this = DocumentReader(threads_);
  return content;
}

void DocumentReader::Line(std::string_view raw) {
  // Inside a name or a CDATA section a line is text, whatever it looks like.
  if (inside_ == Inside::kName) {
    // The raw line is used, not the trimmed one, so blanks inside a name of several lines are
    // kept, as are its line breaks.
    const std::size_t end = raw.rfind("</name>");
    if (end == std::string_view::npos) {
      name_ += '\n';
      name_.append(raw);
      return;
    }
    name_ += '\n';
    name_.append(raw.substr(0, end));
    inside_ = Inside::kNothing;
    return;
  }
  if (inside_ == Inside::kCdata) {
    // An escaped "]]>" never ends a line of the section: it is written "]]]]><![CDATA[>".
    if (Trimmed(raw).ends_with("]]>")) inside_ = Inside::kNothing;
    return;
  }
  const std::string_view line = Trimmed(raw);
  if (inside_ == Inside::kLineCoordinates) {
    if (line == "</coordinates>") {
      inside_ = Inside::kNothing;
    } else if (const std::optional<GeoPoint> point = Coordinates(line)) {
      line_points_.push_back(*point);
    } else {
      // One unreadable line, even a blank one, spoils the whole list: EndPlacemark then adds no
      // link, rather than one between the wrong points.
      line_valid_ = false;
    }
    return;
  }
  // Most lines of the document are fixed ones that tell nothing: told apart by the character after "<".
  if (line.size() < 3 || line[0] != '<') return;
  switch (line[1]) {
    case 'P':
      if (line == "<Placemark>") {
        point_ = false;
        point_valid_ = false;
        name_.clear();
        value_ = 0;
        line_points_.clear();
        line_valid_ = true;
      } else if (line == "<Point>") {
        point_ = true;
      }
      break;
    case '/':
      if (line == "</Placemark>") EndPlacemark();
      break;
    case 'c':
      if (line == "<coordinates>") {
        // The opening tag alone on its line starts a list with a point on each line; with both
        // tags on one line it is a single point.
        inside_ = Inside::kLineCoordinates;
      } else if (const auto at = Element(line, "<coordinates>", "</coordinates>")) {
        const std::optional<GeoPoint> point = Coordinates(*at);
        point_valid_ = point.has_value();
        if (point) point_at_ = *point;
      } else if (const auto colour = Element(line, "<color>", "</color>")) {
        Colour(*colour);
      }
      break;
    case 'n':
      if (line.starts_with("<name>")) {
        const std::size_t start = raw.find("<name>") + 6;
        const std::size_t end = raw.rfind("</name>");
        if (end != std::string_view::npos && end >= start) {
          name_.assign(raw.substr(start, end - start));
        } else {
          name_.assign(raw.substr(start));
          inside_ = Inside::kName;
        }
      }
      break;
    case 's':
      // Scale and width share value_, so the last one read before the placemark closes is its
      // value, and one that is no number counts as 0.
      if (const auto scale = Element(line, "<scale>", "</scale>")) value_ = Number(*scale).value_or(0);
      break;
    case 'w':
      if (const auto width = Element(line, "<width>", "</width>")) value_ = Number(*width).value_or(0);
      break;
    case '!':
      if (line.starts_with("<![CDATA[") && !line.ends_with("]]>")) inside_ = Inside::kCdata;
      break;
    default:
      break;
  }
}

void DocumentReader::Colour(std::string_view aabbggrr) {
  if (colour_read_ || aabbggrr.size() != 8) return;
  int digits[8];
  for (std::size_t k = 0; k < 8; ++k) {
    digits[k] = HexDigit(aabbggrr[k]);
    // Nothing is stored until all eight digits have passed, so a malformed colour leaves the way
    // open for a later one. "7f0080ff" gives alpha 127 and, its pairs taken from the back, the
    // colour {255, 128, 0}.
    if (digits[k] < 0) return;
  }
  content_.line_alpha = static_cast<std::uint8_t>(digits[0] * 16 + digits[1]);
  content_.line_colour = {static_cast<std::uint8_t>(digits[6] * 16 + digits[7]),
                          static_cast<std::uint8_t>(digits[4] * 16 + digits[5]),
                          static_cast<std::uint8_t>(digits[2] * 16 + digits[3])};
  colour_read_ = true;
}

void DocumentReader::EndPlacemark() {
  // A "<Point>" line makes the placemark a place, added only if its last one-line coordinates
  // could be read. Without one it is a link, which needs exactly two points; anything else is
  // passed over silently.
  if (point_) {
    if (point_valid_) content_.places.push_back({point_at_, value_, Unescaped(name_)});
  } else if (line_valid_ && line_points_.size() == 2) {
    content_.links.push_back({line_points_[0], line_points_[1], value_});
  }
  point_ = false;
  point_valid_ = false;
  line_points_.clear();
}

MapContent ReadDocument(std::string_view document) {
  DocumentReader reader;
  reader.Read(document);
  return reader.Finish();
}

}  // namespace tambrix::picture
