// The whole conversion in process, as the tests run it, on projects that make_example generates (as bench/run
// does): 250 and 2,000 places, 100,000 mentions, 10 % link density. Each size runs with the KML phase's check
// of what its shortcuts assume (kml_shortcuts.h) and without it (the program's own setting), so the rows
// show what the check costs: two copies of a few counters and their comparison, beside the counts the table
// layer keeps on every run. The rows differ by less than their noise; counted with callgrind, the check
// takes about 80 instructions of a run's 1,070 million at 2,000 places, and the counts one increment for
// each of the few thousand opens, appends, assignments, marks and relation changes of a run.
//
// BM_WholeRunExports runs the 2,000 places without outputs and with every export at once (GeoJSON, GEXF,
// GraphML, the CSV tables and the KMZ), so that the rows show what the exports cost beside the conversion;
// BM_MapCollection collects that run's content again, place by place and link by link, as the KML phase
// does: what collecting costs a run without exports.
//
// BM_TablesChecked times the check of the matrix and the word table against each other and against the
// answer's places (table_agreement.h), as the import makes it, on such a project, and gives its share of a
// whole run of that project (on the machine's threads), the fastest of three, as `of_run_pct`; the check on
// one thread and on eight, its rows in parts. It is bound by reading the matrix once (24 MB at 2,000
// places): the walk down the rows' bytes a word at a time, where a word of zeros costs a compare, is nearly
// all of it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/memory_backend.h"
#include "map/map_content.h"
#include "run/map_collector.h"
#include "run/program.h"
#include "run/table_agreement.h"
#include "table/work_areas.h"
#include "value/clock.h"
#include "value/faults.h"
#include "value/file_system.h"

namespace tambrix {

namespace {

class QuitAlert : public value::Alert {
 public:
  int Show(std::string_view, const std::vector<std::string>&) override { return 1; }
};

// The folder of a generated project of `places` places, written once per process by the make_example built
// beside this benchmark; empty when it could not be written.
std::filesystem::path Project(int places, int mentions = 100000) {
  static std::map<std::pair<int, int>, std::filesystem::path> written;
  if (const auto found = written.find({places, mentions}); found != written.end()) return found->second;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("tambrix_bench_whole_run_" + std::to_string(places) + "_" +
                                        std::to_string(mentions));
  const std::filesystem::path tool = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "make_example";
  const std::string command = "'" + tool.string() + "' --places " + std::to_string(places) + " --mentions " +
                              std::to_string(mentions) + " --density 10 '" + folder.string() + "' > /dev/null";
  return written[{places, mentions}] = std::system(command.c_str()) == 0 ? folder : std::filesystem::path();
}

// The current folder is the project's while it stands, and the one before after; a project that could not be
// written skips the benchmark.
class InProject {
 public:
  InProject(benchmark::State& state, int places, int mentions = 100000) {
    const std::filesystem::path folder = Project(places, mentions);
    if (folder.empty()) {
      state.SkipWithError("make_example could not write the project");
      return;
    }
    before_ = std::filesystem::current_path();
    std::filesystem::current_path(folder);
  }
  InProject(const InProject&) = delete;
  InProject& operator=(const InProject&) = delete;
  ~InProject() {
    if (!before_.empty()) std::filesystem::current_path(before_);
  }
  bool Ready() const { return !before_.empty(); }

