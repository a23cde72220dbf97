#pragma once
// Adversarial projects for comparing the KML phase's shortcuts with its statements: the three companion
// tables and the geocoder's answer, drawn from a source of choices. Field widths and decimals from 0 up,
// blank and fractional values, fields named like the run's variables, places not located, records marked
// for deletion, memo fields with and without their memo file, mention fields that are not text, mentions
// written otherwise than their place (another case, blanks at the ends, decomposed accents, Windows-1252). Most
// projects hold together as the companion program's do (as many places, words and matrix rows, VARNAMEs
// naming numeric columns, a symmetric matrix of counts), so that the tables' check lets them through to
// the walk; the others break one of those relations each (a place too many or too few, a matrix shorter or
// taller than the place list, a VARNAME of no column, asterisks or negative values, an asymmetric matrix,
// places in another order), to meet that alert and, answered Default, to reach the walk with tables that do
// not belong together.
//
// `Draw` is any callable taking a bound n > 0 and giving a number below it: a seeded engine in the test
// suite, the fuzzer's bytes in the fuzz target.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/whole_run.h"
#include "table/dbf_fixture.h"

namespace tambrix::testing {

struct GeneratedProject {
  ProjectFiles files;
  std::vector<std::string> answers;  // how its alerts are answered
};

namespace generated {

// The names the run gives its variables, and the fields it reads: a column or field of such a name
// hides the variable from a plain read.
inline const std::vector<std::string> kRunNames = {"VWORD", "VWIDTH", "VLATIT", "VLONGIT", "VCOUNT", "VRECNO",
                                                   "H1",    "WORD",   "LATIT",  "LONGIT",  "COUNTRY", "VARNAME"};

inline std::string Fit(std::string text, int width, bool right) {
  if (width <= 0) return {};
  // A number too wide keeps its last digits, a text its first bytes.
  const auto kept = static_cast<std::size_t>(width);
  if (text.size() >= kept) return right ? text.substr(text.size() - kept) : text.substr(0, kept);
  const std::string spaces(static_cast<std::size_t>(width) - text.size(), ' ');
  return right ? spaces + text : text + spaces;
}

template <typename Draw>
bool OneIn(Draw& draw, std::uint32_t n) {
  return draw(n) == 0;
}

// A numeric field's text: mostly 0 or blank, some positive, fractions; with `not_counts`, some negative
// and some asterisks.
template <typename Draw>
std::string NumberText(Draw& draw, int width, int decimals, bool not_counts) {
  std::string text;
  switch (draw(10)) {
    case 0: case 1: case 2: text = "0"; break;
    case 3: text = ""; break;
    case 4: text = not_counts ? std::string(static_cast<std::size_t>(width), '*') : "0"; break;
    case 5: text = not_counts ? "-" + std::to_string(draw(5) + 1) : "1"; break;
    case 6: text = "0." + std::to_string(draw(100)); break;
    case 7: text = std::to_string(draw(2000)); break;
    default: text = std::to_string(draw(6) + 1); break;
  }
  if (decimals > 0 && draw(2) == 0 && text != "" && text[0] != '*') {
    text += "." + std::string(static_cast<std::size_t>(decimals), '5');
  }
  return text;
}

// Which relation between the tables a project breaks, if any.
enum class Breach { kNone, kPlaceCount, kMatrixRows, kColumn, kNotCount, kAsymmetric, kOrder };

template <typename Draw>
std::string PlaceName(Draw& draw, int i) {
  switch (draw(12)) {
    case 0: return "";
    case 1: return "A&B<" + std::to_string(i) + ">";
    case 2: return "x]]>" + std::to_string(i);
    case 3: return "Place" + std::to_string(draw(4));  // a name two places may share
    case 4: return "Caf\xc3\xa9 " + std::to_string(i);
    case 5: return std::string(static_cast<std::size_t>(30 + draw(30)), 'L');
    default: return "Place" + std::to_string(i);
  }
}

// `name` as a mention may write it otherwise, equal to it as text or not.
template <typename Draw>
std::string WrittenOtherwise(Draw& draw, std::string name) {
  switch (draw(8)) {
    case 0:
      std::transform(name.begin(), name.end(), name.begin(),
                     [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
      return name;
    case 1: return (OneIn(draw, 2) ? " " : "\t") + name;
    case 2: return name + (OneIn(draw, 2) ? "\t" : "\xC2\xA0");
    case 3: {
      const std::size_t accent = name.find("\xc3\xa9");
      return accent == std::string::npos ? name : name.replace(accent, 2, "e\xCC\x81");
    }
    case 4: {
      const std::size_t accent = name.find("\xc3\xa9");
      return accent == std::string::npos ? name : name.replace(accent, 2, "\xE9");
    }
    case 5: {
      // As code pages 437 and 850 write it: the same as text only where the mention table is marked so.
      const std::size_t accent = name.find("\xc3\xa9");
      return accent == std::string::npos ? name : name.replace(accent, 2, "\x82");
    }
    case 6: return name + "x";
    default: return name.empty() ? name : name.substr(1);
  }
}

}  // namespace generated

template <typename Draw>
GeneratedProject GenerateProject(Draw& draw) {
  using generated::Breach;
  using generated::Fit;
  using generated::OneIn;
  GeneratedProject project;
  const int places = generated::OneIn(draw, 8) ? static_cast<int>(draw(40)) : static_cast<int>(draw(12)) + 1;
  const Breach breach = OneIn(draw, 3) ? static_cast<Breach>(draw(6) + 1) : Breach::kNone;

  // The geocoder's answer, and which places it located.
  std::vector<std::string> names;
  for (int i = 0; i < places; ++i) names.push_back(generated::PlaceName(draw, i));
  std::vector<std::string> answered = names;
  if (breach == Breach::kOrder && places >= 2) {
    const auto first = static_cast<std::size_t>(draw(static_cast<std::uint32_t>(places)));
    const auto second = (first + 1 + draw(static_cast<std::uint32_t>(places - 1))) % static_cast<std::size_t>(places);
    std::swap(answered[first], answered[second]);
  }
  const std::string end = OneIn(draw, 3) ? "\n" : "\r\n";
  std::string answer = "latitude,longitude,name,desc" + end;
  for (int i = 0; i < places; ++i) {
    if (!OneIn(draw, 4)) {
      answer += std::to_string(static_cast<int>(draw(180)) - 90) + "." + std::to_string(draw(100000)) + "," +
                std::to_string(static_cast<int>(draw(360)) - 180) + "." + std::to_string(draw(1000)) + ",";
    } else {
      answer += "0,0,";
    }
    answer += answered[static_cast<std::size_t>(i)] + ",d" + end;
    if (OneIn(draw, 10)) answer += end;
  }
  const bool extra_line = breach == Breach::kPlaceCount && OneIn(draw, 2);
  if (extra_line) answer += "1.5,2.5,Extra,d" + end;
  project.files["geo.txt"] = answer;

  // The word table: a place name and its column name; more or fewer records than places when the count is
  // what the project breaks.
  const int word_width = static_cast<int>(draw(30)) + 1;
  int word_records = places;
  if (breach == Breach::kPlaceCount && !extra_line) {
    word_records = places == 0 || OneIn(draw, 2) ? places + 1 + static_cast<int>(draw(2)) : places - 1;
  }
  std::vector<std::string> word_rows;
  const int wrong_column = breach == Breach::kColumn ? static_cast<int>(draw(static_cast<std::uint32_t>(places + 1))) : -1;
  for (int i = 0; i < word_records; ++i) {
    std::string column = "C" + std::to_string(i + 1);
    if (i == wrong_column) {
      switch (draw(3)) {
        case 0: column = generated::kRunNames[draw(static_cast<std::uint32_t>(generated::kRunNames.size()))]; break;
        case 1: column = "NOSUCH"; break;
        default: column = ""; break;
      }
    }
    word_rows.push_back(std::string(OneIn(draw, 12) ? "*" : " ") +
                        Fit(i < places ? names[static_cast<std::size_t>(i)] : "Extra", word_width, false) +
                        Fit(column, 10, false));
  }
  project.files["words.dbf"] = DbfBytes({{"WORD", 'C', word_width}, {"VARNAME", 'C', 10}}, word_rows);

  // The matrix: a numeric column per place of one width and decimals (from 0), run-named columns beside
  // them, and memo fields. Its values are counts, the same for i and j as for j and i, but where the project
  // breaks that.
  const int width = static_cast<int>(draw(7));
  const int decimals = width > 2 && OneIn(draw, 3) ? static_cast<int>(draw(static_cast<std::uint32_t>(width - 1))) : 0;
  std::vector<FieldSpec> fields;
  for (int i = 0; i < places; ++i) {
    const int own_width = OneIn(draw, 10) ? static_cast<int>(draw(5)) : width;
    fields.push_back({"C" + std::to_string(i + 1), 'N', own_width, own_width > decimals + 1 ? decimals : 0});
  }
  bool memo = false;
  for (int extra = static_cast<int>(draw(3)); extra > 0; --extra) {
    const std::string name = generated::kRunNames[draw(static_cast<std::uint32_t>(generated::kRunNames.size()))];
    switch (draw(3)) {
      case 0: fields.push_back({name, 'N', static_cast<int>(draw(6)) + 1, 0}); break;
      case 1: fields.push_back({name, 'C', static_cast<int>(draw(12)) + 1, 0}); break;
      default:
        fields.push_back({name, 'M', 10, 0});
        memo = true;
        break;
    }
  }
  int matrix_records = places;
  if (breach == Breach::kMatrixRows) {
    matrix_records = places == 0 || OneIn(draw, 2) ? places + 1 + static_cast<int>(draw(3)) : places - 1 - static_cast<int>(draw(2));
    matrix_records = std::max(0, matrix_records);
  }
  // cells[j][i]: the text of place i's column in record j, before it is fitted to its field.
  const auto cell_count = static_cast<std::size_t>(std::max(places, 0));
  std::vector<std::vector<std::string>> cells(static_cast<std::size_t>(matrix_records),
                                              std::vector<std::string>(cell_count));
  const bool not_counts = breach == Breach::kNotCount;
  for (int j = 0; j < matrix_records; ++j) {
    for (int i = 0; i < places; ++i) {
      const FieldSpec& field = fields[static_cast<std::size_t>(i)];
      std::string text = generated::NumberText(draw, field.width, field.decimals, not_counts);
      // A pair's count stands in both its fields: one that does not fit the narrower is none.
      if (i < matrix_records && j < places && i != j && breach != Breach::kAsymmetric && !not_counts) {
        if (i < j) {
          text = cells[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
        } else {
          const int narrower = std::min(field.width, fields[static_cast<std::size_t>(j)].width);
          if (static_cast<int>(text.size()) > narrower) text = "0";
        }
      } else if (static_cast<int>(text.size()) > field.width && !not_counts) {
        text = "0";  // a count too wide for its field is no count
      }
      cells[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = text;
    }
  }
  std::vector<std::string> matrix_rows;
  for (int j = 0; j < matrix_records; ++j) {
    std::string row = OneIn(draw, 15) ? "*" : " ";
    for (std::size_t f = 0; f < fields.size(); ++f) {
      const FieldSpec& field = fields[f];
      if (f < cell_count) {
        row += Fit(cells[static_cast<std::size_t>(j)][f], field.width, true);
      } else if (field.type == 'N') {
        row += Fit(generated::NumberText(draw, field.width, field.decimals, true), field.width, true);
      } else {
        row += Fit(field.type == 'C' ? "t" + std::to_string(j) : "", field.width, false);
      }
    }
    matrix_rows.push_back(row);
  }
  project.files["coocc.dbf"] =
      DbfBytes(fields, matrix_rows, {.version = static_cast<unsigned char>(memo ? 0x83 : 0x03)});
  if (memo && !OneIn(draw, 6)) project.files["coocc.dbt"] = std::string(512, '\0');

  // The mentions: the place names, other names and blanks, in a COUNTRY field of any width (sometimes not
  // text, or missing), sometimes beside fields named like the run's variables.
  std::vector<FieldSpec> mention_fields;
  const int country_width = static_cast<int>(draw(40));
  const char country_type = OneIn(draw, 15) ? 'N' : 'C';
  if (!OneIn(draw, 30)) mention_fields.push_back({"COUNTRY", country_type, country_width, 0});
  if (OneIn(draw, 8)) mention_fields.push_back({generated::kRunNames[draw(6)], 'C', 8, 0});
  const bool mention_memo = OneIn(draw, 10);
  if (mention_memo) mention_fields.push_back({"NOTE", 'M', 10, 0});
  std::vector<std::string> mention_rows;
  for (int m = static_cast<int>(draw(60)); m > 0; --m) {
    std::string row = OneIn(draw, 10) ? "*" : " ";
    for (const FieldSpec& field : mention_fields) {
      std::string text;
      if (field.name == "COUNTRY" && field.type == 'C') {
        text = places > 0 && !OneIn(draw, 5) ? names[draw(static_cast<std::uint32_t>(places))] : "Other";
        if (OneIn(draw, 4)) text = generated::WrittenOtherwise(draw, text);
        if (OneIn(draw, 6)) text += " ";
      } else if (field.type == 'N') {
        text = std::to_string(draw(9));
      } else if (field.type == 'C') {
        text = "Place" + std::to_string(draw(3));
      }
      row += Fit(text, field.width, field.type == 'N');
    }
    mention_rows.push_back(row);
  }
  project.files["cs2.dbf"] =
      DbfBytes(mention_fields, mention_rows, {.version = static_cast<unsigned char>(mention_memo ? 0x83 : 0x03)});
  // The header's code-page mark: none, code page 437, 850 or 1251.
  constexpr char kCodePageMarks[] = {0x00, 0x01, 0x02, static_cast<char>(0xC9)};
  project.files["cs2.dbf"][29] = kCodePageMarks[draw(4)];
  if (mention_memo) project.files["cs2.dbt"] = std::string(512, '\0');

  switch (draw(4)) {
    case 0: project.answers = {"Default"}; break;
    case 1: project.answers = {"Retry", "Default"}; break;
    default: project.answers = {"Quit"}; break;
  }
  return project;
}

}  // namespace tambrix::testing
