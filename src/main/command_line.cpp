/*
 * Reads the program's arguments into a CommandLine and answers the requests that need no run:
 * help, version and a wrong command line. ReadCommandLine goes through the arguments once, left to
 * right, handing each option that takes a value to its function in kValuedOptions; the first
 * problem ends the reading and becomes a kMisuse result. Answer then prints the text for such a
 * result and returns the exit status. Reading itself prints nothing, so the caller decides between
 * Answer and a run by the request.
 */
#include "main/command_line.h"

#include <unistd.h>

#include <array>
#include <charconv>
#include <cerrno>
#include <utility>

#include "run/output_formats.h"

namespace tambrix::command_line {

namespace {

// Plain text throughout: the thread limit, the file formats and the exit statuses are spelled out
// here, so a change to kMostThreads or to the formats does not reach it by itself.
constexpr std::string_view kUsage =
    "Usage: tambrix [--help | -h] [--version] [--picture PICTURE] [--export FILE]...\n"
    "               [--threads N] [FILE]\n"
    "\n"
    "Reads the tables coocc.dbf, words.dbf and cs2.dbf of the current folder and a\n"
    "geocoder's delimited answer, and writes the map vorlaxen.kml beside them,\n"
    "with temp.dbf, geo.dbf and temp.txt. The three tables are left unchanged.\n"
    "The answer: latitude, longitude and name on each line, or as its header says.\n"
    "\n"
    "  FILE        the geocoder's answer, absolute or relative to the current\n"
    "              folder; \".txt\" is added to a name without an extension.\n"
    "              Without FILE the program asks for the name (12 characters).\n"
    "  --picture PICTURE, --picture=PICTURE\n"
    "              after a complete run, also draw the map's places and links\n"
    "              on a world outline into PICTURE, a .png or .svg file:\n"
    "              tambrix --picture map.png geo.txt\n"
    "  --export FILE, --export=FILE\n"
    "              after a complete run, also write the map into FILE, in the\n"
    "              format its extension names; repeat it for several:\n"
    "              .geojson  GeoJSON points and lines, for QGIS, kepler.gl or ogr2ogr\n"
    "              .gexf     a graph with latitude and longitude, for Gephi\n"
    "              .graphml  the same graph, for Cytoscape, yEd or networkx\n"
    "              .csv      FILE the places, FILE-edges.csv the links, for\n"
    "                        spreadsheets, Gephi's import and flow-map tools\n"
    "              .kmz      the document zipped, for globe viewers and web maps\n"
    "              .html     a map to explore in any browser, offline: one file\n"
    "  --threads N, --threads=N\n"
    "              do the work that splits on N threads, 1 to 64 (default: the\n"
    "              machine's cores, at most 8); the map is the same whatever N\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n"
    "  --          end of the options, for a FILE that starts with \"-\"\n"
    "\n"
    "At the prompt: Enter takes the name, Esc puts back the name the entry began\n"
    "with, Alt+C or Ctrl+Break cancels. When standard input is not a terminal, its\n"
    "bytes are the keys. After a complete run one line tells what went onto the map.\n"
    "\n"
    "Exit status: 0 a complete run, a cancel, --help or --version; 1 Quit after a\n"
    "failure, or scripted input ending at the prompt; 2 a wrong command line;\n"
    "128+N ended by signal N.\n"
    "\n"
    "Manual page: man tambrix, once the installed bin folder is on PATH\n"
    "(man -l docs/tambrix.1 in the source tree).\n";

constexpr std::string_view kMisuseHint = "tambrix --help shows the usage.\n";

// One write may take only part of the text, so the rest is offered again until nothing is left. A
// write interrupted by a signal is repeated; a result of 0 counts as failure, which keeps the loop
// from spinning.
bool WriteAll(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = write(descriptor, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// An option that takes a value: what the value is called in a problem, and what takes it into the command
// line (an empty text when it is taken, else the problem: a value refused, an option given once too often).
struct ValuedOption {
  std::string_view name;
  std::string_view value_name;
  std::string (*take)(CommandLine& read, std::string value);
};

std::string TakePicture(CommandLine& read, std::string value) {
  // Checked before the name, so a second --picture is reported as a repeat even when its name
  // would be refused too.
  if (read.picture_file) return "more than one --picture";
  if (!run::IsPictureName(value)) return "--picture " + value + ": not a .png or .svg name";
  read.picture_file = std::move(value);
  return {};
}

std::string TakeExport(CommandLine& read, std::string value) {
  if (!run::ExportFormatOfName(value)) return "--export " + value + ": not a " + run::ExportExtensions() + " name";
  // Repeats are welcome here: names pile up in the order given, and the same name given twice is
  // kept twice.
  read.export_files.push_back(std::move(value));
  return {};
}

std::string TakeThreads(CommandLine& read, std::string value) {
  int threads = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), threads);
  // from_chars stops at the first character that is no digit, so the end must be compared too:
  // "4x" parses as 4 but stops at the x. "+4" and " 4" fail outright, a number too large for an
  // int comes back as an error, and "-1" parses but falls below the range. A repeated --threads
  // replaces the earlier number.
  if (error != std::errc() || end != value.data() + value.size() || threads < 1 || threads > kMostThreads) {
    return "--threads " + value + ": not a whole number from 1 to " + std::to_string(kMostThreads);
  }
  read.threads = threads;
  return {};
}

// A new row is all the reading loop needs to know an option. The second text completes the message
// "needs a", as in "--threads needs a number N".
constexpr std::array kValuedOptions = {
    ValuedOption{"--picture", "PICTURE", TakePicture},
    ValuedOption{"--export", "FILE", TakeExport},
    ValuedOption{"--threads", "number N", TakeThreads},
};

// Matches the whole name only, with no abbreviations. The pointer leads into the static table, so
// it stays valid; null means the option takes no value or is unknown.
const ValuedOption* ValuedOptionNamed(std::string_view name) {
  for (const ValuedOption& option : kValuedOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// Builds a fresh result, so options taken before the problem are not carried along.
CommandLine Misuse(std::string problem) { return {Request::kMisuse, std::nullopt, std::move(problem)}; }

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv) {
  CommandLine read;
  std::optional<Request> asked;
  bool options_ended = false;
  for (int k = 1; k < argc; ++k) {
    const char* argument = argv[k];
    const std::string_view text(argument);
    // A lone "-" is too short to be an option and is taken as FILE, as is everything after "--".
    if (!options_ended && text.size() > 1 && text[0] == '-') {
      if (text == "--") {
        options_ended = true;
        continue;
      }
      // A long option's value may follow it in the same argument, after "=".
      const std::size_t equals = text.starts_with("--") ? text.find('=') : std::string_view::npos;
      // Without "=" the count is npos and the name is the whole argument. Only the first "="
      // splits: "--export=a=b.csv" gives the value "a=b.csv".
      const std::string_view name = text.substr(0, equals);
      if (const ValuedOption* option = ValuedOptionNamed(name)) {
        std::optional<std::string> value;
        if (equals != std::string_view::npos) {
          value = std::string(text.substr(equals + 1));
        } else if (k + 1 < argc) {
          // The next argument is consumed whatever it looks like, so in "--picture --help" the
          // second word is the value and no request for help.
          value = argv[++k];
        }
        // Catches both an option at the very end of the line and an empty value such as
        // "--picture=".
        if (!value || value->empty()) {
          return Misuse(std::string(name) + " needs a " + std::string(option->value_name));
        }
        if (std::string problem = option->take(read, std::move(*value)); !problem.empty()) {
          return Misuse(std::move(problem));
        }
      } else if (equals != std::string_view::npos && (name == "--help" || name == "--version")) {
        // Without this case "--help=x" would be reported as an unknown option.
        return Misuse(std::string(name) + " takes no value");
      } else if (text == "--help" || text == "-h") {
        // The first of --help and --version wins, but reading goes on, so a mistake later in the
        // line still turns the result into misuse.
        if (!asked) asked = Request::kHelp;
      } else if (text == "--version") {
        if (!asked) asked = Request::kVersion;
      } else {
        return Misuse("unknown option " + std::string(name));
      }
    } else if (read.geocoder_file) {
      return Misuse("more than one FILE: " + *read.geocoder_file + " and " + argument);
    } else {
      read.geocoder_file = argument;
    }
  }
  // Help and version drop whatever else was read, FILE and options included.
  if (asked) return {*asked, std::nullopt, {}};
  return read;
}

std::string_view UsageText() { return kUsage; }

std::string VersionText() { return std::string("tambrix ") + TAMBRIX_VERSION + "\n"; }

int Answer(const CommandLine& command_line) {
  switch (command_line.request) {
    case Request::kHelp:
      // A failed write, such as to a full disk, gives status 1, so a script does not take a cut
      // text for an answer.
      return WriteAll(STDOUT_FILENO, UsageText()) ? kAnswered : 1;
    case Request::kVersion:
      return WriteAll(STDOUT_FILENO, VersionText()) ? kAnswered : 1;
    case Request::kMisuse:
    case Request::kRun:  // not for Answer: main runs it
      break;
  }
  // The result of this write is ignored: the status reports the misuse whether or not the message
  // could be shown.
  WriteAll(STDERR_FILENO, "tambrix: " + command_line.problem + "\n" + std::string(kMisuseHint));
  return kMisused;
}

}  // namespace tambrix::command_line
