#pragma once
// The screen model: R x C cells of a character byte and a colour attribute, the cursor and its shape.
// It knows nothing of terminals; a backend shows it.
//
// Lines written at the bottom row (AddLineAtBottom) are queued and drawn only when the screen is next read
// or changed in any other way, so that of a long run of lines only those still on the screen are drawn.
// Every accessor sees the screen as if each line had been drawn at once; as reading may draw, the accessors
// of cells, cursor and changed rows are not const.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tambrix::console {

// Attributes: foreground in the low 4 bits, background in the high 4 bits, console numbering
// (blue-green-red in bits 0 to 2, +8 bright).
inline constexpr std::uint8_t kStandardColour = 0x07;  // W/N
inline constexpr std::uint8_t kEnhancedColour = 0x70;  // N/W, the entry field while edited
inline constexpr std::uint8_t kUnselectedColour = 0x70;  // N/W, the entry field otherwise
inline constexpr std::uint8_t kAlertColour = 0x4F;     // bright white on red
inline constexpr std::uint8_t kAlertSelectedColour = 0x1F;  // bright white on blue

enum class CursorShape { kHidden, kNormal };

struct Cell {
  std::uint8_t byte = ' ';
  std::uint8_t attribute = kStandardColour;
  bool operator==(const Cell&) const = default;
};

// A saved rectangle, to be put back by Restore.
struct SavedRegion {
  int top = 0, left = 0, bottom = -1, right = -1;
  std::vector<Cell> cells;
};

class Screen {
 public:
  Screen(int rows, int columns);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

  const Cell& At(int row, int column);
  // Writes one cell; positions off the screen are ignored.
  void Put(int row, int column, std::uint8_t byte, std::uint8_t attribute);
  // Writes the bytes from (row, column) rightwards, cut at the right edge; no control byte is interpreted.
  void PutText(int row, int column, std::string_view bytes, std::uint8_t attribute);
  // Fills the rectangle (inclusive corners, cut to the screen).
  void Fill(int top, int left, int bottom, int right, std::uint8_t byte, std::uint8_t attribute);
  // Moves rows top..bottom of the whole width up by `count`, blanking the rows that come in at the bottom.
  void ScrollUp(int count);
  // The console's line output at the bottom row: a new row (the screen scrolls up by one), then `text` from
  // column 0 in the standard colour, a new row each time the right edge is passed; the cursor ends on the
  // bottom row after the text. `text` holds no byte the text writer acts on (CR, LF, BS, BEL). Returns false,
  // doing nothing, when the cursor is above the bottom row.
  bool AddLineAtBottom(std::string_view text) {
    return AddLinesAtBottom(1, [text](std::size_t) { return text; });
  }

  // AddLineAtBottom of `count` lines in turn, line i being `text_of(i)`; false, doing nothing, when the
  // cursor is above the bottom row.
  template <typename TextOf>
  bool AddLinesAtBottom(std::size_t count, TextOf text_of) {
    if (!TakesLinesAtBottom()) return false;
    for (std::size_t i = 0; i < count; ++i) Queue(text_of(i));
    return true;
  }
  // AddLineAtBottom of `count` lines given joined, each after its CR LF, none of them holding a byte the text
  // writer acts on, and each narrower than the screen so that they are kept small: queued as one, which
  // scrolls the screen by `count` rows. False, doing nothing, when the cursor is above the bottom row.
  bool AddJoinedLinesAtBottom(std::string_view joined, int count);
  // Whether AddLineAtBottom takes a line now: the cursor stands on the bottom row. It then takes every
  // further line until the screen is changed in another way.
  bool TakesLinesAtBottom() const {
    // Once a line is queued the cursor stands on the bottom row, so only the first one needs to look.
    return queued_count_ != 0 || cursor_row_ >= rows_ - 1;
  }

  SavedRegion Save(int top, int left, int bottom, int right);
  void Restore(const SavedRegion& region);

  // The stored cursor position; it may lie beyond the right edge or below the bottom.
  int CursorRow() {
    DrawQueuedLines();
    return cursor_row_;
  }
  int CursorColumn() {
    DrawQueuedLines();
    return cursor_column_;
  }
  void SetCursor(int row, int column) {
    DrawQueuedLines();
    cursor_row_ = row;
    cursor_column_ = column;
  }
  CursorShape Shape() const { return shape_; }
  void SetShape(CursorShape shape) { shape_ = shape; }

