/*
 * Starts helper programs, waits for them with a time limit, and builds a virtual display and
 * window reading on top of that. Children are forked in SpawnWithOutput; RunCommand joins it to a
 * pipe and WaitWithTimeout, so one call starts, reads and reaps. The window helpers go through
 * RunCommand: an id from FindWindow gives a rectangle in GetWindowGeometry, which ReadWindowText
 * grabs from the root window and hands to OCR. They find the display through DISPLAY, which
 * VirtualDisplay sets in this process for its children to inherit, so it must be running first.
 */
#include "Processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A negative outputFd sends standard output to /dev/null, and extraFd, when not negative, becomes
// descriptor 3. The caller still owns its own copies of both and must close them. A failed fork
// comes back as -1.
pid_t SpawnWithOutput(const std::vector<std::string>& argv,
                      const std::string& cwd, int outputFd, int extraFd) {
  // Built before the fork so that the child need not allocate: another thread could have held the
  // allocator's lock at that moment.
  auto args = Argv(argv);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(outputFd >= 0 ? outputFd : null, 1);
    dup2(null, 2);
    if (extraFd >= 0) dup2(extraFd, 3);
    // A folder that cannot be entered ends with 127, like a program that cannot be run. _exit
    // keeps the child from running the parent's exit handlers or flushing its copied buffers.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

}  // namespace

std::vector<char*> Argv(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) {
    // The pointers last only as long as the strings in arguments stay alive and unchanged.
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  return argv;
}

int ExitCodeOf(int status) {
  // Exit codes stop at 255, so a signal cannot be mistaken for one: SIGKILL, 9, gives 1009.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& cwd) {
  return SpawnWithOutput(argv, cwd, -1, -1);
}

