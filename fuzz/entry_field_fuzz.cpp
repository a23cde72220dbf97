// Drives READMODAL over one entry field with any key sequence, on screens of any size and with the field
// anywhere (also off the screen), and checks what must hold however the keys fall.
//
// Input: byte 0 the length of the variable's text, byte 1 the screen size and insert mode, byte 2 the
// field's position; every later byte is a key (see KeyFor).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/entry_field.h"

namespace {

using namespace tambrix::value;
using namespace tambrix::console;

struct Abandoned {};

// Bytes 0 to 247 are their own codes; the last eight stand for the codes above 255 and the odd ones.
int KeyFor(std::uint8_t byte) {
  static constexpr int kSpecial[] = {kKeyShiftTab, kKeyAltC,     kKeyMouseLeft, kKeyFunction,
                                     kKeyNone,     kKeyEndOfInput, 256,         kKeyCtrlBackspace};
  return byte < 248 ? byte : kSpecial[byte - 248];
}

class FuzzKeys : public KeyInput {
 public:
  FuzzKeys(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  KeyEvent Wait() override {
    if (next_ >= size_) return {kKeyEndOfInput, -1, -1};
    return {KeyFor(data_[next_++]), 0, 0};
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
  if (size < 3) return 0;
  const std::size_t length = data[0] % 24;
  const int rows = 1 + (data[1] & 0x0F) * 2;
  const int columns = 1 + ((data[1] >> 4) & 0x07) * 12;
  bool insert_mode = (data[1] & 0x80) != 0;
  Screen screen(rows, columns);
  screen.SetCursor(data[2] % 32 - 2, (data[2] / 32) * 12 - 3);

  Value variable{std::string(length, ' ')};
  CallStack calls;
  GetList fields;
  fields.push_back(CreateGet(screen, "vname",
                             {[&] { return variable; }, [&](const Value& value) { variable = value; }}));
  DrawField(fields[0], screen);
  FuzzKeys keys(data + 3, size - 3);
  try {
    ReadModal(fields, {screen, keys, insert_mode, calls});
    Check(screen.CursorRow() == rows - 2 && screen.CursorColumn() == 0);
    Check(screen.Shape() == CursorShape::kNormal);
    const int exit_state = fields[0].exit_state;
    Check(exit_state == kExitEnter || exit_state == kExitWrite || exit_state == kExitEscape);
    Check(!fields[0].has_focus && fields[0].pos == 0);
  } catch (const Abandoned&) {
    // The program ends here; only the call level and the variable still matter.
  }
  Check(calls.Levels().empty());
  Check(variable.IsString() && variable.Str().size() == length);
  return 0;
}
