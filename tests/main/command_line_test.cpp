// The command line: which request each argument list makes, and the FILE, PICTURE and exports it carries byte for
// byte; the usage against the exports that exist.

#include "main/command_line.h"

#include "run/output_formats.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tambrix::command_line {
namespace {

struct Case {
  std::vector<const char*> arguments;  // after the program's name
  Request request;
  std::optional<std::string> file = std::nullopt;
  std::string problem = {};
  std::optional<std::string> picture = std::nullopt;
  std::vector<std::string> exports = {};
  std::optional<int> threads = std::nullopt;
};

std::string Shown(const std::vector<const char*>& arguments) {
  std::string shown;
  for (const char* argument : arguments) shown += std::string(shown.empty() ? "" : " ") + "[" + argument + "]";
  return shown;
}

TEST(CommandLine, RequestOfEachArgumentList) {
  const std::vector<Case> cases = {
      {{}, Request::kRun},
      {{"geo.txt"}, Request::kRun, "geo.txt"},
      {{"--help"}, Request::kHelp},
      {{"-h"}, Request::kHelp},
      {{"--version"}, Request::kVersion},
      // The first of the two asks; a FILE beside them is not looked at.
      {{"--version", "--help"}, Request::kVersion},
      {{"geo.txt", "-h"}, Request::kHelp},
      {{"-x"}, Request::kMisuse, std::nullopt, "unknown option -x"},
      {{"--helpme"}, Request::kMisuse, std::nullopt, "unknown option --helpme"},
      {{"-hv"}, Request::kMisuse, std::nullopt, "unknown option -hv"},
      // Misuse wins over a request that comes before it.
      {{"--help", "--bogus"}, Request::kMisuse, std::nullopt, "unknown option --bogus"},
      {{"a.txt", "b.txt"}, Request::kMisuse, std::nullopt, "more than one FILE: a.txt and b.txt"},
      {{"--", "-h"}, Request::kRun, "-h"},
      {{"--", "--"}, Request::kRun, "--"},
      {{"--", "a", "b"}, Request::kMisuse, std::nullopt, "more than one FILE: a and b"},
      // A lone dash is no option, and spaces and other bytes stay as they are (the run trims).
      {{"-"}, Request::kRun, "-"},
      {{"  geo  "}, Request::kRun, "  geo  "},
      {{""}, Request::kRun, ""},
      {{"/tmp/Z\xc3\xbcrich \xff.txt"}, Request::kRun, "/tmp/Z\xc3\xbcrich \xff.txt"},
      // --picture takes the next argument, whatever it is, and its extension says the format.
      {{"--picture", "map.png"}, Request::kRun, std::nullopt, "", "map.png"},
      {{"--picture", "out/Map.SVG", "geo.txt"}, Request::kRun, "geo.txt", "", "out/Map.SVG"},
      {{"geo.txt", "--picture", "-x.png"}, Request::kRun, "geo.txt", "", "-x.png"},
      {{"--", "--picture", "map.png"}, Request::kMisuse, std::nullopt, "more than one FILE: --picture and map.png"},
      {{"--picture", "map.jpg"}, Request::kMisuse, std::nullopt, "--picture map.jpg: not a .png or .svg name"},
      {{"--picture", "geo.txt"}, Request::kMisuse, std::nullopt, "--picture geo.txt: not a .png or .svg name"},
      {{"--picture", "--help"}, Request::kMisuse, std::nullopt, "--picture --help: not a .png or .svg name"},
      {{"geo.txt", "--picture"}, Request::kMisuse, std::nullopt, "--picture needs a PICTURE"},
      {{"--picture", "a.png", "--picture", "b.svg"}, Request::kMisuse, std::nullopt, "more than one --picture"},
      {{"--help", "--picture"}, Request::kMisuse, std::nullopt, "--picture needs a PICTURE"},
      {{"--picture", "map.png", "--version"}, Request::kVersion},
      // --export the same, as often as given, in its order, beside --picture.
      {{"--export", "a.geojson", "--picture", "m.png", "--export", "B.CSV", "geo.txt", "--export", "-.kmz"},
       Request::kRun, "geo.txt", "", "m.png", {"a.geojson", "B.CSV", "-.kmz"}},
      {{"--export", "a.gexf", "--export", "a.gexf"}, Request::kRun, std::nullopt, "", std::nullopt, {"a.gexf", "a.gexf"}},
      {{"--export", "out.d/map"}, Request::kMisuse, std::nullopt,
       "--export out.d/map: not a .geojson, .gexf, .graphml, .csv, .kmz or .html name"},
      {{"--export", "map.kml"}, Request::kMisuse, std::nullopt,
       "--export map.kml: not a .geojson, .gexf, .graphml, .csv, .kmz or .html name"},
      {{"--export", "map.png"}, Request::kMisuse, std::nullopt,
       "--export map.png: not a .geojson, .gexf, .graphml, .csv, .kmz or .html name"},
      {{"geo.txt", "--export"}, Request::kMisuse, std::nullopt, "--export needs a FILE"},
      // A long option's value may follow "=" in the same argument; only the first "=" divides.
      {{"--picture=map.png", "geo.txt"}, Request::kRun, "geo.txt", "", "map.png"},
      {{"--picture=a=b.svg"}, Request::kRun, std::nullopt, "", "a=b.svg"},
      {{"--picture=--help.png"}, Request::kRun, std::nullopt, "", "--help.png"},
      {{"--picture="}, Request::kMisuse, std::nullopt, "--picture needs a PICTURE"},
      {{"--picture", ""}, Request::kMisuse, std::nullopt, "--picture needs a PICTURE"},
      {{"--picture=map.jpg"}, Request::kMisuse, std::nullopt, "--picture map.jpg: not a .png or .svg name"},
      {{"--picture=a.png", "--picture", "b.png"}, Request::kMisuse, std::nullopt, "more than one --picture"},
      {{"--help=all"}, Request::kMisuse, std::nullopt, "--help takes no value"},
      {{"--version="}, Request::kMisuse, std::nullopt, "--version takes no value"},
      {{"--verbose=2"}, Request::kMisuse, std::nullopt, "unknown option --verbose"},
      {{"-h=x"}, Request::kMisuse, std::nullopt, "unknown option -h=x"},
      {{"--", "--picture=map.png"}, Request::kRun, "--picture=map.png"},
      {{"--export=a.geojson", "--export", "b.kmz"}, Request::kRun, std::nullopt, "", std::nullopt, {"a.geojson", "b.kmz"}},
      {{"--export="}, Request::kMisuse, std::nullopt, "--export needs a FILE"},
      // --threads: a whole number from 1 to 64, the last one given.
      {{"--threads", "1", "geo.txt"}, Request::kRun, "geo.txt", "", std::nullopt, {}, 1},
      {{"--threads=4", "--threads=64"}, Request::kRun, std::nullopt, "", std::nullopt, {}, 64},
      {{"--threads=0"}, Request::kMisuse, std::nullopt, "--threads 0: not a whole number from 1 to 64"},
      {{"--threads", "65"}, Request::kMisuse, std::nullopt, "--threads 65: not a whole number from 1 to 64"},
      {{"--threads=2x"}, Request::kMisuse, std::nullopt, "--threads 2x: not a whole number from 1 to 64"},
      {{"--threads=-1"}, Request::kMisuse, std::nullopt, "--threads -1: not a whole number from 1 to 64"},
      {{"--threads"}, Request::kMisuse, std::nullopt, "--threads needs a number N"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(Shown(test.arguments));
    std::vector<const char*> argv = {"tambrix"};
    argv.insert(argv.end(), test.arguments.begin(), test.arguments.end());
    const CommandLine read = ReadCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(read.request, test.request);
    EXPECT_EQ(read.geocoder_file, test.file);
    EXPECT_EQ(read.problem, test.problem);
    EXPECT_EQ(read.picture_file, test.picture);
    EXPECT_EQ(read.export_files, test.exports);
    EXPECT_EQ(read.threads, test.threads);
  }
}

// The usage names every export the run layer writes, each on a line of its own, and no other.
TEST(CommandLine, TheUsageListsTheExportsThatExist) {
  const std::string usage(UsageText());
  std::vector<std::string> listed;
  for (std::size_t at = usage.find("\n              ."); at != std::string::npos;
       at = usage.find("\n              .", at + 1)) {
    const std::size_t start = at + 15;
    listed.push_back(usage.substr(start, usage.find(' ', start) - start));
  }
  std::vector<std::string> known;
  const std::string extensions = run::ExportExtensions();  // ".geojson, .gexf, ... or .kmz"
  for (std::size_t at = extensions.find('.'); at != std::string::npos; at = extensions.find('.', at + 1)) {
    known.push_back(extensions.substr(at, extensions.find_first_of(", ", at) - at));
  }
  EXPECT_EQ(listed, known);
  for (const std::string& extension : known) EXPECT_TRUE(run::ExportFormatOfName("map" + extension)) << extension;
}

TEST(CommandLine, NoArgumentsAtAll) {
  // Some launchers give no program name either.
  EXPECT_EQ(ReadCommandLine(0, nullptr).request, Request::kRun);
}

}  // namespace
}  // namespace tambrix::command_line
