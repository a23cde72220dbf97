#pragma once
// A file asked for by a name it is not found under as written, found by the same name in another case: a
// copy from a FAT stick or an old system leaves "COOCC.DBF" where "coocc.dbf" is asked for. Only the last
// component is compared, letter by letter without regard to the case of A to Z; the folder is as written.

#include <string>
#include <vector>

#include "value/faults.h"
#include "value/file.h"
#include "value/file_system.h"

namespace tambrix::value {

// The DOS number of a file that is not there.
inline constexpr int kDosNotFound = 2;

// The names, folder included, of the entries of `name`'s folder whose last component differs from `name`'s
// only in case (the name itself left out), sorted; none when the folder cannot be listed.
std::vector<std::string> OtherCaseSpellings(const std::string& name, FileSystem& files);

// The note of an open that found several spellings instead of one: "(found as COOCC.DBF and Coocc.dbf)".
std::string SeveralSpellingsNote(const std::vector<std::string>& spellings);

// What an open in any case gave: the file, and the name it was opened by (empty when it is closed).
struct AnyCaseOpen {
  File file;
  std::string name;
};

// Calls `open` (File(const std::string&)) with `name`, and when that file is not found, with its one other
// spelling, until a file is open or the handler answers other than Retry. Each failure raised is `failure`
// with the DOS number of the attempt that failed, or, when the folder holds several other spellings, with
// no DOS number and a note that names them, each as `shown` (std::string(const std::string&)) gives it: the
// spelling the failure shows its names in.
template <typename Open, typename Shown>
AnyCaseOpen OpenRetryingInAnyCase(Faults& faults, FileSystem& files, const std::string& name, Open open,
                                  const RunError& failure, Shown shown) {
  AnyCaseOpen opened;
  RetryWhileAsked(faults, [&](RunError& error) {
    opened.file = open(name);
    opened.name = name;
    std::vector<std::string> spellings;
    if (!opened.file.IsOpen() && opened.file.LastError() == kDosNotFound) {
      spellings = OtherCaseSpellings(name, files);
      if (spellings.size() == 1) {
        File other = open(spellings.front());
        if (other.IsOpen() || other.LastError() != kDosNotFound) {
          opened.file = std::move(other);
          opened.name = spellings.front();
        }
      }
    }
    if (opened.file.IsOpen()) return true;
    opened.name.clear();
    error = failure;
    error.oscode = opened.file.LastError();
    if (spellings.size() > 1) {
      for (std::string& spelling : spellings) spelling = shown(spelling);
      error.oscode = 0;
      error.note = SeveralSpellingsNote(spellings);
    }
    return false;
  });
  return opened;
}

// The same for a failure that shows names as the file system spells them.
template <typename Open>
AnyCaseOpen OpenRetryingInAnyCase(Faults& faults, FileSystem& files, const std::string& name, Open open,
                                  const RunError& failure) {
  return OpenRetryingInAnyCase(faults, files, name, open, failure, [](const std::string& spelling) { return spelling; });
}

}  // namespace tambrix::value
