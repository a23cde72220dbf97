#pragma once
// The file layer: the one owner of a file descriptor, the exclusive lock, and the one place where the
// platform's error numbers become the DOS numbers the program reports (2, 3, 4, 5, 6, 32).

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tambrix {

// The DOS number for an errno value. `opening_existing` turns "access denied" (5) into "in use" (32), as
// opening an existing file reports it; creating a file keeps 5.
int DosError(int errno_value, bool opening_existing);

class File {
 public:
  File() = default;
  ~File() { Close(); }
  File(File&& other) noexcept : fd_(other.fd_), error_(other.error_) { other.fd_ = -1; }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // An existing file for reading only, shared with everyone. On failure the result is closed and
  // LastError() holds the DOS number (5 reported as 32).
  static File OpenShared(const std::string& name);

  // An existing file for reading and writing, held with a whole-file write lock (an open file description
  // lock, honoured by programs that use POSIX record locks) for as long as it is open. A file that another
  // holder has locked is refused with 32, one that cannot be opened for writing with 5, reported as 32.
  static File OpenExclusive(const std::string& name);

  // Creates the file, or takes an existing one, for reading and writing under the same lock, and only then
  // cuts it to length 0, so a file that someone else holds is never destroyed. Errors keep 5 as 5.
  static File CreateExclusive(const std::string& name);

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // The DOS number of the last failure (0 when none).
  int LastError() const { return error_; }

  // Each returns the count transferred, or -1 with LastError() set. Short counts only at end of file.
  ssize_t ReadAt(void* buffer, std::size_t count, std::uint64_t offset);
  ssize_t WriteAt(const void* buffer, std::size_t count, std::uint64_t offset);
  ssize_t Read(void* buffer, std::size_t count);
  ssize_t Write(const void* buffer, std::size_t count);
  // The size in bytes, or -1.
  std::int64_t Size();
  // The current position, or -1.
  std::int64_t Position();
  // Moves the current position; false with LastError() set when it could not.
  bool Seek(std::uint64_t position);
  bool Truncate(std::uint64_t length);
  void Close();

 private:
  explicit File(int fd) : fd_(fd) {}
  void Fail(int errno_value, bool opening_existing = false);

  int fd_ = -1;
  int error_ = 0;
};

// Deletes the file; false with the DOS number in `error` when it could not.
bool EraseFile(const std::string& name, int* error = nullptr);

// Gives `from` the name `to`, never replacing an existing file; false when it could not.
bool RenameFile(const std::string& from, const std::string& to, int* error = nullptr);

}  // namespace tambrix
