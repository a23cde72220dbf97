#pragma once
// The command line, read before anything else is done:
// tambrix [--help | -h] [--version] [--picture PICTURE] [--export FILE]... [--threads N] [FILE].
//
// An argument that starts with "-" and is longer than that is an option, until "--", after which every
// argument is a file name. At most one FILE. An option with a value takes it from the argument after it,
// whatever that is, or from its own argument after "=" (--picture=PICTURE): PICTURE, whose extension must be
// ".png" or ".svg" in any case, at most once; each --export FILE, its extension one of the exports'
// (run/output_formats.h); N of --threads a whole number from 1 to kMostThreads, the last one given. An unknown option, a second FILE, a second --picture, a valued option without its
// value or with one it refuses, or a value given to --help or --version, is misuse, whatever else is given;
// otherwise --help or --version, whichever comes first, is what the program does (FILE is then not looked
// at). FILE, PICTURE and each export's FILE are kept byte for byte as given: they are already spelt as the
// file system spells names.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::command_line {

enum class Request { kRun, kHelp, kVersion, kMisuse };

struct CommandLine {
  Request request = Request::kRun;
  std::optional<std::string> geocoder_file;  // for kRun: FILE when one was given
  std::string problem;                       // for kMisuse: what is wrong, one line without its line end
  std::optional<std::string> picture_file = std::nullopt;  // for kRun: PICTURE when one was asked for
  std::vector<std::string> export_files = {};              // for kRun: each --export FILE, in order
  std::optional<int> threads = std::nullopt;               // for kRun: N of --threads, when given
};

// The most threads --threads takes.
inline constexpr int kMostThreads = 64;

// The arguments as main receives them, argv[0] the program's name.
CommandLine ReadCommandLine(int argc, const char* const* argv);

// The usage: what the program reads and writes, FILE, the keys at the prompt, the exit statuses and where
// the manual page is. Ends with a line feed.
std::string_view UsageText();
// "tambrix" and the version of the build, and a line feed.
std::string VersionText();

// Exit statuses of a run that never starts.
inline constexpr int kAnswered = 0;  // --help, --version
inline constexpr int kMisused = 2;   // an unknown option, a second FILE, a PICTURE or FILE missing or misnamed

// Carries out a request other than kRun: the usage or the version on standard output, or, on standard
// error, the problem and one line pointing at --help (the whole usage would bury the problem). Returns the
// exit status; a text that cannot be written whole gives 1.
int Answer(const CommandLine& command_line);

}  // namespace tambrix::command_line
