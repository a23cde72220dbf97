/*
 * Feeds a program scripted input and keeps a copy of what a device of a given size would show.
 * Script calls append steps to one queue, and a Read without a time limit takes one from its
 * front. Present lets the size gate choose between nothing, a notice, the whole screen and the
 * changed rows, and copies into shown_ accordingly.
 */
#include "console/memory_backend.h"

#include "console/cp437.h"

namespace tambrix::console {

// The model grows to the needed size while shown_ keeps the device's: 20 x 60 with 25 x 80 needed
// gives a 25 x 80 model.
MemoryBackend::MemoryBackend(int rows, int columns, InputKind input, ScreenSize needed)
    : input_(input),
      model_(ModelSize({rows, columns}, needed)),
      gate_(needed, {rows, columns}),
      shown_(rows, columns) {}

void MemoryBackend::Resize(int rows, int columns) {
  shown_ = Screen(rows, columns);
  gate_.Resized({rows, columns});
}

std::string MemoryBackend::TerminalBytes(int code) {
  switch (code) {
    case kKeyUp: return "\x1b[A";
    case kKeyDown: return "\x1b[B";
    case kKeyRight: return "\x1b[C";
    case kKeyLeft: return "\x1b[D";
    case kKeyHome: return "\x1b[H";
    case kKeyEnd: return "\x1b[F";
    case kKeyInsert: return "\x1b[2~";
    case kKeyDelete: return "\x1b[3~";
    case kKeyPageUp: return "\x1b[5~";
    case kKeyPageDown: return "\x1b[6~";
    case kKeyShiftTab: return "\x1b[Z";
    case kKeyCtrlRight: return "\x1b[1;5C";
    case kKeyCtrlLeft: return "\x1b[1;5D";
    case kKeyCtrlHome: return "\x1b[1;5H";
    case kKeyCtrlEnd: return "\x1b[1;5F";
    case kKeyCtrlPageUp: return "\x1b[5;5~";
    case kKeyCtrlPageDown: return "\x1b[6;5~";
    case kKeyBackspace: return "\x7f";
    case kKeyCtrlBackspace: return "\x1b[127;5u";
    case kKeyEscape: return "\x1b";
    // Two literals, because a hex escape takes every hex digit after it and would swallow the c.
    case kKeyAltC: return "\x1b" "c";
    case kKeyFunction: return "\x1bOP";
    default: break;
  }
  if (code >= 0 && code < 128) return std::string(1, static_cast<char>(code));
  if (code >= 128 && code < 256) return std::string(Cp437ToUtf8(static_cast<std::uint8_t>(code)));
  // Key still queues the empty chunk this gives, and Read reports it as a timeout.
  return {};
}

MemoryBackend& MemoryBackend::Key(int code) { return Bytes(TerminalBytes(code)); }

MemoryBackend& MemoryBackend::Text(std::string_view bytes) {
  // Through unsigned char, since a signed char would make bytes from 128 up negative and miss the
  // code page 437 range.
  for (const char byte : bytes) Key(static_cast<unsigned char>(byte));
  return *this;
}

MemoryBackend& MemoryBackend::Bytes(std::string bytes) {
  script_.push_back({std::move(bytes), nullptr});
  return *this;
}

MemoryBackend& MemoryBackend::Action(std::function<void()> action) {
  script_.push_back({{}, std::move(action)});
  return *this;
}

void MemoryBackend::Present(Screen& screen) {
  const Drawing drawing = gate_.Next();
  if (drawing == Drawing::kNothing || drawing == Drawing::kNotice) {
    if (drawing == Drawing::kNotice) {
      shown_.Fill(0, 0, shown_.Rows() - 1, shown_.Columns() - 1, ' ', kStandardColour);
      shown_.PutText(0, 0, gate_.Notice(), kStandardColour);
      shown_.SetCursor(1, 0);
      shown_.SetShape(CursorShape::kHidden);
    }
    // The marks can go although no row was copied: once the notice has been up, the gate next
    // answers with the whole screen.
    screen.MarkPresented();
    return;
  }
  const bool whole = drawing == Drawing::kWholeScreen;
  if (whole) shown_.Fill(0, 0, shown_.Rows() - 1, shown_.Columns() - 1, ' ', kStandardColour);
  // The smaller size wins: a 50 x 132 model on a device cut to 30 x 100 shows its top left part.
  for (int row = 0; row < screen.Rows() && row < shown_.Rows(); ++row) {
    if (!whole && !screen.RowDirty(row)) continue;
    for (int column = 0; column < screen.Columns() && column < shown_.Columns(); ++column) {
      const Cell& cell = screen.At(row, column);
      shown_.Put(row, column, cell.byte, cell.attribute);
    }
  }
  shown_.SetCursor(screen.CursorRow(), screen.CursorColumn());
  shown_.SetShape(screen.Shape());
  screen.MarkPresented();
}

ReadResult MemoryBackend::Read(int timeout_ms) {
  // Chunks stand for keys pressed apart from each other: a wait with a time limit (the escape wait, or a
  // look at scripted input) sees nothing between two of them.
  if (timeout_ms >= 0) return {ReadStatus::kTimeout, {}};
  if (script_.empty()) return {ReadStatus::kEnd, {}};
  Step step = std::move(script_.front());
  // Removed before its action runs, so RemainingInput no longer counts it.
  script_.pop_front();
  if (step.action) {
    step.action();
    return {ReadStatus::kInterrupted, {}};
  }
  if (step.bytes.empty()) return {ReadStatus::kTimeout, {}};
  return {ReadStatus::kBytes, std::move(step.bytes)};
}

}  // namespace tambrix::console
