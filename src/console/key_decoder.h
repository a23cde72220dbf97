#pragma once
// Turns the bytes a Linux terminal (or a program feeding standard input) sends into key codes. A pure
// function over the bytes received so far: the caller keeps the queue, drops what was decoded, and decides
// when to stop waiting for the rest of a sequence.

#include <cstddef>
#include <string_view>

#include "console/keys.h"

namespace tambrix::console {

enum class InputKind {
  kTerminal,  // Enter arrives as CR; LF is Ctrl+Enter (10)
  kScripted,  // standard input is not a terminal: LF, or CR LF, is one Enter
};

struct DecodedKey {
  // Bytes taken from the front of the queue; 0 when the bytes so far may begin a longer sequence and more
  // may still come.
  std::size_t length = 0;
  // The key; kKeyNone for bytes that mean nothing here (unknown sequences, Alt with other keys, characters
  // code page 437 lacks).
  KeyEvent event;
};

// Decodes the first key of `pending`. With `more_may_follow` false (no byte came within the escape wait of
// about 50 ms, or scripted input has nothing ready), an unfinished prefix is decided as it stands: a lone
// Esc is the Esc key, and a cut sequence means nothing. Never takes more bytes than `pending` holds; takes
// at least one byte whenever `pending` is not empty and `more_may_follow` is false.
DecodedKey DecodeKey(std::string_view pending, bool more_may_follow, InputKind kind);

}  // namespace tambrix::console
