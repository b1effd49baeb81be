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
  SightRect place = Intersect(Intersect(PlaceOnRoot(facts, part), facts.client),
                              facts.screen);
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

// The colour most of a picture is drawn in: of the first 32 colours met at
// every 7th pixel, the one met most (a part's background is met at once,
// and everywhere; a sample of a large text's pixels tells it as well as
// all of them, in a fraction of the time).
unsigned long Background(const unsigned long* drawn, int count) {
  unsigned long colours[32] = {0};
  int counts[32] = {0};
  int known = 0;
  for (int i = 0; i < count; i += 7) {
    int k = 0;
    while (k < known && colours[k] != drawn[i]) ++k;
    if (k < known) {
      ++counts[k];
    } else if (known < 32) {
      colours[known] = drawn[i];
      counts[known++] = 1;
    }
  }
  int most = 0;
  for (int k = 1; k < known; ++k) {
    if (counts[k] > counts[most]) most = k;
  }
  return known > 0 ? colours[most] : 0;
}

// The step from colour from to colour to, per channel.
void Step(unsigned long from, unsigned long to, double step[3]) {
  for (int c = 0; c < 3; ++c) {
    step[c] = static_cast<double>((to >> (16 - 8 * c)) & 0xFF) -
              static_cast<double>((from >> (16 - 8 * c)) & 0xFF);
  }
}

double Dot(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double Distance2(unsigned long a, unsigned long b) {
  double step[3];
  Step(a, b, step);
  return Dot(step, step);
}

// Ink stands out from the background by a quarter of black on white at
// least: the strokes of a letter, not the softened pixels at their edges.
bool IsInk(unsigned long pixel, unsigned long background) {
  return Distance2(background, pixel) >= 3 * 64.0 * 64.0;
}

// Background, give or take a button's gradient.
bool IsBackground(unsigned long pixel, unsigned long background) {
  return Distance2(background, pixel) <= 3 * 20.0 * 20.0;
}

// Whether the screen shows the step the dialog drew (drawn against
// background beside it) as shown against shownBackground: as steep, give
// or take (0.6 to 1.5 times), and in the same colour (the rest of it
// within 0.3 of the drawn step).
bool StepShown(unsigned long drawn, unsigned long background,
               unsigned long shown, unsigned long shownBackground) {
  double d[3], s[3];
  Step(background, drawn, d);
  Step(shownBackground, shown, s);
  double dd = Dot(d, d);
  double ds = Dot(d, s);
  if (ds < 0.6 * dd || ds > 1.5 * dd) return false;
  double ratio = ds / dd;
  double rest[3] = {s[0] - ratio * d[0], s[1] - ratio * d[1],
                    s[2] - ratio * d[2]};
  return Dot(rest, rest) <= 0.09 * dd;
}

bool OnAMonitor(int x, int y, const SightRect* monitors, int count) {
  if (count <= 0) return true;
  for (int i = 0; i < count; ++i) {
    const SightRect& m = monitors[i];
    if (x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.height) {
      return true;
    }
  }
  return false;
}

// Where in row (from x, up to 16 pixels either way, the nearer first) the
// dialog drew its background: an ink pixel's step is taken from there, on
// the screen as in the drawing, so that what lies behind a translucent
// window, or a cover's edge, counts only where it is. -1 when there is
// none.
int NearestBackground(const unsigned long* row, int width, int x,
                      unsigned long background) {
  for (int away = 1; away <= 16; ++away) {
    if (x - away >= 0 && IsBackground(row[x - away], background)) {
      return x - away;
    }
    if (x + away < width && IsBackground(row[x + away], background)) {
      return x + away;
    }
  }
  return -1;
}

bool OnAnotherDesktop(const DesktopSightFacts& facts) {
  return facts.hasDesktop && facts.hasCurrentDesktop &&
         facts.desktop != kAllDesktops && facts.desktop != facts.currentDesktop;
}

// Whether a person can see enough of part: by what the screen shows where
// it was read back and the part drew ink, else by the windows above.
bool PartSeen(const DesktopSightFacts& facts, const SightRect& part,
              const PartPicture& picture, int numerator, int denominator,
              int minRows) {
  bool inked = false;
  if (facts.screenRead) {
    bool shown = InkOnScreen(picture, facts.monitors, facts.monitorCount,
                             numerator, denominator, minRows, &inked);
    if (inked) return shown;
  }
  return PartInView(facts, part);
}

}  // namespace

SightRect PlaceOnRoot(const DesktopSightFacts& facts, const SightRect& part) {
  SightRect place = {facts.client.x + part.x * facts.scale,
                     facts.client.y + part.y * facts.scale,
                     part.width * facts.scale, part.height * facts.scale};
  return place;
}

bool InkOnScreen(const PartPicture& picture, const SightRect* monitors,
                 int monitorCount, int numerator, int denominator, int minRows,
                 bool* inked) {
  *inked = false;
  const SightRect& place = picture.place;
  if (place.width <= 0 || place.height <= 0) return false;
  unsigned long background =
      Background(picture.drawn, place.width * place.height);
  long onMonitors = 0, shown = 0;
  int top = place.height, bottom = -1;
  for (int y = 0; y < place.height; ++y) {
    const unsigned long* drawn =
        picture.drawn + static_cast<long>(y) * place.width;
    const unsigned long* screen =
        picture.shown + static_cast<long>(y) * place.width;
    for (int x = 0; x < place.width; ++x) {
      if (!IsInk(drawn[x], background)) continue;
      *inked = true;
      int beside = NearestBackground(drawn, place.width, x, background);
      if (screen[x] == kNothingShown || beside < 0 ||
          screen[beside] == kNothingShown ||
          !OnAMonitor(place.x + x, place.y + y, monitors, monitorCount)) {
        continue;
      }
      ++onMonitors;
      if (StepShown(drawn[x], drawn[beside], screen[x], screen[beside])) {
        ++shown;
        if (y < top) top = y;
        bottom = y;
      }
    }
  }
  return onMonitors > 0 && shown * denominator >= onMonitors * numerator &&
         bottom - top + 1 >= minRows;
}

// Each part needs a quarter of its ink in view: the text over half a
// line's height (a few words' worth, as tall as a lower-case letter), OK
// over a quarter of a line (half its label's capitals). Of OK's label, one
// letter is about half: a window over its left half leaves OK known.
bool DesktopSeen(const DesktopSightFacts& facts) {
  if (!facts.mapped || !facts.drawn) return false;
  if (!facts.x11) return true;
  return !facts.saverOn && !facts.poweredDown && !facts.hidden &&
         !facts.shaded && !OnAnotherDesktop(facts) && facts.viewable &&
         facts.frameFound &&
         PartSeen(facts, facts.text, facts.textPicture, 1, 4,
                  facts.lineHeight / 2) &&
         PartSeen(facts, facts.ok, facts.okPicture, 1, 4, facts.lineHeight / 4);
}
