#include "run/folder_hold.h"

#include "run/run_constants.h"
#include "run/tambrix_error.h"

namespace tambrix::run {

using namespace tambrix::value;

namespace {

constexpr int kDosInUse = 32;
// The folder the run works in, as the hold names it.
constexpr std::string_view kCurrentFolder = ".";

}  // namespace

void HoldFolder(Runtime& runtime) {
  RetryWhileAsked(runtime.faults, [&runtime](RunError& error) {
    runtime.folder_hold = File::HoldFolder(std::string(kCurrentFolder), runtime.plain_files.System());
    if (runtime.folder_hold.IsOpen()) return true;
    const bool in_use = runtime.folder_hold.LastError() == kDosInUse;
    const TambrixProblem problem = in_use ? TambrixProblem::kFolderInUse : TambrixProblem::kFolderNotHeld;
    error = MakeError(std::string(kProcedureName), 0, static_cast<int>(problem));
    error.description = std::string(TambrixDescription(problem));
    error.filename = std::string(kCurrentFolder);
    // Another run holding it is all there is to say; any other failure says what the system answered.
    error.oscode = in_use ? 0 : runtime.folder_hold.LastError();
    error.can_retry = true;
    return false;
  });
}

}  // namespace tambrix::run
