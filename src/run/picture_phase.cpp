/*
 * Draws the committed document as a picture in three steps: read it back into a MapContent, draw
 * that to bytes in memory, write the bytes as a committed output. Each step runs under its own
 * RetryWhileAsked, so a Retry repeats that step alone and keeps the results of those before it. A
 * step given up ends the phase early, and the summary then names no picture. Termination is
 * checked before each step.
 */
#include "run/picture_phase.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "picture/map_document.h"
#include "picture/picture.h"
#include "run/committed_output.h"
#include "run/run_constants.h"
#include "value/termination.h"

namespace tambrix::run {

using namespace tambrix::value;
using namespace tambrix::picture;

namespace {

constexpr int kPictureSubcode = 2030;
// The call level a failure's trace names.
constexpr std::string_view kPictureLevel = "PICTURE";
// Bytes asked for at each read, 1,048,576; a smaller count marks the end of the document.
constexpr std::int64_t kReadBlock = 1 << 20;

class PictureWriter {
 public:
  // format_ is worked out from file_, as the parameter has been moved from by then, so file_ must
  // stay declared before format_.
  PictureWriter(Runtime& runtime, std::string file)
      : runtime_(runtime), files_(runtime.plain_files), file_(std::move(file)),
        format_(FormatOfName(file_).value_or(PictureFormat::kPng)) {}

  void Run() {
    CallGuard level(runtime_.faults.Calls(), kPictureLevel);
    CheckTermination(runtime_.faults);
    std::optional<MapContent> map;
    if (!RetryWhileAsked(runtime_.faults, [&](RunError& error) { return ReadMap(map, error); })) return;
    CheckTermination(runtime_.faults);
    // Taken before NotePicture below, so the caption does not name the picture being drawn.
    const std::string figures = SummaryLine(runtime_.summary);
    std::optional<Drawn> drawn;
    if (!RetryWhileAsked(runtime_.faults, [&](RunError& error) {
          drawn = DrawPicture(*map, format_, figures);
          // No file operation failed here, so there is no system code to report and 0 is given.
          if (!drawn) error = Failure(kGenWrite, file_, 0);
          return drawn.has_value();
        })) {
      return;
    }
    // The drawn bytes are all the write needs, so the map's memory is released first.
    map.reset();
    CheckTermination(runtime_.faults);
    if (!RetryWhileAsked(runtime_.faults, [&](RunError& error) { return Write(drawn->bytes, error); })) return;
    runtime_.summary.NotePicture(file_);
  }

 private:
  RunError Failure(int gencode, const std::string& name, int oscode) const {
    RunError error = MakeError("BASE", gencode, kPictureSubcode);
    error.filename = name;
    error.oscode = oscode;
    error.can_retry = true;
    error.can_default = true;
    // A picture asked for and left out is said: no rule of the handler passes it over (a document in use).
    error.always_shown = true;
    return error;
  }

  // The committed document, read through in blocks.
  bool ReadMap(std::optional<MapContent>& map, RunError& error) {
    const std::string document(kResultFile);
    const int in = files_.Open(document);
    if (in == FileOps::kNoFile) {
      error = Failure(kGenOpen, document, files_.LastError());
      return false;
    }
    // Made anew on each attempt, so a Retry after a failed read does not add to a half-read
    // document.
    DocumentReader reader;
    std::string block(static_cast<std::size_t>(kReadBlock), ' ');
    // A document of 2.5 blocks takes three reads, the last one short. One of exactly 2 blocks also
    // takes three, the last giving 0 bytes, since a full block cannot tell that the end is
    // reached.
    for (;;) {
      const std::int64_t read = files_.Read(in, block, kReadBlock);
      // Checked before the count is used, and put into the error before Close, which is a file
      // operation of its own.
      if (files_.LastError() != 0) {
        error = Failure(kGenRead, document, files_.LastError());
        files_.Close(in);
        return false;
      }
      reader.Read(std::string_view(block.data(), static_cast<std::size_t>(read)));
      if (read < kReadBlock) break;
    }
    files_.Close(in);
    map = reader.Finish();
    return true;
  }

  bool Write(const std::string& bytes, RunError& error) {
    const std::optional<OutputFailure> failed = WriteCommittedOutput(files_, file_, bytes);
    if (failed) error = Failure(failed->gencode, failed->file, failed->oscode);
    return !failed;
  }

  Runtime& runtime_;
  FileOps& files_;
  const std::string file_;
  const PictureFormat format_;
};

}  // namespace

void PicturePhase(Runtime& runtime) {
  if (runtime.picture_file) PictureWriter(runtime, *runtime.picture_file).Run();
}

}  // namespace tambrix::run
