#pragma once
// The alert box of the default error handler: a framed box in the middle of the screen with the message
// and a row of buttons, answered by keys or a mouse press, after which the screen is as before. What a key
// does to the box (AlertChoice, ChooseByKey) is decided apart from drawing it: the box's key loop decides,
// then draws what the decision says.
// On a screen of 4 rows or fewer, or 4 columns or fewer, there is no room for a box: the message and the
// button names are written as plain lines through the console text writer instead.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "value/faults.h"

namespace tambrix::console {

// Where the box and its parts go on a screen. Rows and columns count from 0; the corners are inclusive.
struct AlertLayout {
  std::vector<std::string> lines;  // the text lines as broken, at most R - 4 of them
  int inner_width = 0;             // X: the wider of the widest line and the button span
  int button_span = 0;             // B: the sum of (text length + 4) over the buttons, at most C - 4
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  int first_button_column = 0;     // where the first button's leading space goes, on row bottom - 1
};

// Breaks the message for a screen `columns` wide. ";" and LF end a line. A longer line breaks at its last
// space within three quarters of (columns - 4), else at the first space after that within columns - 4,
// else hard after columns - 4 bytes; the space a line breaks at is dropped.
std::vector<std::string> BreakAlertLines(std::string_view text, int columns);

// The box geometry for `text` and `buttons` on a screen of `rows` x `columns` (both above 4).
AlertLayout LayOutAlert(std::string_view text, const std::vector<std::string>& buttons, int rows, int columns);

// True when the screen has no room for a box.
bool AlertNeedsPlainForm(int rows, int columns);

// The state of a box waiting for its answer: the selected button, and the answer once one is chosen.
struct AlertChoice {
  int current = 0;  // the selected button, from 0
  int answer = -1;  // the 1-based button chosen, 0 for Esc; -1 while none is
};

// What `key` does to `choice` on a box with `buttons` laid out as `layout`: Enter and Space choose the
// selected button, Esc answers 0, Left, Right, Tab and Shift+Tab move the selection round the row, a press on
// a button's text or a button's first letter chooses it, and any other key does nothing. The end of scripted
// input is the caller's (it may end the program). True when the selection moved and the buttons must be
// drawn again.
bool ChooseByKey(AlertChoice& choice, const KeyEvent& key, const AlertLayout& layout,
                 const std::vector<std::string>& buttons);

class AlertBox : public value::Alert {
 public:
  using Flusher = std::function<void()>;
  using TextWriter = std::function<void(std::string_view)>;

  // `screen` and `keys` must outlive the box. `flush` brings the terminal up to date with the screen;
  // `write_text` is the console text writer (CR, LF, wrap and scroll), used only by the plain form.
  AlertBox(Screen& screen, KeyInput& keys, Flusher flush, TextWriter write_text);

  // Shows `text` with `buttons` and waits for a choice: the 1-based button, or 0 for Esc. When scripted
  // input ends, the answer is the button "Quit" (without one, KeyInput::Abandon ends the program).
  // The box's rectangle, the cursor position and the cursor shape are put back before it returns, also
  // when the key wait ends the program by throwing.
  int Show(std::string_view text, const std::vector<std::string>& buttons) override;
  void Flush() override;

 private:
  int ShowBox(std::string_view text, const std::vector<std::string>& buttons);
  int ShowPlain(std::string_view text, const std::vector<std::string>& buttons);
  void DrawButtons(const AlertLayout& layout, const std::vector<std::string>& buttons, int current);
  int QuitAnswer(const std::vector<std::string>& buttons);

  Screen& screen_;
  KeyInput& keys_;
  Flusher flush_;
  TextWriter write_text_;
};

}  // namespace tambrix::console
