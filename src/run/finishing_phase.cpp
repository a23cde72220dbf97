// The finishing phase: temp.txt copied into vorlaxen.txt through a 10-byte head block and 512-byte blocks,
// without the line break that line output puts before the first line and without end-of-file bytes, then
// renamed over vorlaxen.kml, which keeps the earlier map until that moment. The copy is committed to the disk
// before its close and the folder after the rename, so that a power cut after the run finds the whole
// document under its name. The copy looks at every result it depends on: a file that cannot be opened or
// created, a read that fails, a short write, a failed commit or close of the copy, a failed rename or a
// failed commit of the folder raises (Quit only) after vorlaxen.txt is erased, so no partial result is left
// under either name.

#include <algorithm>
#include <string>

#include "run/conversion_run.h"
#include "run/statement_lines.h"
#include "run/statements.h"
#include "table/work_areas.h"
#include "value/file.h"
#include "value/string_ops.h"
#include "value/termination.h"

namespace tambrix::run {

using namespace tambrix::value;
using namespace tambrix::table;
using namespace tambrix::console;

namespace {

constexpr std::int64_t kHeadBlock = 10;
constexpr std::int64_t kBodyBlock = 512;
constexpr std::int64_t kRunOfBlocks = 256 * kBodyBlock;
// vorlaxen.txt is written in stretches that start on multiples of this, so that no write begins or ends
// inside a page the system already holds in part.
constexpr std::size_t kWriteStretch = 128 * 1024;
// The write-back of the copy is started each time this much more of it is written.
constexpr std::uint64_t kWriteBackStretch = 4 * 1024 * 1024;
constexpr int kFinishingSubcode = 2020;
const std::string kLineBreak = "\r\n";

class Copy {
 public:
  explicit Copy(Runtime& runtime) : runtime_(runtime), plain_files_(runtime.plain_files) {}

  void Run() {
    // The two statements before kLineOpenCaptured name the two files; nothing there can fail.
    const std::string input(kCapturedText);
    const std::string output(kCopiedText);
    // The earlier document is replaced at the end; its pages in memory are freed meanwhile, on a thread of
    // the file system's, rather than at the rename, where the run would wait for them.
    plain_files_.LetGoOfCache(std::string(kResultFile));
    At(runtime_, kLineOpenCaptured);
    const int in = plain_files_.Open(input);
    if (in == FileOps::kNoFile) return Fail(kGenOpen, input);
    At(runtime_, kLineEraseCopy);
    plain_files_.Erase(output);
    At(runtime_, kLineCreateCopy);
    const int out = plain_files_.Create(output);
    if (out == FileOps::kNoFile) return Fail(kGenCreate, output);
    EndIfTerminated();

    At(runtime_, kLineHeadBuffer);
    std::string buffer(kHeadBlock, ' ');
    At(runtime_, kLineReadHead);
    plain_files_.Read(in, buffer, kHeadBlock);
    if (plain_files_.LastError() != 0) return Fail(kGenRead, input);
    At(runtime_, kLineDropLineBreak);
    buffer = Replace(buffer, kLineBreak, "");
    At(runtime_, kLineWriteHead);
    // The head goes out with the first stretch of the body; an empty one is written as FWRITE of nothing.
    const std::string_view head = TrimRight(buffer);
    if (head.empty() && plain_files_.Write(out, buffer, 0) != 0) return Fail(kGenWrite, output);
    // Each run of blocks is read in behind the bytes the last write held back, so that the copy's bytes lie
    // in one piece and go out in whole stretches.
    std::string run(kWriteStretch + kRunOfBlocks, ' ');
    std::copy(head.begin(), head.end(), run.data());
    std::size_t held = head.size();

    At(runtime_, kLineBodyBuffer);
    buffer.assign(kBodyBlock, ' ');
    At(runtime_, kLineBodyEndOfFile);
    RemoveEndOfFileBytes(buffer);
    // The block loop (kLineReadBlock to kLineWriteBlock) reads and writes one block at a time: a full block
    // goes out without its end-of-file bytes, and the first short one (a run of spaces when the file ends at a
    // block's end) is the last, cut after its last byte that is not a space. They are carried out here a run of
    // blocks at a time, which gives the same bytes with a read per run.
    for (;;) {
      At(runtime_, kLineReadBlock);
      EndIfTerminated();
      const std::int64_t read = plain_files_.Read(in, run, held, kRunOfBlocks);
      // A read that fails looks like the end of the file to the copy; the document would end there.
      if (plain_files_.LastError() != 0) return Fail(kGenRead, input);
      const std::size_t whole_blocks = static_cast<std::size_t>(read / kBodyBlock * kBodyBlock);
      At(runtime_, kLineWriteBlock);
      std::size_t filled = held + WithoutEndOfFileBytes(run.data() + held, whole_blocks);
      At(runtime_, kLineLastBlockTest);
      if (read < kRunOfBlocks) {
        buffer.assign(kBodyBlock, ' ');
        std::copy(run.data() + held + whole_blocks, run.data() + held + read, buffer.data());
        At(runtime_, kLineBlockEndOfFile);
        RemoveEndOfFileBytes(buffer);
        At(runtime_, kLineWriteLastBlock);
        const std::string_view last = TrimRight(buffer);
        std::copy(last.begin(), last.end(), run.data() + filled);
        filled += last.size();
        if (!WriteStretches(out, run, filled, held, true)) return Fail(kGenWrite, output);
        if (last.empty() && plain_files_.Write(out, buffer, 0) != 0) return Fail(kGenWrite, output);
        break;
      }
      At(runtime_, kLineWriteBlock);
      if (!WriteStretches(out, run, filled, held, false)) return Fail(kGenWrite, output);
    }
    At(runtime_, kLineCloseCaptured);
    plain_files_.Close(in);
    At(runtime_, kLineCloseCopy);
    if (!plain_files_.Commit(out) || !plain_files_.Close(out)) return Fail(kGenWrite, output);
    // The tables the run wrote are written out and committed before the map takes its name, so that a
    // failure of theirs (a full disk at geo.dbf's header) still leaves the earlier map; their close at the
    // end then has nothing to write.
    At(runtime_, kLineCommitTables);
    EndIfTerminated();
    try {
      CommitAll(runtime_.tables);
    } catch (const ProgramEnd&) {
      plain_files_.Erase(output);
      throw;
    }
    // The earlier document keeps its name until the new one is complete and committed, and is replaced in
    // one step: a run that stops anywhere leaves one map or the other, never none.
    const std::string result(kResultFile);
    At(runtime_, kLineRenameCopy);
    EndIfTerminated();
    if (plain_files_.Replace(output, result) != 0) return Fail(kGenWrite, result);
    // Without it a power cut could take the new name away again, and with it the document.
    if (plain_files_.CommitFolder(result) != 0) return Fail(kGenWrite, result);
  }

