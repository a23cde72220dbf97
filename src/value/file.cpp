#include "value/file.h"

#include <cerrno>

namespace tambrix::value {
namespace {

constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosTooManyOpenFiles = 4;
constexpr int kDosAccessDenied = 5;
constexpr int kDosInvalidHandle = 6;
constexpr int kDosGeneralFailure = 31;
constexpr int kDosInUse = 32;
constexpr int kDosDiskFull = 39;

// How often the name may change under a create between its look and its open before the create gives up: only
// another program racing it for the name makes it go round at all.
constexpr int kCreateAttempts = 4;

bool HasDosMeaning(int number) {
  switch (number) {
    case kDosFileNotFound:
    case kDosPathNotFound:
    case kDosTooManyOpenFiles:
    case kDosAccessDenied:
    case kDosInvalidHandle:
    case kDosInUse: return true;
    default: return false;
  }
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
    case EROFS:
    case ETXTBSY: dos = kDosAccessDenied; break;
    // A folder where an existing file is looked for is no such file; a file cannot be created over one.
    case EISDIR: dos = opening_existing ? kDosFileNotFound : kDosAccessDenied; break;
    case EBADF: dos = kDosInvalidHandle; break;
    case EAGAIN:
    case EBUSY: dos = kDosInUse; break;
    case ENOSPC:
    case EDQUOT: dos = kDosDiskFull; break;
    // A socket, or a device without its driver, cannot even be opened: no file at all, refused as anything
    // but a file is, and never taken for one in use.
    case ENXIO:
    case ENODEV: return kDosAccessDenied;
    default:
      if (HasDosMeaning(errno_value)) dos = kDosGeneralFailure;
      break;
  }
  if (opening_existing && dos == kDosAccessDenied) dos = kDosInUse;
  return dos;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed first, or its descriptor and lock would leak. A failure of
    // that close is lost, because error_ is overwritten just below.
    Close();
    files_ = other.files_;
    fd_ = other.fd_;
    error_ = other.error_;
    position_ = other.position_;
    // The source gives up the descriptor, so its destructor does not close the file now held here.
    other.fd_ = -1;
  }
  return *this;
}

// A later success does not reset error_, so LastError() says something about a call only when that
// call reported failure.
void File::Fail(int errno_value, bool opening_existing) {
  error_ = DosError(errno_value, opening_existing);
}

// An existing file is read only when it is a regular file: a folder is refused as a missing file (2), and a
// named pipe, a device or a socket as access denied (5, not taken for a file in use), so that reading one
// never waits for a writer or for ever-growing bytes. False, the file closed and the refusal noted, otherwise.
bool File::IsRegularOrRefused(FileSystem& files, int fd) {
  FileStatus status;
  const FileResult looked = files.Status(fd, status);
  if (!looked.Failed() && status.regular) return true;
  files.Close(fd);
  if (looked.Failed()) {
    Fail(looked.error, true);
  } else if (status.folder) {
    Fail(EISDIR, true);
  } else {
    error_ = kDosAccessDenied;
  }
  return false;
}

template <typename Opening>
File File::OpenChecked(FileSystem& files, const std::string& name, bool opening_existing, Opening open) {
  File file;
  file.files_ = &files;
  const FileResult opened = open(name);
  if (opened.Failed()) {
    file.Fail(opened.error, opening_existing);
    return file;
  }
  const int fd = static_cast<int>(opened.value);
  if (opening_existing && !file.IsRegularOrRefused(files, fd)) return file;
  return File(files, fd);
}

template <typename Opening>
File File::OpenLocked(FileSystem& files, const std::string& name, bool opening_existing, Opening open) {
  File file = OpenChecked(files, name, opening_existing, open);
  if (!file.IsOpen()) return file;
  const FileResult locked = files.Lock(file.fd_);
  // A lock refused because another holder has one is the file in use, however the platform says it.
  if (locked.Failed()) return Refused(file, locked.error == EACCES ? EAGAIN : locked.error, opening_existing);
  return file;
}

