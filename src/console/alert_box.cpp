/*
 * Shows an alert with its buttons and waits for a key that settles the answer. Show draws a framed
 * box where the screen has room for one and otherwise writes the alert as a line of text. For the
 * box, LayOutAlert wraps the text and fixes every position once; the drawing and the mouse test
 * both work from that one layout, so a click lands on what is seen. ChooseByKey then turns each
 * key into a move of the highlight or an answer. Answers count the buttons from 1, Escape gives 0,
 * and a negative answer means that none is given yet.
 */
#include "console/alert_box.h"

#include <algorithm>
#include <cctype>

namespace tambrix::console {

using namespace tambrix::value;

namespace {

// The single-line frame, as code page 437 draws it.
constexpr std::uint8_t kFrameTopLeft = 0xDA;
constexpr std::uint8_t kFrameTopRight = 0xBF;
constexpr std::uint8_t kFrameBottomLeft = 0xC0;
constexpr std::uint8_t kFrameBottomRight = 0xD9;
constexpr std::uint8_t kFrameHorizontal = 0xC4;
constexpr std::uint8_t kFrameVertical = 0xB3;

// A box needs its frame, a blank row and the button row: 4 rows and columns beyond the text.
constexpr int kBoxMargin = 4;

// Bytes from 128 up compare as they stand, so the locale cannot fold them onto other letters.
int Upper(unsigned char byte) { return byte < 128 ? std::toupper(byte) : byte; }

// The first button whose first character is `code` when both are taken in upper case, counting from 1;
// 0 when none is.
int ButtonForLetter(int code, const std::vector<std::string>& buttons) {
  // The cast to one byte below would fold a larger code onto a letter: 321 would become 65, an
  // 'A'.
  if (code < 32 || code > 255) return 0;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (!buttons[i].empty() &&
        Upper(static_cast<unsigned char>(buttons[i][0])) == Upper(static_cast<unsigned char>(code))) {
      return static_cast<int>(i + 1);
    }
  }
  return 0;
}

// Where button `index` starts (its leading space), on the button row.
int ButtonColumn(const AlertLayout& layout, const std::vector<std::string>& buttons, std::size_t index) {
  int column = layout.first_button_column;
  // A button is drawn as its text with a space on either side, and two blank columns follow it:
  // after "Quit" at column 36 the next one starts at 44.
  for (std::size_t i = 0; i < index; ++i) column += static_cast<int>(buttons[i].size()) + 4;
  return column;
}

}  // namespace

// Breaks at the last space within the default width; a line without one may grow to the full
// width, and is cut there if it still has no space. With 12 columns the widths are 6 and 8: "ab
// cdefg" gives "ab" and "cdefg", while "abcdefghij" gives "abcdefgh" and "ij".
std::vector<std::string> BreakAlertLines(std::string_view text, int columns) {
  // At least 1, since a cut at width 0 would take no byte and the loop below would not end.
  const int max_width = std::max(columns - kBoxMargin, 1);
  const int default_width = std::max(3 * (columns - kBoxMargin) / 4, 1);
  std::vector<std::string> lines;
  std::string line;
  int s1 = -1;  // the last space met while the width was at most default_width
  int s2 = -1;  // the first space met while the width was above default_width and at most max_width
  bool ended_by_break = false;  // the last line ended at a wrap, not at a line feed
  // Takes its text by value because it clears `line`, which callers pass.
  auto end_line = [&](std::string finished) {
    lines.push_back(std::move(finished));
    line.clear();
    s1 = s2 = -1;
  };

  std::size_t i = 0;
  while (i < text.size()) {
    const char byte = text[i] == ';' ? '\n' : text[i];
    if (byte == '\n') {
      end_line(line);
      ended_by_break = false;
      ++i;
      continue;
    }
    const int width = static_cast<int>(line.size());
    if (byte == ' ') {
      if (width <= default_width) {
        s1 = width;
      } else if (width <= max_width && s2 < 0) {
        s2 = width;
      }
    }
    line.push_back(byte);
    // A line holds consecutive bytes of the text, so a position in the line maps straight back to
    // one in the text.
    const std::size_t line_start = i - static_cast<std::size_t>(width);
    if (s1 >= 0 && width + 1 > default_width) {
      // Resume after the space the line breaks at; it is dropped.
      i = line_start + static_cast<std::size_t>(s1) + 1;
      end_line(line.substr(0, static_cast<std::size_t>(s1)));
      ended_by_break = true;
    } else if (width + 1 > max_width) {
      if (s2 >= 0) {
        i = line_start + static_cast<std::size_t>(s2) + 1;
        end_line(line.substr(0, static_cast<std::size_t>(s2)));
      } else {
        // The byte just added starts the next line.
        end_line(line.substr(0, static_cast<std::size_t>(width)));
      }
      ended_by_break = true;
    } else {
      ++i;
    }
  }
  // A line feed at the end leaves an empty last line, and an empty text gives one empty line; a
  // wrap whose dropped space was the last byte adds nothing.
  if (!line.empty() || !ended_by_break || lines.empty()) lines.push_back(line);
  return lines;
}

