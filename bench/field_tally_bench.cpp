// The one-pass tally of trimmed character values, as the mention count takes it over a large city-mention
// table: 1,000,000 records of 47 bytes, a 30-byte COUNTRY holding one of about 2,000 place names of mixed
// lengths (some sharing long prefixes), in random order.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "table/field_tally.h"
#include "table/table_creation.h"
#include "table/work_areas.h"
#include "value/faults.h"

namespace tambrix {
namespace {

constexpr int kRecords = 1'000'000;
constexpr int kPlaces = 2'000;
constexpr std::size_t kCountryWidth = 30;

class NoAlert : public Alert {
 public:
  int Show(std::string_view, const std::vector<std::string>&) override { return 1; }
};

std::vector<std::string> PlaceNames() {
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
    if (name.size() > kCountryWidth) name.resize(kCountryWidth);
    names.push_back(name);
  }
  return names;
}

struct Session {
  NoAlert alert;
  Faults faults{alert, [](std::string_view) {}};
  Workspace workspace{faults};
  Session() {
    const std::string path = (std::filesystem::temp_directory_path() / "tambrix_bench_mentions").string();
    static const bool written = [&] {
      auto N = [](int n) { return Value(Number::Integer(n)); };
      CreateTable(workspace, path,
                  {{Value("COUNTRY"), Value("C"), N(kCountryWidth), N(0)},
                   {Value("CITY"), Value("C"), N(10), N(0)},
                   {Value("POP"), Value("N"), N(6), N(0)}},
                  "MENTIONS");
      const std::vector<std::string> names = PlaceNames();
      std::mt19937 random(11);
      std::string image(47, ' ');
      for (int r = 0; r < kRecords; ++r) {
        const std::string& name = names[random() % names.size()];
        image.replace(1, kCountryWidth, std::string(kCountryWidth, ' '));
        image.replace(1, name.size(), name);
        AppendRecordImage(workspace, image);
      }
      CloseAll(workspace);
      return true;
    }();
    benchmark::DoNotOptimize(written);
    UseArea(workspace, path + ".dbf");
  }
  ~Session() { CloseAll(workspace); }
};

void BM_CountTrimmedEquals(benchmark::State& state) {
  Session session;
  std::size_t distinct = 0;
  for (auto _ : state) {
    const auto counts = CountTrimmedEquals(session.workspace, "COUNTRY");
    distinct = counts->size();
    benchmark::DoNotOptimize(distinct);
  }
  state.counters["distinct"] = static_cast<double>(distinct);
  state.counters["ns_per_record"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRecords,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CountTrimmedEquals)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tambrix
