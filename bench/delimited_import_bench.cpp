// The delimited import against the time it takes just to read the same file once: a file of one 100 MB
// line and a file of a million geocoder lines. Each row reports its throughput (bytes_per_second) and the
// process's peak resident memory, which stays near its starting size however large the file or its line:
// the import reads through a fixed buffer and keeps one record image.
//
//   ReadOnce/<file>   the file read forwards through a 64 KiB buffer, nothing else
//   Parse/<file>      the parse alone, record images built and dropped
//   Import/<file>     __DBDELIM into a fresh geocode table, closed (and so written) after each run;
//                     read_once_ms is one plain read of the same file measured in the same row
//
// And the geocoder's answer of 100,000 places (file 2), imported into a fresh geocode table as the run
// imports it (Answer: read as its maker meant it and checked against a word table of as many records,
// then appended) against the plain import of the same file (Import/file:2).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run/geocoder_answer.h"
#include "table/delimited_import.h"
#include "table/delimited_parser.h"
#include "table/table_creation.h"
#include "table/work_areas.h"
#include "value/faults.h"
#include "value/file.h"

namespace tambrix {

using namespace tambrix::value;
using namespace tambrix::table;

namespace {

constexpr std::size_t kLongLineBytes = 100 * 1000 * 1000;
constexpr int kManyLines = 1000 * 1000;
constexpr int kAnswerPlaces = 100 * 1000;

// The two input files, written once in a temporary directory in pieces (so writing them does not raise
// the peak memory either) and removed at exit.
class BenchFiles {
 public:
  BenchFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tambrix-bench-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    {
      std::ofstream out(LongLine(), std::ios::binary);
      out << "52.3702157,4.8951679,\"";
      const std::string piece(1 << 20, 'x');
      for (std::size_t written = 0; written < kLongLineBytes; written += piece.size()) out << piece;
      out << "\",NL\r\n\x1A";
    }
    {
      std::ofstream out(ManyLines(), std::ios::binary);
      for (int line = 0; line < kManyLines; ++line) {
        out << (line % 180 - 90) << '.' << (3702157 + line) << ",-4.8951679,\"Place number " << line
            << ", somewhere\",NL" << line % 100 << "\r\n";
      }
      out << '\x1A';
    }
    {
      std::ofstream out(Answer(), std::ios::binary);
      out << "latitude,longitude,name,desc,color,source,precision\r\n";
      for (int line = 0; line < kAnswerPlaces; ++line) {
        out << (line % 179 - 89) << '.' << (3702157 + line) << ",-4.8951679,Place " << line << ",\"Place " << line
            << ", NL\",,Google,city/town\r\n";
      }
    }
  }
  ~BenchFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string LongLine() const { return (dir_ / "long_line.txt").string(); }
  std::string ManyLines() const { return (dir_ / "million_lines.txt").string(); }
  std::string Answer() const { return (dir_ / "answer.txt").string(); }
  std::string Table() const { return (dir_ / "geo").string(); }
  std::string Path(int which) const { return which == 0 ? LongLine() : which == 1 ? ManyLines() : Answer(); }

 private:
  std::filesystem::path dir_;
};

BenchFiles& Files() {
  static BenchFiles files;
  return files;
}

// Any failure ends the run (Quit), which the benchmark reports as an error.
class QuitAlert : public Alert {
 public:
  int Show(std::string_view, const std::vector<std::string>&) override { return 1; }
};

double PeakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on this platform
}

// Reads the whole file once; the byte count read.
std::int64_t ReadOnce(const std::string& path) {
  File file = File::OpenShared(path, PosixFiles());
  std::vector<char> buffer(64 * 1024);
  std::int64_t total = 0;
  for (;;) {
    const ssize_t got = file.Read(buffer.data(), buffer.size());
    if (got <= 0) break;
    total += got;
  }
  return total;
}

DelimitedLayout GeocodeLayout() {
  return {{{DelimitedFieldKind::kNumeric, 10, 5, 1},
           {DelimitedFieldKind::kNumeric, 10, 5, 11},
           {DelimitedFieldKind::kCharacter, 50, 0, 21},
           {DelimitedFieldKind::kCharacter, 10, 0, 71}},
          81};
}

void Report(benchmark::State& state, std::int64_t file_bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file_bytes);
  state.counters["file_MB"] = static_cast<double>(file_bytes) / 1e6;
  state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}

void BM_ReadOnce(benchmark::State& state) {
  const std::string path = Files().Path(static_cast<int>(state.range(0)));
  std::int64_t bytes = 0;
  for (auto _ : state) benchmark::DoNotOptimize(bytes = ReadOnce(path));
  Report(state, bytes);
}

void BM_Parse(benchmark::State& state) {
  const std::string path = Files().Path(static_cast<int>(state.range(0)));
  std::int64_t records = 0;
  for (auto _ : state) {
    File file = File::OpenShared(path, PosixFiles());
    DelimitedParser parser(GeocodeLayout(), [&file](char* into, std::size_t count) -> std::ptrdiff_t {
      return file.Read(into, count);
    });
    records = 0;
    while (parser.Next()) {
      benchmark::DoNotOptimize(parser.Image().data());
      ++records;
    }
  }
  state.counters["records"] = static_cast<double>(records);
  Report(state, static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

const std::vector<List>& GeocodeStructure() {
  static const std::vector<List> structure = {
      {Value("LATIT"), Value("N"), Value(Number::Integer(10)), Value(Number::Integer(5))},
      {Value("LONGIT"), Value("N"), Value(Number::Integer(10)), Value(Number::Integer(5))},
      {Value("WORD"), Value("C"), Value(Number::Integer(50)), Value(Number::Integer(0))},
      {Value("VARNAME"), Value("C"), Value(Number::Integer(10)), Value(Number::Integer(0))}};
  return structure;
}

// Imports `path` with `import` into a fresh geocode table each iteration.
template <typename Import>
void TimeImport(benchmark::State& state, const std::string& path, Import import) {
  QuitAlert alert;
  Faults faults(alert, [](std::string_view) {});
  std::int64_t records = 0;
  try {
    for (auto _ : state) {
      Workspace workspace(faults, PosixFiles(), SystemClock());
      if (!CreateTable(workspace, Files().Table(), GeocodeStructure(), "GEO")) {
        state.SkipWithError("the table could not be created");
        return;
      }
      if (!import(workspace, faults)) {
        state.SkipWithError("the import failed");
        return;
      }
      records = workspace.CurrentTable()->RecordCount();
      CloseAll(workspace);
    }
  } catch (const ProgramEnd&) {
    state.SkipWithError("a failure was raised");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(ReadOnce(path));
  state.counters["read_once_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.counters["records"] = static_cast<double>(records);
  Report(state, static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void BM_Import(benchmark::State& state) {
  const std::string path = Files().Path(static_cast<int>(state.range(0)));
  TimeImport(state, path, [&path](Workspace& workspace, Faults&) { return ImportDelimited(workspace, path); });
}

void BM_Answer(benchmark::State& state) {
  const std::string path = Files().Answer();
  TimeImport(state, path, [&path](Workspace& workspace, Faults& faults) {
    run::GeocoderAnswer answer(faults, kAnswerPlaces);
    return ImportLines(workspace, path, NameSpelling::kFileSystem, answer);
  });
}

// Argument 0: the file of one 100 MB line; 1: the file of a million lines; 2: the answer of 100,000 places.
BENCHMARK(BM_ReadOnce)->ArgName("file")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->ArgName("file")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->ArgName("file")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Answer)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tambrix