File File::Refused(File& opened, int errno_value, bool opening_existing) {
  File failed;
  failed.files_ = opened.files_;
  opened.Close();
  failed.Fail(errno_value, opening_existing);
  return failed;
}

File File::OpenShared(const std::string& name, FileSystem& files) {
  return OpenChecked(files, name, true, [&files](const std::string& n) { return files.OpenShared(n); });
}

File File::OpenExclusive(const std::string& name, FileSystem& files) {
  return OpenLocked(files, name, true, [&files](const std::string& n) { return files.OpenExclusive(n); });
}

File File::OpenReadExclusive(const std::string& name, FileSystem& files) {
  return OpenLocked(files, name, true, [&files](const std::string& n) { return files.OpenShared(n); });
}

std::optional<File> File::CreateOwnFile(const std::string& name, FileSystem& files) {
  File file;
  file.files_ = &files;
  FileStatus found;
  const FileResult looked = files.LookAt(name, Links::kNotFollowed, found);
  const bool own_file = !looked.Failed() && found.regular && found.links == 1;
  if (!looked.Failed() && !own_file) {
    // A link or anything but a file of its own: its name goes, never what it leads to.
    const FileResult erased = files.Erase(name);
    if (erased.Failed() && erased.error != ENOENT) {
      file.Fail(erased.error);
      return file;
    }
  }
  // A look that failed (the name is missing, or cannot be looked at) leaves it to the create to say why.
  const FileResult opened = own_file ? files.Create(name) : files.CreateNew(name);
  if (opened.Failed()) {
    // Made a link, made or erased since the look: looked at again.
    if (opened.error == ELOOP || opened.error == EEXIST || (own_file && opened.error == ENOENT)) return std::nullopt;
    file.Fail(opened.error);
    return file;
  }
  file.fd_ = static_cast<int>(opened.value);
  const FileResult locked = files.Lock(file.fd_);
  // A lock refused because another holder has one is the file in use, however the platform says it.
  if (locked.Failed()) return Refused(file, locked.error == EACCES ? EAGAIN : locked.error, false);
  FileStatus status;
  const FileResult opened_status = files.Status(file.fd_, status);
  if (opened_status.Failed()) return Refused(file, opened_status.error, false);
  // Given a second name, or replaced by something else, since the look.
  if (!status.regular || status.links != 1) {
    file.Close();
    return std::nullopt;
  }
  // A new, empty file is not cut: cutting a file to nothing makes some file systems write all its pages out
  // when it is closed, which a document of a hundred megabytes then waits for.
  if (status.size == 0) return file;
  const FileResult cut = files.Cut(file.fd_, 0);
  if (cut.Failed()) return Refused(file, cut.error, false);
  return file;
}

File File::CreateExclusive(const std::string& name, FileSystem& files) {
  for (int attempt = 1;; ++attempt) {
    std::optional<File> file = CreateOwnFile(name, files);
    if (file) return std::move(*file);
    if (attempt == kCreateAttempts) {
      File failed;
      failed.files_ = &files;
      failed.Fail(EEXIST, false);
      return failed;
    }
  }
}

File File::HoldFolder(const std::string& name, FileSystem& files) {
  File held = OpenChecked(files, name, false, [&files](const std::string& n) { return files.OpenFolder(n); });
  if (!held.IsOpen()) return held;
  const FileResult locked = files.LockFolder(held.fd_);
  if (locked.Failed()) return Refused(held, locked.error == EACCES ? EAGAIN : locked.error, false);
  return held;
}

bool File::RefuseWhenClosed() {
  if (IsOpen()) return false;
  Fail(EBADF);
  return true;
}

