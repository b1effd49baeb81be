// Times one dialog program on the X display in DISPLAY: from its start to its
// first top-level window being mapped, and from a deliberate Enter key press,
// 1 s after the window got the focus (longer than a box takes to arm), to
// its exit. Prints both in milliseconds on one line.
//   map-timer PROGRAM [ARGUMENT...]
// With --impatient T the user is impatient instead: a first Enter (or, with
// --click, a click on the middle of the button row) 0.2 s after the focus,
// then one every T seconds until the program ends; the second figure is then
// from the focus to the exit, or -1 when nothing answered it in 8 s (it is
// then killed).
//   map-timer --impatient T [--click] PROGRAM [ARGUMENT...]
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

// Presses Enter, or clicks the middle of the button row of window.
void Press(Display* display, Window window, bool click) {
  if (click) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    Window child;
    int x = 0, y = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display),
                          attributes.width / 2, attributes.height - 20, &x, &y,
                          &child);
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
  } else {
    KeyCode enter = XKeysymToKeycode(display, XK_Return);
    XTestFakeKeyEvent(display, enter, True, 0);
    XTestFakeKeyEvent(display, enter, False, 0);
  }
  XFlush(display);
}

// The impatient user: milliseconds from now to the program's exit, or -1.
double Impatient(Display* display, Window window, pid_t pid, double every,
                 bool click) {
  auto focused = std::chrono::steady_clock::now();
  double next = 200;
  while (Milliseconds(focused) < 8000) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return Milliseconds(focused);
    if (Milliseconds(focused) >= next) {
      Press(display, window, click);
      next += every * 1000;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

int main(int argc, char** argv) {
  double every = 0;
  bool click = false;
  if (argc > 2 && strcmp(argv[1], "--impatient") == 0) {
    every = atof(argv[2]);
    argv += 2;
    argc -= 2;
    if (argc > 1 && strcmp(argv[1], "--click") == 0) {
      click = true;
      ++argv;
      --argc;
    }
  }
  if (argc < 2) {
    fprintf(stderr,
            "usage: map-timer [--impatient SECONDS [--click]] PROGRAM "
            "[ARGUMENT...]\n");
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

  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  if (every > 0) {
    printf("%.1f %.1f\n", mapped,
           Impatient(display, window, pid, every, click));
    XCloseDisplay(display);
    return 0;
  }
  // Focused, then read for a second, as a user would before answering; a
  // long text may not have armed by then (it is drawn later), and the user
  // presses again each second. Key to exit is timed from the press that
  // answered; the presses it took come third.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  KeyCode enter = XKeysymToKeycode(display, XK_Return);
  for (int presses = 1; presses <= 10; ++presses) {
    auto key = std::chrono::steady_clock::now();
    XTestFakeKeyEvent(display, enter, True, 0);
    XTestFakeKeyEvent(display, enter, False, 0);
    XFlush(display);
    while (Milliseconds(key) < 1000) {
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        printf("%.1f %.1f %d\n", mapped, Milliseconds(key), presses);
        XCloseDisplay(display);
        return 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  fprintf(stderr, "map-timer: %s did not answer 10 presses\n", argv[1]);
  kill(pid, SIGTERM);
  return 1;
}
