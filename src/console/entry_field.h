#pragma once
// The one-line entry field of the file-name prompt and the reading of a list of such fields.
//
// An EntryField is plain state. The editing operations below change only that state (and, for undo, reset
// and AssignBufferToVariable, the bound variable) and say what must be redrawn; DrawField puts the field on
// a Screen. ReadModal joins them to a KeyInput: it is the only function here that waits for keys.
//
// The console layer cannot see the memory variables of the table layer, so a field reaches its variable
// through a VariableBinding that the caller builds (a field of the current table of that name first,
// else the memory variable). The binding must stay valid for as long as the field is used.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "value/faults.h"
#include "value/value.h"

namespace tambrix::console {

struct VariableBinding {
  std::function<value::Value()> get;
  std::function<void(const value::Value&)> set;
};

// Why editing of a field stopped.
enum ExitState : int {
  kExitNone = 0,
  kExitUp = 1,
  kExitDown = 2,
  kExitTop = 3,
  kExitEnter = 5,
  kExitWrite = 6,
  kExitEscape = 7,
};

struct EntryField {
  int row = 0;
  int col = 0;
  std::string name;  // the variable's name as given to CreateGet
  VariableBinding binding;
  std::uint8_t unselected_colour = kUnselectedColour;
  std::uint8_t enhanced_colour = kEnhancedColour;
  bool has_focus = false;
  std::string buffer;  // the text under edit, L bytes; positions 1..L
  int pos = 0;         // 1..L with focus (1 when L is 0), 0 without
  value::Value original;  // the variable's value when the field last gained focus
  bool changed = false;
  bool type_out = false;
  int exit_state = kExitNone;
};

// The program's list of entry fields.
using GetList = std::vector<EntryField>;

// What an operation leaves to be drawn.
enum class Redraw { kNothing, kCursor, kText, kScoreboard };

// The bytes a field shows for a value: the bytes of a string, nothing for any other kind.
std::string FieldText(const value::Value& value);

// `__GET`: a field at the screen's cursor, bound to `name` through `binding`, with the colours in force.
EntryField CreateGet(Screen& screen, std::string_view name, VariableBinding binding);

// `display`: draws the text (unless `what` is kCursor) and places the cursor; the cursor shape is
// hidden while drawing and put back afterwards. kNothing and kScoreboard draw nothing.
void DrawField(const EntryField& field, Screen& screen, Redraw what = Redraw::kText);

// The insert-mode indicator, "Ins" or three spaces, at row 0 column 60; the cursor does not move.
void DrawScoreboard(Screen& screen, bool insert_mode);

// Focus and the variable. Each returns what must be redrawn.
Redraw SetFocus(EntryField& field);
Redraw KillFocus(EntryField& field);
Redraw Reset(EntryField& field);
Redraw Undo(EntryField& field);
// The buffer into the bound variable; a buffer shorter than the value it was taken from keeps that value's
// tail.
void AssignBufferToVariable(EntryField& field);

// Editing operations on a field with focus.
Redraw OverStrike(EntryField& field, std::uint8_t byte);
Redraw Insert(EntryField& field, std::uint8_t byte);
Redraw Home(EntryField& field);
Redraw End(EntryField& field);
Redraw Left(EntryField& field);
Redraw Right(EntryField& field);
Redraw WordLeft(EntryField& field);
Redraw WordRight(EntryField& field);
Redraw BackSpace(EntryField& field);
Redraw Delete(EntryField& field);
Redraw DelEnd(EntryField& field);
Redraw DelWordLeft(EntryField& field);
Redraw DelWordRight(EntryField& field);

// Applies one key code to a field with focus: an editing operation, an exit state, or the Insert key's
// toggle of `insert_mode` (answered with kScoreboard). Keys without an action are ignored.
Redraw ApplyKey(EntryField& field, int code, bool& insert_mode);

// What READMODAL needs of the console. `insert_mode` is the console's own setting and keeps its state
// from one entry to the next.
struct EntryContext {
  Screen& screen;
  KeyInput& keys;
  bool& insert_mode;
  value::CallStack& calls;
};

// `READMODAL`: reads the fields of `fields` until a key ends the entry; returns whether any field assigned
// its variable. While it reads, the call level "READMODAL" (line 0) is active, so that a cancel at a key
// wait reports it. At the end the cursor shape is put back and the cursor stands at row R-2, column 0.
// When scripted input ends at a key wait, the context's KeyInput::Abandon ends the program.
bool ReadModal(GetList& fields, EntryContext context);

}  // namespace tambrix::console
