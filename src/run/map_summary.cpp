/*
 * Turns the counts and names held in a MapSummary into the single line shown after a run.
 * MapFigures builds the line clause by clause, and SummaryLine appends the picture and the exports
 * to it. Names are spelled and cleared of control characters as they are printed, not when they
 * are stored, and quoting is decided last, on the spelled form.
 */
#include "run/map_summary.h"

#include "run/kml_text.h"
#include "run/run_constants.h"

namespace tambrix::run {

// Singular for exactly 1, so a count of 0 gives "0 places".
std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

namespace {

// Well-formed UTF-8 with every control character, C1 ones (U+0080 to U+009F) included, as "?".
std::string WithoutControls(const std::string& spelled) {
  std::string shown;
  shown.reserve(spelled.size());
  for (std::size_t at = 0; at < spelled.size(); ++at) {
    const auto code = static_cast<unsigned char>(spelled[at]);
    if (code == 0xC2 && at + 1 < spelled.size() && static_cast<unsigned char>(spelled[at + 1]) < 0xA0) {
      shown += '?';
      ++at;
    } else {
      shown += code < 0x20 || code == 0x7F ? '?' : spelled[at];
    }
  }
  return shown;
}

// The name as the document spells it (UTF-8, whatever the answer's encoding), shown.
std::string Shown(std::string_view name) { return WithoutControls(WellFormedPlaceName(name)); }

// A name whose spaces at either end are what set it apart from the name it was compared with.
std::string Quoted(std::string shown) {
  // The empty test comes first because front and back are undefined on an empty string; an empty
  // name falls through and shows as a bare pair of quotes.
  if (!shown.empty() && shown.front() != ' ' && shown.back() != ' ') return shown;
  return "\"" + shown + "\"";
}

// " (A, B and 2 more)" after a count, or nothing when no name was kept.
std::string NameList(std::int64_t count, const std::vector<std::string>& names, bool quote_padded) {
  if (names.empty()) return {};
  std::string list = " (";
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) list += ", ";
    list += quote_padded ? Quoted(Shown(names[k])) : Shown(names[k]);
  }
  // With 7 counted and 5 kept this is 2, and the list ends " and 2 more)"; when all were kept it
  // is 0 and nothing is added.
  const std::int64_t unnamed = count - static_cast<std::int64_t>(names.size());
  if (unnamed > 0) list += " and " + std::to_string(unnamed) + " more";
  return list + ")";
}

}  // namespace

void MapSummary::NamedCount::Add(std::string_view name) {
  // Counted before the limit is looked at, so a sixth name still raises the total that the lists
  // subtract from.
  ++count;
  if (!KeepsNames()) return;
  const std::size_t end = name.find_last_not_of(' ');
  names.emplace_back(name.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

std::string MapFigures(const MapSummary& summary) {
  std::string line(kResultFile);
  line += ": " + Counted(summary.Points(), "place", "places") + ", " + std::to_string(summary.NotLocated()) +
          " not located" + NameList(summary.NotLocated(), summary.NotLocatedNames(), false);
  line += ", " + Counted(summary.Links(), "line", "lines");
  if (summary.NeverMentioned() > 0) {
    line += ", " + std::to_string(summary.NeverMentioned()) + " never mentioned in " + std::string(kMentionTable) +
            ".dbf" + NameList(summary.NeverMentioned(), summary.NeverMentionedNames(), true);
  }
  if (summary.MatchedAsText() > 0) {
    line += ", " + Counted(summary.MatchedAsText(), "mention", "mentions") + " matched by case or spacing";
  }
  if (summary.Renamed() > 0) {
    line += ", " + std::to_string(summary.Renamed()) + " named otherwise than in " + std::string(kWordTable) +
            ".dbf (";
    const auto& names = summary.RenamedNames();
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (k > 0) line += ", ";
      line += Shown(names[k].first) + ": " + Shown(names[k].second);
    }
    const std::int64_t unnamed = summary.Renamed() - static_cast<std::int64_t>(names.size());
    if (unnamed > 0) line += " and " + std::to_string(unnamed) + " more";
    line += ")";
  }
  return line;
}

std::string SummaryLine(const MapSummary& summary) {
  std::string line = MapFigures(summary);
  if (summary.Picture()) {
    line += "; picture " + WithoutControls(WellFormedName(*summary.Picture(), summary.Picture()->size() + 1));
  }
  // The first export opens the clause and later ones join it, so a run without exports gets no
  // clause.
  for (std::size_t k = 0; k < summary.Exports().size(); ++k) {
    const std::string& file = summary.Exports()[k];
    line += (k == 0 ? "; exported " : ", ") + WithoutControls(WellFormedName(file, file.size() + 1));
  }
  return line;
}

}  // namespace tambrix::run
