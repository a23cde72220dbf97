#pragma once
// Every call the program makes on files, behind one interface: the POSIX implementation for the program,
// and, in tests, one that wraps it and makes a chosen call fail. Each call is one platform call (or the
// least that carries it out, such as retrying after a signal); the rules built on them (locking after
// opening, cutting only after locking, the DOS numbers) live in the File above it (file.h).
//
// Failures come back as the platform's own error number, never through errno, so that a test
// implementation can produce any of them without touching the process's state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tambrix::value {

// The outcome of one call: `value` (a descriptor, a count of bytes or a size) when `error` is 0;
// otherwise `error` is the platform's error number and `value` means nothing.
struct FileResult {
  std::int64_t value = 0;
  int error = 0;
  bool Failed() const { return error != 0; }
};

struct FileStatus {
  std::int64_t size = 0;
  bool regular = false;
  bool folder = false;
  // The number of names the file has: a regular file of one link is nobody else's under another name.
  std::uint64_t links = 0;
  // The device and the file's number on it: two names with the same pair are one file.
  std::uint64_t device = 0;
  std::uint64_t number = 0;
};

// Whether a look at a name that is a symbolic link looks at the link or at the file it leads to.
enum class Links { kFollowed, kNotFollowed };

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // An existing file for reading only; the descriptor in `value`. A missing folder on the path is
  // reported as ENOTDIR, a missing file as ENOENT. Neither open waits: a named pipe without a writer opens
  // at once (and is then refused for what it is).
  virtual FileResult OpenShared(const std::string& name) = 0;
  // An existing file for reading and writing, not locked yet; it does not wait either.
  virtual FileResult OpenExclusive(const std::string& name) = 0;
  // The file created, or an existing one taken as it is (not cut), for reading and writing, not locked; a
  // name that is a symbolic link is refused (ELOOP), never followed.
  virtual FileResult Create(const std::string& name) = 0;
  // A new file, for reading and writing, not locked: refused (EEXIST) when the name exists in any form, a
  // symbolic link too, which is never followed.
  virtual FileResult CreateNew(const std::string& name) = 0;
  // The folder `name` for reading, as a descriptor to lock (LockFolder) and close; ENOTDIR for anything else.
  virtual FileResult OpenFolder(const std::string& name) = 0;

  // One read or write at `offset`; the count transferred in `value`, which may be short (0 at end of file).
  virtual FileResult ReadAt(int descriptor, void* buffer, std::size_t count, std::uint64_t offset) = 0;
  virtual FileResult WriteAt(int descriptor, const void* buffer, std::size_t count, std::uint64_t offset) = 0;

  // The size and kind of an open file; `value` is the size.
  virtual FileResult Status(int descriptor, FileStatus& status) = 0;
  // The size and kind of the file `name`, without opening it: of the link itself or of the file it leads to.
  virtual FileResult LookAt(const std::string& name, Links links, FileStatus& status) = 0;
  // The absolute path of `name` with every symbolic link, "." and ".." resolved; the file must exist.
  virtual FileResult Resolve(const std::string& name, std::string& resolved) = 0;
  // Cuts (or extends) the file to `length` bytes.
  virtual FileResult Cut(int descriptor, std::uint64_t length) = 0;
  // Commits the file's bytes, and its length, to the disk: once it answers without error they survive a
  // power cut. A failure means that written bytes may not have reached the disk, and a later commit may
  // not say so again.
  virtual FileResult Commit(int descriptor) = 0;
  // Starts writing `count` bytes of the file from `offset` to the disk and returns without waiting for them,
  // so that a later Commit finds less left to do. Nothing depends on it: a failure loses nothing, and the
  // Commit still reports any write that does not reach the disk.
  virtual FileResult StartWriteBack(int descriptor, std::uint64_t offset, std::uint64_t count) = 0;
  // Releases the descriptor. It is released even when the call fails; a failure then means that bytes
  // written to it may not have reached the file.
  virtual FileResult Close(int descriptor) = 0;

  virtual FileResult Erase(const std::string& name) = 0;
  // A hint that the pages the system holds in memory of the file `name` are not wanted soon (an earlier
  // document about to be replaced): they may be freed while the caller goes on. Nothing else changes and
  // nothing fails; a missing or small file, or anything but a regular file of one name, is left alone.
  virtual void LetGoOfCache(const std::string& name) = 0;
  // Gives `from` the name `to`, never replacing an existing file.
  virtual FileResult Rename(const std::string& from, const std::string& to) = 0;
  // Gives `from` the name `to` in one step, replacing an existing `to`: at every moment the name `to` is
  // the old file or the new one.
  virtual FileResult Replace(const std::string& from, const std::string& to) = 0;
  // Commits to the disk the names in the folder that holds `name` (the current folder for a name without
  // one), so that a file created, erased or renamed there keeps that name after a power cut. `name` itself
  // need not exist; a missing folder is reported as ENOTDIR.
  virtual FileResult CommitFolder(const std::string& name) = 0;
  // The names of the entries of `folder` ("." for the current one) into `names`, in no order, "." and ".."
  // left out. A missing folder is reported as ENOTDIR.
  virtual FileResult ListFolder(const std::string& folder, std::vector<std::string>& names) = 0;

  // A whole-file lock for exclusive use held for as long as the descriptor is open: a write lock on a
  // descriptor open for writing, a read lock (which still keeps every writer out) on one open for reading
  // only, and with either a lock that no other open, even in this process, can share. EAGAIN (or EACCES)
  // when another holder has one.
  virtual FileResult Lock(int descriptor) = 0;
  // An exclusive lock of the folder open as `descriptor` (OpenFolder), held for as long as the descriptor is
  // open and gone with the process, whatever ends it; it holds off every other such lock of the folder, from
  // this process or another, and nothing else. EAGAIN when another holder has one; it does not wait.
  virtual FileResult LockFolder(int descriptor) = 0;

  // The first `size` bytes of an open file mapped for reading, or nullptr when that is not possible (the
  // caller then reads through the descriptor). The mapping outlives the descriptor; Unmap ends it. Pages
  // that another program's cut takes away read as zeros, and the mapping is then lost (mapped_pages.h).
  virtual const char* Map(int descriptor, std::uint64_t size) = 0;
  virtual void Unmap(const char* base, std::uint64_t size) = 0;
};

// The platform's files. Holds no state: one object serves the whole process.
FileSystem& PosixFiles();

}  // namespace tambrix::value