bool AlertNeedsPlainForm(int rows, int columns) { return rows <= kBoxMargin || columns <= kBoxMargin; }

// With 25 rows, 80 columns, the text "Not ready" and the button "Quit", the inner width is 9 + 4 =
// 13, the box spans rows 10 to 14 and columns 31 to 47, and the button starts at column 36 of row
// 13.
AlertLayout LayOutAlert(std::string_view text, const std::vector<std::string>& buttons, int rows, int columns) {
  AlertLayout layout;
  const int max_width = std::max(columns - kBoxMargin, 1);
  const int default_width = std::max(3 * (columns - kBoxMargin) / 4, 1);
  layout.lines = BreakAlertLines(text, columns);

  int widest = 0;
  for (const std::string& line : layout.lines) widest = std::max(widest, static_cast<int>(line.size()));
  if (layout.lines.size() == 1 && widest < default_width) widest += std::min(4, default_width - widest);

  long span = 0;
  for (const std::string& button : buttons) span += static_cast<long>(button.size()) + 4;
  layout.button_span = static_cast<int>(std::min<long>(span, max_width));
  layout.inner_width = std::max(layout.button_span, widest);

  // Lines that do not fit the rows are dropped from the end, though the width above still allows
  // for them.
  const int line_count = std::min(static_cast<int>(layout.lines.size()), std::max(rows - kBoxMargin, 0));
  layout.lines.resize(static_cast<std::size_t>(line_count));

  layout.top = (rows - kBoxMargin - line_count) / 2;
  layout.left = (columns - kBoxMargin - layout.inner_width) / 2;
  layout.bottom = layout.top + line_count + 3;
  layout.right = layout.left + layout.inner_width + 3;
  layout.first_button_column = layout.left + (layout.inner_width - layout.button_span) / 2 + 3;
  return layout;
}

AlertBox::AlertBox(Screen& screen, KeyInput& keys, Flusher flush, TextWriter write_text)
    : screen_(screen), keys_(keys), flush_(std::move(flush)), write_text_(std::move(write_text)) {}

void AlertBox::Flush() {
  if (flush_) flush_();
}

int AlertBox::Show(std::string_view text, const std::vector<std::string>& buttons) {
  if (AlertNeedsPlainForm(screen_.Rows(), screen_.Columns())) return ShowPlain(text, buttons);
  return ShowBox(text, buttons);
}

// Returns whether the highlight moved, which tells the caller to redraw the buttons. A letter or a
// click answers at once and leaves the highlight where it was. Without buttons, Enter, Space and
// the arrows do nothing.
bool ChooseByKey(AlertChoice& choice, const KeyEvent& key, const AlertLayout& layout,
                 const std::vector<std::string>& buttons) {
  const int count = static_cast<int>(buttons.size());
  const int previous = choice.current;
  switch (key.code) {
    case kKeyEnter:
    case kKeySpace:
      if (count > 0) choice.answer = choice.current + 1;
      break;
    case kKeyEscape:
      choice.answer = 0;
      break;
    case kKeyLeft:
    case kKeyShiftTab:
      if (count > 0) choice.current = choice.current == 0 ? count - 1 : choice.current - 1;
      break;
    case kKeyRight:
    case kKeyTab:
      if (count > 0) choice.current = choice.current == count - 1 ? 0 : choice.current + 1;
      break;
    case kKeyMouseLeft:
      if (key.row != layout.bottom - 1) break;
      for (std::size_t i = 0; i < buttons.size(); ++i) {
        const int first = ButtonColumn(layout, buttons, i) + 1;
        // Only the button's text can be clicked, not the spaces around it. A button wholly beyond
        // the frame gets a last column below its first, so no click matches it.
        const int last = std::min(first + static_cast<int>(buttons[i].size()), layout.right) - 1;
        if (key.column >= first && key.column <= last) {
          choice.answer = static_cast<int>(i) + 1;
          break;
        }
      }
      break;
    default:
      if (const int chosen = ButtonForLetter(key.code, buttons); chosen != 0) choice.answer = chosen;
      break;
  }
  return choice.current != previous;
}

// The end of input counts as choosing the button spelled exactly "Quit", wherever it stands among
// the buttons.
int AlertBox::QuitAnswer(const std::vector<std::string>& buttons) {
  const auto quit = std::find(buttons.begin(), buttons.end(), "Quit");
  if (quit == buttons.end()) keys_.Abandon();
  return static_cast<int>(quit - buttons.begin()) + 1;
}

