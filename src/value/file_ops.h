#pragma once
// The plain-file operations FOPEN, FCREATE, FREAD, FWRITE, FCLOSE, FERASE and FRENAME. They raise nothing:
// every failure shows only in the result (-1 for a handle or a status, 0 for a count, false for a close).
// File names go to the operating system unchanged: relative to the current directory, no extension
// added, no case change, no trimming.
//
// One FileOps object owns every file these operations open; a handle is a small non-negative number that
// stays valid until FCLOSE or until the object is destroyed, which closes whatever is still open.
// -1 stands for no file; any handle the object did not hand out, or has closed, is a bad handle.
//
// Reads and writes go through a buffer of each handle, so that a copy in small blocks costs few system
// calls; every result is as if each call went to the file. Written bytes reach the file when the buffer
// fills, before a read or a cut, and at FCLOSE. A write the file refuses shows as a short count from then
// on, or as a false FCLOSE when it is the last bytes that could not be written.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "value/file.h"

namespace tambrix::value {

class FileOps {
 public:
  static constexpr int kNoFile = -1;

  explicit FileOps(FileSystem& files) : system_(files) {}
  // Writes out what is still buffered and closes every open file.
  ~FileOps();
  FileOps(const FileOps&) = delete;
  FileOps& operator=(const FileOps&) = delete;

  // FOPEN: an existing file for reading only, shared with other processes. Never creates one.
  int Open(const std::string& name);

  // FCREATE: the file created, or an existing one taken and cut to length 0, for reading and writing and
  // for this process alone. A file another holder has locked is refused and left as it was. Always a file of
  // its own (File::CreateExclusive): a link at the name is replaced, never written through.
  int Create(const std::string& name);

  // FREAD: up to `count` bytes from the current position into the front of `buffer`, whose other bytes and
  // length stay as they were; advances the position by the count read and returns it. 0 at end of file,
  // for a bad handle, a negative count, or a count larger than the buffer's length (nothing is read then).
  std::int64_t Read(int handle, std::string& buffer, std::int64_t count);
  // The same into `buffer` from its byte `at` on (a count beyond the room there reads nothing).
  std::int64_t Read(int handle, std::string& buffer, std::size_t at, std::int64_t count);

  // FWRITE: all of `bytes`, or the first min(count, length) of them; returns the count written. A count
  // of 0 writes nothing and cuts the file at the current position. A negative count writes nothing.
  // 0 for a bad handle.
  std::int64_t Write(int handle, std::string_view bytes);
  std::int64_t Write(int handle, std::string_view bytes, std::int64_t count);

  // FCOMMIT: writes out what is still buffered and commits the file to the disk; true when every byte
  // written to it will survive a power cut. False for a bad handle, and when a write or the commit failed.
  // A file FOPEN opened holds nothing written: true, without a call.
  bool Commit(int handle);

  // Starts writing to the disk what the file holds beyond what the last call started (not what FWRITE still
  // buffers), so that FCOMMIT at the end finds little left; a hint, which changes nothing else.
  void StartWriteBack(int handle);

  // FCLOSE: true when the handle was open and is now closed with every byte written to it in the file. A
  // file FCREATE opened whose close the system reports as failed gives false: it may have lost bytes.
  bool Close(int handle);

  // The pages of `name` the system holds in memory let go of, while the run goes on (FileSystem::LetGoOfCache).
  void LetGoOfCache(const std::string& name) { system_.LetGoOfCache(name); }

  // FERASE: 0 when the file was deleted, -1 otherwise.
  int Erase(const std::string& name);

  // FRENAME: 0 when `from` now bears the name `to`, -1 otherwise; an existing `to` is never replaced, and
  // then both files stay as they were.
  int Rename(const std::string& from, const std::string& to);

  // `from` given the name `to` in one step, an existing `to` replaced: 0 when it was, -1 otherwise (both
  // files then stay as they were).
  int Replace(const std::string& from, const std::string& to);

  // The folder that holds `name` committed to the disk, so that a file created or renamed there keeps its
  // name after a power cut: 0 when it was, -1 otherwise.
  int CommitFolder(const std::string& name);

  // The file system every operation goes through.
  FileSystem& System() const { return system_; }

  // The DOS number of the last failure of any of these operations, 0 after a success.
  int LastError() const { return last_error_; }

 private:
  struct Handle {
    File file;
    std::string read_ahead;     // bytes read from the file that FREAD has not handed out yet
    std::size_t read_next = 0;  // the first of them
    std::string write_behind;   // bytes FWRITE took that are not in the file yet
    bool write_failed = false;  // the file refused buffered bytes: every later write is short
    bool writable = false;      // opened by FCREATE; FOPEN's files take no writes
    std::uint64_t written_back = 0;  // the write-back was started for the bytes before this offset
  };

  Handle* Find(int handle);
  int Keep(File file, bool writable);
  // Writes the buffered bytes out; false (LastError set) when the file took fewer.
  bool FlushWrites(Handle& handle);
  // Gives unread buffered bytes back to the file, so its position is where FREAD stopped.
  void DropReadAhead(Handle& handle);

  FileSystem& system_;
  std::map<int, Handle> files_;
  int last_error_ = 0;
};

}  // namespace tambrix::value
