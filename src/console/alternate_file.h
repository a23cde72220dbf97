#pragma once
// The alternate file: SET 19 names (and creates) it, SET 18 switches line output into it.
//
// Line output is gathered in a buffer and written out by WriteOut, which the console calls before every
// key wait, write to standard error and at the end, and by WriteOutWhenFull once the buffer has grown large.
// WriteOutWhenFull writes only up to the last multiple of kBufferLimit in the file and keeps the rest, so that
// the long stretch of a document written line by line goes out in whole, aligned pages.
// After a failed write the file takes nothing more: the failure was reported once, and Quit follows.
//
// One AlternateFile belongs to the console. Failures are raised through the Faults given to AttachFaults,
// which must come before anything that can raise: Set, WriteOut, WriteOutWhenFull. Destroying it closes an
// open file without its byte 26; the end of the program closes it first, through CloseQuietly.

#include <cstddef>
#include <string>
#include <string_view>

#include "console/append_buffer.h"
#include "value/faults.h"
#include "value/file.h"

namespace tambrix::console {

class AlternateFile {
 public:
  // The buffer is written out when it reaches this many bytes, between the forced writes.
  static constexpr std::size_t kBufferLimit = 64 * 1024;

  // Files are created through `files`, which must outlive this object.
  explicit AlternateFile(tambrix::value::FileSystem& files) : files_(files) {}
  AlternateFile(const AlternateFile&) = delete;
  AlternateFile& operator=(const AlternateFile&) = delete;

  void AttachFaults(tambrix::value::Faults& faults) { faults_ = &faults; }

  // SET 19: closes an open file (byte 26 first) and, unless `name` is empty, creates the file named (".txt"
  // added when it has no extension) and opens it. A create failure raises "Create error" TERM/2013 with retry
  // and default; default leaves no file open. A failed close of the old file is its "Write error" TERM/2014,
  // Quit only. Pushes the call level "SET". Returns the previous name.
  std::string Set(std::string_view name);
  // SET 18: "on" (2 or more bytes, any case) switches on, "off" (3 or more) off, anything else nothing.
  // Returns the previous state.
  bool Switch(std::string_view value);
  bool On() const { return on_; }
  const std::string& Name() const { return name_; }

  // Whether line output goes into the file now: switched on, a file open, and no write of it failed.
  bool Takes() const { return on_ && file_.IsOpen() && !broken_; }
  // What line output of `text` puts into the file (CR LF, then `text`), when it Takes().
  void AppendLine(std::string_view text) {
    if (Takes()) buffer_.Append("\r\n", text);
  }
  // `bytes` as they are, when it Takes().
  void Append(std::string_view bytes) {
    if (Takes()) buffer_.Append(bytes);
  }
  // Whether `more` bytes fit into the buffer without reaching its limit.
  bool HasRoomFor(std::size_t more) const { return buffer_.size() + more < kBufferLimit; }

  // Writes out the buffer. A failed write raises "Write error" TERM/2014, Quit only.
  void WriteOut() { WriteBuffer(OnFailure::kRaise); }
  // Once the buffer has reached its limit: its bytes up to the file's last multiple of kBufferLimit among
  // them, the rest kept for the next write. A failed write raises as WriteOut's does.
  void WriteOutWhenFull() {
    if (buffer_.size() >= kBufferLimit) WriteAligned();
  }

  // For the end of the program after Quit, cancel or termination: closes an open file with its byte 26,
  // raising nothing. False when the file could not be written in full.
  bool CloseQuietly() { return Close(OnFailure::kStayQuiet); }

 private:
  enum class OnFailure { kRaise, kStayQuiet };
  // Writes the buffer and empties it; false when it was not written whole, or an earlier write failed.
  bool WriteBuffer(OnFailure on_failure);
  void WriteAligned();
  // The one close: byte 26, the buffer written out, the file closed and the name forgotten. True when the
  // file took everything; a failure raises "Write error" (Quit only) or only shows in the result.
  bool Close(OnFailure on_failure);
  void RaiseWriteError();
  tambrix::value::Faults& RequireFaults();

  tambrix::value::FileSystem& files_;
  tambrix::value::Faults* faults_ = nullptr;
  bool on_ = false;
  std::string name_;
  tambrix::value::File file_;
  AppendBuffer buffer_;
  bool broken_ = false;
};

// The name SET 19 creates: ".txt" added when the last part of `name` has no extension.
std::string ResolveAlternateName(std::string_view name);

}  // namespace tambrix::console