int WaitWithTimeout(pid_t pid, int timeoutSeconds) {
  auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  while (Clock::now() < deadline) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return ExitCodeOf(status);
    // No such child, perhaps reaped already. Returning here also keeps the kill below off an id
    // that another process may have by now.
    if (done < 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  // Reaps the killed child, which would otherwise stay as a zombie.
  waitpid(pid, &status, 0);
  return -1;
}

bool EndedWithin(pid_t pid, int seconds, int* exitCode) {
  auto deadline = Clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (Clock::now() < deadline) {
    // Once this succeeds the child is reaped, and its id must not be waited for again.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      *exitCode = ExitCodeOf(status);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

CommandResult RunCommand(const std::vector<std::string>& argv,
                         int timeoutSeconds, const std::string& cwd) {
  int out[2];
  if (pipe(out) != 0) return {-1, ""};
  pid_t pid = SpawnWithOutput(argv, cwd, out[1], -1);
  // The child has its own copy. With this one left open, read would never report the end of the
  // output.
  close(out[1]);
  std::string output;
  auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - Clock::now());
    if (left.count() <= 0) break;
    struct pollfd wait = {out[0], POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[65536];
    ssize_t count = read(out[0], buffer, sizeof buffer);
    if (count <= 0) break;
    output.append(buffer, static_cast<size_t>(count));
  }
  // Closed before the wait, so a child still writing gets a broken pipe instead of blocking on a
  // full one.
  close(out[0]);
  auto left =
      std::chrono::duration_cast<std::chrono::seconds>(deadline - Clock::now());
  // One deadline covers reading and waiting, but the wait gets at least a second: with a limit of
  // 60, a silent child is killed after about 61. Output read until then is still returned.
  return {
      WaitWithTimeout(pid, std::max<int>(1, static_cast<int>(left.count()))),
      output};
}

bool ProgramsAvailable(const std::vector<std::string>& names,
                       std::string* missing) {
  missing->clear();
  for (const auto& name : names) {
    // The name travels as $0, not as part of the script, so the shell does not parse it as code.
    if (RunCommand({"sh", "-c", "command -v \"$0\"", name}).exitCode != 0) {
      *missing += (missing->empty() ? "" : " ") + name;
    }
  }
  return missing->empty();
}

VirtualDisplay::VirtualDisplay(const std::string& screen) {
  const char* previous = getenv("DISPLAY");
  hadDisplay_ = previous != nullptr;
  // Copied, because the setenv below may invalidate what getenv returned.
  if (hadDisplay_) previousDisplay_ = previous;
  int number[2];
  if (pipe(number) != 0) return;
  // -noreset: without it every client start pays for a server reset.
  pid_ = SpawnWithOutput({"Xvfb", "-displayfd", "3", "-screen", "0", screen,
                          "-nolisten", "tcp", "-noreset"},
                         "", -1, number[1]);
  // Lets the read below see the end of the pipe if the server dies early, instead of waiting out
  // the poll.
  close(number[1]);
  std::string display;
  char c;
  struct pollfd wait = {number[0], POLLIN, 0};
  while (poll(&wait, 1, 10000) > 0 && read(number[0], &c, 1) == 1 &&
         c != '\n') {
    display += c;
  }
  close(number[0]);
  if (display.empty()) {
    // A limit of 0 kills at once. The check matters: after a failed fork pid_ is -1, and kill
    // would take that as every process it may signal.
    if (pid_ > 0) WaitWithTimeout(pid_, 0);
    pid_ = -1;
    return;
  }
  setenv("DISPLAY", (":" + display).c_str(), 1);
}

void VirtualDisplay::Stop() {
  // Makes a second call harmless, as when the destructor follows an explicit Stop.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  WaitWithTimeout(pid_, 10);
  pid_ = -1;
  if (hadDisplay_) {
    setenv("DISPLAY", previousDisplay_.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

std::string FindWindow(const std::string& title, int timeoutSeconds,
                       bool mappedOnly) {
  // Polled every 20 ms rather than with xdotool's --sync, which looks every
  // half second: tests time their input from when the window appeared.
  std::vector<std::string> search = {"xdotool", "search"};
  if (mappedOnly) search.push_back("--onlyvisible");
  // xdotool takes the name as a regular expression: the anchors demand the whole title, and
  // special characters in title keep their special meaning.
  search.insert(search.end(), {"--name", "^" + title + "$"});
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (true) {
    CommandResult found = RunCommand(search, timeoutSeconds);
    std::istringstream lines(found.output);
    std::string line, last;
    while (std::getline(lines, line)) {
      if (!line.empty()) last = line;
    }
    if (!last.empty() || std::chrono::steady_clock::now() > deadline) {
      return last;
    }
    usleep(20000);
  }
}

WindowGeometry GetWindowGeometry(const std::string& window) {
  std::string shell =
      RunCommand({"xdotool", "getwindowgeometry", "--shell", window}).output;
  WindowGeometry g;
  std::istringstream lines(shell);
  std::string line;
  while (std::getline(lines, line)) {
    // Without an '=' find gives npos, and adding 1 wraps to 0, so atoi reads from the line's
    // start.
    int value = atoi(line.c_str() + line.find('=') + 1);
    if (line.rfind("X=", 0) == 0) g.x = value;
    if (line.rfind("Y=", 0) == 0) g.y = value;
    if (line.rfind("WIDTH=", 0) == 0) g.width = value;
    if (line.rfind("HEIGHT=", 0) == 0) g.height = value;
  }
  return g;
}

WindowText ReadWindowText(const std::string& window, int captionHeight,
                          const std::string& scratchFolder) {
  WindowGeometry g = GetWindowGeometry(window);
  int width = g.width, height = g.height;
  // A window can be mapped before it is painted: wait for two equal grabs.
  std::string crop = std::to_string(width) + "x" + std::to_string(height) +
                     "+" + std::to_string(g.x) + "+" + std::to_string(g.y);
  std::string shot = scratchFolder + "/window.png";
  std::string previous;
  for (int attempt = 0; attempt < 40; ++attempt) {
    std::string grab = RunCommand({"import", "-window", "root", "-crop", crop,
                                   "+repage", "png:-"})
                           .output;
    // An empty grab, as from a failed import, never counts as settled. After 40 attempts the last
    // grab is used as it is.
    if (!grab.empty() && grab == previous) break;
    previous = grab;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The temporary stream closes at the end of the statement, so the picture is on disk before
  // convert reads it.
  std::ofstream(shot, std::ios::binary) << previous;
  WindowText text;
  std::string captionImage = scratchFolder + "/caption.png";
  std::string bodyImage = scratchFolder + "/body.png";
  if (captionHeight > 0) {
    RunCommand(
        {"convert", shot, "-crop",
         std::to_string(width) + "x" + std::to_string(captionHeight) + "+0+0",
         "+repage", "-negate", "-scale", "400%", captionImage});
    text.caption = FoldSpace(
        RunCommand({"tesseract", captionImage, "-", "--psm", "7"}).output);
  }
  RunCommand({"convert", shot, "-crop",
              std::to_string(width) + "x" +
                  std::to_string(height - captionHeight) + "+0+" +
                  std::to_string(captionHeight),
              "+repage", "-resize", "300%", bodyImage});
  text.body =
      FoldSpace(RunCommand({"tesseract", bodyImage, "-", "--psm", "6"}).output);
  // Keeps the crop out of the title bar: with a caption of 20, a height of 100 gives 60, but a
  // height of 50 gives 20, not 10.
  int buttonsTop = std::max(captionHeight, height - kButtonRowHeight);
  std::string buttonsImage = scratchFolder + "/buttons.png";
  RunCommand({"convert", shot, "-crop",
              std::to_string(width) + "x" +
                  std::to_string(height - buttonsTop) + "+0+" +
                  std::to_string(buttonsTop),
              "+repage", "-resize", "300%", buttonsImage});
  // Buttons are scattered words, not a block of text.
  text.buttons = FoldSpace(
      RunCommand({"tesseract", buttonsImage, "-", "--psm", "11"}).output);
  return text;
}

std::string FoldSpace(const std::string& text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
      // Leading blanks are dropped here, and trailing ones are never written: " a\n\n b " becomes
      // "a b".
      blank = !out.empty();
    } else {
      if (blank) out += ' ';
      blank = false;
      out += c;
    }
  }
  return out;
}
