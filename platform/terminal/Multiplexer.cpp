#include "Multiplexer.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "TerminalModes.h"

extern char** environ;

namespace {

// What tmux prints of the box's pane: the session's clients, whether the
// window is the current one, zoomed, and the pane the active one.
constexpr const char* kTmuxPaneFormat =
    "#{session_attached} #{window_active} #{window_zoomed_flag} "
    "#{pane_active}";

// Runs argv with its standard output read back, its input and errors on
// /dev/null, for at most limit milliseconds; false when it could not be
// run, did not end in time or failed.
bool Output(const std::vector<std::string>& argv, int limit, std::string* out) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The box holds back its signals and catches some: the program gets the
  // defaults and none held back.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t child = -1;
  int spawned = posix_spawnp(&child, args[0], &actions, &attributes,
                             args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    return false;
  }
  Milliseconds deadline = MonotonicNow() + limit;
  bool ended = false;
  while (true) {
    Milliseconds left = deadline - MonotonicNow();
    struct pollfd wait = {pipeFds[0], POLLIN, 0};
    if (left <= 0 || poll(&wait, 1, static_cast<int>(left)) <= 0) break;
    char buffer[512];
    ssize_t count = read(pipeFds[0], buffer, sizeof buffer);
    if (count <= 0) {
      ended = count == 0;
      break;
    }
    out->append(buffer, static_cast<size_t>(count));
  }
  close(pipeFds[0]);
  if (!ended) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return ended && WIFEXITED(status);
}

}  // namespace

PaneSight TmuxPaneSight(const std::string& printed) {
  std::istringstream fields(printed);
  long clients = -1, windowActive = -1, zoomed = -1, paneActive = -1;
  if (!(fields >> clients >> windowActive >> zoomed >> paneActive)) {
    return kNoPaneSight;
  }
  bool shown =
      clients > 0 && windowActive == 1 && (zoomed == 0 || paneActive == 1);
  return shown ? kPaneShown : kPaneHidden;
}

PaneSight ScreenPaneSight(const std::string& printed,
                          const std::string& session) {
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name;
    if (!(words >> name) || name != session) continue;
    if (line.find("(Attached)") != std::string::npos) return kPaneShown;
    if (line.find("(Detached)") != std::string::npos) return kPaneHidden;
  }
  return kNoPaneSight;
}

Multiplexer::Multiplexer() {
  const char* tmux = getenv("TMUX");
  const char* pane = getenv("TMUX_PANE");
  const char* screen = getenv("STY");
  if (tmux != nullptr && *tmux != '\0' && pane != nullptr && *pane != '\0') {
    kind_ = kTmux;
    pane_ = pane;
  } else if (screen != nullptr && *screen != '\0') {
    kind_ = kScreen;
    pane_ = screen;
  }
}

PaneSight Multiplexer::Ask() {
  std::string printed;
  PaneSight sight = kNoPaneSight;
  if (kind_ == kTmux &&
      Output({"tmux", "display-message", "-p", "-t", pane_, kTmuxPaneFormat},
             kAskLimit, &printed)) {
    sight = TmuxPaneSight(printed);
  } else if (kind_ == kScreen) {
    // screen -ls ends with 1 when it lists sessions: only its words count.
    Output({"screen", "-ls"}, kAskLimit, &printed);
    sight = ScreenPaneSight(printed, pane_);
  }
  if (sight == kNoPaneSight) kind_ = kNone;
  return sight;
}
