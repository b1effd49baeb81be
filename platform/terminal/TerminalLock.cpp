#include "TerminalLock.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>

TerminalLock::TerminalLock(int fd) {
  // The lock is on the terminal device itself (/dev/pts/3, not /dev/tty,
  // which every terminal shares), so boxes on other terminals never wait,
  // and no file of ours is left anywhere.
  char name[PATH_MAX];
  if (ttyname_r(fd, name, sizeof name) != 0) return;
  lockFd_ = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (lockFd_ < 0) return;
  while (flock(lockFd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

TerminalLock::~TerminalLock() {
  if (lockFd_ >= 0) close(lockFd_);
}