ssize_t File::ReadAt(void* buffer, std::size_t count, std::uint64_t offset) {
  if (RefuseWhenClosed()) return -1;
  std::size_t done = 0;
  auto* bytes = static_cast<char*>(buffer);
  // A short transfer is continued: if 60 of 100 bytes come, the next call asks for 40 at offset +
  // 60. A transfer of 0 is the end of the file.
  while (done < count) {
    const FileResult got = files_->ReadAt(fd_, bytes + done, count - done, offset + done);
    // Bytes that came before the failure are not counted, so Read leaves the position alone and a
    // repeat starts at the same place.
    if (got.Failed()) {
      Fail(got.error);
      return -1;
    }
    if (got.value == 0) break;
    done += static_cast<std::size_t>(got.value);
  }
  return static_cast<ssize_t>(done);
}

ssize_t File::WriteAt(const void* buffer, std::size_t count, std::uint64_t offset) {
  if (RefuseWhenClosed()) return -1;
  std::size_t done = 0;
  const auto* bytes = static_cast<const char*>(buffer);
  while (done < count) {
    const FileResult put = files_->WriteAt(fd_, bytes + done, count - done, offset + done);
    // Unlike a read, a write that fails part way reports its progress: 4096 of 10000 bytes stored
    // gives 4096. Callers must compare the count with what they asked for, not only test for -1.
    if (put.Failed()) {
      Fail(put.error);
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    done += static_cast<std::size_t>(put.value);
  }
  return static_cast<ssize_t>(done);
}

ssize_t File::Read(void* buffer, std::size_t count) {
  const ssize_t got = ReadAt(buffer, count, position_);
  if (got > 0) position_ += static_cast<std::uint64_t>(got);
  return got;
}

ssize_t File::Write(const void* buffer, std::size_t count) {
  const ssize_t put = WriteAt(buffer, count, position_);
  // A partial write moves the position too, so it marks the end of the bytes that went in.
  if (put > 0) position_ += static_cast<std::uint64_t>(put);
  return put;
}

std::int64_t File::Size() {
  if (RefuseWhenClosed()) return -1;
  FileStatus status;
  const FileResult looked = files_->Status(fd_, status);
  if (looked.Failed()) {
    Fail(looked.error);
    return -1;
  }
  return status.size;
}

// The position is not moved by a cut and may then lie past the new end.
bool File::Truncate(std::uint64_t length) {
  if (RefuseWhenClosed()) return false;
  const FileResult cut = files_->Cut(fd_, length);
  if (cut.Failed()) {
    Fail(cut.error);
    return false;
  }
  return true;
}

bool File::Commit() {
  // A closed file counts as success here, where reads, writes and cuts fail with 6.
  if (fd_ < 0) return true;
  const FileResult committed = files_->Commit(fd_);
  if (committed.Failed()) {
    Fail(committed.error);
    return false;
  }
  return true;
}

bool File::Close() {
  if (fd_ < 0) return true;
  const FileResult closed = files_->Close(fd_);
  // Cleared before the result is looked at, so a failed close is not tried again by the
  // destructor, when the number may already belong to another open file.
  fd_ = -1;
  if (closed.Failed()) {
    Fail(closed.error);
    return false;
  }
  return true;
}

bool EraseFile(const std::string& name, int* error, FileSystem& files) {
  const FileResult erased = files.Erase(name);
  if (!erased.Failed()) return true;
  // `error` may be null and is written only on failure. Passing false keeps access denied as 5.
  if (error) *error = DosError(erased.error, false);
  return false;
}

bool ReplaceFile(const std::string& from, const std::string& to, int* error, FileSystem& files) {
  const FileResult replaced = files.Replace(from, to);
  if (!replaced.Failed()) return true;
  if (error) *error = DosError(replaced.error, false);
  return false;
}

bool RenameFile(const std::string& from, const std::string& to, int* error, FileSystem& files) {
  const FileResult renamed = files.Rename(from, to);
  if (!renamed.Failed()) return true;
  // EEXIST, a target name already taken, comes out as 5.
  if (error) *error = DosError(renamed.error, false);
  return false;
}

bool CommitFolder(const std::string& name, int* error, FileSystem& files) {
  const FileResult committed = files.CommitFolder(name);
  if (!committed.Failed()) return true;
  if (error) *error = DosError(committed.error, false);
  return false;
}

}  // namespace tambrix::value
