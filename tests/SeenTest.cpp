// Each box's decision whether a person can see it, from the facts its
// platform reports.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Seen.h"

namespace {

// kNoPaneSight is not held against the box: the first row is seen without any word about a pane.
// Neither a shown pane nor a good fit makes up for lost focus.
TEST(TerminalSeen, OnlyWhileItFitsHasNotLostTheFocusAndItsPaneIsShown) {
  struct Row {
    bool focusLost, fits;
    PaneSight pane;
    bool seen;
  } const rows[] = {
      {false, true, kNoPaneSight, true},   {true, true, kNoPaneSight, false},
      {false, false, kNoPaneSight, false}, {false, true, kPaneShown, true},
      {false, true, kPaneHidden, false},   {true, true, kPaneShown, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.focusLost << row.fits << row.pane);
    EXPECT_EQ(TerminalSeen({row.focusLost, row.fits, row.pane}), row.seen);
  }
}

TEST(WindowsSeen, InFrontDrawnPoweredWithSomeOfTheTextAndOfOkInView) {
  // The one fact that is false here is displayOff, since a box in view needs the display on. Each
  // later row spoils a single fact, so a failure names the fact that was ignored.
  const WindowsSightFacts seen = {true, true, false, true, true, true};
  struct Row {
    const char* name;
    std::function<void(WindowsSightFacts&)> change;
    bool seen;
  } const rows[] = {
      {"all in view", [](WindowsSightFacts&) {}, true},
      {"not drawn since shown", [](WindowsSightFacts& f) { f.painted = false; },
       false},
      {"another window in front (locked, a saver)",
       [](WindowsSightFacts& f) { f.foreground = false; }, false},
      {"the display off", [](WindowsSightFacts& f) { f.displayOff = true; },
       false},
      {"no OK", [](WindowsSightFacts& f) { f.hasOk = false; }, false},
      {"the text covered", [](WindowsSightFacts& f) { f.textInView = false; },
       false},
      {"OK covered", [](WindowsSightFacts& f) { f.okInView = false; }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh copy for each row, so that one row's change does not carry over to the next.
    WindowsSightFacts facts = seen;
    row.change(facts);
    EXPECT_EQ(WindowsSeen(facts), row.seen);
  }
}

bool InAny(const std::vector<SightRect>& rects, int x, int y) {
  for (const SightRect& r : rects) {
    // The right and bottom edges are outside: a rectangle at 0 with width 10 holds 0 to 9.
    // Rectangles that touch therefore neither overlap nor leave a gap.
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) {
      return true;
    }
  }
  return false;
}

// Which of the Windows box's parts are in view, where the windows above it
// cover the screen: OK of 80 by 30 at 500,400 on a 1024 by 768 screen.
struct Covers {
  // The covering windows. BoxAt gets this struct back through the untyped context pointer and
  // answers whether the box itself is what lies at the point.
  std::vector<SightRect> over;
  static bool BoxAt(int x, int y, void* context) {
    // Off the screen too: only what lies on it may count.
    return !InAny(static_cast<Covers*>(context)->over, x, y);
  }
};

// Covers the screen but for holes.
struct CoverWithHoles {
  std::vector<SightRect> holes;
  static bool BoxAt(int x, int y, void* context) {
    return InAny(static_cast<CoverWithHoles*>(context)->holes, x, y);
  }
};

// The points an earlier build sampled, the same for every box: over the
// part from left, top to right, bottom, in two rows of four.
std::vector<SightRect> HolesAtFixedPoints(const SightRect& part) {
  std::vector<SightRect> holes;
  // i takes the eight odd values 1 to 15: i % 8 gives 1, 3, 5 and 7 eighths of the width, and i /
  // 8 picks a quarter or three quarters of the height. Taking off 1 centres each 3 by 3 hole on
  // its point. For the text at 420,330 of 184 by 26 the first point is 443,336, and its hole
  // starts at 442,335.
  for (int i = 1; i < 16; i += 2) {
    holes.push_back({part.x + part.width * (i % 8) / 8 - 1,
                     part.y + part.height * (i / 8 * 2 + 1) / 4 - 1, 3, 3});
  }
  return holes;
}

// Each row holds whatever the box's own seed for its points.
const unsigned long kSeeds[] = {0, 1, 12345, 0x9E3779B9UL, 0xFFFFFFFFUL};

// What counts is the share of the part that lies on the screen. The wide text spans -2000 to 3000,
// but of its 1024 columns on the screen 324 are uncovered, which is enough; 10 of OK's 80 are not.
TEST(WindowsSeen, SomeOfAPartInViewWhereItLiesOnTheScreen) {
  const SightRect screen = {0, 0, 1024, 768};
  const SightRect ok = {500, 400, 80, 30};
  struct Row {
    const char* name;
    SightRect part;
    // The rows that must lie on the screen, though no more than the part has. At 13, a text from
    // -97 to 3 shows 3 rows and fails, one from -87 to 13 shows 13 and passes, and one only 10
    // high passes when all of it is on.
    int minHeight;
    std::vector<SightRect> over;
    bool inView;
  } const rows[] = {
      {"nothing over it", ok, 15, {}, true},
      {"all of it covered", ok, 15, {{490, 390, 100, 50}}, false},
      {"the upper half covered, the lower in view",
       ok,
       15,
       {{490, 390, 100, 25}},
       true},
      {"the lower half covered, the upper in view",
       ok,
       15,
       {{490, 415, 100, 30}},
       true},
      {"the left half covered", ok, 15, {{490, 390, 50, 50}}, true},
      {"the right half covered", ok, 15, {{540, 390, 50, 50}}, true},
      {"all but its left eighth covered", ok, 15, {{510, 390, 80, 50}}, false},
      {"half off the left edge, the half on screen covered",
       {-40, 400, 80, 30},
       15,
       {{0, 390, 50, 50}},
       false},
      {"half off the bottom, the half on screen covered",
       {500, 753, 80, 30},
       15,
       {{490, 740, 100, 28}},
       false},
      {"a text far wider than the screen, covered but at its right end",
       {-2000, 100, 5000, 30},
       13,
       {{0, 90, 700, 50}},
       true},
      {"wholly off the screen", {1100, 400, 80, 30}, 0, {}, false},
      {"no size", {500, 400, 0, 0}, 0, {}, false},
      {"a text off the top of the screen but for 3 of its rows",
       {300, -97, 400, 100},
       13,
       {},
       false},
      {"a text off the top but for a line of it",
       {300, -87, 400, 100},
       13,
       {},
       true},
      {"a text of one short line, lower than a line is, on screen",
       {300, 200, 40, 10},
       13,
       {},
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Covers covers = {row.over};
    const SightRect& part = row.part;
    // The answer must hold for each seed: a row that passed for only some would depend on where
    // the points happened to fall.
    for (unsigned long seed : kSeeds) {
      SCOPED_TRACE(seed);
      EXPECT_EQ(
          PartInView(part.x, part.y, part.x + part.width, part.y + part.height,
                     row.minHeight, seed, screen, Covers::BoxAt, &covers),
          row.inView);
    }
  }
}

// A cover over the whole screen with holes where an earlier build sampled
// the text and OK shows 16 dots and no letter: far less than a quarter.
TEST(WindowsSeen, HolesWhereAnotherProgramExpectsThePointsShowNothing) {
  const SightRect screen = {0, 0, 1024, 768};
  const SightRect text = {420, 330, 184, 26};
  const SightRect ok = {472, 372, 80, 28};
  for (const SightRect& part : {text, ok}) {
    CoverWithHoles cover = {HolesAtFixedPoints(part)};
    for (unsigned long seed : kSeeds) {
      SCOPED_TRACE(seed);
      // The least height is 0 and both parts lie wholly on the screen, so only the cover can make
      // the answer false.
      EXPECT_FALSE(PartInView(part.x, part.y, part.x + part.width,
                              part.y + part.height, 0, seed, screen,
                              CoverWithHoles::BoxAt, &cover));
    }
  }
}

// Boxes that start at different times sample different points.
TEST(WindowsSeen, EachSeedSamplesPointsOfItsOwn) {
  struct Recorder {
    std::vector<std::pair<int, int>> points;
    static bool BoxAt(int x, int y, void* context) {
      static_cast<Recorder*>(context)->points.push_back({x, y});
      // Answering no at each point must not cut the sampling short: all 32 points are expected
      // below.
      return false;
    }
  };
  const SightRect screen = {0, 0, 1024, 768};
  Recorder first, second;
  // The part is 256 wide and 32 high, which divides evenly into 8 by 4 cells. The two calls differ
  // only in the seed, 1000 against 1001, so even neighbouring seeds must give different points.
  PartInView(420, 330, 676, 362, 0, 1000, screen, Recorder::BoxAt, &first);
  PartInView(420, 330, 676, 362, 0, 1001, screen, Recorder::BoxAt, &second);
  // An ASSERT, because the loop below indexes 32 points and must not run on a shorter list.
  ASSERT_EQ(first.points.size(), 32u);
  EXPECT_NE(first.points, second.points);
  for (size_t i = 0; i < 32; ++i) {
    SCOPED_TRACE(i);
    // Each in its own cell of 32 by 8: an eighth of the width, a quarter
    // of the height.
    EXPECT_EQ((first.points[i].first - 420) / 32, int(i % 8));
    // Points come row by row. Point 13 is in column 5 of row 1, so its x lies in 580 to 611 and
    // its y in 338 to 345.
    EXPECT_EQ((first.points[i].second - 330) / 8, int(i / 8));
  }
}

// The desktop dialog: a window of 300 by 200 at 100,100 on a 1024 by 768
// screen, its text along the top and OK at the bottom right.
struct Desktop {
  // Starts as a dialog in plain view, with the facts that speak against it left false by the empty
  // braces. Each row then changes only what its name says.
  DesktopSightFacts facts = {};
  std::vector<SightRect> holders;
  std::vector<UpperWindow> above;
  std::vector<SightRect> monitors;

  Desktop() {
    facts.mapped = facts.drawn = facts.x11 = facts.viewable = facts.frameFound =
        true;
    // client and screen are in root coordinates, while text and ok are relative to the client area
    // and are multiplied by scale before its origin is added.
    facts.client = {100, 100, 300, 200};
    facts.screen = {0, 0, 1024, 768};
    facts.text = {10, 10, 280, 100};
    facts.ok = {200, 160, 80, 30};
    facts.scale = 1;
  }
  void Over(SightRect place, bool viewable = true, bool drawn = true,
            bool noInput = false) {
    above.push_back({place, viewable, drawn, noInput});
  }
  bool Seen() {
    // The pointers are taken only now, because adding to a vector may move its elements. They stay
    // good for the call as long as the vectors are not changed.
    facts.holders = holders.data();
    facts.holderCount = static_cast<int>(holders.size());
    facts.above = above.data();
    facts.aboveCount = static_cast<int>(above.size());
    facts.monitors = monitors.data();
    facts.monitorCount = static_cast<int>(monitors.size());
    return DesktopSeen(facts);
  }
};

// OK lies at 300..380 by 260..290 on the root, the text at 110..390 by
// 110..210.
TEST(DesktopSeen, SomeOfTheTextAndOfOkUnderNoWindowWithTheServerShowingIt) {
  struct Row {
    const char* name;
    std::function<void(Desktop&)> change;
    bool seen;
  } const rows[] = {
      {"in plain view", [](Desktop&) {}, true},
      {"not mapped by GTK", [](Desktop& d) { d.facts.mapped = false; }, false},
      {"mapped, its first painting not yet on the server",
       [](Desktop& d) { d.facts.drawn = false; }, false},
      {"Wayland, its first painting not yet on the compositor",
       [](Desktop& d) {
         d.facts.x11 = false;
         d.facts.drawn = false;
       },
       false},
      {"Wayland: mapped is all it tells",
       [](Desktop& d) {
         // Facts that would each hide the dialog under X11 are set here and must be ignored. The
         // first painting is not among them: the row above still fails without it.
         d.facts.x11 = false;
         d.facts.saverOn = d.facts.hidden = true;
         d.facts.viewable = false;
       },
       true},
      {"the screen saver on", [](Desktop& d) { d.facts.saverOn = true; },
       false},
      {"the display powered down",
       [](Desktop& d) { d.facts.poweredDown = true; }, false},
      {"hidden by the window manager",
       [](Desktop& d) { d.facts.hidden = true; }, false},
      {"shaded by its state alone", [](Desktop& d) { d.facts.shaded = true; },
       false},
      {"on another workspace by its properties alone",
       [](Desktop& d) {
         // Both numbers must be known before they can be compared. When only the dialog's own is
         // known, as in a later row, it is not held against it.
         d.facts.hasDesktop = d.facts.hasCurrentDesktop = true;
         d.facts.desktop = 1;
         d.facts.currentDesktop = 0;
       },
       false},
      {"on the current workspace",
       [](Desktop& d) {
         d.facts.hasDesktop = d.facts.hasCurrentDesktop = true;
         d.facts.desktop = d.facts.currentDesktop = 2;
       },
       true},
      {"on every workspace",
       [](Desktop& d) {
         d.facts.hasDesktop = d.facts.hasCurrentDesktop = true;
         // The window manager hints use this value for a window on all workspaces, so it must
         // match whichever one is current.
         d.facts.desktop = 0xFFFFFFFFul;
         d.facts.currentDesktop = 1;
       },
       true},
      {"a workspace with no current one named",
       [](Desktop& d) {
         d.facts.hasDesktop = true;
         d.facts.desktop = 3;
       },
       true},
      {"not viewable", [](Desktop& d) { d.facts.viewable = false; }, false},
      {"its frame not found", [](Desktop& d) { d.facts.frameFound = false; },
       false},
      {"a window over all of OK's row, the text in view",
       [](Desktop& d) {
         // Covers rows 250 to 299, all of OK but none of the text, which ends at 210. Both parts
         // must be in view, so one covered part is enough to fail.
         d.Over({0, 250, 1024, 50});
       },
       false},
      {"a window over all of the text, OK in view",
       [](Desktop& d) {
         d.Over({100, 100, 300, 120});
       },
       false},
      {"a window over the upper half of the text and of OK",
       [](Desktop& d) {
         // Leaves the text's rows from 160 on and OK's from 275 on. Part of each is enough.
         d.Over({100, 100, 300, 60});
         d.Over({300, 260, 80, 15});
       },
       true},
      {"a window beside the dialog",
       [](Desktop& d) {
         d.Over({400, 100, 200, 200});
       },
       true},
      {"two windows that cover OK between them",
       [](Desktop& d) {
         // Neither window covers OK alone, but they meet at column 340, so the windows have to be
         // judged together.
         d.Over({290, 250, 50, 50});
         d.Over({340, 250, 50, 50});
       },
       false},
      {"two windows over OK with a pixel column between them",
       [](Desktop& d) {
         d.Over({290, 250, 50, 50});
         // Starting at 341 leaves column 340 free. A single column counts, so the uncovered area
         // has to be worked out exactly and not sampled at points.
         d.Over({341, 250, 50, 50});
       },
       true},
      {"only OK's rightmost pixel column uncovered",
       [](Desktop& d) {
         // Reaches from 300 to 378 and leaves column 379, the last one of OK.
         d.Over({300, 260, 79, 30});
       },
       true},
      {"an unmapped window over all",
       [](Desktop& d) {
         d.Over({0, 0, 1024, 768}, false);
       },
       true},
      {"an input-only window over all",
       [](Desktop& d) {
         d.Over({0, 0, 1024, 768}, true, false);
       },
       true},
      {"an overlay that takes no input over all",
       [](Desktop& d) {
         d.Over({0, 0, 1024, 768}, true, true, true);
       },
       true},
      {"OK off the bottom of the screen",
       [](Desktop& d) {
         // The screen's last row is 259 and OK starts at 260. The next case adds one row, and that
         // one row is enough.
         d.facts.screen = {0, 0, 1024, 260};
       },
       false},
      {"one row of OK on the screen",
       [](Desktop& d) {
         d.facts.screen = {0, 0, 1024, 261};
       },
       true},
      {"a frame shaded to its title bar",
       [](Desktop& d) {
         // The frame ends at row 100, where the client area begins, so it holds nothing of the
         // dialog. A holder limits what can be seen, while a window in above takes away from it.
         d.holders.push_back({95, 80, 310, 20});
       },
       false},
      {"a frame holding all of it",
       [](Desktop& d) {
         d.holders.push_back({95, 80, 310, 225});
       },
       true},
      {"at scale 2, OK in the server's pixels is what a window covers",
       [](Desktop& d) {
         d.facts.scale = 2;
         // The client area is given in the server's pixels, so it doubles with the scale, while
         // text and ok keep their unscaled numbers.
         d.facts.client = {100, 100, 600, 400};
         d.Over({500, 420, 160, 60});  // OK at 500..660 by 420..480
       },
       false},
      {"at scale 2, a window over the left half of OK",
       [](Desktop& d) {
         d.facts.scale = 2;
         d.facts.client = {100, 100, 600, 400};
         d.Over({500, 420, 80, 60});
       },
       true},
      {"on a monitor as wide as the screen",
       [](Desktop& d) {
         d.monitors.push_back({0, 0, 1024, 768});
       },
       true},
      {"between two monitors, on neither",
       [](Desktop& d) {
         // The monitors cover columns 0 to 99 and 400 to 1023, and the dialog fills exactly the
         // gap from 100 to 399. Lying inside the screen's rectangle is not enough once monitors
         // are listed.
         d.monitors.push_back({0, 0, 100, 768});
         d.monitors.push_back({400, 0, 624, 768});
       },
       false},
      {"OK on one monitor, the text on the other",
       [](Desktop& d) {
         // The text has columns 110 to 249 on the first monitor, and OK lies wholly on the second.
         // The parts need not share a monitor.
         d.monitors.push_back({0, 0, 250, 768});
         d.monitors.push_back({300, 250, 724, 518});
       },
       true},
      {"the text on a monitor, OK on none",
       [](Desktop& d) {
         d.monitors.push_back({0, 0, 1024, 250});
       },
       false},
      {"one row of OK on a monitor",
       [](Desktop& d) {
         d.monitors.push_back({0, 0, 1024, 261});
       },
       true},
      {"the uncovered part of OK off every monitor",
       [](Desktop& d) {
         // OK has columns 300 to 339 on the monitor, all covered, and 340 to 379 uncovered but on
         // no monitor. The same pixel must be both uncovered and on a monitor.
         d.monitors.push_back({0, 0, 340, 768});
         d.Over({300, 260, 40, 30});  // OK's part on the monitor
       },
       false},
      {"at scale 2, a window over where OK would lie at scale 1",
       [](Desktop& d) {
         d.facts.scale = 2;
         d.facts.client = {100, 100, 600, 400};
         // OK is at 500 to 660 here. The window takes only a corner of the text, which spans 120
         // to 680 by 120 to 320, so both parts stay in view.
         d.Over({300, 260, 80, 30});
       },
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Desktop desktop;
    row.change(desktop);
    EXPECT_EQ(desktop.Seen(), row.seen);
  }
}

// A part of the desktop dialog as drawn and as the screen shows it: 64 by
// 24 pixels at 110,110 on the root, a light background with a line of
// dark strokes two pixels wide, every six, over rows 6 to 17 (a line of 16).
struct Picture {
  static constexpr int kWidth = 64, kHeight = 24;
  static constexpr unsigned long kBackground = 0xF6F5F4, kInk = 0x2E3436;
  std::vector<unsigned long> drawn, shown;
  std::vector<SightRect> monitors;

  Picture() : drawn(kWidth * kHeight, kBackground) {
    for (int y = 6; y < 18; ++y) {
      for (int x = 2; x < kWidth - 2; ++x) {
        // Strokes fall on columns 6 and 7, 12 and 13, and so on to 60 and 61: ten strokes, each 12
        // rows high.
        if (x % 6 < 2) drawn[y * kWidth + x] = kInk;
      }
    }
    shown = drawn;
  }
  static int Channel(unsigned long pixel, int c) {
    // Channel 0 is red, shifted down by 16 bits, then green by 8 and blue by 0.
    return static_cast<int>((pixel >> (16 - 8 * c)) & 0xFF);
  }
  // The screen showing the dialog at alpha (0 to 1) over behind(x, y).
  void Over(double alpha,
            const std::function<unsigned long(int, int)>& behind) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        unsigned long mixed = 0, under = behind(x, y);
        for (int c = 0; c < 3; ++c) {
          // At 0.8 over grey, red goes from 246 to 222 in the background and from 46 to 62 in a
          // stroke. The step between them shrinks from 200 to 160, in proportion to alpha.
          double value = alpha * Channel(drawn[y * kWidth + x], c) +
                         (1 - alpha) * Channel(under, c);
          mixed = mixed << 8 | static_cast<unsigned long>(value + 0.5);
        }
        shown[y * kWidth + x] = mixed;
      }
    }
  }
  // Whatever the screen shows where cover(x, y), in colour.
  void Cover(const std::function<bool(int, int)>& cover,
             unsigned long colour = 0x000000) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (cover(x, y)) shown[y * kWidth + x] = colour;
      }
    }
  }
  PartPicture Part() const {
    // Only points into this Picture's vectors, so the Picture must outlive the result and its
    // vectors must not be resized meanwhile.
    PartPicture part = {
        {110, 110, kWidth, kHeight}, drawn.data(), shown.data()};
    return part;
  }
  // As the text is judged: a quarter of its ink, over half a line.
  bool Legible(bool* inked) const {
    return InkOnScreen(Part(), monitors.data(),
                       static_cast<int>(monitors.size()), 1, 4, 8, inked);
  }
};

