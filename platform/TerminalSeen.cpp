/*
 * Judges the box unseen on any one failing fact; every pane value except kPaneHidden passes.
 */
#include "Seen.h"

bool TerminalSeen(const TerminalSightFacts& facts) {
  return facts.fits && !facts.focusLost && facts.pane != kPaneHidden;
}
