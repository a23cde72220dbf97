#pragma once
// Descriptors 0, 1 and 2 held open, so that no file the program opens can take one of them: a table that
// became descriptor 2 would receive the failure report, and one that became descriptor 0 would be read as
// keys.

namespace tambrix::value {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null: 0 for reading, 1 and 2 for writing.
// An open descriptor is left as it is. Afterwards a closed standard input reads as an empty pipe, and a
// closed standard output or error takes everything and keeps nothing. Throws std::system_error when
// /dev/null cannot be opened (then descriptors below the one that failed are already repaired).
void OpenClosedStandardStreams();

}  // namespace tambrix::value
