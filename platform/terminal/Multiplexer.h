// The terminal multiplexer a box runs in, asked whether a client shows the
// box's pane: a box in a detached session, a window nobody has chosen or a
// pane another one is zoomed over is on nobody's screen, and tmux leaves
// focus reports off by default, so only tmux can say so.
#ifndef PELLORY_MULTIPLEXER_H
#define PELLORY_MULTIPLEXER_H

#include <string>
#include <vector>

#include "Seen.h"

class Multiplexer {
 public:
  // Found from what tmux (TMUX, TMUX_PANE) and GNU screen (STY) put in the
  // environment of the programs in their panes.
  Multiplexer();

  // Asks it (tmux display-message; screen -ls), waiting at most kAskLimit:
  // tmux, whether the pane's session is attached, its window the current
  // one and no other pane zoomed over it; screen, whether the session is
  // attached. kNoPaneSight outside a multiplexer, and from the first time
  // it cannot be asked (no socket access, an old version): then the box
  // goes by focus reports alone, as outside one.
  PaneSight Ask();

  static constexpr int kAskLimit = 500;  // milliseconds

 private:
  enum Kind { kNone, kTmux, kScreen };
  Kind kind_ = kNone;
  std::string pane_;  // tmux's pane id, screen's session name
};

// What tmux's display-message prints for the format Ask uses (the session's
// clients, the window active, zoomed, the pane active), as pane sight.
PaneSight TmuxPaneSight(const std::string& printed);
// What screen -ls prints, for the session named session.
PaneSight ScreenPaneSight(const std::string& printed,
                          const std::string& session);

#endif
