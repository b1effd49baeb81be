// Times one dialog program on the X display in DISPLAY: from its start to its
// first top-level window being mapped, and from a deliberate Enter key press,
// 1 s after the window got the focus (longer than a box takes to arm), to
// its exit. Prints both in milliseconds on one line.
//   map-timer PROGRAM [ARGUMENT...]
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

double Milliseconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now() - from)
      .count();
}

// The first top-level window mapped, or None after ten seconds.
Window WaitForMap(Display* display) {
  auto start = std::chrono::steady_clock::now();
  int fd = ConnectionNumber(display);
  while (Milliseconds(start) < 10000) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect) {
        return event.xmap.window;
      }
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    struct timeval wait = {0, 100000};
    select(fd + 1, &readable, nullptr, nullptr, &wait);
  }
  return None;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: map-timer PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    fprintf(stderr, "map-timer: cannot open the display\n");
    return 2;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  Window window = WaitForMap(display);
  double mapped = Milliseconds(start);
  if (window == None) {
    fprintf(stderr, "map-timer: %s mapped no window\n", argv[1]);
    return 1;
  }

  // Focused, then read for a second, as a user would before answering.
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  KeyCode enter = XKeysymToKeycode(display, XK_Return);
  auto key = std::chrono::steady_clock::now();
  XTestFakeKeyEvent(display, enter, True, 0);
  XTestFakeKeyEvent(display, enter, False, 0);
  XFlush(display);
  int status;
  waitpid(pid, &status, 0);
  printf("%.1f %.1f\n", mapped, Milliseconds(key));
  XCloseDisplay(display);
  return 0;
}