 private:
  // SIGTERM or SIGHUP before the new map has its name ends the run there, as it would at a line output,
  // and leaves no copy behind: the earlier map stays, and the status says the run failed.
  void EndIfTerminated() {
    if (!TerminationPending()) return;
    plain_files_.Erase(std::string(kCopiedText));
    CheckTermination(runtime_.faults);
  }

  // STRTRAN(buffer, CHR(26), "") in place.
  static void RemoveEndOfFileBytes(std::string& buffer) {
    const std::size_t first = buffer.find(kEndOfFileMark);  // a search, so that the usual block costs no byte loop
    if (first == std::string::npos) return;
    buffer.erase(std::remove(buffer.begin() + static_cast<std::ptrdiff_t>(first), buffer.end(), kEndOfFileMark),
                 buffer.end());
  }

  // The `count` bytes at `bytes` without their end-of-file bytes, moved up in place; returns how many stay.
  static std::size_t WithoutEndOfFileBytes(char* bytes, std::size_t count) {
    const std::size_t first = std::string_view(bytes, count).find(kEndOfFileMark);
    if (first == std::string_view::npos) return count;
    return static_cast<std::size_t>(std::remove(bytes + first, bytes + count, kEndOfFileMark) - bytes);
  }

  // Writes the first `filled` bytes of `run` up to the last stretch boundary of the copy among them (all of
  // them when `to_the_end`), so that every write starts on a boundary and the system takes whole pages;
  // moves the rest to the front of `run` and sets `held` to their count. False when the write fell short.
  // The write-back of what is written is started every few stretches, so the commit at the close finds
  // little left to wait for.
  bool WriteStretches(int out, std::string& run, std::size_t filled, std::size_t& held, bool to_the_end) {
    const std::size_t boundary = static_cast<std::size_t>((copied_ + filled) / kWriteStretch * kWriteStretch);
    const std::size_t count = to_the_end ? filled : boundary - static_cast<std::size_t>(copied_);
    const std::string_view stretches(run.data(), count);
    if (count > 0 && plain_files_.Write(out, stretches) != static_cast<std::int64_t>(count)) return false;
    copied_ += count;
    std::copy(run.data() + count, run.data() + filled, run.data());
    held = filled - count;
    if (copied_ - written_back_ >= kWriteBackStretch) {
      plain_files_.StartWriteBack(out);
      written_back_ = copied_;
    }
    return true;
  }

  void Fail(int gencode, const std::string& name) {
    RunError error = MakeError("BASE", gencode, kFinishingSubcode);
    error.filename = name;
    error.oscode = plain_files_.LastError();
    plain_files_.Erase(std::string(kCopiedText));
    runtime_.faults.Raise(std::move(error));
  }

  Runtime& runtime_;
  FileOps& plain_files_;
  std::uint64_t copied_ = 0;        // bytes of the copy written to vorlaxen.txt
  std::uint64_t written_back_ = 0;  // of them, those whose write-back was started
};

}  // namespace

void FinishingPhase(Runtime& runtime) { Copy(runtime).Run(); }

}  // namespace tambrix::run
