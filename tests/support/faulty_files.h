#pragma once
// A FileSystem for tests that passes every call to the platform's and makes one chosen call fail, once, with
// a chosen error number or a short count: the k-th call of the whole run, or the k-th call of a kind on a
// file (counting from 1). It records every call, in the order made, with the file it concerns, and keeps count
// of descriptors and mappings still open, so that a test can tell that every way out closed what it opened.

#include <unistd.h>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "value/file_system.h"

namespace tambrix::testing {

using namespace tambrix::value;

enum class FileCall { kOpenShared, kOpenExclusive, kCreate, kCreateNew, kOpenFolder, kRead, kWrite, kStatus, kLook,
                      kResolve, kCut, kCommit, kWriteBack, kClose, kErase, kRename, kReplace, kCommitFolder, kLock,
                      kLockFolder, kMap, kListFolder };

inline const char* CallName(FileCall call) {
  switch (call) {
    case FileCall::kOpenShared: return "open shared";
    case FileCall::kOpenExclusive: return "open exclusive";
    case FileCall::kCreate: return "create";
    case FileCall::kCreateNew: return "create new";
    case FileCall::kOpenFolder: return "open folder";
    case FileCall::kRead: return "read";
    case FileCall::kWrite: return "write";
    case FileCall::kStatus: return "size";
    case FileCall::kLook: return "look";
    case FileCall::kResolve: return "resolve";
    case FileCall::kCut: return "cut";
    case FileCall::kCommit: return "commit";
    case FileCall::kWriteBack: return "write back";
    case FileCall::kClose: return "close";
    case FileCall::kErase: return "erase";
    case FileCall::kRename: return "rename";
    case FileCall::kReplace: return "rename over";
    case FileCall::kCommitFolder: return "commit folder";
    case FileCall::kLock: return "lock";
    case FileCall::kLockFolder: return "lock folder";
    case FileCall::kMap: return "map";
    case FileCall::kListFolder: return "list folder";
  }
  return "?";
}

// What the failing call does: fail with `error`, or (error 0) transfer only half the bytes asked for.
struct InjectedFault {
  int error = 0;
  bool Short() const { return error == 0; }
};

struct RecordedCall {
  FileCall call;
  std::string file;
  FileCall opened_by = FileCall::kOpenShared;  // for a call on a descriptor: the call that opened it
  bool written_before = false;  // bytes were written through the descriptor before this call
  int reads_before = 0;         // reads through the descriptor before this call
  int calls_before = 0;         // calls on the descriptor before this one: 0 for the look at what an open opened
};

// The bytes a write or a write-back hint was asked to cover, as the call passed them on.
struct Stretch {
  std::string file;
  std::uint64_t offset = 0;
  std::uint64_t count = 0;
};

class FaultyFiles final : public FileSystem {
 public:
  // Call `number` (counting from 1) fails with `fault`, once; 0 fails none.
  void FailCall(std::size_t number, InjectedFault fault) {
    fail_at_ = number;
    fault_ = fault;
  }
  // The `nth` call of kind `call` on `file` fails with `fault`, once.
  void FailCallOf(FileCall call, std::string file, std::size_t nth, InjectedFault fault) {
    fail_kind_ = call;
    fail_file_ = std::move(file);
    fail_nth_ = nth;
    fault_ = fault;
  }

  // Every map of `file` fails, as on a platform that cannot map it: its reads then go to the file.
  void RefuseMaps(std::string file) { unmappable_ = std::move(file); }
  // The `nth` map of `file` is followed at once by another program's cut of it to `size` bytes, so that the
  // mapping loses the pages past it.
  void CutAfterMap(std::string file, int nth, std::uint64_t size) {
    cut_after_map_ = std::move(file);
    maps_before_cut_ = nth;
    cut_size_ = size;
  }

  // The disk fills up once `file` is `size` bytes long: a write reaching past that puts only the bytes that
  // fit (a short count), and one starting at or past it fails with ENOSPC, as on a real full disk; bytes
  // within the size are written over as usual. DiskFilled tells whether a write met the end.
  void FillDiskAt(std::string file, std::uint64_t size) {
    full_file_ = std::move(file);
    full_size_ = size;
  }
  bool DiskFilled() const { return disk_filled_; }
  // The number of the call that failed as asked, or of the first write that met the full disk; 0 for none.
  std::size_t FaultAt() const { return fault_at_; }

