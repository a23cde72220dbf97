#include "value/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tambrix::value {

void OpenClosedStandardStreams() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", (descriptor == 0 ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (opened < 0) throw std::system_error(errno, std::generic_category(), "/dev/null");
    // Every descriptor below this one is open by now, so the open took the lowest free one, this one.
    if (opened != descriptor) {
      const int moved = dup2(opened, descriptor);
      const int error = errno;
      close(opened);
      if (moved < 0) throw std::system_error(error, std::generic_category(), "/dev/null");
    }
  }
}

}  // namespace tambrix::value
