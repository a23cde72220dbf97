// The command line: which request each argument list makes, and the FILE and PICTURE it carries byte for byte.

#include "main/command_line.h"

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
  }
}

TEST(CommandLine, NoArgumentsAtAll) {
  // Some launchers give no program name either.
  EXPECT_EQ(ReadCommandLine(0, nullptr).request, Request::kRun);
}

}  // namespace
}  // namespace tambrix::command_line
