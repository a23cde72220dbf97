#include "console/console.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "console/cancel_report.h"
#include "console/cancel_request.h"
#include "console/ordinary_run.h"
#include "value/termination.h"

namespace tambrix::console {

using namespace tambrix::value;

namespace {

constexpr auto kPresentInterval = std::chrono::milliseconds(50);
// The escape wait: a lone Esc is told from the start of a sequence by this much silence.
constexpr int kEscapeWaitMs = 50;
constexpr int kOperationsPerClockCheck = 512;

// The key wait skips bytes that mean nothing here and function keys, which have no action.
bool ActsOn(const KeyEvent& key) { return key.code != kKeyNone && key.code != kKeyFunction; }

}  // namespace

Console::Console(Backend& backend, FileSystem& files)
    : backend_(backend), screen_(backend.Rows(), backend.Columns()), alternate_(files) {
  screen_.SetCursor(backend.StartRow(), backend.StartColumn());
}

Console::~Console() = default;

Faults& Console::RequireFaults() {
  if (faults_ == nullptr) throw std::logic_error("the console needs Faults before it can raise");
  return *faults_;
}

void Console::Present() {
  backend_.Present(screen_);
  last_present_ = std::chrono::steady_clock::now();
}

void Console::MaybePresent(int operations) {
  // Reading the clock costs more than most screen operations, so only every few of them look at it.
  operations_since_clock_ += operations;
  // Output that stops after, say, 300 operations stays undrawn until a later operation reaches the
  // count or a caller such as Flush shows it.
  if (operations_since_clock_ < kOperationsPerClockCheck) return;
  operations_since_clock_ = 0;
  if (std::chrono::steady_clock::now() - last_present_ >= kPresentInterval) Present();
}

void Console::ClearScreen() {
  screen_.Fill(0, 0, screen_.Rows() - 1, screen_.Columns() - 1, ' ', kStandardColour);
  screen_.SetCursor(0, 0);
  MaybePresent();
}

void Console::SetPos(int row, int column) {
  screen_.SetCursor(row, column);
  MaybePresent();
}

void Console::WriteText(std::string_view bytes) {
  const int bottom = screen_.Rows() - 1;
  const int right = screen_.Columns() - 1;
  // The stored cursor may lie past the edge, as DevOut can leave it: column 95 on an 80-column
  // screen becomes 79 here.
  int row = std::clamp(screen_.CursorRow(), 0, bottom);
  int column = std::clamp(screen_.CursorColumn(), 0, right);
  auto next_row = [&] {
    column = 0;
    if (++row > bottom) {
      screen_.ScrollUp(row - bottom);
      row = bottom;
    }
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    switch (byte) {
      case '\r':
        column = 0;
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
          ++i;
          next_row();
        }
        break;
      // A lone LF also goes to column 0, because next_row resets the column, so it acts just like
      // CR LF.
      case '\n':
        next_row();
        break;
      case '\b':
        // At column 0 the step back goes to the right edge of the row above; at the top left
        // corner nothing is erased.
        if (column > 0 || row > 0) {
          if (column > 0) {
            --column;
          } else {
            --row;
            column = right;
          }
          screen_.Put(row, column, ' ', kStandardColour);
        }
        break;
      case '\a':
        // Bell shows the screen, and the position so far is held only in `row` and `column`, so it
        // has to be stored first.
        screen_.SetCursor(row, column);
        Bell();
        break;
      default: {
        // A run of ordinary bytes goes onto the row at once, up to the right edge.
        const std::size_t room = static_cast<std::size_t>(right - column + 1);
        // OrdinaryRun has to return at least 1 here, so it must stop only at bytes that have a
        // case above. With 0, the step of `i` below would come back to the same byte for ever.
        const std::size_t length = OrdinaryRun(bytes.substr(i, room));
        screen_.PutText(row, column, bytes.substr(i, length), kStandardColour);
        column += static_cast<int>(length);
        i += length - 1;
        // The wrap comes as soon as the row is full, not with the next byte: 80 bytes from column
        // 0 of an 80-column row, then CR LF, leave an empty row.
        if (column > right) next_row();
        break;
      }
    }
  }
  screen_.SetCursor(row, column);
  MaybePresent();
}

void Console::QOut(std::string_view text) {
  if (faults_ != nullptr) CheckTermination(*faults_);
  ShowLine(text, OrdinaryRun(text) == text.size());
  alternate_.AppendLine(text);
  alternate_.WriteOutWhenFull();
}

void Console::QOut(const LineBlock& block) {
  if (faults_ != nullptr) CheckTermination(*faults_);
  const std::vector<LineBlock::Line>& lines = block.Lines();
  // The lines are queued together or shown one by one. AddLinesAtBottom must add nothing when it
  // returns false, since the loop below then shows each line from the first.
  if (block.AllOrdinary() &&
      screen_.AddLinesAtBottom(lines.size(), [&](std::size_t i) -> std::string_view { return lines[i].text; })) {
    MaybePresent(block.ScreenOperations());
  } else {
    for (const LineBlock::Line& line : lines) ShowLine(line.text, line.ordinary);
  }
  alternate_.Append(block.Joined());
  alternate_.WriteOutWhenFull();
}

bool Console::TakesWithoutWrite(const LineBlock& block) const {
  // Reaching the limit already counts as full: with 65,000 bytes held, a block of 536 makes 65,536
  // and the answer is false. A block the file does not take adds 0.
  return alternate_.HasRoomFor(alternate_.Takes() ? block.Joined().size() : 0);
}

