#include "TerminalLock.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <new>
#include <string>

#include "Messages.h"
#include "TerminalCharset.h"

namespace {

// The controlling terminal's device number, which /dev/tty hides (fstat on
// it gives /dev/tty's own, the same for every terminal); 0 when there is
// none.
dev_t ControllingTerminal() {
  FILE* stat = fopen("/proc/self/stat", "re");
  if (stat == nullptr) return 0;
  char line[1024];
  size_t length = fread(line, 1, sizeof line - 1, stat);
  fclose(stat);
  line[length] = '\0';
  // The command name may hold blanks and parentheses: fields count from
  // after its closing one. tty_nr is field 7, the fifth after it.
  const char* field = strrchr(line, ')');
  for (int skipped = 0; field != nullptr && skipped < 4; ++skipped) {
    field = strchr(field + 2, ' ');
  }
  if (field == nullptr) return 0;
  return static_cast<dev_t>(strtoull(field + 1, nullptr, 10));
}

// Opens the character device with that number: /dev/pts/N for a
// pseudo-terminal, else the node in /dev that has it.
int OpenDevice(dev_t device) {
  std::string path;
  unsigned int kind = major(device);
  if (kind >= 136 && kind <= 143) {
    path = "/dev/pts/" + std::to_string((kind - 136) * 256 + minor(device));
  } else if (DIR* folder = opendir("/dev")) {
    while (struct dirent* entry = readdir(folder)) {
      std::string candidate = std::string("/dev/") + entry->d_name;
      struct stat node = {};
      if (stat(candidate.c_str(), &node) == 0 && S_ISCHR(node.st_mode) &&
          node.st_rdev == device) {
        path = candidate;
        break;
      }
    }
    closedir(folder);
  }
  if (path.empty()) return -1;
  // A lock that excludes others needs the device open for writing, which
  // its user may do and others, as a rule, may not.
  const int flags = O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  int fd = open(path.c_str(), O_RDWR | flags);
  if (fd < 0) fd = open(path.c_str(), O_WRONLY | flags);
  return fd;
}

struct flock WholeFile() {
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return whole;
}

// The line a waiting box writes, in the user's language; in English when
// memory is too short to translate it, since the turn is taken before the
// box can end a run for want of memory.
void SayWaiting(int fd) {
  static constexpr const char* kWaiting =
      // TRANSLATORS: One line on the terminal while the person answers an
      // earlier box there; this program's box follows. Wrapped by the
      // terminal, which may be 20 columns wide.
      N_("pellory: another box on this terminal is being answered; this one "
         "comes next");
  try {
    std::string line =
        TerminalCharset::FromEnvironment().Encode(TranslatedText(kWaiting)) +
        "\r\n";
    ssize_t ignored = write(fd, line.data(), line.size());
    (void)ignored;
  } catch (const std::bad_alloc&) {
    ssize_t ignored[] = {write(fd, kWaiting, strlen(kWaiting)),
                         write(fd, "\r\n", 2)};
    (void)ignored;
  }
}

}  // namespace

TerminalLock::TerminalLock(int fd) : fd_(fd) {
  // The lock is on the terminal's device (/dev/pts/3, not /dev/tty, which
  // every terminal shares), so boxes on other terminals never wait, and no
  // file of ours is left anywhere. A record lock, unlike flock, names the
  // process that holds it.
  struct stat opened = {};
  if (fstat(fd, &opened) != 0 || !S_ISCHR(opened.st_mode)) return;
  dev_t device =
      opened.st_rdev == makedev(5, 0) ? ControllingTerminal() : opened.st_rdev;
  if (device == 0) return;
  lockFd_ = OpenDevice(device);
  if (lockFd_ >= 0) {
    ownFd_ = true;
    return;
  }
  // A record lock lasts while the process keeps the device open by any
  // descriptor; a standard stream it was started with stays open to the end.
  for (int stream = 0; stream <= 2; ++stream) {
    struct stat node = {};
    int flags = fcntl(stream, F_GETFL);
    if (fstat(stream, &node) == 0 && S_ISCHR(node.st_mode) &&
        node.st_rdev == device && flags >= 0 &&
        (flags & O_ACCMODE) != O_RDONLY) {
      lockFd_ = stream;
      return;
    }
  }
}

TerminalLock::~TerminalLock() {
  Release();
  if (ownFd_) close(lockFd_);
}

bool TerminalLock::TryTake(bool say) {
  if (Held()) return true;
  struct flock lock = WholeFile();
  if (fcntl(lockFd_, F_SETLK, &lock) == 0) {
    held_ = true;
    return true;
  }
  struct flock holder = WholeFile();
  if (say && fcntl(lockFd_, F_GETLK, &holder) == 0 &&
      holder.l_type != F_UNLCK && holder.l_pid > 0 &&
      kill(holder.l_pid, 0) == 0) {
    SayWaiting(fd_);
    // The box on screen draws itself again as after a resize, over the line.
    kill(holder.l_pid, SIGWINCH);
  }
  return false;
}

void TerminalLock::Take() {
  if (TryTake(true)) return;
  struct flock lock = WholeFile();
  while (fcntl(lockFd_, F_SETLKW, &lock) != 0 && errno == EINTR) {
  }
  held_ = true;
}

void TerminalLock::Release() {
  if (!held_) return;
  struct flock unlock = WholeFile();
  unlock.l_type = F_UNLCK;
  fcntl(lockFd_, F_SETLK, &unlock);
  held_ = false;
}
