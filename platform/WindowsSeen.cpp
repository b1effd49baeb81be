/*
 * Counts the box as seen only when all six facts favour it at once.
 */
#include "Seen.h"

bool WindowsSeen(const WindowsSightFacts& facts) {
  return facts.painted && facts.foreground && !facts.displayOff &&
         facts.hasOk && facts.textInView && facts.okInView;
}
