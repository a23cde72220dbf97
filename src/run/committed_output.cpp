/*
 * Puts an output in place by way of a temporary file, and reads the finished document back in
 * blocks. WriteCommittedOutput goes through create, write, commit, close, rename and folder commit
 * in that order and returns at the first failure. The rename waits until the bytes are committed
 * and the file is closed, so that the output's name does not lead to a half-written file.
 */
#include "run/committed_output.h"

#include <cstdint>

#include "run/run_constants.h"
#include "value/run_error.h"

namespace tambrix::run {

using namespace tambrix::value;

std::string TemporaryOutputName(const std::string& file) { return file + ".tmp"; }

std::optional<OutputFailure> WriteCommittedOutput(FileOps& files, const std::string& file, std::string_view bytes) {
  const std::string temporary = TemporaryOutputName(file);
  // The failure of a step, the temporary file erased; `oscode` -1 for the last failure's.
  const auto failed = [&](int gencode, const std::string& name, int oscode = -1) {
    // The error number is read before the erase, which could replace it.
    const OutputFailure failure{gencode, name, oscode < 0 ? files.LastError() : oscode};
    files.Erase(temporary);
    return failure;
  };
  const int out = files.Create(temporary);
  if (out == FileOps::kNoFile) return failed(kGenCreate, temporary);
  if (files.Write(out, bytes) != static_cast<std::int64_t>(bytes.size())) {
    const int oscode = files.LastError();
    files.Close(out);
    return failed(kGenWrite, temporary, oscode);
  }
  const bool committed = files.Commit(out);
  // Taken before the close, which could overwrite it; the close's own number counts only when the
  // commit succeeded.
  int oscode = files.LastError();
  const bool closed = files.Close(out);  // closed whether or not the commit failed
  if (committed && !closed) oscode = files.LastError();
  if (!committed || !closed) return failed(kGenWrite, temporary, oscode);
  if (files.Replace(temporary, file) != 0) return failed(kGenWrite, file);
  if (files.CommitFolder(file) != 0) {
    // Renamed but perhaps not lasting: no output rather than one a power cut may take away.
    const int folder_oscode = files.LastError();
    files.Erase(file);
    return failed(kGenWrite, file, folder_oscode);
  }
  return std::nullopt;
}

std::optional<OutputFailure> ReadDocumentBack(FileOps& files, const std::function<void(std::string_view)>& consume,
                                              std::int64_t block_bytes) {
  const std::string document(kResultFile);
  const int in = files.Open(document);
  if (in == FileOps::kNoFile) return OutputFailure{kGenOpen, document, files.LastError()};
  std::string block(static_cast<std::size_t>(block_bytes), ' ');
  for (;;) {
    const std::int64_t read = files.Read(in, block, block_bytes);
    // A failed read is told by the error number, as a short count also marks the end of the file.
    if (files.LastError() != 0) {
      const OutputFailure failure{kGenRead, document, files.LastError()};
      files.Close(in);
      return failure;
    }
    consume(std::string_view(block.data(), static_cast<std::size_t>(read)));
    // A document of exactly two blocks takes a third read, which hands `consume` an empty view
    // before the loop ends.
    if (read < block_bytes) break;
  }
  files.Close(in);
  return std::nullopt;
}

}  // namespace tambrix::run