 private:
  std::filesystem::path before_;
};

// A run of the project in the current folder, its answer's name typed at the prompt.
struct ScriptedRun {
  explicit ScriptedRun(value::Alert& alert) : program(backend, value::PosixFiles(), alert, [](std::string_view) {}) {
    backend.Bytes("geo.txt\n");  // read once the run asks for the name
  }
  console::MemoryBackend backend{25, 80, console::InputKind::kScripted};
  run::Program program;
};

// state.range(0): the places; state.range(1): 1 with the check, 0 without.
void BM_WholeRun(benchmark::State& state) {
  const InProject project(state, static_cast<int>(state.range(0)));
  if (!project.Ready()) return;
  QuitAlert alert;
  std::int64_t links = 0;
  for (auto _ : state) {
    ScriptedRun run(alert);
    run.program.GetRuntime().assumption_checks =
        state.range(1) != 0 ? run::AssumptionChecks::kOn : run::AssumptionChecks::kOff;
    if (run.program.Run() != 0) {
      state.SkipWithError("the run failed");
      break;
    }
    links = run.program.GetRuntime().summary.Links();
  }
  state.counters["links"] = static_cast<double>(links);
}
// The time of one whole run of the project in the current folder, in seconds; 0 when it failed.
double OneRun(value::Alert& alert) {
  ScriptedRun run(alert);
  const auto start = std::chrono::steady_clock::now();
  if (run.program.Run() != 0) return 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// state.range(0): the places; state.range(1): the mentions (a million, as bench/run generates them, and the
// 100,000 of BM_WholeRun); state.range(2): the check's threads.
void BM_TablesChecked(benchmark::State& state) {
  const auto threads = static_cast<int>(state.range(2));
  const InProject project(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!project.Ready()) return;
  QuitAlert alert;
  double check = 0;  // seconds a check takes
  {
    value::Faults faults(alert, [](std::string_view) {});
    table::Workspace tables(faults, value::PosixFiles(), value::SystemClock());
    table::SelectArea(tables, std::int64_t{1});
    table::UseArea(tables, "coocc", table::Access::kReadOnly);
    table::SelectArea(tables, std::int64_t{2});
    table::UseArea(tables, "words", table::Access::kReadOnly);
    // The answer's places as the words name them: the check goes through every comparison.
    std::vector<run::AnswerPlace> places;
    table::Table& words = *tables.TableIn(2);
    const table::Field& word = words.FieldAt(*words.FindField("WORD"));
    for (std::int64_t record = 1; record <= words.RecordCount(); ++record) {
      words.MoveTo(record);
      places.push_back({record + 1, std::string(words.RecordBytes().substr(static_cast<std::size_t>(word.offset),
                                                                           static_cast<std::size_t>(word.width)))});
    }
    run::TableAgreement agreement(tables, threads);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
      if (agreement.FirstProblem(places, "geo.txt")) {
        state.SkipWithError("the project's tables do not agree");
        break;
      }
    }
    check = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
            static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    table::CloseAll(tables);
  }
  // The run it is part of, its fastest of three.
  double run = OneRun(alert);
  for (int again = 0; again < 2; ++again) run = std::min(run, OneRun(alert));
  state.counters["run_ms"] = run * 1000;
  state.counters["of_run_pct"] = run > 0 ? 100 * check / run : 0;
}
BENCHMARK(BM_TablesChecked)
    ->ArgNames({"places", "mentions", "threads"})
    ->Args({250, 1000000, 1})
    ->Args({2000, 1000000, 1})
    ->Args({2000, 1000000, 8})
    ->Args({2000, 100000, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_WholeRun)
    ->ArgNames({"places", "checked"})
    ->Args({250, 0})
    ->Args({250, 1})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond);

// state.range(0): 1 with every export, 0 without.
void BM_WholeRunExports(benchmark::State& state) {
  const InProject project(state, 2000);
  if (!project.Ready()) return;
  QuitAlert alert;
  for (auto _ : state) {
    ScriptedRun run(alert);
    run::Runtime& runtime = run.program.GetRuntime();
    runtime.assumption_checks = run::AssumptionChecks::kOff;
    if (state.range(0) != 0) {
      runtime.export_files = {"bench.geojson", "bench.gexf", "bench.graphml", "bench.csv", "bench.kmz"};
    }
    if (run.program.Run() != 0 || runtime.summary.Exports().size() != (state.range(0) != 0 ? 6u : 0u)) {
      state.SkipWithError("the run failed");
      break;
    }
  }
}
BENCHMARK(BM_WholeRunExports)->ArgNames({"exports"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MapCollection(benchmark::State& state) {
  map::MapContent collected;
  {
    const InProject project(state, 2000);
    if (!project.Ready()) return;
    QuitAlert alert;
    ScriptedRun run(alert);
    if (run.program.Run() != 0) state.SkipWithError("the run failed");
    collected = run.program.GetRuntime().map;
  }
  // The texts each call is given, worked out before the loop as the phase has them already.
  std::vector<run::LinkTexts> texts;
  texts.reserve(collected.links.size());
  for (const map::Link& link : collected.links) {
    const map::Place& from = collected.places[link.from_place];
    const map::Place& to = collected.places[link.to_place];
    texts.push_back({"1.95", from.longitude, from.latitude, to.longitude, to.latitude});
  }
  for (auto _ : state) {
    map::MapContent content;
    run::MapCollector collector(content);
    for (const map::Place& place : collected.places) {
      collector.AddPlace(place.record, place.name, place.longitude, place.latitude, "1.61", place.mentions);
    }
    for (std::size_t k = 0; k < collected.links.size(); ++k) {
      const map::Link& link = collected.links[k];
      collector.AddLink(collected.places[link.from_place].record, collected.places[link.to_place].record, link.count,
                        texts[k]);
    }
    benchmark::DoNotOptimize(content.links.data());
  }
  state.counters["links"] = static_cast<double>(collected.links.size());
}
BENCHMARK(BM_MapCollection)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tambrix