  const std::vector<RecordedCall>& Calls() const { return calls_; }
  const std::vector<Stretch>& Writes() const { return writes_; }
  const std::vector<Stretch>& WriteBacks() const { return write_backs_; }
  bool Injected() const { return injected_; }
  std::size_t OpenDescriptors() const { return open_.size(); }
  int OpenMappings() const { return mappings_; }

  FileResult OpenShared(const std::string& name) override {
    return Opened(name, FileCall::kOpenShared, [&] { return real_.OpenShared(name); });
  }
  FileResult OpenExclusive(const std::string& name) override {
    return Opened(name, FileCall::kOpenExclusive, [&] { return real_.OpenExclusive(name); });
  }
  FileResult Create(const std::string& name) override {
    return Opened(name, FileCall::kCreate, [&] { return real_.Create(name); });
  }
  FileResult CreateNew(const std::string& name) override {
    return Opened(name, FileCall::kCreateNew, [&] { return real_.CreateNew(name); });
  }
  FileResult OpenFolder(const std::string& name) override {
    return Opened(name, FileCall::kOpenFolder, [&] { return real_.OpenFolder(name); });
  }

  FileResult ReadAt(int fd, void* buffer, std::size_t count, std::uint64_t offset) override {
    if (const Fault* fault = Take(FileCall::kRead, fd)) {
      if (!fault->Short()) return {0, fault->error};
      count -= count / 2;  // never 0, which would read as the end of the file
    }
    ++open_[fd].reads;
    return real_.ReadAt(fd, buffer, count, offset);
  }

  FileResult WriteAt(int fd, const void* buffer, std::size_t count, std::uint64_t offset) override {
    if (const Fault* fault = Take(FileCall::kWrite, fd)) {
      if (!fault->Short()) return {0, fault->error};
      count -= count / 2;
    }
    if (const auto open = open_.find(fd);
        !full_file_.empty() && open != open_.end() && open->second.file == full_file_ && offset + count > full_size_) {
      if (!disk_filled_) fault_at_ = calls_.size();
      disk_filled_ = true;
      if (offset >= full_size_) return {0, ENOSPC};
      count = static_cast<std::size_t>(full_size_ - offset);
    }
    writes_.push_back({open_[fd].file, offset, count});
    const FileResult put = real_.WriteAt(fd, buffer, count, offset);
    if (!put.Failed() && put.value > 0) open_[fd].written = true;
    return put;
  }

