// Line output at the volume of a large KML document: a million lines through the console with the
// alternate file on, with the in-memory device and with the terminal device writing to no terminal.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/line_block.h"
#include "console/line_run.h"
#include "console/memory_backend.h"
#include "console/terminal_backend.h"

namespace tambrix {

using namespace tambrix::value;
using namespace tambrix::console;

namespace {

struct NoAlert : Alert {
  int Show(std::string_view, const std::vector<std::string>&) override { return 1; }
};

void WriteLines(benchmark::State& state, Backend& backend) {
  const std::string file = (std::filesystem::temp_directory_path() / "tambrix_console_bench.txt").string();
  const std::string line = "          <coordinates>4.89520, 52.37020, 0</coordinates>";
  const auto lines = state.range(0);
  for (auto _ : state) {
    NoAlert alert;
    Console console(backend, PosixFiles());
    Faults faults(alert, [](std::string_view) {});
    console.AttachFaults(faults);
    console.SetAlternateFile(file);
    console.SetAlternate("on");
    for (std::int64_t i = 0; i < lines; ++i) console.QOut(line);
    console.QOut();
    console.SetAlternateFile("");
    console.Restore();
  }
  std::filesystem::remove(file);
  state.SetItemsProcessed(state.iterations() * lines);
  state.SetBytesProcessed(state.iterations() * lines * static_cast<std::int64_t>(line.size() + 2));
}

void BM_LineOutputMemoryDevice(benchmark::State& state) {
  MemoryBackend backend(25, 80);
  WriteLines(state, backend);
}
BENCHMARK(BM_LineOutputMemoryDevice)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_LineOutputWithoutTerminal(benchmark::State& state) {
  const int input = open("/dev/null", O_RDONLY);
  const int output = open("/dev/null", O_WRONLY);
  {
    TerminalBackend backend(input, output, output);
    WriteLines(state, backend);
  }
  close(input);
  close(output);
}
BENCHMARK(BM_LineOutputWithoutTerminal)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The screen's own share of line output: short lines of varied length, the alternate file off, so that
// nearly all the time goes to queueing each line at the bottom row and drawing the last screenful.
void BM_ShortLinesScreenOnly(benchmark::State& state) {
  constexpr std::size_t kTexts = 64;  // a power of two, so picking the next one costs no division
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < kTexts; ++i) texts.push_back(std::string(20 + (i * 7) % 21, static_cast<char>('a' + i % 26)));
  const auto lines = state.range(0);
  MemoryBackend backend(25, 80);
  for (auto _ : state) {
    Console console(backend, PosixFiles());
    for (std::int64_t i = 0; i < lines; ++i) console.QOut(texts[static_cast<std::size_t>(i) & (kTexts - 1)]);
    console.Restore();
  }
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_ShortLinesScreenOnly)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A million lines as the link walk writes them: placemarks of twenty lines, four groups of fixed lines and four
// joined lines each, the alternate file on. Argument 0 outputs each group as a block and each joined line on
// its own, as a placemark that could write out the buffer still is; 1 makes each placemark a run of lines and
// outputs it in one step.
void BM_PlacemarkLines(benchmark::State& state) {
  const std::string file = (std::filesystem::temp_directory_path() / "tambrix_console_bench.txt").string();
  const LineBlock head{"     <Placemark>", "       <visibility>1</visibility>", "       <open>0</open>",
                       "       <description>"};
  const LineBlock style{"       </description>", "       <Style>", "          <LineStyle>",
                        "            <color>ffff55ff</color>"};
  const LineBlock line{"          </LineStyle>", "        </Style>", "        <LineString>",
                       "        <tessellate>1</tessellate>", "        <coordinates>"};
  const LineBlock tail{"        </coordinates>", "        </LineString>", "      </Placemark>"};
  const std::string names = "          <![CDATA[Amsterdam---Rotterdam]]>";
  const std::string width = "            <width>2.30</width>";
  const std::string from = "           4.89520, 52.37020, 0";
  const std::string to = "           4.47917, 51.92250, 0";
  const bool as_run = state.range(0) != 0;
  constexpr std::int64_t kPlacemarks = 50'000;
  MemoryBackend backend(25, 80);
  LineRun run;
  for (auto _ : state) {
    NoAlert alert;
    Console console(backend, PosixFiles());
    Faults faults(alert, [](std::string_view) {});
    console.AttachFaults(faults);
    console.SetAlternateFile(file);
    console.SetAlternate("on");
    for (std::int64_t i = 0; i < kPlacemarks; ++i) {
      if (as_run) {
        run.Clear();
        run.Add(head);
        run.Line(FixedText("          <![CDATA["), std::string_view(names).substr(19));
        run.Add(style);
        run.Line(std::string_view(width));
        run.Add(line);
        run.Line(std::string_view(from));
        run.Line(std::string_view(to));
        run.Add(tail);
        if (console.TakesWithoutWrite(run)) {
          console.QOutLines(run);
        } else {
          for (std::size_t k = 0; k < run.Count(); ++k) console.QOut(run.Text(k));
        }
      } else {
        console.QOut(head);
        console.QOut(names);
        console.QOut(style);
        console.QOut(width);
        console.QOut(line);
        console.QOut(from);
        console.QOut(to);
        console.QOut(tail);
      }
    }
    console.SetAlternateFile("");
    console.Restore();
  }
  std::filesystem::remove(file);
  state.SetItemsProcessed(state.iterations() * kPlacemarks * 20);
}
BENCHMARK(BM_PlacemarkLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tambrix
