// Decodes any byte sequence into keys, as the console does, and checks what must hold however the bytes
// fall: a decode never takes more bytes than it was given, takes at least one when no more may follow, and
// a key decided while more could follow is decided by its own bytes alone. Feeding the same bytes in
// pieces (as reads from a terminal arrive) gives the same keys as feeding them at once.
//
// Every decode sees a copy of exactly the bytes it is given, so that a read past them is a heap overflow.
//
// Input: byte 0 bit 0 chooses scripted input over a terminal, the other bits the sizes of the pieces;
// every later byte is input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"

namespace {

using namespace tambrix::console;

void Check(bool condition) {
  if (!condition) std::abort();
}

DecodedKey DecodeExactly(std::string_view bytes, bool more, InputKind kind) {
  const std::unique_ptr<char[]> copy(new char[bytes.size()]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  const DecodedKey key = DecodeKey(std::string_view(copy.get(), bytes.size()), more, kind);
  Check(key.length <= bytes.size());
  if (!more && !bytes.empty()) Check(key.length >= 1);
  if (key.length > 0 && key.event.code != kKeyMouseLeft) {
    Check(key.event.row == -1 && key.event.column == -1);
  }
  Check(key.event.code != kKeyEndOfInput);
  return key;
}

bool Same(const DecodedKey& a, const DecodedKey& b) {
  return a.length == b.length && a.event.code == b.event.code && a.event.row == b.event.row &&
         a.event.column == b.event.column;
}

// Decodes the whole input: keys while more may follow, then the rest as it stands.
std::vector<DecodedKey> DecodeAtOnce(std::string_view input, InputKind kind) {
  std::vector<DecodedKey> keys;
  while (!input.empty()) {
    DecodedKey key = DecodeExactly(input, true, kind);
    if (key.length > 0) {
      // Decided without waiting: the same key when nothing follows, and from its own bytes alone.
      Check(Same(key, DecodeExactly(input, false, kind)));
      Check(Same(key, DecodeExactly(input.substr(0, key.length), false, kind)));
    } else {
      key = DecodeExactly(input, false, kind);
    }
    keys.push_back(key);
    input.remove_prefix(key.length);
  }
  return keys;
}

// Decodes the input arriving in pieces, each piece appended to what is still pending.
std::vector<DecodedKey> DecodeInPieces(std::string_view input, InputKind kind, unsigned pattern) {
  std::vector<DecodedKey> keys;
  std::string pending;
  unsigned turn = 0;
  while (!input.empty()) {
    const std::size_t piece = 1 + ((pattern >> (turn++ % 7)) & 3);
    pending.append(input.substr(0, piece));
    input.remove_prefix(std::min(piece, input.size()));
    for (;;) {
      const DecodedKey key = DecodeExactly(pending, true, kind);
      if (key.length == 0) break;
      keys.push_back(key);
      pending.erase(0, key.length);
    }
  }
  while (!pending.empty()) {
    const DecodedKey key = DecodeExactly(pending, false, kind);
    keys.push_back(key);
    pending.erase(0, key.length);
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const InputKind kind = (data[0] & 1) ? InputKind::kScripted : InputKind::kTerminal;
  const unsigned pattern = data[0] >> 1;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  Check(DecodeExactly({}, true, kind).length == 0 && DecodeExactly({}, false, kind).length == 0);
  const std::vector<DecodedKey> at_once = DecodeAtOnce(input, kind);
  const std::vector<DecodedKey> in_pieces = DecodeInPieces(input, kind, pattern);
  Check(at_once.size() == in_pieces.size());
  for (std::size_t i = 0; i < at_once.size(); ++i) Check(Same(at_once[i], in_pieces[i]));
  return 0;
}
