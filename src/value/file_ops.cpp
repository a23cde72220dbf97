#include "value/file_ops.h"

#include <algorithm>

namespace tambrix {
namespace {

constexpr int kDosInvalidHandle = 6;

}  // namespace

File* FileOps::Find(int handle) {
  const auto found = files_.find(handle);
  if (found == files_.end()) {
    last_error_ = kDosInvalidHandle;
    return nullptr;
  }
  return &found->second;
}

int FileOps::Keep(File file) {
  if (!file.IsOpen()) {
    last_error_ = file.LastError();
    return kNoFile;
  }
  last_error_ = 0;
  // The descriptor is unique among open files, so it serves as the handle.
  const int handle = file.Descriptor();
  files_.insert_or_assign(handle, std::move(file));
  return handle;
}

int FileOps::Open(const std::string& name) { return Keep(File::OpenShared(name)); }

int FileOps::Create(const std::string& name) { return Keep(File::CreateExclusive(name)); }

std::int64_t FileOps::Read(int handle, std::string& buffer, std::int64_t count) {
  File* file = Find(handle);
  if (file == nullptr) return 0;
  last_error_ = 0;
  if (count <= 0 || static_cast<std::uint64_t>(count) > buffer.size()) return 0;
  const ssize_t got = file->Read(buffer.data(), static_cast<std::size_t>(count));
  if (got < 0) {
    last_error_ = file->LastError();
    return 0;
  }
  return got;
}

std::int64_t FileOps::Write(int handle, std::string_view bytes) {
  return Write(handle, bytes, static_cast<std::int64_t>(bytes.size()));
}

std::int64_t FileOps::Write(int handle, std::string_view bytes, std::int64_t count) {
  File* file = Find(handle);
  if (file == nullptr) return 0;
  last_error_ = 0;
  if (count < 0) return 0;
  if (count == 0) {
    const std::int64_t position = file->Position();
    if (position < 0 || !file->Truncate(static_cast<std::uint64_t>(position))) last_error_ = file->LastError();
    return 0;
  }
  const std::size_t wanted = std::min(static_cast<std::uint64_t>(count), static_cast<std::uint64_t>(bytes.size()));
  const ssize_t put = file->Write(bytes.data(), wanted);
  if (put < 0 || static_cast<std::size_t>(put) < wanted) last_error_ = file->LastError();
  return put < 0 ? 0 : put;
}

bool FileOps::Close(int handle) {
  if (Find(handle) == nullptr) return false;
  files_.erase(handle);  // the File closes its descriptor
  last_error_ = 0;
  return true;
}

int FileOps::Erase(const std::string& name) {
  int error = 0;
  if (!EraseFile(name, &error)) {
    last_error_ = error;
    return -1;
  }
  last_error_ = 0;
  return 0;
}

int FileOps::Rename(const std::string& from, const std::string& to) {
  int error = 0;
  if (!RenameFile(from, to, &error)) {
    last_error_ = error;
    return -1;
  }
  last_error_ = 0;
  return 0;
}

}  // namespace tambrix
