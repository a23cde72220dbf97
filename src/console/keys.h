#pragma once
// Key codes, as the entry field and the alert box receive them, and the one way they wait for a key.

#include <cstdint>

namespace tambrix::console {

// Named keys share their codes with Ctrl letters (Ctrl+A is 1 ... Ctrl+Z is 26).
enum KeyCode : int {
  kKeyNone = -1,        // nothing to act on (function keys, unknown sequences)
  kKeyHome = 1,
  kKeyCtrlRight = 2,
  kKeyPageDown = 3,     // also Ctrl+C
  kKeyRight = 4,
  kKeyUp = 5,
  kKeyEnd = 6,
  kKeyDelete = 7,
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyCtrlEnter = 10,
  kKeyEnter = 13,
  kKeyPageUp = 18,
  kKeyLeft = 19,
  kKeyCtrlT = 20,
  kKeyCtrlU = 21,
  kKeyInsert = 22,
  kKeyCtrlEnd = 23,
  kKeyDown = 24,
  kKeyCtrlY = 25,
  kKeyCtrlLeft = 26,
  kKeyEscape = 27,
  kKeyCtrlHome = 29,
  kKeyCtrlPageDown = 30,
  kKeyCtrlPageUp = 31,
  kKeySpace = 32,
  kKeyCtrlBackspace = 127,
  kKeyShiftTab = 271,
  kKeyAltC = 302,
  kKeyMouseLeft = 1002,   // a press of the left mouse button; the event carries its cell
  kKeyEndOfInput = 1003,  // scripted input (standard input not a terminal) has ended
  kKeyFunction = 1100,    // F1 to F12 and other keys that do nothing here
};

struct KeyEvent {
  int code = kKeyNone;
  int row = -1;     // for kKeyMouseLeft: the cell that was pressed
  int column = -1;
};

// Where the entry field and the alert box wait for keys. The implementation shows the screen first and
// handles cancel (Alt+C, the cancel request) and termination itself: Wait returns only keys to act on.
class KeyInput {
 public:
  virtual ~KeyInput() = default;
  // The next key. kKeyEndOfInput when scripted input has ended: the alert box then chooses "Quit"; every
  // other waiter calls Abandon.
  virtual KeyEvent Wait() = 0;
  // Ends the program as a cancel does (the cancel report on standard error) but with exit status 1, since
  // no one asked for the end. Never returns.
  [[noreturn]] virtual void Abandon() = 0;
};

}  // namespace tambrix::console
