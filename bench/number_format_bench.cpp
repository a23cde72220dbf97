// The fixed-width number conversion for every kind of number the program writes: coordinates into and
// out of N(10,5) fields, icon scales and line widths (LOG results, 13 characters), and whole numbers
// written into numeric fields.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "value/number_format.h"
#include "value/string_ops.h"

namespace tambrix {

using namespace tambrix::value;

namespace {

// Coordinates as a geocoder gives them: up to seven decimals, longitudes and latitudes over their range.
std::vector<double> Coordinates(std::size_t count) {
  std::vector<double> values;
  values.reserve(count);
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  for (std::size_t i = 0; i < count; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;  // [0, 1)
    values.push_back(std::round((unit * 360.0 - 180.0) * 1e7) / 1e7);
  }
  return values;
}

// The same coordinates as their N(10,5) field text.
std::vector<std::string> CoordinateFields() {
  std::vector<std::string> fields;
  for (const double value : Coordinates(4096)) fields.push_back(FixedWidthReal(value, 10, 5));
  return fields;
}

// Writing a parsed geocoder value into LATIT or LONGIT: N(10,5).
void BM_CoordinateIntoField(benchmark::State& state) {
  const std::vector<double> values = Coordinates(4096);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FixedWidthReal(values[i++ & 4095], 10, 5));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CoordinateIntoField);

// A coordinate as the KML writer prints it: the field read back, STR, leading spaces stripped.
void BM_CoordinateText(benchmark::State& state) {
  const std::vector<std::string> fields = CoordinateFields();
  std::size_t i = 0;
  for (auto _ : state) {
    const NumericText parsed = ParseNumericText(fields[i++ & 4095]);
    benchmark::DoNotOptimize(TrimLeft(StrOf(Number::Real(parsed.value, 4, 5))));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CoordinateText);

// Reading an N(10,5) coordinate field back: the numeric text conversion alone.
void BM_ParseCoordinateField(benchmark::State& state) {
  const std::vector<std::string> fields = CoordinateFields();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ParseNumericText(fields[i++ & 4095]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseCoordinateField);

// Reading a whole-number field: N(10,0) counts.
void BM_ParseCountField(benchmark::State& state) {
  std::vector<std::string> fields;
  for (std::int64_t count = 0; count < 4096; ++count) {
    fields.push_back(FixedWidthInteger(count * 37 % 100000, 10, 0));
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ParseNumericText(fields[i++ & 4095]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseCountField);

// A LOG result written into an N(10,2) field: small positive numbers.
void BM_SmallLogIntoField(benchmark::State& state) {
  std::vector<double> values;
  for (int count = 1; count <= 4096; ++count) values.push_back(std::log(static_cast<double>(count) + 1.0));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FixedWidthReal(values[i++ & 4095], 10, 2));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SmallLogIntoField);

// Icon scales and line widths: LOG of a count or co-occurrence value plus one, 13 characters.
void BM_LogScaleText(benchmark::State& state) {
  std::int64_t count = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TrimLeft(StrOf(LogOf(static_cast<double>(count + 1)))));
    count = (count + 1) & 0xFFFFF;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogScaleText);

// Every size and decimal count a numeric field of the program's tables can have, on one value each.
void BM_EveryFieldWidth(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const std::vector<double> values = Coordinates(1024);
  std::size_t i = 0;
  for (auto _ : state) {
    for (int decimals = 0; decimals < size - 1; ++decimals) {
      benchmark::DoNotOptimize(FixedWidthReal(values[i++ & 1023], size, decimals));
    }
  }
  state.SetItemsProcessed(state.iterations() * (size - 1));
}
BENCHMARK(BM_EveryFieldWidth)->Arg(3)->Arg(10)->Arg(20)->Arg(40);

// Whole numbers written into numeric fields.
void BM_IntegerIntoField(benchmark::State& state) {
  std::int64_t value = -500000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FixedWidthInteger(value, 10, 0));
    value = value < 500000 ? value + 7 : -500000;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntegerIntoField);

}  // namespace
}  // namespace tambrix
