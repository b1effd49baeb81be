#include "Seen.h"

namespace {

const unsigned long kAllDesktops = 0xFFFFFFFFUL;

bool IsEmpty(const SightRect& r) { return r.width <= 0 || r.height <= 0; }

SightRect Intersect(const SightRect& a, const SightRect& b) {
  int left = a.x > b.x ? a.x : b.x;
  int top = a.y > b.y ? a.y : b.y;
  int right = a.x + a.width < b.x + b.width ? a.x + a.width : b.x + b.width;
  int bottom =
      a.y + a.height < b.y + b.height ? a.y + a.height : b.y + b.height;
  SightRect r = {left, top, right - left, bottom - top};
  return r;
}

bool Covers(const UpperWindow& window) {
  return window.viewable && window.drawn && !window.takesNoInput;
}

// Whether some of r lies under none of the covering windows from first on:
// r is cut by each window it meets into the up to four pieces around it.
bool SomeUncovered(const SightRect& r, const UpperWindow* above, int first,
                   int count) {
  if (IsEmpty(r)) return false;
  int i = first;
  while (i < count &&
         (!Covers(above[i]) || IsEmpty(Intersect(r, above[i].place)))) {
    ++i;
  }
  if (i == count) return true;
  SightRect cut = Intersect(r, above[i].place);
  SightRect pieces[4] = {
      {r.x, r.y, r.width, cut.y - r.y},  // above the cut
      {r.x, cut.y + cut.height, r.width,
       r.y + r.height - cut.y - cut.height},  // below
      {r.x, cut.y, cut.x - r.x, cut.height},  // left
      {cut.x + cut.width, cut.y, r.x + r.width - cut.x - cut.width,
       cut.height}};  // right
  for (int p = 0; p < 4; ++p) {
    if (SomeUncovered(pieces[p], above, i + 1, count)) return true;
  }
  return false;
}

// Whether some of part (in the dialog's pixels) can be seen: on the screen
// and on a monitor, inside the dialog's window and every window holding it,
// and under none of the windows above.
bool PartInView(const DesktopSightFacts& facts, const SightRect& part) {
  SightRect place = {facts.client.x + part.x * facts.scale,
                     facts.client.y + part.y * facts.scale,
                     part.width * facts.scale, part.height * facts.scale};
  place = Intersect(Intersect(place, facts.client), facts.screen);
  for (int i = 0; i < facts.holderCount; ++i) {
    place = Intersect(place, facts.holders[i]);
  }
  if (facts.monitorCount <= 0) {
    return SomeUncovered(place, facts.above, 0, facts.aboveCount);
  }
  for (int i = 0; i < facts.monitorCount; ++i) {
    if (SomeUncovered(Intersect(place, facts.monitors[i]), facts.above, 0,
                      facts.aboveCount)) {
      return true;
    }
  }
  return false;
}

bool OnAnotherDesktop(const DesktopSightFacts& facts) {
  return facts.hasDesktop && facts.hasCurrentDesktop &&
         facts.desktop != kAllDesktops && facts.desktop != facts.currentDesktop;
}

}  // namespace

bool DesktopSeen(const DesktopSightFacts& facts) {
  if (!facts.mapped || !facts.drawn) return false;
  if (!facts.x11) return true;
  return !facts.saverOn && !facts.poweredDown && !facts.hidden &&
         !facts.shaded && !OnAnotherDesktop(facts) && facts.viewable &&
         facts.frameFound && PartInView(facts, facts.text) &&
         PartInView(facts, facts.ok);
}
