#include "Seen.h"

bool WindowsSeen(const WindowsSightFacts& facts) {
  return facts.painted && facts.foreground && !facts.displayOff &&
         facts.hasOk && facts.textPoints != 0 && facts.okPoints != 0;
}