unsigned long Grey(int, int) { return 0x808080; }

// A busy picture behind: a different colour every few pixels.
unsigned long Busy(int x, int y) {
  // The largest sum, 6 times the first colour plus the second, is F8A462, so no channel carries
  // into the next.
  return ((x * 37 + y * 91) % 7) * 0x24160BUL + (x / 3 % 2) * 0x202020UL;
}

// Enough of the text's ink on the screen, with the step from its
// background the dialog drew, to read some of it.
TEST(DesktopSeen, TheScreenShowsEnoughOfWhatTheDialogDrew) {
  // How much of the step must survive is bracketed by the opacity rows: 0.67 over black keeps 134
  // of the 200 in red and is legible, while 0.5 over grey keeps 100 and is not.
  struct Row {
    const char* name;
    std::function<void(Picture&)> change;
    // Both limits show in the rows. Three strokes of ten, left of column 22, pass the quarter, and
    // one, left of column 8, does not. Rows 6 to 14 give nine rows of strokes, more than the 8
    // needed, while rows 15 to 17 give three.
    bool legible;
  } const rows[] = {
      {"shown as drawn", [](Picture&) {}, true},
      {"at 80% opacity over grey", [](Picture& p) { p.Over(0.8, Grey); }, true},
      {"at 80% opacity over a busy picture",
       [](Picture& p) { p.Over(0.8, Busy); }, true},
      {"at 50% opacity over grey", [](Picture& p) { p.Over(0.5, Grey); },
       false},
      {"at 5% opacity over grey", [](Picture& p) { p.Over(0.05, Grey); },
       false},
      {"at opacity 0 over a busy picture", [](Picture& p) { p.Over(0, Busy); },
       false},
      {"under a shadow a third dark",
       [](Picture& p) { p.Over(0.67, [](int, int) { return 0x000000UL; }); },
       true},
      {"under an opaque overlay",
       [](Picture& p) { p.Cover([](int, int) { return true; }); }, false},
      {"not drawn yet: black",
       [](Picture& p) { p.Over(0, [](int, int) { return 0x000000UL; }); },
       false},
      {"an older picture: the strokes three pixels on",
       [](Picture& p) {
         std::vector<unsigned long> drawn = p.drawn;
         for (size_t i = 0; i < drawn.size(); ++i) {
           // Moves the picture three pixels right, so a stroke at 6 and 7 shows at 9 and 10, where
           // the dialog drew background. Adding the size first keeps the unsigned index from going
           // below zero for the first three pixels.
           p.shown[i] = drawn[(i + drawn.size() - 3) % drawn.size()];
         }
       },
       false},
      {"the same strokes in another colour",
       [](Picture& p) {
         // The strokes keep their shape and place, but their red rises from 46 to 240, close to
         // the background's 246. Contrast of some kind is not enough: it must be the step that was
         // drawn.
         p.Cover([&p](int x,
                      int y) { return p.drawn[y * 64 + x] == Picture::kInk; },
                 0xF01010);
       },
       false},
      {"black strokes where it drew grey ones: not its picture",
       [](Picture& p) {
         // The drawn strokes become a paler grey, only 92 below the background in red, and the
         // screen then shows black ones, 246 below. A stronger step than the drawn one must not
         // pass either.
         for (size_t i = 0; i < p.drawn.size(); ++i) {
           if (p.drawn[i] == Picture::kInk) p.drawn[i] = 0x9A9A9A;
         }
         p.Over(1, [](int, int) { return 0UL; });
         p.Cover([&p](int x, int y) { return p.drawn[y * 64 + x] == 0x9A9A9A; },
                 0x000000);
       },
       false},
      {"a negative",
       [](Picture& p) {
         // Turns red 246 into 9 and 46 into 209: the step keeps its size of 200 but changes
         // direction, so the direction has to count.
         for (unsigned long& pixel : p.shown) pixel ^= 0xFFFFFF;
       },
       false},
      {"through 2-pixel slits every 16",
       [](Picture& p) { p.Cover([](int x, int) { return x % 16 >= 2; }); },
       false},
      {"each stroke covered, the background between them in view",
       [](Picture& p) {
         // What stays in view matches the drawing exactly, but it is background alone, so matching
         // pixels without a stroke must not count.
         p.Cover([](int x, int) { return x % 6 < 2; }, Picture::kBackground);
       },
       false},
      {"its left third in view",
       [](Picture& p) { p.Cover([](int x, int) { return x >= 22; }); }, true},
      {"its left eighth in view",
       [](Picture& p) { p.Cover([](int x, int) { return x >= 8; }); }, false},
      {"all but its three lowest rows in view",
       [](Picture& p) { p.Cover([](int, int y) { return y >= 15; }); }, true},
      {"three rows of it in view",
       [](Picture& p) { p.Cover([](int, int y) { return y < 15; }); }, false},
      {"its right half off the root, the left in view",
       [](Picture& p) {
         // kNothingShown marks pixels the root does not have. Five of the ten strokes are left,
         // well over a quarter.
         p.Cover([](int x, int) { return x >= 32; }, kNothingShown);
       },
       true},
      {"all but three rows off the root",
       [](Picture& p) {
         p.Cover([](int, int y) { return y < 15; }, kNothingShown);
       },
       false},
      {"on a monitor",
       [](Picture& p) {
         p.monitors.push_back({0, 0, 800, 600});
       },
       true},
      {"on no monitor",
       [](Picture& p) {
         p.monitors.push_back({0, 0, 100, 600});
       },
       false},
      {"three of its rows on a monitor",
       [](Picture& p) {
         // The monitor starts at 125, which is row 15 of a picture placed at 110, so only the
         // stroke rows 15 to 17 are on it.
         p.monitors.push_back({0, 125, 800, 600});
       },
       false},
      {"its left half on one monitor, its right half on none",
       [](Picture& p) {
         // The monitor ends at 142, column 32 of the picture, which leaves five strokes on it.
         p.monitors.push_back({0, 0, 142, 600});
       },
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Picture picture;
    row.change(picture);
    bool inked = false;
    EXPECT_EQ(picture.Legible(&inked), row.legible);
    // Depends on what the dialog drew, not on what is shown, so it holds even in the rows where
    // nothing can be read.
    EXPECT_TRUE(inked);
  }
}

// Where the screen was read back, what it shows decides, not the windows
// stacked above; where it was not, or a part drew nothing to read, they do.
TEST(DesktopSeen, WhatTheScreenShowsOutweighsTheWindowsAbove) {
  struct Row {
    const char* name;
    // When false, the pictures must be ignored, even one under an opaque overlay: the windows
    // above then decide alone.
    bool screenRead;
    bool shownAsDrawn;     // else under an opaque overlay
    bool textDrewNothing;  // a text of spaces
    bool windowOverAll;    // a window above over the whole dialog
    bool seen;
  } const rows[] = {
      {"read back as drawn", true, true, false, false, true},
      {"read back as drawn, a ring round it counted as over it", true, true,
       false, true, true},
      {"read back under a click-through overlay", true, false, false, false,
       false},
      {"not read back: a window over it decides", false, true, false, true,
       false},
      {"not read back, no window over it", false, false, false, false, true},
      {"a text that drew nothing, a window over it", true, true, true, true,
       false},
      {"a text that drew nothing, no window over it", true, true, true, false,
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Desktop desktop;
    // The text at 110,110 and OK at 300,260, as the tree rules place them.
    Picture text, ok;
    if (row.textDrewNothing) {
      // With no stroke drawn there is nothing to compare, so a screen that matches proves nothing
      // and the windows above must decide for the text.
      text.drawn.assign(text.drawn.size(), Picture::kBackground);
      text.shown = text.drawn;
    }
    for (Picture* part : {&text, &ok}) {
      if (!row.shownAsDrawn) part->Cover([](int, int) { return true; });
    }
    desktop.facts.screenRead = row.screenRead;
    // The facts only point into text and ok, which live until the end of this pass of the loop,
    // after Seen has run.
    desktop.facts.textPicture = text.Part();
    desktop.facts.okPicture = ok.Part();
    // Part places its picture at 110,110, which is right for the text but not for OK.
    desktop.facts.okPicture.place = {300, 260, Picture::kWidth,
                                     Picture::kHeight};
    // Half of 16 gives the same 8 rows that Legible asks for.
    desktop.facts.lineHeight = 16;
    // Spans 90 to 410 by 90 to 310, more than the whole client area, so by the windows alone the
    // dialog would count as hidden.
    if (row.windowOverAll) desktop.Over({90, 90, 320, 220});
    EXPECT_EQ(desktop.Seen(), row.seen);
  }
}

}  // namespace
