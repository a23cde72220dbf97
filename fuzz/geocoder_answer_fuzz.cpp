// Fuzzes the reading of a geocoder's answer: its text as lines (encodings, line ends), the lines told apart
// and turned into record images of the geocode table. The first input byte chooses the read chunk; the rest
// is the answer. Besides the sanitizers' findings, it stops on lines that depend on the chunk size, on a
// record image that is not a whole record with a blank deletion flag, on a numeric field that is neither a
// right-aligned number, asterisks nor blank, on a plain decimal that is not one, and on a count of place
// lines in the check's pass that differs from the records the import's pass makes (the check against the
// word table counts on them being the same).

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/geocoder_answer.h"
#include "table/text_lines.h"
#include "value/faults.h"
#include "value/file.h"
#include "value/file_system.h"

namespace {

using tambrix::run::AnswerLines;
using tambrix::run::GeocoderAnswer;
using tambrix::table::DelimitedFieldKind;
using tambrix::table::DelimitedLayout;
using tambrix::table::TextLines;

// Every failure is answered Default, so the reading goes on without the check.
class DefaultAlert : public tambrix::value::Alert {
 public:
  int Show(std::string_view, const std::vector<std::string>& buttons) override {
    return static_cast<int>(buttons.size());
  }
};

const DelimitedLayout kGeocodeLayout{{{DelimitedFieldKind::kNumeric, 10, 5, 1},
                                      {DelimitedFieldKind::kNumeric, 10, 5, 11},
                                      {DelimitedFieldKind::kCharacter, 50, 0, 21},
                                      {DelimitedFieldKind::kCharacter, 10, 0, 71}},
                                     81};

std::vector<std::string> LinesOf(tambrix::value::File& file, std::size_t chunk) {
  TextLines text(file, chunk);
  std::vector<std::string> lines;
  while (text.Next()) lines.emplace_back(text.Line());
  if (text.Failed() || text.Next()) std::abort();
  return lines;
}

// An optional sign, then digits with at most one full stop, at least one digit.
bool IsPlainDecimal(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  bool point = false;
  bool digit = false;
  for (const char byte : text) {
    if (byte >= '0' && byte <= '9') {
      digit = true;
    } else if (byte == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

// A numeric field's text: a right-aligned number (never with a plus sign), asterisks, or spaces for a value
// the line did not have.
bool IsNumericField(std::string_view text) {
  if (text.find_first_not_of('*') == std::string_view::npos) return true;
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return true;
  return text[start] != '+' && IsPlainDecimal(text.substr(start));
}

std::string ScratchFile() {
  static const std::string name = [] {
    char pattern[] = "/tmp/tambrix-answer-fuzz-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd >= 0) ::close(fd);
    return std::string(pattern);
  }();
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = 4 + data[0] % 61;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string path = ScratchFile();
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    ::close(fd);
  }
  tambrix::value::File file = tambrix::value::File::OpenShared(path, tambrix::value::PosixFiles());
  if (!file.IsOpen()) std::abort();

  const std::vector<std::string> lines = LinesOf(file, chunk);
  if (LinesOf(file, TextLines::kChunk) != lines) std::abort();

  AnswerLines check;
  std::size_t places = 0;
  for (const std::string& line : lines) {
    if (check.Read(line) != AnswerLines::Kind::kPlace) continue;
    ++places;
    for (const int column : {check.Columns().latitude, check.Columns().longitude}) {
      if (const auto plain = check.CoordinateAt(column); plain && !IsPlainDecimal(*plain)) std::abort();
    }
    (void)check.CheckPlace();
  }

  DefaultAlert alert;
  tambrix::value::Faults faults(alert, [](std::string_view) {});
  GeocoderAnswer answer(faults, std::nullopt);
  TextLines reading(file, chunk);
  answer.Prepare(reading, kGeocodeLayout, "geo.txt");
  std::size_t records = 0;
  for (const std::string& line : lines) {
    std::string image(kGeocodeLayout.record_length, ' ');
    if (!answer.ImageOf(line, image)) continue;
    ++records;
    if (image.size() != kGeocodeLayout.record_length || image[0] != ' ') std::abort();
    const std::string_view fields(image);
    if (!IsNumericField(fields.substr(1, 10)) || !IsNumericField(fields.substr(11, 10))) std::abort();
  }
  if (records != places) std::abort();
  return 0;
}
