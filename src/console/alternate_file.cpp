/*
 * Collects line output in a buffer and writes it to a newly created file, which ends with a
 * closing mark byte. Set closes the old file before it opens the next, and the forced writes and
 * the close both go through WriteBuffer, while a full buffer goes through WriteAligned. They share
 * broken_: once a write fails it stays set until the next Set gets past its close, so the failure
 * is raised once.
 */
#include "console/alternate_file.h"

#include <stdexcept>
#include <utility>

namespace tambrix::console {

using namespace tambrix::value;

namespace {

// The alternate file's failures (subsystem TERM).
constexpr int kAlternateCreateSubcode = 2013;
constexpr int kAlternateWriteSubcode = 2014;

// Only `text` is folded to lower case, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string ResolveAlternateName(std::string_view name) {
  const std::size_t slash = name.find_last_of('/');
  // Only the part after the last slash counts: "dir.d/report" becomes "dir.d/report.txt".
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  std::string resolved(name);
  if (last.find('.') == std::string_view::npos) resolved += ".txt";
  return resolved;
}

Faults& AlternateFile::RequireFaults() {
  if (faults_ == nullptr) throw std::logic_error("the alternate file needs Faults before it can raise");
  return *faults_;
}

std::string AlternateFile::Set(std::string_view name) {
  CallGuard level(RequireFaults().Calls(), "SET");
  // Copied before Close, which clears name_.
  std::string previous = name_;
  Close(OnFailure::kRaise);
  name_.clear();
  broken_ = false;
  buffer_.clear();
  if (name.empty()) return previous;

  const std::string resolved = ResolveAlternateName(name);
  RunError failure = MakeError("TERM", kGenCreate, kAlternateCreateSubcode);
  failure.filename = resolved;
  failure.can_retry = true;
  failure.can_default = true;
  File file = OpenRetrying(*faults_, [&] { return File::CreateExclusive(resolved, files_); }, failure);
  if (file.IsOpen()) {
    file_ = std::move(file);
    name_ = resolved;
  }
  return previous;
}

bool AlternateFile::Switch(std::string_view value) {
  const bool previous = on_;
  // Only the start is compared, so "Offline" switches off and "only" switches on.
  if (StartsWithNoCase(value, "off")) {
    on_ = false;
  } else if (value.size() >= 2 && StartsWithNoCase(value, "on")) {
    on_ = true;
  }
  return previous;
}

bool AlternateFile::WriteBuffer(OnFailure on_failure) {
  // The buffer takes nothing after a failed write, so it is empty whenever broken_ is set.
  if (buffer_.empty() || !file_.IsOpen()) return !broken_;
  const ssize_t written = file_.Write(buffer_.data(), buffer_.size());
  const bool whole = written == static_cast<ssize_t>(buffer_.size());
  buffer_.clear();  // keeps its room for the next lines
  if (whole) return true;
  // Set before raising, because Raise does not return and the later quiet close must see it.
  broken_ = true;
  if (on_failure == OnFailure::kRaise) RaiseWriteError();
  return false;
}

void AlternateFile::WriteAligned() {
  if (!file_.IsOpen()) return WriteOut();
  const std::uint64_t end = file_.Position() + buffer_.size();
  // With 10000 bytes in the file and 70000 buffered, end is 80000, 14464 past a multiple of 65536,
  // so 55536 bytes go out and the file ends at 65536.
  const std::size_t count = buffer_.size() - static_cast<std::size_t>(end % kBufferLimit);
  if (count == 0) return;
  const ssize_t written = file_.Write(buffer_.data(), count);
  if (written == static_cast<ssize_t>(count)) return buffer_.DropFront(count);
  buffer_.clear();
  broken_ = true;
  RaiseWriteError();
}

bool AlternateFile::Close(OnFailure on_failure) {
  if (!file_.IsOpen()) return true;
  // After a failed write the buffer stays empty, so WriteBuffer returns false without writing or
  // raising again.
  if (!broken_) buffer_.Append(std::string_view(&kEndOfFileMark, 1));
  bool complete = WriteBuffer(on_failure);
  // A file system that writes at close (a network one) reports a lost write only here.
  if (!file_.Close()) {
    if (complete && on_failure == OnFailure::kRaise) RaiseWriteError();
    complete = false;
  }
  // Cleared last, since RaiseWriteError puts the name into the error.
  name_.clear();
  return complete;
}

void AlternateFile::RaiseWriteError() {
  RunError error = MakeError("TERM", kGenWrite, kAlternateWriteSubcode);
  error.filename = name_;
  error.oscode = file_.LastError();
  RequireFaults().Raise(std::move(error));  // Quit is the only choice: it does not return
}

}  // namespace tambrix::console
