#pragma once
// Bytes gathered for one write: appending is a room check and a copy, without a string's upkeep of its size
// and its terminating zero at every append, for the short pieces of every line of a long document.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace tambrix::console {

class AppendBuffer {
 public:
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Keeps the room for the next bytes.
  void clear() { size_ = 0; }
  // The first `count` bytes taken away, the rest moved to the front.
  void DropFront(std::size_t count) {
    if (count < size_) std::memmove(bytes_.get(), bytes_.get() + count, size_ - count);
    size_ = count < size_ ? size_ - count : 0;
  }

  // Room for `count` more bytes at the end, which the caller fills: they count as appended.
  char* Extend(std::size_t count) {
    if (count > room_ - size_) Grow(count);
    char* at = bytes_.get() + size_;
    size_ += count;
    return at;
  }

  void Append(std::string_view piece) {
    if (piece.size() > room_ - size_) Grow(piece.size());
    if (!piece.empty()) std::memcpy(bytes_.get() + size_, piece.data(), piece.size());
    size_ += piece.size();
  }
  // The two pieces one after the other, with one room check.
  void Append(std::string_view first, std::string_view second) {
    const std::size_t both = first.size() + second.size();
    if (both > room_ - size_) Grow(both);
    char* at = bytes_.get() + size_;
    if (!first.empty()) std::memcpy(at, first.data(), first.size());
    if (!second.empty()) std::memcpy(at + first.size(), second.data(), second.size());
    size_ += both;
  }

 private:
  void Grow(std::size_t more) {
    std::size_t room = room_ == 0 ? 4096 : room_;
    while (room - size_ < more) room *= 2;
    std::unique_ptr<char[]> bytes(new char[room]);
    if (size_ != 0) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    room_ = room;
  }

  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t room_ = 0;
};

}  // namespace tambrix::console