  FileResult Status(int fd, FileStatus& status) override {
    if (const Fault* fault = Take(FileCall::kStatus, fd)) return {0, fault->error};
    return real_.Status(fd, status);
  }
  FileResult LookAt(const std::string& name, Links links, FileStatus& status) override {
    if (const Fault* fault = Take(FileCall::kLook, name)) return {0, fault->error};
    return real_.LookAt(name, links, status);
  }
  FileResult Resolve(const std::string& name, std::string& resolved) override {
    if (const Fault* fault = Take(FileCall::kResolve, name)) return {0, fault->error};
    return real_.Resolve(name, resolved);
  }
  FileResult Cut(int fd, std::uint64_t length) override {
    if (const Fault* fault = Take(FileCall::kCut, fd)) return {0, fault->error};
    return real_.Cut(fd, length);
  }
  FileResult Commit(int fd) override {
    if (const Fault* fault = Take(FileCall::kCommit, fd)) return {0, fault->error};
    return real_.Commit(fd);
  }
  FileResult StartWriteBack(int fd, std::uint64_t offset, std::uint64_t count) override {
    if (const Fault* fault = Take(FileCall::kWriteBack, fd)) return {0, fault->error};
    write_backs_.push_back({open_[fd].file, offset, count});
    return real_.StartWriteBack(fd, offset, count);
  }
  // A failed close still releases the descriptor, as the platform's does.
  FileResult Close(int fd) override {
    const Fault* fault = Take(FileCall::kClose, fd);
    open_.erase(fd);
    const FileResult closed = real_.Close(fd);
    if (fault != nullptr) return {0, fault->error};
    return closed;
  }
  FileResult Erase(const std::string& name) override {
    if (const Fault* fault = Take(FileCall::kErase, name)) return {0, fault->error};
    return real_.Erase(name);
  }
  FileResult Rename(const std::string& from, const std::string& to) override {
    if (const Fault* fault = Take(FileCall::kRename, from + " -> " + to)) return {0, fault->error};
    return real_.Rename(from, to);
  }
  // A hint that cannot fail: passed on, not counted among the calls.
  void LetGoOfCache(const std::string& name) override { real_.LetGoOfCache(name); }
  FileResult Replace(const std::string& from, const std::string& to) override {
    if (const Fault* fault = Take(FileCall::kReplace, from + " -> " + to)) return {0, fault->error};
    return real_.Replace(from, to);
  }
  // Recorded under `name`, the file whose name the commit is for.
  FileResult CommitFolder(const std::string& name) override {
    if (const Fault* fault = Take(FileCall::kCommitFolder, name)) return {0, fault->error};
    return real_.CommitFolder(name);
  }
  FileResult ListFolder(const std::string& folder, std::vector<std::string>& names) override {
    if (const Fault* fault = Take(FileCall::kListFolder, folder)) return {0, fault->error};
    return real_.ListFolder(folder, names);
  }
  FileResult Lock(int fd) override {
    if (const Fault* fault = Take(FileCall::kLock, fd)) return {0, fault->error};
    return real_.Lock(fd);
  }
  FileResult LockFolder(int fd) override {
    if (const Fault* fault = Take(FileCall::kLockFolder, fd)) return {0, fault->error};
    return real_.LockFolder(fd);
  }
  const char* Map(int fd, std::uint64_t size) override {
    if (Take(FileCall::kMap, fd) != nullptr) return nullptr;
    if (!unmappable_.empty() && open_[fd].file == unmappable_) return nullptr;
    const char* base = real_.Map(fd, size);
    if (base != nullptr) ++mappings_;
    if (base != nullptr && !cut_after_map_.empty() && open_[fd].file == cut_after_map_ && --maps_before_cut_ == 0) {
      const int cut = ::truncate(cut_after_map_.c_str(), static_cast<off_t>(cut_size_));
      static_cast<void>(cut);
    }
    return base;
  }
  void Unmap(const char* base, std::uint64_t size) override {
    --mappings_;
    real_.Unmap(base, size);
  }

 private:
  using Fault = InjectedFault;
  struct Descriptor {
    std::string file;
    FileCall opened_by = FileCall::kOpenShared;
    bool written = false;
    int reads = 0;
    int calls = 0;
  };

  const Fault* Take(RecordedCall call) {
    const bool of_kind = fail_nth_ > 0 && call.call == fail_kind_ && call.file == fail_file_;
    calls_.push_back(std::move(call));
    const bool fails = calls_.size() == fail_at_ || (of_kind && ++seen_of_kind_ == fail_nth_);
    if (!fails || injected_) return nullptr;
    injected_ = true;
    fault_at_ = calls_.size();
    return &fault_;
  }
  const Fault* Take(FileCall call, const std::string& file) { return Take(RecordedCall{call, file}); }
  const Fault* Take(FileCall call, int fd) {
    const auto found = open_.find(fd);
    if (found == open_.end()) return Take(RecordedCall{call, "(not open)"});
    Descriptor& open = found->second;
    return Take(RecordedCall{call, open.file, open.opened_by, open.written, open.reads, open.calls++});
  }

  template <typename Open>
  FileResult Opened(const std::string& name, FileCall call, Open open) {
    if (const Fault* fault = Take(call, name)) return {0, fault->error};
    const FileResult opened = open();
    if (!opened.Failed()) open_[static_cast<int>(opened.value)] = {name, call};
    return opened;
  }

  FileSystem& real_ = PosixFiles();
  std::vector<RecordedCall> calls_;
  std::vector<Stretch> writes_;
  std::vector<Stretch> write_backs_;
  std::map<int, Descriptor> open_;
  int mappings_ = 0;
  std::size_t fail_at_ = 0;
  FileCall fail_kind_ = FileCall::kRead;
  std::string fail_file_;
  std::size_t fail_nth_ = 0;
  std::size_t seen_of_kind_ = 0;
  Fault fault_;
  bool injected_ = false;
  std::string unmappable_;
  std::string cut_after_map_;
  int maps_before_cut_ = 0;
  std::uint64_t cut_size_ = 0;
  std::string full_file_;
  std::uint64_t full_size_ = 0;
  bool disk_filled_ = false;
  std::size_t fault_at_ = 0;
};

}  // namespace tambrix::testing
