#include "TerminalBox.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <new>
#include <string>

#include "BoxLayout.h"
#include "HostText.h"
#include "KeyReader.h"
#include "TerminalModes.h"
#include "VisibleText.h"

namespace {

// Switches to the alternate screen, so the user's screen comes back intact,
// and turns on bracketed paste, so pasted text can be told from typing.
constexpr const char* kEnterScreen = "\x1b[?1049h\x1b[?2004h";
constexpr const char* kLeaveScreen = "\x1b[?2004l\x1b[0m\x1b[?25h\x1b[?1049l";

// Terminals that cannot address the cursor get the box as plain lines.
bool CanAddressCursor() {
  const char* term = getenv("TERM");
  return term != nullptr && *term != '\0' && strcmp(term, "dumb") != 0;
}

int ScrollDelta(Key key, int page) {
  constexpr int kAll = 1 << 30;
  switch (key) {
    case Key::kUp:
      return -1;
    case Key::kDown:
      return 1;
    case Key::kPageUp:
      return -page;
    case Key::kPageDown:
      return page;
    case Key::kHome:
      return -kAll;
    case Key::kEnd:
      return kAll;
    default:
      return 0;
  }
}

TerminalBoxResult RunBox(Terminal& terminal, std::u16string_view text,
                         std::u16string_view caption) {
  bool screenMode = CanAddressCursor();
  TerminalCharset charset = TerminalCharset::FromEnvironment();
  std::u32string shownText =
      charset.Representable(VisibleText(CodePointsFromUtf16(text)));
  std::u32string shownCaption =
      charset.Representable(VisibleText(CodePointsFromUtf16(caption)));
  BoxView view(shownText, shownCaption, charset);

  switch (terminal.Enter(screenMode, screenMode ? kEnterScreen : "",
                         screenMode ? kLeaveScreen : "")) {
    case TerminalEntry::kEntered:
      break;
    case TerminalEntry::kNotATerminal:
      return TerminalBoxResult::kNoTerminal;
    case TerminalEntry::kBackground:
      return TerminalBoxResult::kBackground;
  }

  bool showsButton = true;
  auto draw = [&] {
    if (!screenMode) {
      terminal.Write(LineModeBox(shownText, shownCaption, charset));
      return;
    }
    int rows, columns;
    terminal.Size(&rows, &columns);
    BoxDrawing drawing = view.Draw(rows, columns);
    showsButton = drawing.showsButton;
    terminal.Write(drawing.bytes);
  };
  draw();

  KeyReader keys;
  std::string input;
  while (true) {
    bool moved = false;
    for (Key key = keys.Next(MonotonicNow()); key != Key::kNone;
         key = keys.Next(MonotonicNow())) {
      bool acknowledges = screenMode ? showsButton && (key == Key::kEnter ||
                                                       key == Key::kSpace ||
                                                       key == Key::kEscape)
                                     : key == Key::kEnter;
      if (acknowledges) {
        if (!screenMode) terminal.Write("\n");
        return TerminalBoxResult::kDismissed;
      }
      int delta = screenMode ? ScrollDelta(key, view.Page()) : 0;
      if (delta != 0) moved |= view.Scroll(delta);
    }
    if (moved) draw();

    switch (terminal.Wait(keys.Timeout(MonotonicNow()), &input)) {
      case TerminalEvent::kNothing:
        break;
      case TerminalEvent::kInput:
        keys.Feed(input, MonotonicNow());
        break;
      case TerminalEvent::kResized:
        if (screenMode) draw();
        break;
      case TerminalEvent::kStopRequested:
        terminal.Suspend();
        [[fallthrough]];
      case TerminalEvent::kContinued:
        terminal.Resume();
        keys.Reset();
        draw();
        break;
      case TerminalEvent::kHungUp:
        return TerminalBoxResult::kTerminalGone;
      case TerminalEvent::kBackground:
        return TerminalBoxResult::kBackground;
      case TerminalEvent::kEnding:
        terminal.EndBySignal();
    }
  }
}

}  // namespace

TerminalBoxResult ShowTerminalBox(std::u16string_view text,
                                  std::u16string_view caption) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return TerminalBoxResult::kNoTerminal;
  TerminalBoxResult result = ShowTerminalBoxOn(fd, text, caption);
  close(fd);
  return result;
}

TerminalBoxResult ShowTerminalBoxOn(int fd, std::u16string_view text,
                                    std::u16string_view caption) {
  Terminal terminal(fd);
  try {
    return RunBox(terminal, text, caption);
  } catch (const std::bad_alloc&) {
    // The device ends such a run through its kit's abort path; here the
    // terminal is put back first, so the user's shell is usable again.
    terminal.Leave();
    return TerminalBoxResult::kOutOfMemory;
  }
}