// Draws every button again, so that the one highlighted before gets its ordinary colour back.
void AlertBox::DrawButtons(const AlertLayout& layout, const std::vector<std::string>& buttons, int current) {
  // Buttons wider than the box are cut at its frame, so that the restore puts back every cell touched.
  const int row = layout.bottom - 1;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const std::uint8_t colour = static_cast<int>(i) == current ? kAlertSelectedColour : kAlertColour;
    const std::string drawn = " " + buttons[i] + " ";
    const int start = ButtonColumn(layout, buttons, i);
    for (std::size_t k = 0; k < drawn.size(); ++k) {
      const int column = start + static_cast<int>(k);
      if (column >= layout.right) return;
      screen_.Put(row, column, static_cast<std::uint8_t>(drawn[k]), colour);
    }
  }
}

int AlertBox::ShowBox(std::string_view text, const std::vector<std::string>& buttons) {
  const AlertLayout layout = LayOutAlert(text, buttons, screen_.Rows(), screen_.Columns());
  // Put back on every way out, also when a cancel or the end of scripted input unwinds from the key wait.
  struct Restorer {
    // Must stay the first member: the initialisers of the cursor and shape below read the screen
    // through it.
    Screen& screen;
    SavedRegion saved;
    int row = screen.CursorRow();
    int column = screen.CursorColumn();
    CursorShape shape = screen.Shape();
    ~Restorer() {
      screen.Restore(saved);
      screen.SetCursor(row, column);
      screen.SetShape(shape);
    }
  } restorer{screen_, screen_.Save(layout.top, layout.left, layout.bottom, layout.right)};
  // Hidden only after the restorer has noted the old shape; the other way round, the cursor would
  // stay hidden after the alert.
  screen_.SetShape(CursorShape::kHidden);

  screen_.Fill(layout.top, layout.left, layout.bottom, layout.right, ' ', kAlertColour);
  screen_.Fill(layout.top, layout.left, layout.top, layout.right, kFrameHorizontal, kAlertColour);
  screen_.Fill(layout.bottom, layout.left, layout.bottom, layout.right, kFrameHorizontal, kAlertColour);
  screen_.Fill(layout.top, layout.left, layout.bottom, layout.left, kFrameVertical, kAlertColour);
  screen_.Fill(layout.top, layout.right, layout.bottom, layout.right, kFrameVertical, kAlertColour);
  // The corners go last, since the horizontal and vertical edges have both painted those cells.
  screen_.Put(layout.top, layout.left, kFrameTopLeft, kAlertColour);
  screen_.Put(layout.top, layout.right, kFrameTopRight, kAlertColour);
  screen_.Put(layout.bottom, layout.left, kFrameBottomLeft, kAlertColour);
  screen_.Put(layout.bottom, layout.right, kFrameBottomRight, kAlertColour);

  for (std::size_t k = 0; k < layout.lines.size(); ++k) {
    const std::string& line = layout.lines[k];
    // Centred, with an odd column left over going to the left side; a line of the full inner width
    // starts at left + 2 and keeps a blank column before each frame side.
    const int column = layout.left + 2 + (layout.inner_width + 1 - static_cast<int>(line.size())) / 2;
    screen_.PutText(layout.top + 1 + static_cast<int>(k), column, line, kAlertColour);
  }

  AlertChoice choice;
  DrawButtons(layout, buttons, choice.current);
  while (choice.answer < 0) {
    const KeyEvent key = keys_.Wait();
    if (key.code == kKeyEndOfInput) return QuitAnswer(buttons);
    if (ChooseByKey(choice, key, layout, buttons)) DrawButtons(layout, buttons, choice.current);
  }
  return choice.answer;
}

// Writes the text and the buttons as one prompt: "Not ready;Retry?" with Quit and Default ends in
// "Retry? (Quit, Default) " on its second line. No button is highlighted here, so a choice is made
// by a button's first letter, and other keys are passed over until Escape or the end of input.
int AlertBox::ShowPlain(std::string_view text, const std::vector<std::string>& buttons) {
  std::string plain;
  for (const char byte : text) {
    if (byte == ';' || byte == '\n') {
      plain += "\r\n";
    } else {
      plain.push_back(byte);
    }
  }
  plain += " (";
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (i > 0) plain += ", ";
    plain += buttons[i];
  }
  plain += ") ";
  if (write_text_) write_text_(plain);

  for (;;) {
    const KeyEvent key = keys_.Wait();
    if (key.code == kKeyEscape) return 0;
    if (key.code == kKeyEndOfInput) return QuitAnswer(buttons);
    if (const int chosen = ButtonForLetter(key.code, buttons); chosen != 0) {
      // Echoes the key as typed, not in upper case; a match means the code lies in 32 to 255 and
      // fits one byte.
      if (write_text_) write_text_(std::string(1, static_cast<char>(key.code)));
      return chosen;
    }
  }
}

}  // namespace tambrix::console
