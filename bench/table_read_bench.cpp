// One-field reads over a wide, only-read table: the co-occurrence access pattern of the map writer
// (for each column i, records i+1..n, one field each) and plain walks over the records.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "table/names.h"
#include "table/navigation.h"
#include "table/work_areas.h"
#include "value/faults.h"

namespace tambrix {

using namespace tambrix::value;
using namespace tambrix::table;

namespace {

constexpr int kColumns = 2000;
constexpr int kRecords = 2000;
constexpr int kWidth = 8;

class NoAlert : public Alert {
 public:
  int Show(std::string_view, const std::vector<std::string>&) override { return 1; }
};

// Writes a 2,000-column table of 2,000 records (about 32 MB) once per process.
const std::string& WideTable() {
  static const std::string name = [] {
    const std::string path = (std::filesystem::temp_directory_path() / "tambrix_bench_wide.dbf").string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::size_t header_length = 32 + 32 * kColumns + 2;
    const std::size_t record_length = 1 + kColumns * kWidth;
    std::string header(32, '\0');
    header[0] = 0x03;
    header[8] = static_cast<char>(header_length & 0xFF);
    header[9] = static_cast<char>(header_length >> 8);
    header[10] = static_cast<char>(record_length & 0xFF);
    header[11] = static_cast<char>(record_length >> 8);
    out << header;
    for (int c = 0; c < kColumns; ++c) {
      std::string descriptor(32, '\0');
      const std::string field = "C" + std::to_string(c + 1);
      descriptor.replace(0, field.size(), field);
      descriptor[11] = 'N';
      descriptor[16] = kWidth;
      out << descriptor;
    }
    out << '\x0D' << '\0';
    std::string record(record_length, ' ');
    for (int r = 0; r < kRecords; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const std::string value = std::to_string((r * 7 + c) % 5);
        record.replace(1 + static_cast<std::size_t>(c) * kWidth + kWidth - value.size(), value.size(), value);
      }
      out << record;
    }
    out << '\x1A';
    return path;
  }();
  return name;
}

struct Session {
  NoAlert alert;
  Faults faults{alert, [](std::string_view) {}};
  Workspace workspace{faults, PosixFiles(), SystemClock()};
  Session() {
    UseArea(workspace, WideTable());
  }
  ~Session() { CloseAll(workspace); }
};

// One column read down the remaining records, by name held in a string, as the link walk does.
void BM_ColumnByMacroDownRecords(benchmark::State& state) {
  Session session;
  Workspace& w = session.workspace;
  int column = 1;
  for (auto _ : state) {
    const Value name("c" + std::to_string(column));
    double sum = 0;
    for (Goto(w, column + 1); !Eof(w); Skip(w, 1)) sum += Macro(w, name).Num().AsDouble();
    benchmark::DoNotOptimize(sum);
    column = column % (kColumns - 1) + 1;
  }
  state.SetItemsProcessed(state.iterations() * kRecords / 2);
}
BENCHMARK(BM_ColumnByMacroDownRecords)->Unit(benchmark::kMillisecond);

// The same record visited again and again: the record buffer, no file access.
void BM_SameRecordField(benchmark::State& state) {
  Session session;
  Goto(session.workspace, 1000);
  const Value name("C1500");
  for (auto _ : state) benchmark::DoNotOptimize(Macro(session.workspace, name));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SameRecordField);

// A full walk reading one field per record, as a count over the city-mention table does.
void BM_WalkOneFieldPerRecord(benchmark::State& state) {
  Session session;
  Workspace& w = session.workspace;
  for (auto _ : state) {
    double sum = 0;
    for (GoTop(w); !Eof(w); Skip(w, 1)) sum += ReadName(w, "C7").Num().AsDouble();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_WalkOneFieldPerRecord)->Unit(benchmark::kMillisecond);

// Opening the wide table and closing it again, unread: the open looks over every record for an end-of-file
// byte where one begins, so it reads the whole file once.
void BM_OpenAndClose(benchmark::State& state) {
  WideTable();
  for (auto _ : state) {
    Session session;
    benchmark::DoNotOptimize(session.workspace.CurrentTable());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(WideTable())));
}
BENCHMARK(BM_OpenAndClose)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tambrix
