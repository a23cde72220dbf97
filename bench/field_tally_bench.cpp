// The one-pass tally of trimmed character values, as the mention count takes it over a large city-mention
// table: 1,000,000 records, a COUNTRY of 30 or 50 bytes (the argument) then 16 bytes of other fields, the
// COUNTRY holding one of about 2,000 place names of mixed lengths (some sharing long prefixes), in random order;
// on 1 to 8 threads (the table is read through its image, in parts, each thread tallying its own).
// BM_MentionCount is the mention count of a whole phase over that table: the tally, then each of the 2,000
// places' counts from it, by bytes alone (as before names were matched as text), with every place's name
// equal to its mentions as bytes, and with none equal as bytes (each place's name in upper case, or with a
// no-break space after it, whose compared form utf8proc makes).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "run/mention_tally.h"
#include "table/field_tally.h"
#include "table/table_creation.h"
#include "table/work_areas.h"
#include "value/faults.h"

namespace tambrix {

using namespace tambrix::value;
using namespace tambrix::table;

namespace {

constexpr int kRecords = 1'000'000;
constexpr int kPlaces = 2'000;

class NoAlert : public Alert {
 public:
  int Show(std::string_view, const std::vector<std::string>&) override { return 1; }
};

std::vector<std::string> PlaceNames(std::size_t width) {
  static const char* const kSyllables[] = {"san", "ta", "ber", "lin", "os", "lo", "ma", "dri", "ro", "ve",
                                           "na", "qui", "to", "ka", "ir", "o", "del", "mar", "pu", "er"};
  std::mt19937 random(7);
  std::vector<std::string> names;
  for (int i = 0; i < kPlaces; ++i) {
    std::string name;
    // Every tenth name shares a long common start with others, as "Republic of ..." names do.
    if (i % 10 == 0) name = "Saint Vincent and the ";
    const int syllables = 1 + static_cast<int>(random() % 6);
    for (int s = 0; s < syllables; ++s) name += kSyllables[random() % 20];
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    name += " " + std::to_string(i);
    if (name.size() > width) name.resize(width);
    names.push_back(name);
  }
  return names;
}

struct Session {
  NoAlert alert;
  Faults faults{alert, [](std::string_view) {}};
  Workspace workspace{faults, PosixFiles(), SystemClock()};
  explicit Session(std::size_t width) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tambrix_bench_mentions_" + std::to_string(width))).string();
    static std::map<std::size_t, bool> written;
    if (!written[width]) {
      auto N = [](int n) { return Value(Number::Integer(n)); };
      CreateTable(workspace, path,
                  {{Value("COUNTRY"), Value("C"), N(static_cast<int>(width)), N(0)},
                   {Value("CITY"), Value("C"), N(10), N(0)},
                   {Value("POP"), Value("N"), N(6), N(0)}},
                  "MENTIONS");
      const std::vector<std::string> names = PlaceNames(width);
      std::mt19937 random(11);
      std::string image(1 + width + 16, ' ');
      for (int r = 0; r < kRecords; ++r) {
        const std::string& name = names[random() % names.size()];
        image.replace(1, width, std::string(width, ' '));
        image.replace(1, name.size(), name);
        AppendRecordImage(workspace, image);
      }
      CloseAll(workspace);
      written[width] = true;
    }
    UseArea(workspace, path + ".dbf");
  }
  ~Session() { CloseAll(workspace); }
};

// The kB of files' pages this process has mapped in memory (RssFile), or -1 where the system does not say.
double ResidentFileKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("RssFile:")) return std::stod(line.substr(8));
  }
  return -1;
}

// state.range(0): the width of COUNTRY; state.range(1): the threads. `resident_mb` is what the passes left
// of the table's pages in memory: the tally lets them go as it reads.
void BM_CountTrimmedEquals(benchmark::State& state) {
  Session session(static_cast<std::size_t>(state.range(0)));
  const auto threads = static_cast<int>(state.range(1));
  const double resident_before = ResidentFileKb();
  std::size_t distinct = 0;
  for (auto _ : state) {
    const auto counts = CountTrimmedEquals(session.workspace, "COUNTRY", threads);
    distinct = counts->size();
    benchmark::DoNotOptimize(distinct);
  }
  state.counters["resident_mb"] = (ResidentFileKb() - resident_before) / 1024;
  state.counters["distinct"] = static_cast<double>(distinct);
  state.counters["ns_per_record"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRecords,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CountTrimmedEquals)
    ->ArgNames({"width", "threads"})
    ->ArgsProduct({{30, 50}, {1, 2, 4, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

enum Counting { kByBytesAlone, kEqualAsBytes, kUpperCase, kAccentedAndPadded };

// A place's name as the answer gives it, for the mentions' `name`.
std::string PlaceAsAnswered(const std::string& name, Counting counting) {
  // TRIM(WORD), as the count compares it.
  std::string place = name.substr(0, name.find_last_not_of(' ') + 1);
  if (counting == kUpperCase) {
    for (char& c : place) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  } else if (counting == kAccentedAndPadded) {
    place += "\xC2\xA0";
  }
  return place;
}

void BM_MentionCount(benchmark::State& state) {
  const auto counting = static_cast<Counting>(state.range(0));
  Session session(30);
  std::vector<std::string> places;
  for (const std::string& name : PlaceNames(30)) places.push_back(PlaceAsAnswered(name, counting));
  std::int64_t mentions = 0;
  for (auto _ : state) {
    const std::optional<TrimmedCounts> counts = CountTrimmedEquals(session.workspace, "COUNTRY", 1);
    mentions = 0;
    if (counting == kByBytesAlone) {
      for (const std::string& place : places) {
        const auto found = counts->find(place);
        mentions += found == counts->end() ? 0 : found->second;
      }
    } else {
      run::MentionTally tally(*counts, 0);
      for (const std::string& place : places) {
        const run::MentionTally::Count count = tally.Of(place);
        mentions += count.as_bytes + count.as_text;
      }
    }
    benchmark::DoNotOptimize(mentions);
  }
  state.counters["mentions"] = static_cast<double>(mentions);
}
BENCHMARK(BM_MentionCount)
    ->ArgName("counting")
    ->Arg(kByBytesAlone)
    ->Arg(kEqualAsBytes)
    ->Arg(kUpperCase)
    ->Arg(kAccentedAndPadded)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tambrix
