#pragma once
// A device smaller than the program's screen shows one line instead of it, saying the size it needs and the
// size it has; once the device holds the screen again it shows the whole screen, as the model has it by then.
// The model itself keeps its size and goes on changing while hidden, so everything above the device runs the
// same code at any size. Both devices decide what to draw through a SizeGate, so what the tests see of the
// in-memory device is what a terminal shows.

#include <string>

namespace tambrix::console {

struct ScreenSize {
  int rows = 0;
  int columns = 0;
  bool operator==(const ScreenSize&) const = default;
};

// Whether a device of `size` shows every row and column of a screen that needs `needed`.
bool Holds(ScreenSize size, ScreenSize needed);

// The size of the screen model on a device that starts at `start`: `start`, raised to `needed` where it falls
// short, so that the program's screen is laid out whole, and shown once the device grows to `needed`.
ScreenSize ModelSize(ScreenSize start, ScreenSize needed);

// The line shown instead of the screen, sizes as columns x rows, cut to the width of `size`:
// "tambrix needs 75 x 17, terminal is 60 x 12".
std::string SizeNotice(ScreenSize needed, ScreenSize size);

// What a device draws at a present.
enum class Drawing {
  kNothing,      // the notice is up and still right
  kNotice,       // the notice, over everything the device shows
  kWholeScreen,  // every row of the model, over everything the device shows
  kChangedRows,  // the rows the model marks changed
};

// Tells a device, present by present, what to draw for a screen that needs `needed`, from the size the
// device reports and whether it may have lost what it showed (a resize: a terminal may cut, wrap or clear
// its cells as it likes).
class SizeGate {
 public:
  SizeGate(ScreenSize needed, ScreenSize size) : needed_(needed), size_(size) {}

  // The device has `size` now and may show anything.
  void Resized(ScreenSize size) {
    size_ = size;
    lost_ = true;
  }
  // What the next present draws; the gate takes it as drawn.
  Drawing Next();
  ScreenSize Size() const { return size_; }
  // Whether the last present drew the notice, or left it up.
  bool NoticeUp() const { return notice_up_; }
  std::string Notice() const { return SizeNotice(needed_, size_); }

 private:
  ScreenSize needed_;
  ScreenSize size_;
  bool lost_ = false;
  bool notice_up_ = false;
};

}  // namespace tambrix::console
