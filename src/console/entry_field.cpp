/*
 * Edits the text of a variable in a buffer of fixed length and runs a list of such fields until a
 * key ends the entry. SetFocus loads the buffer and remembers the original value, so it comes
 * before any editing. ApplyKey turns a key into an edit or an exit state and returns what Show
 * must paint. Edits stay in the buffer until ReadField, on any exit but Escape, hands a changed
 * buffer to AssignBufferToVariable; Undo writes the original back instead. ReadModal passes the
 * exit state to NextFieldPosition to find the next field.
 */
#include "console/entry_field.h"

#include <algorithm>

namespace tambrix::console {

using namespace tambrix::value;

namespace {

constexpr int kScoreboardRow = 0;
constexpr int kScoreboardColumn = 60;

int Length(const EntryField& field) { return static_cast<int>(field.buffer.size()); }

// Positions are 1-based; callers make sure 1 <= p <= L.
char& At(EntryField& field, int p) { return field.buffer[static_cast<std::size_t>(p - 1)]; }
bool IsSpaceAt(EntryField& field, int p) { return At(field, p) == ' '; }

Value Read(const EntryField& field) { return field.binding.get ? field.binding.get() : Value(); }

void Write(EntryField& field, const Value& value) {
  if (field.binding.set) field.binding.set(value);
}

// The core of `right`, also used after typing. An empty buffer counts as standing at its end.
bool MoveRight(EntryField& field) {
  // type_out ends up true only when the cursor could not move. OverStrike and Insert finish with
  // this move, so ApplyKey can tell that no position is left.
  field.type_out = false;
  if (field.pos >= Length(field)) {
    field.type_out = true;
    return false;
  }
  ++field.pos;
  return true;
}

// The core of `left`.
bool MoveLeft(EntryField& field) {
  field.type_out = false;
  if (field.pos <= 1) {
    field.type_out = true;
    return false;
  }
  --field.pos;
  return true;
}

// Removes the byte at the cursor (pos) and lets a space in at the end, so the buffer keeps its length.
void DeleteUnderCursor(EntryField& field) {
  if (field.pos < 1 || field.pos > Length(field)) return;
  field.buffer.erase(static_cast<std::size_t>(field.pos - 1), 1);
  field.buffer.push_back(' ');
  field.changed = true;
}

}  // namespace

std::string FieldText(const Value& value) { return value.IsString() ? value.Str() : std::string(); }

EntryField CreateGet(Screen& screen, std::string_view name, VariableBinding binding) {
  EntryField field;
  field.row = screen.CursorRow();
  field.col = screen.CursorColumn();
  field.name = std::string(name);
  field.binding = std::move(binding);
  return field;
}

void DrawField(const EntryField& field, Screen& screen, Redraw what) {
  if (what != Redraw::kText && what != Redraw::kCursor) return;
  const CursorShape shape = screen.Shape();
  screen.SetShape(CursorShape::kHidden);
  const std::string text = field.has_focus ? field.buffer : FieldText(Read(field));
  if (what == Redraw::kText) {
    screen.PutText(field.row, field.col, text,
                   field.has_focus ? field.enhanced_colour : field.unselected_colour);
  }
  if (field.has_focus) {
    screen.SetCursor(field.row, field.col + field.pos - 1);
  } else {
    screen.SetCursor(field.row, field.col + static_cast<int>(text.size()));
  }
  screen.SetShape(shape);
}

void DrawScoreboard(Screen& screen, bool insert_mode) {
  screen.PutText(kScoreboardRow, kScoreboardColumn, insert_mode ? "Ins" : "   ", kStandardColour);
}

Redraw SetFocus(EntryField& field) {
  field.has_focus = true;
  // The length of this text is the field's length until focus is lost. A value that is not a
  // string, or is empty, gives length 0, and then no typed byte is stored.
  field.original = Read(field);
  field.buffer = FieldText(field.original);
  field.changed = false;
  field.type_out = false;
  field.pos = 1;
  return Redraw::kText;
}

Redraw KillFocus(EntryField& field) {
  field.has_focus = false;
  field.pos = 0;
  field.changed = false;
  field.type_out = false;
  field.buffer.clear();
  field.original = Value();
  return Redraw::kText;
}

Redraw Reset(EntryField& field) {
  field.buffer = FieldText(Read(field));
  field.pos = 1;
  field.type_out = false;
  return Redraw::kText;
}

Redraw Undo(EntryField& field) {
  // The write comes first because Reset reloads the buffer from the variable; the other way round
  // the buffer would show the value from before the undo.
  Write(field, field.original);
  Reset(field);
  field.changed = false;
  return Redraw::kText;
}

void AssignBufferToVariable(EntryField& field) {
  std::string text = field.buffer;
  // A buffer shorter than the value it was taken from keeps that value's tail.
  const std::string before = FieldText(field.original);
  if (text.size() < before.size()) text += before.substr(text.size());
  Write(field, Value(std::move(text)));
}

Redraw OverStrike(EntryField& field, std::uint8_t byte) {
  if (field.pos >= 1 && field.pos <= Length(field)) {
    At(field, field.pos) = static_cast<char>(byte);
    field.changed = true;
  }
  MoveRight(field);
  return Redraw::kText;
}

Redraw Insert(EntryField& field, std::uint8_t byte) {
  if (field.pos >= 1 && field.pos <= Length(field)) {
    // Inserting X at position 2 of "ABC" gives "AXBC", and dropping the last byte leaves "AXB".
    field.buffer.insert(static_cast<std::size_t>(field.pos - 1), 1, static_cast<char>(byte));
    field.buffer.pop_back();  // the last byte is pushed out
    field.changed = true;
  }
  MoveRight(field);
  return Redraw::kText;
}

Redraw Home(EntryField& field) {
  field.pos = 1;
  field.type_out = false;
  return Redraw::kCursor;
}

Redraw End(EntryField& field) {
  field.type_out = false;
  const int length = Length(field);
  if (length == 0) return Redraw::kCursor;
  // The target is the place just after the last non-space byte; End pressed again there goes to
  // the last position. With "AB   " (length 5) the cursor goes to 3, then to 5. A buffer of spaces
  // gives target 1.
  const std::size_t last = field.buffer.find_last_not_of(' ');
  const int used = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
  const int target = std::min(used + 1, length);
  field.pos = field.pos != target ? target : length;
  return Redraw::kCursor;
}

Redraw Left(EntryField& field) { return MoveLeft(field) ? Redraw::kCursor : Redraw::kNothing; }

Redraw Right(EntryField& field) { return MoveRight(field) ? Redraw::kCursor : Redraw::kNothing; }

Redraw WordRight(EntryField& field) {
  const int length = Length(field);
  if (field.pos >= length) {
    field.type_out = true;
    return Redraw::kNothing;
  }
  // Stops on the first non-space after a run of spaces: in "AB  CD" position 1 goes to 5. With no
  // later word q reaches length + 1 and is cut back to the last position.
  int q = field.pos + 1;
  while (q <= length) {
    if (IsSpaceAt(field, q)) {
      while (q <= length && IsSpaceAt(field, q)) ++q;
      break;
    }
    ++q;
  }
  field.pos = std::min(q, length);
  return Redraw::kCursor;
}

Redraw WordLeft(EntryField& field) {
  if (field.pos <= 1) {
    field.type_out = true;
    return Redraw::kNothing;
  }
  // From within a word this passes that word's start and stops at the start of the one before: in
  // "AB CD EF" position 8 goes to 4. With no space to the left the cursor goes to 1.
  int q = field.pos - 1;
  while (q > 0) {
    if (IsSpaceAt(field, q)) {
      while (q > 0 && IsSpaceAt(field, q)) --q;
      while (q > 0 && !IsSpaceAt(field, q)) --q;
      if (q > 0) ++q;
      break;
    }
    --q;
  }
  field.pos = std::max(q, 1);
  return Redraw::kCursor;
}

Redraw BackSpace(EntryField& field) {
  if (!MoveLeft(field)) return Redraw::kNothing;
  DeleteUnderCursor(field);
  return Redraw::kText;
}

Redraw Delete(EntryField& field) {
  DeleteUnderCursor(field);
  return Redraw::kText;
}

Redraw DelEnd(EntryField& field) {
  const int length = Length(field);
  if (length == 0) return Redraw::kNothing;
  // Works from the last byte back to the start, so the cursor ends where it was. In "ABCD" from
  // position 2 the buffer becomes "ABC ", "AB  " and then "A   ".
  const int start = field.pos;
  field.pos = length;
  DeleteUnderCursor(field);
  while (field.pos > start) {
    MoveLeft(field);
    DeleteUnderCursor(field);
  }
  return Redraw::kText;
}

Redraw DelWordRight(EntryField& field) {
  if (field.pos >= Length(field)) {
    field.type_out = true;
    return Redraw::kNothing;
  }
  field.type_out = false;
  // Each delete lets a space in at the end, so the loop ends within L steps.
  while (!IsSpaceAt(field, field.pos)) DeleteUnderCursor(field);
  // The space after the word goes too: "AB CD" from position 1 becomes "CD   ". On a space, only
  // that space is deleted.
  DeleteUnderCursor(field);
  return Redraw::kText;
}

Redraw DelWordLeft(EntryField& field) {
  if (Length(field) == 0) return Redraw::kNothing;
  if (!IsSpaceAt(field, field.pos)) {
    // At position 1 the byte at position 1 stands for the byte before it.
    const int before = field.pos > 1 ? field.pos - 1 : 1;
    if (IsSpaceAt(field, before)) {
      // In "AB CD" with the cursor on C, the space goes first and gives "ABCD "; the loop below
      // then takes B and A, leaving "CD   ".
      if (MoveLeft(field)) DeleteUnderCursor(field);
    } else {
      // From inside a word the cursor first goes to the space before the next word, so that the
      // bytes under and after it go too: "AB CD" from B becomes "CD   ".
      WordRight(field);
      MoveLeft(field);
    }
  }
  if (IsSpaceAt(field, field.pos)) DeleteUnderCursor(field);
  while (field.pos > 1 && !IsSpaceAt(field, field.pos - 1)) {
    MoveLeft(field);
    DeleteUnderCursor(field);
  }
  return Redraw::kText;
}

Redraw ApplyKey(EntryField& field, int code, bool& insert_mode) {
  switch (code) {
    case kKeyUp:
    case kKeyShiftTab:
      field.exit_state = kExitUp;
      return Redraw::kNothing;
    case kKeyDown:
    case kKeyTab:
      field.exit_state = kExitDown;
      return Redraw::kNothing;
    case kKeyEnter:
      field.exit_state = kExitEnter;
      return Redraw::kNothing;
    case kKeyEscape: {
      // Undo restores the variable before the exit state is set; ReadField then skips the
      // assignment for kExitEscape.
      const Redraw redraw = Undo(field);
      field.exit_state = kExitEscape;
      return redraw;
    }
    case kKeyPageUp:
    case kKeyPageDown:
    case kKeyCtrlEnd:
      field.exit_state = kExitWrite;
      return Redraw::kNothing;
    case kKeyCtrlHome:
      field.exit_state = kExitTop;
      return Redraw::kNothing;
    case kKeyInsert:
      insert_mode = !insert_mode;
      return Redraw::kScoreboard;
    case kKeyCtrlU:
      return Undo(field);
    case kKeyHome:
      return Home(field);
    case kKeyEnd:
      return End(field);
    case kKeyRight:
      return Right(field);
    case kKeyLeft:
      return Left(field);
    case kKeyCtrlRight:
      return WordRight(field);
    case kKeyCtrlLeft:
      return WordLeft(field);
    case kKeyBackspace:
      return BackSpace(field);
    case kKeyDelete:
      return Delete(field);
    case kKeyCtrlT:
      return DelWordRight(field);
    case kKeyCtrlY:
      return DelEnd(field);
    case kKeyCtrlBackspace:
      return DelWordLeft(field);
    default:
      break;
  }
  // Codes above 255, such as kKeyAltC, must not get through, as the cast to a byte would turn them
  // into other characters.
  const bool character = (code >= 32 && code <= 126) || (code >= 128 && code <= 255);
  if (!character) return Redraw::kNothing;
  const auto byte = static_cast<std::uint8_t>(code);
  const Redraw redraw = insert_mode ? Insert(field, byte) : OverStrike(field, byte);
  // Typing into the last position ends the entry (confirm is off).
  if (field.type_out) field.exit_state = kExitEnter;
  return redraw;
}

namespace {

void Show(const EntryField& field, Screen& screen, Redraw redraw, bool insert_mode) {
  if (redraw == Redraw::kScoreboard) {
    DrawScoreboard(screen, insert_mode);
  } else {
    DrawField(field, screen, redraw);
  }
}

// One reading pass of a field: focus, keys until an exit state, post-validation, loss of focus.
void ReadField(EntryField& field, EntryContext& context, CursorShape waiting_shape, bool& assigned) {
  Screen& screen = context.screen;
  // A field can be read more than once in an entry, and an exit state left from last time would
  // keep the key loop from running.
  field.exit_state = kExitNone;
  DrawField(field, screen, SetFocus(field));
  if (field.type_out) field.exit_state = kExitEnter;
  while (field.exit_state == kExitNone) {
    screen.SetShape(waiting_shape);
    const KeyEvent key = context.keys.Wait();
    screen.SetShape(CursorShape::kHidden);
    // Abandon does not return, so ApplyKey is not given this code.
    if (key.code == kKeyEndOfInput) context.keys.Abandon();
    const Redraw redraw = ApplyKey(field, key.code, context.insert_mode);
    Show(field, screen, redraw, context.insert_mode);
  }
  // Post-validation always accepts.
  if (field.exit_state != kExitEscape) {
    // An unchanged buffer is not written. This also keeps a value that is not a string from being
    // replaced by empty text, since no edit sets `changed` at length 0.
    if (field.changed) {
      AssignBufferToVariable(field);
      assigned = true;
    }
    DrawField(field, screen, Reset(field));
  }
  // Drawing without focus puts the cursor after the text, so its place is kept here and put back.
  const int row = screen.CursorRow();
  const int column = screen.CursorColumn();
  DrawField(field, screen, KillFocus(field));
  screen.SetCursor(row, column);
}

// The next field to read after field `position` stopped with `exit_state`, or 0 when the entry ends.
// Exit at the edges is off: moving before the first or past the last field bounces back.
int NextFieldPosition(int position, int exit_state, int count) {
  // With three fields, Enter in the third gives 0 and ends the entry, while Down there gives 3 and
  // the same field is read again.
  switch (exit_state) {
    case kExitEscape:
    case kExitWrite:
      return 0;
    case kExitEnter:
      return position + 1 > count ? 0 : position + 1;
    case kExitUp:
      return std::max(position - 1, 1);
    case kExitDown:
      return std::min(position + 1, count);
    case kExitTop:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

bool ReadModal(GetList& fields, EntryContext context) {
  Screen& screen = context.screen;
  if (fields.empty()) {
    screen.SetCursor(screen.Rows() - 2, 0);
    return false;
  }
  CallGuard level(context.calls, "READMODAL", 0);
  const CursorShape remembered = screen.Shape();
  // A cursor hidden by the caller is still shown while waiting for a key; the hidden shape is put
  // back at the end.
  const CursorShape waiting_shape = remembered == CursorShape::kHidden ? CursorShape::kNormal : remembered;
  screen.SetShape(CursorShape::kHidden);

  const int count = static_cast<int>(fields.size());
  bool assigned = false;
  for (int position = NextFieldPosition(0, kExitDown, count); position != 0;) {
    // This reference and `count` hold for the whole entry only if the binding's functions do not
    // add fields to the list or remove them.
    EntryField& field = fields[static_cast<std::size_t>(position - 1)];
    DrawScoreboard(screen, context.insert_mode);
    ReadField(field, context, waiting_shape, assigned);
    position = NextFieldPosition(position, field.exit_state, count);
  }

  screen.SetShape(remembered);
  screen.SetCursor(screen.Rows() - 2, 0);
  return assigned;
}

}  // namespace tambrix::console
