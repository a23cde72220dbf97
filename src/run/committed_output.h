#pragma once
// One output of a run written whole or not at all, as the picture is and as any later output can be: its bytes
// written under a temporary name (TemporaryOutputName), created as a file of its own (File::CreateExclusive:
// never written through a link), committed to the disk, then renamed over the output's name, which keeps the
// earlier output until that moment (the rename replaces the name, never a file a link there leads to), and the
// folder committed, so that a power cut after it finds the whole output under its name. Beside it the other
// step the outputs share: the committed document read back, for those drawn or made from its bytes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "value/file_ops.h"

namespace tambrix::run {

// The temporary name the output `file` is written under.
std::string TemporaryOutputName(const std::string& file);

// The step a committed write failed at.
struct OutputFailure {
  int gencode = 0;   // kGenCreate (the temporary file), or kGenWrite (a short write, a failed commit or close of
                     // the temporary file; a failed rename or commit of the folder, for `file`)
  std::string file;  // the temporary name, or the output's own
  int oscode = 0;    // the DOS number
};

// Writes `bytes` as the output `file`; nothing when it is in place and committed. After a failure the
// temporary file is erased, and an earlier `file` stays as it was unless the failure came after it was
// replaced (then `file` is erased too, as it may not last).
std::optional<OutputFailure> WriteCommittedOutput(value::FileOps& files, const std::string& file,
                                                  std::string_view bytes);

// vorlaxen.kml read through in blocks of `block` bytes, each given to `consume`; nothing when it was read whole,
// else the failure (kGenOpen or kGenRead of vorlaxen.kml).
inline constexpr std::int64_t kDocumentBlock = 1 << 20;
std::optional<OutputFailure> ReadDocumentBack(value::FileOps& files,
                                              const std::function<void(std::string_view)>& consume,
                                              std::int64_t block = kDocumentBlock);

}  // namespace tambrix::run
