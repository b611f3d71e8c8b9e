#include "cli/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qel {

namespace {

bool InputClosed = false;

bool isClosed(int fd) {
    return fcntl(fd, F_GETFD) < 0 && errno == EBADF;
}

}  // namespace

void reserveStandardStreams() {
    // Asked before the loop, which opens descriptor 0 and would hide the answer.
    InputClosed = isClosed(STDIN_FILENO);
    // open() takes the lowest free descriptor: each closed one in turn.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (isClosed(fd)) {
            const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd) close(opened);
        }
}

bool standardInputWasClosed() {
    return InputClosed;
}

}  // namespace qel