  // Rows touched since the last MarkPresented; a backend redraws only these.
  bool RowDirty(int row) {
    DrawQueuedLines();
    return dirty_[static_cast<std::size_t>(row)] != 0;
  }
  bool AnyDirty() {
    DrawQueuedLines();
    return any_dirty_;
  }
  void MarkPresented();

  // Where text that follows everything on the screen starts: the row below the lowest row that shows
  // anything (a cell other than a space or byte 0 on black) and below the cursor's row when the cursor
  // stands past column 0 (a cursor below the bottom counts as on it). Rows() when that lies past the bottom
  // row; 0 on a blank screen with the cursor at column 0 of row 0.
  int FreeRowBelow();

  // The bytes of one row, for tests and diagnostics.
  std::string_view RowText(int row);

 private:
  // A slot that a long line made larger than this gives the room back when a shorter line takes it, so one
  // long line does not hold memory for the rest of the run.
  static constexpr std::size_t kSlotRoomKept = 4096;
  // A queued line: the first `length` bytes of `bytes`, and the rows it scrolls the screen by. `bytes` is room
  // reused from line to line, so queueing a line costs one copy and no allocation.
  struct QueuedLine {
    std::string bytes;
    std::size_t length = 0;
    int scrolls = 0;
    bool joined = false;  // `scrolls` lines, each after its CR LF, each narrower than the screen
  };
  void DrawQueuedLines() {
    if (queued_count_ != 0) DrawQueue();
  }
  void DrawQueue();
  // Inline: every line of a long document passes here.
  void Queue(std::string_view text) {
    QueuedLine& slot = queue_[static_cast<std::size_t>(queue_next_)];
    // Nearly every line is narrower than the screen and fits the room its slot has. Everything else is left to
    // QueueUncommon, so that this path keeps nothing across a call and the copy is its last step.
    const std::size_t size = text.size();
    const std::size_t room = slot.bytes.size();
    if (size >= static_cast<std::size_t>(columns_) || size > room || room > kSlotRoomKept) {
      QueueUncommon(slot, text);
      return;
    }
    slot.length = size;
    slot.scrolls = 1;
    slot.joined = false;
    if (++queue_next_ == rows_) queue_next_ = 0;
    if (queued_count_ < rows_) ++queued_count_;
    if (size != 0) std::memcpy(slot.bytes.data(), text.data(), size);
  }
  void QueueUncommon(QueuedLine& slot, std::string_view text);
  // The slot's room made to hold `size` bytes, given back when a long line had made it large.
  static void MakeRoom(QueuedLine& slot, std::size_t size);
  void NextSlot() {
    if (++queue_next_ == rows_) queue_next_ = 0;
    if (queued_count_ < rows_) ++queued_count_;
  }
  void DrawLineAtBottom(std::string_view text);
  // The drawing primitives, on the cells as they are held.
  void PlaceText(int row, int column, std::string_view bytes, std::uint8_t attribute);
  void ScrollRows(int count);
  void Touch(int row);
  // Rows are kept as a ring, so scrolling moves an index instead of every cell.
  std::size_t RowStart(int row) const {
    return static_cast<std::size_t>((row + top_) % rows_) * static_cast<std::size_t>(columns_);
  }

  int rows_;
  int columns_;
  std::vector<Cell> cells_;
  std::vector<char> row_text_;  // the byte of every cell, kept beside the cells for RowText
  std::vector<std::uint8_t> dirty_;
  bool any_dirty_ = true;
  int top_ = 0;  // the stored row that shows as row 0
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  CursorShape shape_ = CursorShape::kNormal;
  // The newest queued lines, a ring of rows_ slots: every line scrolls the screen by at least one row, so of
  // any run of lines only the last rows_ can still show. queued_count_ lines end just before queue_next_.
  std::vector<QueuedLine> queue_;
  int queue_next_ = 0;
  int queued_count_ = 0;
};

}  // namespace tambrix::console
