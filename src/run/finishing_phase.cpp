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
constexpr int kFinishingSubcode = 2020;
const std::string kLineBreak = "\r\n";

class Copy {
 public:
  explicit Copy(Runtime& runtime) : runtime_(runtime), plain_files_(runtime.plain_files) {}

  void Run() {
    // The two statements before kLineOpenCaptured name the two files; nothing there can fail.
    const std::string input(kCapturedText);
    const std::string output(kCopiedText);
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
    if (!WriteUpToLastNonSpace(out, buffer)) return Fail(kGenWrite, output);

    At(runtime_, kLineBodyBuffer);
    buffer.assign(kBodyBlock, ' ');
    At(runtime_, kLineBodyEndOfFile);
    RemoveEndOfFileBytes(buffer);
    // The block loop (kLineReadBlock to kLineWriteBlock) reads and writes one block at a time: a full block
    // goes out without its end-of-file bytes, and the first short one (a run of spaces when the file ends at a
    // block's end) is the last, cut after its last byte that is not a space. They are carried out here a run of
    // blocks at a time, which gives the same bytes with a read and a write per run instead of per block.
    std::string run(kRunOfBlocks, ' ');
    for (;;) {
      At(runtime_, kLineReadBlock);
      EndIfTerminated();
      const std::int64_t read = plain_files_.Read(in, run, kRunOfBlocks);
      // A read that fails looks like the end of the file to the copy; the document would end there.
      if (plain_files_.LastError() != 0) return Fail(kGenRead, input);
      const std::int64_t whole_blocks = read / kBodyBlock * kBodyBlock;
      At(runtime_, kLineWriteBlock);
      if (whole_blocks > 0 && !WriteWithoutEndOfFileBytes(out, std::string_view(run.data(), whole_blocks))) {
        return Fail(kGenWrite, output);
      }
      At(runtime_, kLineLastBlockTest);
      if (read < kRunOfBlocks) {
        buffer.assign(kBodyBlock, ' ');
        std::copy(run.data() + whole_blocks, run.data() + read, buffer.data());
        At(runtime_, kLineBlockEndOfFile);
        RemoveEndOfFileBytes(buffer);
        At(runtime_, kLineWriteLastBlock);
        if (!WriteUpToLastNonSpace(out, buffer)) return Fail(kGenWrite, output);
        break;
      }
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

  // Whole blocks, as kLineBlockEndOfFile and kLineWriteBlock write each of them: without their end-of-file
  // bytes.
  bool WriteWithoutEndOfFileBytes(int out, std::string_view blocks) {
    if (blocks.find(kEndOfFileMark) == std::string_view::npos) {
      return plain_files_.Write(out, blocks) == static_cast<std::int64_t>(blocks.size());
    }
    std::string kept(blocks);
    RemoveEndOfFileBytes(kept);
    return plain_files_.Write(out, kept) == static_cast<std::int64_t>(kept.size());
  }

  // The buffer's bytes up to its last character that is not a space.
  bool WriteUpToLastNonSpace(int out, const std::string& buffer) {
    const std::int64_t count = static_cast<std::int64_t>(TrimRight(buffer).size());
    return plain_files_.Write(out, buffer, count) == count;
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
};

}  // namespace

void FinishingPhase(Runtime& runtime) { Copy(runtime).Run(); }

}  // namespace tambrix::run
