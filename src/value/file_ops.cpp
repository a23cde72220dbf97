/*
 * Gives out numbered file handles, buffers the reads and writes made through them, and keeps the
 * outcome in last_error_ as a DOS number. Each handle has a read-ahead and a write-behind buffer
 * over one file position: Read flushes pending writes first and Write drops unread bytes first, so
 * the two never hold data together. A failed write marks the handle, and later writes of data to
 * it are refused.
 */
#include "value/file_ops.h"

#include <algorithm>
#include <cerrno>

namespace tambrix::value {
namespace {

constexpr int kDosInvalidHandle = 6;
constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

FileOps::Handle* FileOps::Find(int handle) {
  const auto found = files_.find(handle);
  if (found == files_.end()) {
    last_error_ = kDosInvalidHandle;
    return nullptr;
  }
  return &found->second;
}

int FileOps::Keep(File file, bool writable) {
  if (!file.IsOpen()) {
    last_error_ = file.LastError();
    return kNoFile;
  }
  last_error_ = 0;
  // The descriptor is unique among open files, so it serves as the handle.
  const int handle = file.Descriptor();
  // The handle number is taken before this move, which leaves the moved-from file at -1.
  files_.insert_or_assign(handle, Handle{std::move(file), {}, 0, {}, false, writable});
  return handle;
}

FileOps::~FileOps() {
  // Pending bytes must go out while the files are open; each File closes itself when the map is
  // destroyed.
  for (auto& [number, handle] : files_) FlushWrites(handle);
}

int FileOps::Open(const std::string& name) { return Keep(File::OpenShared(name, system_), false); }

int FileOps::Create(const std::string& name) { return Keep(File::CreateExclusive(name, system_), true); }

// With nothing pending, the result still recalls an earlier failure, so Commit and Close go on
// reporting a lost write. The buffer is emptied even after a short write, so the remainder is not
// tried again.
bool FileOps::FlushWrites(Handle& handle) {
  if (handle.write_behind.empty()) return !handle.write_failed;
  const ssize_t put = handle.file.Write(handle.write_behind.data(), handle.write_behind.size());
  const bool whole = put == static_cast<ssize_t>(handle.write_behind.size());
  handle.write_behind.clear();
  if (!whole) {
    handle.write_failed = true;
    last_error_ = handle.file.LastError();
  }
  return whole;
}

// Moves the file position back over bytes fetched but not yet handed out: with 65536 fetched from
// the start and 100 consumed, 65436 are unread and the position returns to 100.
void FileOps::DropReadAhead(Handle& handle) {
  const std::size_t unread = handle.read_ahead.size() - handle.read_next;
  handle.read_ahead.clear();
  handle.read_next = 0;
  handle.file.Seek(handle.file.Position() - unread);
}

std::int64_t FileOps::Read(int handle_number, std::string& buffer, std::int64_t count) {
  return Read(handle_number, buffer, 0, count);
}

std::int64_t FileOps::Read(int handle_number, std::string& buffer, std::size_t at, std::int64_t count) {
  Handle* handle = Find(handle_number);
  if (handle == nullptr) return 0;
  last_error_ = 0;
  // The buffer is never grown. Checking `at` first keeps the subtraction from wrapping: with 10
  // bytes and `at` 4, a count of 6 passes and 7 reads nothing.
  if (count <= 0 || at > buffer.size() || static_cast<std::uint64_t>(count) > buffer.size() - at) return 0;
  if (!FlushWrites(*handle)) return 0;
  const std::size_t wanted = static_cast<std::size_t>(count);
  std::size_t done = 0;
  while (done < wanted) {
    // With 100 bytes left in the read-ahead and 70000 wanted, the first pass copies those 100 and
    // the next reads the other 69900 directly.
    if (handle->read_next == handle->read_ahead.size() && wanted - done >= kBufferSize) {
      // Nothing buffered and a buffer's worth or more wanted: straight into the caller's buffer.
      const ssize_t got = handle->file.Read(buffer.data() + at + done, wanted - done);
      if (got < 0) last_error_ = handle->file.LastError();
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
      continue;
    }
    if (handle->read_next == handle->read_ahead.size()) {
      handle->read_ahead.resize(kBufferSize);
      handle->read_next = 0;
      const ssize_t got = handle->file.Read(handle->read_ahead.data(), kBufferSize);
      // Trimmed to what arrived, so filler bytes are never handed out and DropReadAhead counts
      // only real ones.
      handle->read_ahead.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
      if (got < 0) last_error_ = handle->file.LastError();
      if (got <= 0) break;
    }
    const std::size_t take = std::min(wanted - done, handle->read_ahead.size() - handle->read_next);
    std::copy_n(handle->read_ahead.data() + handle->read_next, take, buffer.data() + at + done);
    handle->read_next += take;
    done += take;
  }
  return static_cast<std::int64_t>(done);
}

std::int64_t FileOps::Write(int handle, std::string_view bytes) {
  return Write(handle, bytes, static_cast<std::int64_t>(bytes.size()));
}

std::int64_t FileOps::Write(int handle_number, std::string_view bytes, std::int64_t count) {
  Handle* handle = Find(handle_number);
  if (handle == nullptr) return 0;
  last_error_ = 0;
  if (count < 0) return 0;
  if (!handle->writable) {
    last_error_ = DosError(EBADF, false);
    return 0;
  }
  // Without this the bytes would land after the read-ahead instead of where the caller stopped
  // reading.
  DropReadAhead(*handle);
  if (count == 0) {
    // A count of 0 cuts the file at the current position, which takes in pending bytes only once
    // they are flushed.
    if (!FlushWrites(*handle)) return 0;
    if (!handle->file.Truncate(handle->file.Position())) {
      last_error_ = handle->file.LastError();
    }
    return 0;
  }
  if (handle->write_failed) return 0;
  const std::size_t wanted = std::min(static_cast<std::uint64_t>(count), static_cast<std::uint64_t>(bytes.size()));
  // The buffer must be empty, or these bytes would reach the file ahead of earlier ones.
  if (handle->write_behind.empty() && wanted >= kBufferSize) {
    // Nothing buffered and a buffer's worth or more given: straight to the file, as a flush would write it.
    const ssize_t put = handle->file.Write(bytes.data(), wanted);
    if (put == static_cast<ssize_t>(wanted)) return static_cast<std::int64_t>(wanted);
    handle->write_failed = true;
    last_error_ = handle->file.LastError();
    return 0;
  }
  handle->write_behind.append(bytes.substr(0, wanted));
  // 60000 bytes pending plus 10000 new ones make 70000, past the 65536 limit, so all of them are
  // written now.
  if (handle->write_behind.size() >= kBufferSize && !FlushWrites(*handle)) return 0;
  return static_cast<std::int64_t>(wanted);
}

bool FileOps::Commit(int handle_number) {
  Handle* handle = Find(handle_number);
  if (handle == nullptr) return false;
  last_error_ = 0;
  if (!handle->writable) return true;
  if (!FlushWrites(*handle)) return false;
  if (handle->file.Commit()) return true;
  last_error_ = handle->file.LastError();
  return false;
}

void FileOps::StartWriteBack(int handle_number) {
  Handle* handle = Find(handle_number);
  if (handle == nullptr) return;
  last_error_ = 0;
  const std::uint64_t written = handle->file.Position();  // what FWRITE buffers is not in the file yet
  if (!handle->writable || written <= handle->written_back) return;
  // Covers only what was added since the last call: from 65536 up to a position of 200000, that is
  // 134464 bytes.
  handle->file.StartWriteBack(handle->written_back, written - handle->written_back);
  handle->written_back = written;
}

bool FileOps::Close(int handle_number) {
  Handle* handle = Find(handle_number);
  if (handle == nullptr) return false;
  last_error_ = 0;
  bool written = FlushWrites(*handle);
  // Saved so that a flush error is the one reported, even if closing fails too.
  int error = last_error_;
  // A file system that writes at close (a network one) reports a lost write only here.
  if (!handle->file.Close() && written && handle->writable) {
    written = false;
    error = handle->file.LastError();
  }
  // Comes last because `handle` points into the map; the number is given up even when a write was
  // lost.
  files_.erase(handle_number);
  last_error_ = error;
  return written;
}

int FileOps::Erase(const std::string& name) {
  int error = 0;
  if (!EraseFile(name, &error, system_)) {
    last_error_ = error;
    return -1;
  }
  last_error_ = 0;
  return 0;
}

// Returns 0, or -1 with the reason in last_error_; EEXIST shows up there as 5, like access denied.
int FileOps::Rename(const std::string& from, const std::string& to) {
  int error = 0;
  if (!RenameFile(from, to, &error, system_)) {
    last_error_ = error;
    return -1;
  }
  last_error_ = 0;
  return 0;
}

int FileOps::Replace(const std::string& from, const std::string& to) {
  int error = 0;
  if (!ReplaceFile(from, to, &error, system_)) {
    last_error_ = error;
    return -1;
  }
  last_error_ = 0;
  return 0;
}

int FileOps::CommitFolder(const std::string& name) {
  int error = 0;
  // The qualifier is needed because the bare name would find this member instead of the free
  // function.
  if (!value::CommitFolder(name, &error, system_)) {
    last_error_ = error;
    return -1;
  }
  last_error_ = 0;
  return 0;
}

}  // namespace tambrix::value
