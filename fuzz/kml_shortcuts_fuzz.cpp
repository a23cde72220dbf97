// A project built from the input (tests/support/project_generator.h draws every choice from its bytes),
// converted whole in process with the KML phase's shortcuts taken and with every statement as written. Any
// difference in exit status, the closing summary, standard error, alerts, temp.txt, geo.dbf, vorlaxen.kml or
// the companion tables is a finding: it is printed and the run aborts. The plain run works on one thread, the
// other on several.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "support/project_generator.h"
#include "support/whole_run.h"
#include "value/file_system.h"

namespace {

// Each choice takes one byte, or two for a bound above 256; 0 once the input has run out.
class InputDraw {
 public:
  InputDraw(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint32_t operator()(std::uint32_t bound) {
    std::uint32_t value = Next();
    if (bound > 256) value = value << 8 | Next();
    return value % bound;
  }

 private:
  std::uint32_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tambrix;
  InputDraw draw(data, size);
  const testing::GeneratedProject project = testing::GenerateProject(draw);
  // The plain run on one thread, the other with its work split over several: the threads may change nothing.
  const testing::WholeRun plain =
      testing::RunWholeConversion(project.files, run::Shortcuts::kPlain, value::PosixFiles(), project.answers, 1);
  const testing::WholeRun taken =
      testing::RunWholeConversion(project.files, run::Shortcuts::kTaken, value::PosixFiles(), project.answers, 4);
  if (const auto difference = testing::FirstDifference(plain, taken)) {
    std::fprintf(stderr, "shortcuts differ: %s\n", difference->c_str());
    std::abort();
  }
  return 0;
}
