#include "value/file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tambrix {
namespace {

constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosTooManyOpenFiles = 4;
constexpr int kDosAccessDenied = 5;
constexpr int kDosInvalidHandle = 6;
constexpr int kDosInUse = 32;

// A whole-file write lock tied to this open file description: a second open, even in the same process,
// is refused while it is held, and it goes away with the descriptor.
bool LockWholeFile(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Retries a system call that a signal interrupted; the termination flag is looked at by the caller later.
template <typename Call>
auto Retrying(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// A missing file and a missing folder on its path both come as ENOENT; the program reports the second
// as "path not found".
int RefinedErrno(int errno_value, const std::string& name) {
  if (errno_value != ENOENT) return errno_value;
  const std::size_t slash = name.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return errno_value;
  struct stat info {};
  const std::string folder = name.substr(0, slash);
  if (::stat(folder.c_str(), &info) != 0) return ENOTDIR;
  return errno_value;
}

}  // namespace

int DosError(int errno_value, bool opening_existing) {
  int dos = errno_value;
  switch (errno_value) {
    case 0: dos = 0; break;
    case ENOENT: dos = kDosFileNotFound; break;
    case ENOTDIR:
    case ENAMETOOLONG: dos = kDosPathNotFound; break;
    case EMFILE:
    case ENFILE: dos = kDosTooManyOpenFiles; break;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case EROFS:
    case ETXTBSY: dos = kDosAccessDenied; break;
    case EBADF: dos = kDosInvalidHandle; break;
    case EAGAIN:
    case EBUSY: dos = kDosInUse; break;
    default: break;
  }
  if (opening_existing && dos == kDosAccessDenied) dos = kDosInUse;
  return dos;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    error_ = other.error_;
    other.fd_ = -1;
  }
  return *this;
}

void File::Fail(int errno_value, bool opening_existing) {
  error_ = DosError(errno_value, opening_existing);
}

File File::OpenShared(const std::string& name) {
  const int fd = Retrying([&] { return ::open(name.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) {
    File failed;
    failed.Fail(RefinedErrno(errno, name), true);
    return failed;
  }
  // A folder opens for reading on this platform; it is no file, and is refused as access denied.
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    File failed;
    failed.Fail(EISDIR, true);
    return failed;
  }
  return File(fd);
}

File File::OpenExclusive(const std::string& name) {
  const int fd = Retrying([&] { return ::open(name.c_str(), O_RDWR | O_CLOEXEC); });
  File file;
  if (fd < 0) {
    file.Fail(RefinedErrno(errno, name), true);
    return file;
  }
  if (!LockWholeFile(fd)) {
    const int lock_error = errno;
    ::close(fd);
    file.Fail(lock_error == EACCES ? EAGAIN : lock_error, true);
    return file;
  }
  return File(fd);
}

File File::CreateExclusive(const std::string& name) {
  const int fd = Retrying([&] { return ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644); });
  File file;
  if (fd < 0) {
    file.Fail(RefinedErrno(errno, name));
    return file;
  }
  if (!LockWholeFile(fd)) {
    const int lock_error = errno;
    ::close(fd);
    file.Fail(lock_error == EACCES ? EAGAIN : lock_error);
    return file;
  }
  // A new, empty file is not cut: cutting a file to nothing makes some file systems write all its pages out
  // when it is closed, which a document of a hundred megabytes then waits for.
  struct stat status {};
  const bool already_empty = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0;
  if (!already_empty && Retrying([&] { return ::ftruncate(fd, 0); }) != 0) {
    const int truncate_error = errno;
    ::close(fd);
    file.Fail(truncate_error);
    return file;
  }
  return File(fd);
}

ssize_t File::ReadAt(void* buffer, std::size_t count, std::uint64_t offset) {
  std::size_t done = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (done < count) {
    const ssize_t got = Retrying([&] {
      return ::pread(fd_, bytes + done, count - done, static_cast<off_t>(offset + done));
    });
    if (got < 0) {
      Fail(errno);
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

ssize_t File::WriteAt(const void* buffer, std::size_t count, std::uint64_t offset) {
  std::size_t done = 0;
  const auto* bytes = static_cast<const char*>(buffer);
  while (done < count) {
    const ssize_t put = Retrying([&] {
      return ::pwrite(fd_, bytes + done, count - done, static_cast<off_t>(offset + done));
    });
    if (put < 0) {
      Fail(errno);
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    done += static_cast<std::size_t>(put);
  }
  return static_cast<ssize_t>(done);
}

ssize_t File::Read(void* buffer, std::size_t count) {
  std::size_t done = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (done < count) {
    const ssize_t got = Retrying([&] { return ::read(fd_, bytes + done, count - done); });
    if (got < 0) {
      Fail(errno);
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

ssize_t File::Write(const void* buffer, std::size_t count) {
  std::size_t done = 0;
  const auto* bytes = static_cast<const char*>(buffer);
  while (done < count) {
    const ssize_t put = Retrying([&] { return ::write(fd_, bytes + done, count - done); });
    if (put < 0) {
      Fail(errno);
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    done += static_cast<std::size_t>(put);
  }
  return static_cast<ssize_t>(done);
}

std::int64_t File::Size() {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    Fail(errno);
    return -1;
  }
  return info.st_size;
}

std::int64_t File::Position() {
  const off_t position = ::lseek(fd_, 0, SEEK_CUR);
  if (position < 0) Fail(errno);
  return position;
}

bool File::Seek(std::uint64_t position) {
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) {
    Fail(errno);
    return false;
  }
  return true;
}

bool File::Truncate(std::uint64_t length) {
  if (Retrying([&] { return ::ftruncate(fd_, static_cast<off_t>(length)); }) != 0) {
    Fail(errno);
    return false;
  }
  return true;
}

void File::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool EraseFile(const std::string& name, int* error) {
  if (::unlink(name.c_str()) == 0) return true;
  if (error) *error = DosError(errno, false);
  return false;
}

bool RenameFile(const std::string& from, const std::string& to, int* error) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  int rename_error = errno;
  if (rename_error == EINVAL || rename_error == ENOSYS) {
    // A file system without the no-replace flag: a hard link also never replaces an existing name.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return true;
    }
    rename_error = errno;
  }
  if (error) *error = DosError(rename_error, false);
  return false;
}

}  // namespace tambrix
