/*
 * Checks how DecodeKey takes one key off the front of a byte string and reports its code together
 * with the number of bytes used. A length of 0 means the bytes do not yet decide a key, so a
 * caller keeps them and asks again with more, or says that nothing more will follow. The first
 * test pins exact results from a table, the second pins when the decoder must wait, and the third
 * cuts a long pseudo-random string into keys the way a reader would, dropping the reported length
 * after each call.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace tambrix::console {

namespace {

// One row of the table: the input with its two settings, and the result expected. The settings
// come last with defaults, so a row names them only when it needs scripted input or a final
// decision.
struct DecoderCase {
  const char* what;
  // A std::string rather than a char pointer, because some rows contain a NUL byte, which would
  // end a plain literal early; those rows pass the size explicitly.
  std::string bytes;
  int code;
  // Bytes used by the first key, not the size of the input: "ab" expects 1 and leaves the b, while
  // a scripted "\r\nx" expects 2 because CR LF is one Enter.
  std::size_t length;
  InputKind kind = InputKind::kTerminal;
  // True is the stricter default: a complete sequence has to be recognised at once, without
  // waiting. A lone Esc needs false here, since with true it could still be the start of a
  // sequence.
  bool more_may_follow = true;
};

TEST(KeyDecoder, TurnsTerminalBytesIntoKeyCodes) {
  // Literals such as "\x1b" "c" are split because c is a hex digit and would otherwise join the
  // escape. The modifier number in a sequence is 1 plus a bit mask: 5 is 1 + 4 for Ctrl, and 133
  // is 1 + 4 + 128, Ctrl with Num Lock, which must give the same key. Ctrl with a letter sent by
  // its code gives the control byte's key: for h, 104 & 31 = 8, the byte listed as Backspace.
  const DecoderCase cases[] = {
      {"plain letter", "a", 'a', 1},
      {"letter, rest left for later", "ab", 'a', 1},
      {"Enter is CR", "\r", kKeyEnter, 1},
      {"LF from a terminal is Ctrl+Enter", "\n", kKeyCtrlEnter, 1},
      {"Ctrl+C arrives as a key", "\x03", kKeyPageDown, 1},
      {"Ctrl+S", "\x13", kKeyLeft, 1},
      {"Ctrl+V", "\x16", kKeyInsert, 1},
      {"Ctrl+Z", "\x1a", kKeyCtrlLeft, 1},
      {"Tab", "\t", kKeyTab, 1},
      {"Backspace as DEL", "\x7f", kKeyBackspace, 1},
      {"Backspace as BS", "\x08", kKeyBackspace, 1},
      {"NUL means nothing", std::string(1, '\0'), kKeyNone, 1},
      {"Up", "\x1b[A", kKeyUp, 3},
      {"Down", "\x1b[B", kKeyDown, 3},
      {"Right", "\x1b[C", kKeyRight, 3},
      {"Left", "\x1b[D", kKeyLeft, 3},
      {"Up, application mode", "\x1bOA", kKeyUp, 3},
      {"Home CSI", "\x1b[H", kKeyHome, 3},
      {"Home SS3", "\x1bOH", kKeyHome, 3},
      {"End CSI", "\x1b[F", kKeyEnd, 3},
      {"End SS3", "\x1bOF", kKeyEnd, 3},
      {"Home 1~", "\x1b[1~", kKeyHome, 4},
      {"End 4~", "\x1b[4~", kKeyEnd, 4},
      {"Home 7~", "\x1b[7~", kKeyHome, 4},
      {"End 8~", "\x1b[8~", kKeyEnd, 4},
      {"Insert", "\x1b[2~", kKeyInsert, 4},
      {"Delete", "\x1b[3~", kKeyDelete, 4},
      {"Page Up", "\x1b[5~", kKeyPageUp, 4},
      {"Page Down", "\x1b[6~", kKeyPageDown, 4},
      {"Shift+Tab", "\x1b[Z", kKeyShiftTab, 3},
      {"Ctrl+Right", "\x1b[1;5C", kKeyCtrlRight, 6},
      {"Ctrl+Left", "\x1b[1;5D", kKeyCtrlLeft, 6},
      {"Ctrl+Home", "\x1b[1;5H", kKeyCtrlHome, 6},
      {"Ctrl+End", "\x1b[1;5F", kKeyCtrlEnd, 6},
      {"Ctrl+Page Up", "\x1b[5;5~", kKeyCtrlPageUp, 6},
      {"Ctrl+Page Down", "\x1b[6;5~", kKeyCtrlPageDown, 6},
      {"Ctrl+Right, rxvt", "\x1bOc", kKeyCtrlRight, 3},
      {"Shift is ignored", "\x1b[1;2D", kKeyLeft, 6},
      {"Ctrl+Up means nothing", "\x1b[1;5A", kKeyNone, 6},
      {"Alt+Left means nothing", "\x1b[1;3D", kKeyNone, 6},
      {"F1 SS3", "\x1bOP", kKeyFunction, 3},
      {"F5", "\x1b[15~", kKeyFunction, 5},
      {"F12", "\x1b[24~", kKeyFunction, 5},
      {"F1, Linux console", "\x1b[[A", kKeyFunction, 4},
      {"Alt+c", "\x1b" "c", kKeyAltC, 2},
      {"Alt+C", "\x1b" "C", kKeyAltC, 2},
      {"Alt+x means nothing", "\x1bx", kKeyNone, 2},
      // Alt with a key whose bytes are control bytes: taken whole, so the key does not act after an Esc.
      {"Alt+Enter", "\x1b\r", kKeyNone, 2},
      {"Alt+Enter, the Enter after it left", "\x1b\r\r", kKeyNone, 2},
      {"Alt+Backspace as DEL", "\x1b\x7f", kKeyNone, 2},
      {"Alt+Backspace as BS", "\x1b\x08", kKeyNone, 2},
      {"Alt+Tab", "\x1b\t", kKeyNone, 2},
      {"Alt+Ctrl+C", "\x1b\x03", kKeyNone, 2},
      {"Alt+NUL", std::string("\x1b\0", 2), kKeyNone, 2},
      {"Alt+Esc", "\x1b\x1b", kKeyNone, 2, InputKind::kTerminal, false},
      {"Alt+Up as ESC and the Up sequence", "\x1b\x1b[A", kKeyNone, 4},
      {"Alt with a UTF-8 character", "\x1b\xc3\xa9", kKeyNone, 3},
      {"Alt+Enter, scripted LF", "\x1b\n", kKeyNone, 2, InputKind::kScripted},
      {"Alt+Enter, scripted CR LF", "\x1b\r\n", kKeyNone, 3, InputKind::kScripted},
      // Keys reported by their code and modifiers: ESC [ code ; modifiers u, and ESC [ 27 ; modifiers ; code ~.
      {"Ctrl+Backspace, CSI u", "\x1b[127;5u", kKeyCtrlBackspace, 8},
      {"Ctrl+Backspace, modifyOtherKeys", "\x1b[27;5;127~", kKeyCtrlBackspace, 11},
      {"Ctrl+Shift+Backspace, Shift ignored", "\x1b[127;6u", kKeyCtrlBackspace, 8},
      {"Ctrl+Backspace with Num Lock on", "\x1b[127;133u", kKeyCtrlBackspace, 10},
      {"Backspace, CSI u", "\x1b[127u", kKeyBackspace, 6},
      {"Shift+Backspace, modifyOtherKeys", "\x1b[27;2;127~", kKeyBackspace, 11},
      {"Alt+Backspace, CSI u", "\x1b[127;3u", kKeyNone, 8},
      {"Ctrl+Alt+Backspace, modifyOtherKeys", "\x1b[27;7;127~", kKeyNone, 11},
      {"Super+Backspace, CSI u", "\x1b[127;9u", kKeyNone, 8},
      {"Ctrl+Enter, CSI u", "\x1b[13;5u", kKeyCtrlEnter, 7},
      {"Shift+Enter, modifyOtherKeys", "\x1b[27;2;13~", kKeyEnter, 10},
      {"Alt+Enter, CSI u", "\x1b[13;3u", kKeyNone, 7},
      {"Shift+Tab, CSI u", "\x1b[9;2u", kKeyShiftTab, 6},
      {"Ctrl+Tab, modifyOtherKeys", "\x1b[27;5;9~", kKeyNone, 9},
      {"Esc, CSI u", "\x1b[27u", kKeyEscape, 5},
      {"Ctrl+h, CSI u", "\x1b[104;5u", kKeyBackspace, 8},
      {"Ctrl+Shift+Y, modifyOtherKeys", "\x1b[27;6;89~", kKeyCtrlY, 10},
      {"Ctrl+], CSI u", "\x1b[93;5u", kKeyCtrlHome, 7},
      {"Ctrl+1 means nothing", "\x1b[49;5u", kKeyNone, 7},
      {"Alt+c, CSI u", "\x1b[99;3u", kKeyAltC, 7},
      {"Alt+Shift+C, modifyOtherKeys", "\x1b[27;4;67~", kKeyAltC, 10},
      {"Ctrl+Alt+c means nothing", "\x1b[99;7u", kKeyNone, 7},
      {"Shift+a, modifyOtherKeys", "\x1b[27;2;65~", 'A', 10},
      {"e acute, CSI u", "\x1b[233u", 130, 6},
      {"euro sign, CSI u", "\x1b[8364u", kKeyNone, 7},
      {"F14 is still a function key", "\x1b[26~", kKeyFunction, 5},
      {"unknown CSI", "\x1b[99y", kKeyNone, 5},
      {"CSI broken by a control byte", "\x1b[1\r", kKeyNone, 3},
      {"e acute in UTF-8", "\xc3\xa9", 130, 2},
      {"box corner in UTF-8", "\xe2\x94\x8c", 0xDA, 3},
      {"no-break space", "\xc2\xa0", 255, 2},
      {"euro sign is not in the code page", "\xe2\x82\xac", kKeyNone, 3},
      {"a smiling face is no typed character", "\xe2\x98\xba", kKeyNone, 3},
      {"stray continuation byte", "\x80", kKeyNone, 1},
      {"lead byte then ASCII", "\xc3" "a", kKeyNone, 1},
      {"lone Esc after the wait", "\x1b", kKeyEscape, 1, InputKind::kTerminal, false},
      {"scripted lone Esc at the end", "\x1b", kKeyEscape, 1, InputKind::kScripted, false},
      {"cut sequence after the wait", "\x1b[1;", kKeyNone, 4, InputKind::kTerminal, false},
      {"cut UTF-8 after the wait", "\xe2\x94", kKeyNone, 2, InputKind::kTerminal, false},
      {"scripted LF is Enter", "\n", kKeyEnter, 1, InputKind::kScripted},
      {"scripted CR LF is one Enter", "\r\nx", kKeyEnter, 2, InputKind::kScripted},
      {"scripted CR alone at the end", "\r", kKeyEnter, 1, InputKind::kScripted, false},
      {"scripted CR then a letter", "\rx", kKeyEnter, 1, InputKind::kScripted},
      {"X10 mouse press", std::string("\x1b[M") + char(32) + char(33 + 9) + char(33 + 4), kKeyMouseLeft, 6},
      {"SGR mouse press", "\x1b[<0;10;5M", kKeyMouseLeft, 10},
      {"SGR mouse release", "\x1b[<0;10;5m", kKeyNone, 10},
      {"SGR right button", "\x1b[<2;10;5M", kKeyNone, 10},
  };
  for (const DecoderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const DecodedKey key = DecodeKey(c.bytes, c.more_may_follow, c.kind);
    EXPECT_EQ(key.event.code, c.code);
    // Matters even where the code is kKeyNone: a sequence without a meaning must still be used up
    // whole, or its tail would turn up as typed characters. A broken one stops before the
    // offending byte, so "\x1b[1\r" uses 3 and leaves the CR.
    EXPECT_EQ(key.length, c.length);
    // Both mouse press rows point at the same cell. Positions are sent counting from 1, so "10;5"
    // is column 9, row 4; the X10 form also adds 32, giving the bytes 42 and 37.
    if (c.code == kKeyMouseLeft) {
      EXPECT_EQ(key.event.row, 4);
      EXPECT_EQ(key.event.column, 9);
    }
  }
}

TEST(KeyDecoder, WaitsForTheRestOfASequence) {
  // Each entry stops short of a decision, including two Esc bytes, which may be Alt+Esc or the
  // start of Alt+Up, and "\x1b[M", which still lacks its three mouse bytes.
  const std::string prefixes[] = {"\x1b",     "\x1b[",      "\x1b[1",   "\x1b[1;5",     "\x1bO",  "\x1b[[",
                                  "\xc3",     "\xe2\x94",   "\x1b[M",   "\x1b[<0;1",    "\x1b\x1b", "\x1b\x1b[",
                                  "\x1b\xc3", "\x1b[127;5", "\x1b[27;5;127"};
  for (const std::string& prefix : prefixes) {
    SCOPED_TRACE(testing::PrintToString(prefix));
    EXPECT_EQ(DecodeKey(prefix, true, InputKind::kTerminal).length, 0u);
    // The same bytes with only the flag changed must now use something up, or an unfinished
    // sequence would block the input behind it.
    EXPECT_GT(DecodeKey(prefix, false, InputKind::kTerminal).length, 0u);
  }
  // In scripted input an LF may follow and belong to the same Enter, so a CR at the end has to
  // wait; from a terminal it is decided at once.
  EXPECT_EQ(DecodeKey("\r", true, InputKind::kScripted).length, 0u);
  // Empty input gives 0 even when nothing more will come, so a caller has to test for emptiness
  // itself, as the loop in the next test does.
  EXPECT_EQ(DecodeKey("", false, InputKind::kTerminal).length, 0u);
}

// Any byte string is taken apart into keys without reading past its end, and a decided prefix always
// makes progress, so a key wait never stalls on garbage.
TEST(KeyDecoder, TakesEveryByteStringApart) {
  std::string bytes;
  // A fixed seed makes every run use the same bytes, so a failure can be repeated. The unsigned
  // arithmetic below wraps by definition.
  unsigned state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    // Taken from the higher bits, because the low bits of such a generator repeat after short
    // periods.
    const unsigned pick = (state >> 16) % 8;
    // Of the eight picks, two give Esc, one '[' and one ';', so sequences start and break off
    // often; the other four give an arbitrary byte.
    bytes += pick < 2 ? '\x1b' : pick == 2 ? '[' : pick == 3 ? ';' : static_cast<char>(state >> 8);
  }
  std::string_view rest = bytes;
  while (!rest.empty()) {
    // With true, a length of 0 would be a proper answer for a cut sequence at the end, and the
    // loop could not insist on progress.
    const DecodedKey key = DecodeKey(rest, false, InputKind::kTerminal);
    // These two must be ASSERTs: after a length of 0 the loop would never end, and removing more
    // than the view holds is undefined.
    ASSERT_GT(key.length, 0u);
    ASSERT_LE(key.length, rest.size());
    rest.remove_prefix(key.length);
  }
}

}  // namespace
}  // namespace tambrix::console
