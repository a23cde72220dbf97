// Shows the alert box for any message and any button set on screens from 1 x 1 up, answered by any keys,
// and checks that the answer is a button or 0, that the box stays on the screen, and that the screen,
// the cursor and its shape are put back.
//
// Input: byte 0 rows, byte 1 columns, byte 2 the buttons, byte 3 the message length; then the message,
// then keys (a mouse press takes two more bytes for its row and column).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/alert_box.h"

namespace {

using namespace tambrix::value;
using namespace tambrix::console;

struct Abandoned {};

class FuzzKeys : public KeyInput {
 public:
  FuzzKeys(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  KeyEvent Wait() override {
    if (next_ >= size_) return {kKeyEndOfInput, -1, -1};
    const std::uint8_t byte = data_[next_++];
    if (byte == 0xFF) return {kKeyShiftTab, -1, -1};
    if (byte != 0xFE) return {byte, -1, -1};
    const int row = next_ < size_ ? data_[next_++] % 64 : 0;
    const int column = next_ < size_ ? data_[next_++] : 0;
    return {kKeyMouseLeft, row, column};
  }
  [[noreturn]] void Abandon() override { throw Abandoned{}; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int rows = 1 + data[0] % 48;
  const int columns = 1 + data[1] % 160;
  static const std::string kNames[] = {"Quit", "Retry", "Default", "", "quite a long button text"};
  std::vector<std::string> buttons;
  for (int bit = 0; bit < 5; ++bit) {
    if (data[2] & (1 << bit)) buttons.push_back(kNames[bit]);
  }
  const std::size_t length = std::min<std::size_t>(data[3], size - 4);
  const std::string text(reinterpret_cast<const char*>(data + 4), length);

  Screen screen(rows, columns);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      screen.Put(row, column, static_cast<std::uint8_t>(row * 7 + column), static_cast<std::uint8_t>(column));
    }
  }
  screen.SetCursor(rows + 3, -2);
  Screen before = screen;

  if (!AlertNeedsPlainForm(rows, columns)) {
    const AlertLayout layout = LayOutAlert(text, buttons, rows, columns);
    Check(layout.top >= 0 && layout.left >= 0 && layout.bottom < rows && layout.right < columns);
    for (const std::string& line : layout.lines) Check(static_cast<int>(line.size()) <= columns - 4);
  }

  std::string written;
  FuzzKeys keys(data + 4 + length, size - 4 - length);
  AlertBox box(screen, keys, [] {}, [&](std::string_view bytes) { written.append(bytes); });
  try {
    const int answer = box.Show(text, buttons);
    Check(answer >= 0 && answer <= static_cast<int>(buttons.size()));
  } catch (const Abandoned&) {
  }
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) Check(screen.At(row, column) == before.At(row, column));
  }
  Check(screen.CursorRow() == before.CursorRow() && screen.CursorColumn() == before.CursorColumn());
  Check(screen.Shape() == before.Shape());
  return 0;
}
