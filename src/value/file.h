#pragma once
// The file layer: the one owner of a file descriptor, the exclusive lock, and the one place where the
// platform's error numbers become the DOS numbers the program reports (2, 3, 4, 5, 6, 32). Every call it
// makes goes through the FileSystem (file_system.h) its open was given; a closed File has none.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "value/faults.h"
#include "value/file_system.h"

namespace tambrix::value {

// The byte that ends the contents of every file this program writes (a table, the alternate file and its
// copy), and that the last byte of an imported text may be.
inline constexpr char kEndOfFileMark = 0x1A;

// The DOS number for an errno value. `opening_existing` turns "access denied" (5) into "in use" (32), as
// opening an existing file reports it, and a folder met where the file should be into "file not found" (2),
// so that it is never passed over as a file another program holds; creating a file keeps 5 for both. Any
// other error keeps its own number, unless that number is one the DOS numbering gives a meaning the program
// acts on (2, 3, 4, 5, 6, 32): then it is 31, general failure, so that an input/output error (5 here) is
// never taken for access denied and an open that failed with it is never passed over as a file in use.
// A full disk or quota is 39, as the DOS numbering names it.
int DosError(int errno_value, bool opening_existing);

class File {
 public:
  File() = default;
  ~File() { Close(); }
  File(File&& other) noexcept
      : files_(other.files_), fd_(other.fd_), error_(other.error_), position_(other.position_) {
    other.fd_ = -1;
  }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // An existing regular file for reading only, shared with everyone. On failure the result is closed and
  // LastError() holds the DOS number (5 reported as 32). A folder is refused with 2, a named pipe, a device
  // or a socket with 5 (not reported as 32): the opening never waits, and nothing but a file is read.
  static File OpenShared(const std::string& name, FileSystem& files);

  // An existing regular file for reading and writing, held for exclusive use for as long as it is open (see
  // FileSystem::Lock): a file that another holder has locked is refused with 32, one that cannot be opened
  // for writing with 5, reported as 32; anything but a file as OpenShared refuses it.
  static File OpenExclusive(const std::string& name, FileSystem& files);
  // The same for reading only, still for exclusive use: for a file that is never written, which may then be
  // a read-only one. The descriptor comes from FileSystem::OpenShared.
  static File OpenReadExclusive(const std::string& name, FileSystem& files);

  // Creates the file, or takes an existing one, for reading and writing under the same lock, and only then
  // cuts it to length 0, so a file that someone else holds is never destroyed. Errors keep 5 as 5.
  // The file written is always one of its own: an existing regular file of one link is taken (never through
  // a symbolic link); any other name (a symbolic link, a second name of a file, a folder, a pipe) is erased
  // first, never what it leads to, and the file then created new.
  static File CreateExclusive(const std::string& name, FileSystem& files);

  // The folder `name` held for this run alone for as long as the result is open: a second hold of the same
  // folder, from this process or another, is refused with 32 until the first is closed or its process ends.
  // Nothing is created in the folder. Other failures keep their DOS numbers (5 as 5).
  static File HoldFolder(const std::string& name, FileSystem& files);

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // The DOS number of the last failure (0 when none).
  int LastError() const { return error_; }

  // Reads return the count transferred, short only at end of file, or -1 with LastError() set when the
  // file failed, even after some bytes came. Writes return the count written, which is short (or -1
  // when nothing was written) only when the file failed, with LastError() set.
  ssize_t ReadAt(void* buffer, std::size_t count, std::uint64_t offset);
  ssize_t WriteAt(const void* buffer, std::size_t count, std::uint64_t offset);
  // At the current position, which they advance by the count transferred. The position is this object's
  // own: the file is only ever read or written through it.
  ssize_t Read(void* buffer, std::size_t count);
  ssize_t Write(const void* buffer, std::size_t count);
  // The size in bytes, or -1.
  std::int64_t Size();
  std::uint64_t Position() const { return position_; }
  void Seek(std::uint64_t position) { position_ = position; }
  bool Truncate(std::uint64_t length);
  // The first `size` bytes mapped for reading (see FileSystem::Map), or nullptr.
  const char* Map(std::uint64_t size) { return IsOpen() ? files_->Map(fd_, size) : nullptr; }
  FileSystem& System() const { return *files_; }
  // Commits what was written to the disk (FileSystem::Commit); false with LastError() set when the system
  // reported a failure: written bytes may then be lost at a power cut. True when nothing is open.
  bool Commit();
  // Starts the write-back of `count` bytes from `offset` (FileSystem::StartWriteBack); a hint, so its
  // outcome is nobody's concern and LastError() stays as it was.
  void StartWriteBack(std::uint64_t offset, std::uint64_t count) {
    if (fd_ >= 0 && count > 0) files_->StartWriteBack(fd_, offset, count);
  }
  // Closes the descriptor; false with LastError() set when the system reported a failure, which for a
  // file written to means that written bytes may be lost. True when nothing was open.
  bool Close();

 private:
  File(FileSystem& files, int fd) : files_(&files), fd_(fd) {}
  void Fail(int errno_value, bool opening_existing = false);
  bool IsRegularOrRefused(FileSystem& files, int fd);
  // Fails a call on a closed file as "invalid handle" without asking the file system; true when closed.
  bool RefuseWhenClosed();
  // Opens through `open`, then takes the lock; the failure's number comes from whichever failed.
  template <typename Opening>
  static File OpenLocked(FileSystem& files, const std::string& name, bool opening_existing, Opening open);
  // `opened` closed, and in its place a closed File that failed with `errno_value`.
  static File Refused(File& opened, int errno_value, bool opening_existing);
  // Opens through `open`; an existing file is then refused unless it is a regular file (IsRegularOrRefused).
  template <typename Opening>
  static File OpenChecked(FileSystem& files, const std::string& name, bool opening_existing, Opening open);
  // One attempt of CreateExclusive; nothing when the name changed between the look and the open.
  static std::optional<File> CreateOwnFile(const std::string& name, FileSystem& files);

  // None while closed: a closed File asks nothing of any file system, so no default one is needed.
  FileSystem* files_ = nullptr;
  int fd_ = -1;
  int error_ = 0;
  std::uint64_t position_ = 0;
};

// Deletes the file; false with the DOS number in `error` when it could not.
bool EraseFile(const std::string& name, int* error, FileSystem& files);

// Gives `from` the name `to`, never replacing an existing file; false when it could not.
bool RenameFile(const std::string& from, const std::string& to, int* error, FileSystem& files);

// Gives `from` the name `to` in one step, replacing an existing `to`; false when it could not.
bool ReplaceFile(const std::string& from, const std::string& to, int* error, FileSystem& files);

// Commits to the disk the folder that holds `name` (FileSystem::CommitFolder), as a created or renamed file
// needs before its name survives a power cut; false with the DOS number in `error` when it could not.
bool CommitFolder(const std::string& name, int* error, FileSystem& files);

// Calls `open` (an opening or creating File factory) until it gives an open file or the handler answers other
// than Retry. Each failure raised is `failure` with the DOS number of the attempt that failed. A closed File
// when the handler gave up.
template <typename Open>
File OpenRetrying(Faults& faults, Open open, const RunError& failure) {
  File file;
  RetryWhileAsked(faults, [&](RunError& error) {
    file = open();
    if (file.IsOpen()) return true;
    error = failure;
    error.oscode = file.LastError();
    return false;
  });
  return file;
}

}  // namespace tambrix::value
