#include "console/key_decoder.h"

#include <array>
#include <charconv>
#include <vector>

#include "value/text_encoding.h"

namespace tambrix::console {

namespace {

constexpr unsigned char kEsc = 0x1B;
// A sequence longer than this is garbage; it is dropped rather than waited for.
constexpr std::size_t kLongestSequence = 32;

DecodedKey Key(std::size_t length, int code) { return {length, KeyEvent{code, -1, -1}}; }
DecodedKey Unfinished() { return {0, KeyEvent{}}; }

// The xterm modifier parameter is 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8); terminals that report keys in the
// CSI u form add Hyper 16, Meta 32 (Meta 8 is then Super) and the lock states Caps Lock 64, Num Lock 128.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;
constexpr int kLocks = 64 | 128;

// A key named by the final byte of a CSI or SS3 sequence, or by the number before "~", with its
// modifiers applied: Shift is ignored, Ctrl has its own codes for six keys, Alt and Meta mean nothing.
int Modified(int base, int modifiers) {
  if (base == kKeyFunction || base == kKeyNone) return base;
  if (modifiers & (kAlt | kMeta)) return kKeyNone;
  if (!(modifiers & kCtrl)) return base;
  switch (base) {
    case kKeyRight: return kKeyCtrlRight;
    case kKeyLeft: return kKeyCtrlLeft;
    case kKeyHome: return kKeyCtrlHome;
    case kKeyEnd: return kKeyCtrlEnd;
    case kKeyPageUp: return kKeyCtrlPageUp;
    case kKeyPageDown: return kKeyCtrlPageDown;
    default: return kKeyNone;
  }
}

// A key reported by the code it would send alone (the CSI u form, ESC [ code ; modifiers u, and xterm's
// modifyOtherKeys, ESC [ 27 ; modifiers ; code ~), with its modifiers applied as the key table has them:
// Shift is ignored except with Tab, Ctrl gives its codes with letters, [ \ ], Enter and Backspace, Alt acts
// only with C, and the lock states count for nothing.
int OtherKey(int code, int modifiers) {
  modifiers &= ~kLocks;
  if (modifiers & ~(kShift | kAlt | kCtrl)) return kKeyNone;
  const bool ctrl = (modifiers & kCtrl) != 0;
  if (modifiers & kAlt) return !ctrl && (code == 'c' || code == 'C') ? kKeyAltC : kKeyNone;
  switch (code) {
    case 0x7F: return ctrl ? kKeyCtrlBackspace : kKeyBackspace;
    case '\r': return ctrl ? kKeyCtrlEnter : kKeyEnter;
    case '\t': return ctrl ? kKeyNone : (modifiers & kShift) ? kKeyShiftTab : kKeyTab;
    case kEsc: return ctrl ? kKeyNone : kKeyEscape;
    default: break;
  }
  if (ctrl) {
    if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z')) return (code & 0x1F);
    if (code == '[' || code == '\\' || code == ']') return code - '[' + kKeyEscape;
    return kKeyNone;
  }
  if (code >= 0x20 && code <= 0x7E) return code;
  const int character = code > 0 ? value::CodePage437Byte(static_cast<char32_t>(code)) : -1;
  return character < 0 ? kKeyNone : character;
}

int FinalKey(char final) {
  switch (final) {
    case 'A': return kKeyUp;
    case 'B': return kKeyDown;
    case 'C': return kKeyRight;
    case 'D': return kKeyLeft;
    case 'H': return kKeyHome;
    case 'F': return kKeyEnd;
    case 'P': case 'Q': case 'R': case 'S': return kKeyFunction;
    default: return kKeyNone;
  }
}

int TildeKey(int number) {
  switch (number) {
    case 1: case 7: return kKeyHome;
    case 4: case 8: return kKeyEnd;
    case 2: return kKeyInsert;
    case 3: return kKeyDelete;
    case 5: return kKeyPageUp;
    case 6: return kKeyPageDown;
    default: return (number >= 11 && number <= 34) ? kKeyFunction : kKeyNone;
  }
}

std::vector<int> Parameters(std::string_view text) {
  std::vector<int> values;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    int value = -1;  // empty
    if (end > start) std::from_chars(text.data() + start, text.data() + end, value);
    values.push_back(value);
    if (end >= text.size()) break;
    start = end + 1;
  }
  return values;
}

// ESC [ ... : parameters 0x30-0x3F, intermediates 0x20-0x2F, one final byte 0x40-0x7E.
DecodedKey DecodeCsi(std::string_view in, bool more) {
  if (in.size() < 3) return more ? Unfinished() : Key(in.size(), kKeyNone);
  if (in[2] == '[') {  // the Linux console's F1 to F5: ESC [ [ A to E
    if (in.size() < 4) return more ? Unfinished() : Key(in.size(), kKeyNone);
    return Key(4, kKeyFunction);
  }
  std::size_t i = 2;
  while (i < in.size() && i < kLongestSequence) {
    const auto byte = static_cast<unsigned char>(in[i]);
    if (byte >= 0x40 && byte <= 0x7E) break;
    if (byte < 0x20 || byte > 0x3F) return Key(i, kKeyNone);  // broken off by another byte
    ++i;
  }
  if (i >= kLongestSequence) return Key(i, kKeyNone);
  if (i >= in.size()) return more ? Unfinished() : Key(in.size(), kKeyNone);
  const char final = in[i];
  const std::string_view params = in.substr(2, i - 2);
  const std::size_t length = i + 1;

  if (final == 'M' && params.empty()) {  // X10 mouse report: three more bytes, each value + 32
    if (in.size() < length + 3) return more ? Unfinished() : Key(in.size(), kKeyNone);
    const int button = static_cast<unsigned char>(in[length]) - 32;
    const int column = static_cast<unsigned char>(in[length + 1]) - 33;
    const int row = static_cast<unsigned char>(in[length + 2]) - 33;
    if ((button & 0x63) != 0) return Key(length + 3, kKeyNone);  // not a plain left press
    return {length + 3, KeyEvent{kKeyMouseLeft, row, column}};
  }
  if (!params.empty() && params[0] == '<') {  // SGR mouse report: < button ; column ; row M (press) or m
    const std::vector<int> values = Parameters(params.substr(1));
    if (final != 'M' || values.size() != 3 || values[0] != 0) return Key(length, kKeyNone);
    return {length, KeyEvent{kKeyMouseLeft, values[2] - 1, values[1] - 1}};
  }
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return Key(length, kKeyNone);  // private forms

  const std::vector<int> values = Parameters(params);
  const int modifiers = values.size() > 1 && values[1] > 1 ? values[1] - 1 : 0;
  if (final == 'Z') return Key(length, modifiers & (kAlt | kMeta | kCtrl) ? kKeyNone : kKeyShiftTab);
  if (final == 'u') return Key(length, OtherKey(values[0], modifiers));
  if (final == '~' && values[0] == 27 && values.size() == 3) {
    return Key(length, OtherKey(values[2], modifiers));
  }
  if (final == '~') return Key(length, Modified(TildeKey(values[0]), modifiers));
  return Key(length, Modified(FinalKey(final), modifiers));
}

// ESC O x: cursor keys in application mode, F1 to F4, and the rxvt Ctrl+arrows.
DecodedKey DecodeSs3(std::string_view in, bool more) {
  if (in.size() < 3) return more ? Unfinished() : Key(2, kKeyNone);
  switch (in[2]) {
    case 'c': return Key(3, kKeyCtrlRight);
    case 'd': return Key(3, kKeyCtrlLeft);
    default: return Key(3, FinalKey(in[2]));
  }
}

DecodedKey DecodeKeyAfterEscape(std::string_view in, bool more, InputKind kind);

// ESC and what follows it: a CSI or SS3 sequence, or Alt with a key, which a terminal sends as ESC followed
// by the key's own bytes, control bytes included (Alt+Enter is ESC CR). Alt acts only with C; with any other
// key the whole is taken and means nothing, so that the key does not act as if typed alone.
DecodedKey DecodeEscape(std::string_view in, bool more, InputKind kind) {
  if (in.size() == 1) return more ? Unfinished() : Key(1, kKeyEscape);
  const auto next = static_cast<unsigned char>(in[1]);
  if (next == '[') return DecodeCsi(in, more);
  if (next == 'O') return DecodeSs3(in, more);
  const DecodedKey key = DecodeKeyAfterEscape(in.substr(1), more, kind);
  if (key.length == 0) return Unfinished();
  const bool alt_c = key.event.code == 'c' || key.event.code == 'C';
  return Key(1 + key.length, alt_c ? kKeyAltC : kKeyNone);
}

// The key after the ESC of Alt. A second ESC is Alt+Esc, or Alt with a key that is itself a sequence (ESC ESC
// [ A); it is not decoded as Alt again, so a run of ESC bytes costs no depth.
DecodedKey DecodeKeyAfterEscape(std::string_view in, bool more, InputKind kind) {
  if (static_cast<unsigned char>(in[0]) != kEsc) return DecodeKey(in, more, kind);
  if (in.size() == 1) return more ? Unfinished() : Key(1, kKeyEscape);
  if (in[1] == '[') return DecodeCsi(in, more);
  if (in[1] == 'O') return DecodeSs3(in, more);
  return Key(1, kKeyEscape);
}

// A character typed in UTF-8 becomes the code page 437 byte that shows it.
DecodedKey DecodeUtf8(std::string_view in, bool more) {
  const auto lead = static_cast<unsigned char>(in[0]);
  std::size_t length = 0;
  char32_t code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
  } else {
    return Key(1, kKeyNone);
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= in.size()) return more ? Unfinished() : Key(in.size(), kKeyNone);
    const auto byte = static_cast<unsigned char>(in[i]);
    if ((byte & 0xC0) != 0x80) return Key(i, kKeyNone);
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  const int code = value::CodePage437Byte(code_point);
  return Key(length, code < 0 ? kKeyNone : code);
}

}  // namespace

DecodedKey DecodeKey(std::string_view pending, bool more_may_follow, InputKind kind) {
  if (pending.empty()) return Unfinished();
  const auto byte = static_cast<unsigned char>(pending[0]);
  if (byte == kEsc) return DecodeEscape(pending, more_may_follow, kind);
  if (byte == 0x7F || byte == 0x08) return Key(1, kKeyBackspace);
  if (kind == InputKind::kScripted) {
    if (byte == '\n') return Key(1, kKeyEnter);
    if (byte == '\r') {
      if (pending.size() == 1 && more_may_follow) return Unfinished();
      return Key(pending.size() > 1 && pending[1] == '\n' ? 2 : 1, kKeyEnter);
    }
  }
  if (byte == 0) return Key(1, kKeyNone);
  if (byte < 0x80) return Key(1, byte);
  return DecodeUtf8(pending, more_may_follow);
}

}  // namespace tambrix::console
