#include "value/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "value/background_work.h"
#include "value/mapped_pages.h"

namespace tambrix::value {
namespace {

// Retries a system call that a signal interrupted; the termination flag is looked at by the caller later.
template <typename Call>
auto Retrying(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

FileResult Outcome(std::int64_t result) {
  if (result < 0) return {0, errno};
  return {result, 0};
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

FileStatus StatusOf(const struct stat& info) {
  FileStatus status;
  status.size = info.st_size;
  status.regular = S_ISREG(info.st_mode);
  status.folder = S_ISDIR(info.st_mode);
  status.links = info.st_nlink;
  status.device = info.st_dev;
  status.number = info.st_ino;
  return status;
}

FileResult Opened(const std::string& name, int flags) {
  const int fd = Retrying([&] { return ::open(name.c_str(), flags | O_CLOEXEC, 0644); });
  if (fd < 0) return {0, RefinedErrno(errno, name)};
  return {fd, 0};
}

// A file smaller than this is freed in the call itself, and a shorter stretch's write-back started there: the
// background would cost more than it saves.
constexpr off_t kLeastForBackground = 8 << 20;
constexpr std::uint64_t kLeastWriteBackForBackground = 1 << 20;

// A descriptor on `name` when it is a large regular file of one name, looked at without following a link; -1
// (nothing held) otherwise. Nothing but a regular file is ever opened, so a device or a pipe at the name sees
// nothing.
int HoldIfLarge(const std::string& name) {
  struct stat looked {};
  if (::lstat(name.c_str(), &looked) != 0 || !S_ISREG(looked.st_mode) || looked.st_nlink != 1 ||
      looked.st_size < kLeastForBackground) {
    return -1;
  }
  const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat held {};
  if (::fstat(fd, &held) != 0 || held.st_dev != looked.st_dev || held.st_ino != looked.st_ino) {
    ::close(fd);
    return -1;
  }
  return fd;
}

class Posix final : public FileSystem {
 public:
  FileResult OpenShared(const std::string& name) override { return Opened(name, O_RDONLY | O_NONBLOCK); }
  FileResult OpenExclusive(const std::string& name) override { return Opened(name, O_RDWR | O_NONBLOCK); }
  FileResult Create(const std::string& name) override { return Opened(name, O_RDWR | O_CREAT | O_NOFOLLOW); }
  FileResult CreateNew(const std::string& name) override {
    return Opened(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW);
  }
  FileResult OpenFolder(const std::string& name) override { return Opened(name, O_RDONLY | O_DIRECTORY); }

  FileResult ReadAt(int fd, void* buffer, std::size_t count, std::uint64_t offset) override {
    return Outcome(Retrying([&] { return ::pread(fd, buffer, count, static_cast<off_t>(offset)); }));
  }

  FileResult WriteAt(int fd, const void* buffer, std::size_t count, std::uint64_t offset) override {
    return Outcome(Retrying([&] { return ::pwrite(fd, buffer, count, static_cast<off_t>(offset)); }));
  }

  FileResult Status(int fd, FileStatus& status) override {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return {0, errno};
    status = StatusOf(info);
    return {info.st_size, 0};
  }

  FileResult LookAt(const std::string& name, Links links, FileStatus& status) override {
    struct stat info {};
    const int looked = links == Links::kFollowed ? ::stat(name.c_str(), &info) : ::lstat(name.c_str(), &info);
    if (looked != 0) return {0, RefinedErrno(errno, name)};
    status = StatusOf(info);
    return {info.st_size, 0};
  }

  FileResult Resolve(const std::string& name, std::string& resolved) override {
    char path[PATH_MAX];
    if (::realpath(name.c_str(), path) == nullptr) return {0, RefinedErrno(errno, name)};
    resolved = path;
    return {};
  }

  FileResult Cut(int fd, std::uint64_t length) override {
    return Outcome(Retrying([&] { return ::ftruncate(fd, static_cast<off_t>(length)); }));
  }

  // fdatasync rather than fsync: what has to survive a power cut is the bytes and the length that reads
  // them back, which fdatasync commits along with the bytes; the times it leaves behind are worth no
  // journal commit of their own.
  FileResult Commit(int fd) override { return Outcome(Retrying([&] { return ::fdatasync(fd); })); }

  // Starting a write-back hands the system's work on the file's blocks (placing them, queueing their writes)
  // to the caller; the caller waits for none of it, so a large stretch is started in the background, on a
  // descriptor of its own, which outlives a close of `fd` and can be nothing else.
  FileResult StartWriteBack(int fd, std::uint64_t offset, std::uint64_t count) override {
#ifdef SYNC_FILE_RANGE_WRITE
    auto start = [](int on, std::uint64_t from, std::uint64_t bytes) {
      return ::sync_file_range(on, static_cast<off64_t>(from), static_cast<off64_t>(bytes), SYNC_FILE_RANGE_WRITE);
    };
    if (count >= kLeastWriteBackForBackground) {
      const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (own >= 0) {
        if (background_.Post([start, own, offset, count] {
              start(own, offset, count);
              ::close(own);
            })) {
          return {};
        }
        ::close(own);
      }
    }
    return Outcome(start(fd, offset, count));
#else
    static_cast<void>(fd), static_cast<void>(offset), static_cast<void>(count);
    return {};  // a platform without the call commits everything at the Commit
#endif
  }

  // Not retried after EINTR: the descriptor is gone whatever close answers, and a second close could
  // release one that another open has since been given.
  FileResult Close(int fd) override { return Outcome(::close(fd)); }

  // When the last name of a file goes, the system frees its pages in memory and its blocks; for a file of a
  // hundred megabytes (an earlier run's temp.txt or document) that takes milliseconds, spent in the call that
  // took the name away. A large file is therefore held open across that call and closed in the background,
  // so that it is freed while the run goes on. The name is gone when the call returns, as without.
  FileResult Erase(const std::string& name) override {
    const int held = HoldIfLarge(name);
    const FileResult erased = Outcome(::unlink(name.c_str()));
    CloseLater(held, !erased.Failed());
    return erased;
  }

  void LetGoOfCache(const std::string& name) override {
    const int held = HoldIfLarge(name);
    if (held < 0) return;
    auto drop = [held] {
      ::posix_fadvise(held, 0, 0, POSIX_FADV_DONTNEED);
      ::close(held);
    };
    if (!background_.Post(drop)) drop();
  }

  FileResult Replace(const std::string& from, const std::string& to) override {
    const int held = HoldIfLarge(to);
    const FileResult replaced = Outcome(::rename(from.c_str(), to.c_str()));
    CloseLater(held, !replaced.Failed());
    return replaced;
  }
  FileResult Rename(const std::string& from, const std::string& to) override {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return {0, errno};
    // A file system without the no-replace flag: a hard link also never replaces an existing name.
    if (::link(from.c_str(), to.c_str()) != 0) return {0, errno};
    ::unlink(from.c_str());
    return {};
  }

  // A name lives in its folder, which is committed through a descriptor of its own: opened for reading
  // as a folder, fsync'd (a folder has no bytes apart from its entries), closed.
  FileResult CommitFolder(const std::string& name) override {
    const std::size_t slash = name.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    const int fd = Retrying([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) return {0, errno == ENOENT ? ENOTDIR : errno};  // it is the path that is missing
    const FileResult committed = Outcome(Retrying([&] { return ::fsync(fd); }));
    // Nothing was written through this descriptor, so its close has nothing to lose.
    ::close(fd);
    return committed;
  }

  FileResult ListFolder(const std::string& folder, std::vector<std::string>& names) override {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return {0, errno == ENOENT ? ENOTDIR : errno};
    names.clear();
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string_view name(entry->d_name);
      if (name != "." && name != "..") names.emplace_back(name);
    }
    const int error = errno;
    ::closedir(listing);
    return {static_cast<std::int64_t>(names.size()), error};
  }

  // An open file description lock: a second open, even in the same process, is refused while it is held,
  // and it goes away with the descriptor.
  // A read lock may be shared with other readers, so the descriptor also takes the exclusive lock of the
  // other kind, which an open for reading may hold.
  FileResult Lock(int fd) override {
    const int mode = ::fcntl(fd, F_GETFL);
    if (mode < 0) return {0, errno};
    struct flock lock {};
    lock.l_type = (mode & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    const FileResult locked = Outcome(::fcntl(fd, F_OFD_SETLK, &lock));
    if (locked.Failed()) return locked;
    return Outcome(Retrying([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }));
  }

  // flock alone: a folder takes no record lock everywhere (a network file system may refuse one), and the
  // whole-file lock is all that is asked.
  FileResult LockFolder(int fd) override { return Outcome(Retrying([&] { return ::flock(fd, LOCK_EX | LOCK_NB); })); }

  const char* Map(int fd, std::uint64_t size) override {
    void* base = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) return nullptr;
    WatchMapping(static_cast<const char*>(base), size);
    return static_cast<const char*>(base);
  }

  void Unmap(const char* base, std::uint64_t size) override {
    ForgetMapping(base);
    ::munmap(const_cast<char*>(base), size);
  }

 private:
  // Closes what HoldIfLarge gave: in the background when its name went (`gone`), else at once.
  void CloseLater(int held, bool gone) {
    if (held < 0) return;
    if (gone && background_.Post([held] { ::close(held); })) return;
    ::close(held);
  }

  BackgroundWork background_;
};

}  // namespace

FileSystem& PosixFiles() {
  static Posix files;
  return files;
}

}  // namespace tambrix::value