std::size_t Console::QOutLines(const LineRun& run) {
  const std::size_t count = run.Count();
  // As QOut, which looks at the flag once the console can raise; nothing here can raise or draw.
  const bool looks = faults_ != nullptr;
  std::size_t output = 0;
  while (output < count && !(looks && TerminationPending())) ++output;
  const auto rows = static_cast<std::size_t>(screen_.Rows());
  if (run.AllOrdinary() && run.Widest() < static_cast<std::size_t>(screen_.Columns())) {
    // Of more lines than the screen has rows, the earlier ones are scrolled off by the later ones.
    const std::size_t first = output > rows ? output - rows : 0;
    if (screen_.AddJoinedLinesAtBottom(run.Joined(first, output), static_cast<int>(output - first))) {
      MaybePresent(run.ScreenOperations(output));
      alternate_.Append(run.Joined(0, output));
      alternate_.WriteOutWhenFull();
      return output;
    }
  }
  for (std::size_t i = 0; i < output; ++i) ShowLine(run.Text(i), run.Ordinary(i));
  alternate_.Append(run.Joined(0, output));
  alternate_.WriteOutWhenFull();
  return output;
}

bool Console::TakesWithoutWrite(const LineRun& run) const {
  return alternate_.HasRoomFor(alternate_.Takes() ? run.Joined().size() : 0);
}

void Console::ShowLine(std::string_view text, bool ordinary) {
  // A line of ordinary bytes at the bottom row is queued by the screen, which draws only those still on it
  // when it is next looked at; it counts as the same screen operations as drawing it here.
  if (ordinary && screen_.AddLineAtBottom(text)) {
    MaybePresent();
    if (!text.empty()) MaybePresent();
  } else {
    WriteText("\r\n");
    if (!text.empty()) WriteText(text);
  }
}

void Console::DevOut(std::string_view text) {
  const int row = screen_.CursorRow();
  const int column = screen_.CursorColumn();
  screen_.PutText(row, column, text, kStandardColour);
  // The sum is made in long and capped at 2 to the power of 30, so that it fits the cursor's int.
  // Text of 20 bytes at column 70 puts the cursor at 90, even where the row ends at 80.
  const long end = static_cast<long>(column) + static_cast<long>(text.size());
  screen_.SetCursor(row, static_cast<int>(std::min<long>(end, 1L << 30)));
  MaybePresent();
}

void Console::Flush() {
  // The screen comes first because WriteOut may raise, and the output so far is then already
  // visible.
  Present();
  alternate_.WriteOut();
}

void Console::Bell() {
  Present();
  backend_.Bell();
}

void Console::WriteStandardError(std::string_view text) {
  Flush();
  if (backend_.ErrorSharesScreen()) {
    WriteText(text);
    Present();
  } else {
    backend_.WriteError(text);
  }
}

void Console::Cancel(int status) {
  // This flushes the alternate file before the report is written, so a failed write is raised from
  // here and ProgramEnd is not reached.
  WriteStandardError(CancelReport(RequireFaults().Calls()));
  throw ProgramEnd{status};
}

void Console::Abandon() { Cancel(1); }

DecodedKey Console::TakeKey(bool more_may_follow) {
  const DecodedKey key = DecodeKey(pending_input_, more_may_follow, backend_.Input());
  // A length of 0 means no complete key yet: nothing is erased and the bytes wait for more. Alt+C
  // is taken off before the cancel.
  pending_input_.erase(0, key.length);
  if (key.event.code == kKeyAltC) Cancel(0);
  return key;
}

KeyEvent Console::Wait() {
  Flush();
  for (;;) {
    if (faults_ != nullptr) CheckTermination(*faults_);
    if (TakeCancelRequest()) Cancel(0);

    if (!pending_input_.empty()) {
      // Scripted input has no escape wait: whatever is not ready now is not part of the key.
      const DecodedKey key = TakeKey(!input_ended_);
      if (key.length > 0) {
        if (ActsOn(key.event)) return key.event;
        continue;
      }
    } else if (input_ended_) {
      return KeyEvent{kKeyEndOfInput, -1, -1};
    }

    const bool unfinished = !pending_input_.empty();
    const int timeout = !unfinished ? -1 : backend_.Input() == InputKind::kScripted ? 0 : kEscapeWaitMs;
    ReadResult read = backend_.Read(timeout);
    switch (read.status) {
      case ReadStatus::kBytes:
        pending_input_ += read.bytes;
        break;
      case ReadStatus::kTimeout: {
        const DecodedKey key = TakeKey(false);
        if (ActsOn(key.event)) return key.event;
        break;
      }
      case ReadStatus::kInterrupted:
        // A resize is one of the signals: the device shows the screen again at its new size.
        Present();
        break;
      case ReadStatus::kEnd:
        input_ended_ = true;
        break;
    }
  }
}

void Console::Restore() {
  if (restored_) return;
  restored_ = true;
  int row = screen_.FreeRowBelow();
  // A result equal to Rows() means that no row is free: on 25 rows, 25 scrolls the screen up by
  // one and the cursor goes to row 24.
  if (row == screen_.Rows()) {
    screen_.ScrollUp(1);
    --row;
  }
  screen_.SetCursor(row, 0);
  screen_.SetShape(CursorShape::kNormal);
  // The final cursor and shape have to reach the device before the backend puts its settings back.
  Present();
  backend_.Restore();
}

}  // namespace tambrix::console
