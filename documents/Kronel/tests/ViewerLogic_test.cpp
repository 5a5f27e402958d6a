// Kronel's reports, input filter and settle check against a fake show, on a
// clock of the test's own.
#include "ViewerLogic.h"

#include <gtest/gtest.h>

#include "FakeSlideShow.h"

using namespace palvo::kronel;
using namespace palvo::viewer;
using namespace std::chrono_literals;

namespace {

// Ties a fake show, the logic and a clock that moves only in Run. The logic keeps a reference to
// show and its callback appends to sent, so both are declared before it and are built first.
struct Viewer {
  explicit Viewer(std::vector<int> effects)
      : show(std::move(effects)), logic(show, Block(), [this](const Record& r) { sent.push_back(r); }) {}
  static ShareBlock Block() {
    ShareBlock b;
    b.width = 800;
    b.height = 600;
    return b;
  }
  // The allow value travels as wParam, and just the value 1 unlocks input for the page operations.
  void Do(std::int64_t op, std::uint64_t allow = 1) { logic.OnCommand({WM_DO_PAGE, allow, op}, now); }
  void Key(std::uint64_t key) { logic.OnCommand({kKeyDown, key, 0}, now); }
  void Click() { logic.OnCommand({kRightButtonDown, kRightButton, 0}, now); }
  // Slidora's sequences, without their pauses.
  void Next() {
    // The command has to come first, as it unlocks input and arms the settle check. Return with no
    // digits typed is a step forward, and the click fetches the report.
    Do(gpNext);
    Key(kKeyReturn);
    Click();
  }
  void Prev() {
    Do(gpPrev);
    Key(kKeyPrior);
    Click();
  }
  void To(int page) {
    Do(gpTo);
    for (char c : std::to_string(page)) Key(static_cast<std::uint64_t>(c));
    Key(kKeyReturn);
    Click();
  }
  // Steps of 10 ms are finer than the shortest capture interval of 100 ms and divide it evenly, so
  // captures happen exactly when they are due.
  void Run(std::chrono::milliseconds d) {
    const auto end = now + d;
    while (now < end) {
      now += 10ms;
      logic.Tick(now);
    }
  }
  // Empties the list as it returns it, so a check sees just the records sent since the last call.
  std::vector<Record> Take() { return std::exchange(sent, {}); }

  FakeSlideShow show;
  std::vector<Record> sent;
  ViewerLogic logic;
  TimePoint now{};
};

// high stands for bit 16 of lParam. ReportPage leaves it clear in one case, the first report of a
// new page after gpNext.
Record Page(int page, int repeat, int op, bool high) {
  return {WM_RET_PAGE_NUM, static_cast<std::uint64_t>((repeat << 16) | page), (high ? 0x10000 : 0) | op};
}
const Record kTotal3{WM_RET_TOTAL_PAGE_NUM, 3, 0};
const Record kOver{WM_SUB_PAGE_OVER, 0, 0};
const Record kOverAtEnd{WM_SUB_PAGE_OVER, 0, 1};

TEST(KronelLogic, PlacedShowReportsItsWindowsAndSlideArea) {
  Viewer v({0, 2, 0});
  v.logic.ShowPlaced(0x400001, 0x400002);
  // A 16:9 slide in 800x600: 800x450, 75 from the top.
  EXPECT_EQ(v.Take(), (std::vector<Record>{{WM_RET_PPT_HWND, 0x400001, 0x400002},
                                           {WM_PAGE_VIEW_SIZE, 75, (800 << 16) | 450}}));
  struct Case {
    int aw, ah, sw, sh, x, y, w, h;
  } cases[] = {
      {800, 600, 4, 3, 0, 0, 800, 600},
      {800, 600, 1, 1, 100, 0, 600, 600},
      {640, 480, 0, 0, 0, 0, 640, 480},
      {300, 900, 16, 9, 0, 366, 300, 168},
  };
  // In the last row the full width gives a height of 300 * 9 / 16 = 168, rounded down, and y is
  // (900 - 168) / 2 = 366. The 0x0 slide keeps the whole area.
  for (const auto& c : cases) {
    int x, y, w, h;
    ViewerLogic::SlideArea(c.aw, c.ah, c.sw, c.sh, x, y, w, h);
    EXPECT_EQ(std::tie(x, y, w, h), std::tie(c.x, c.y, c.w, c.h)) << c.sw << ":" << c.sh;
  }
}

TEST(KronelLogic, RepeatCountersPerOperation) {
  Viewer v({0, 2, 0});
  v.logic.ShowPlaced(1, 2);
  v.Take();
  // Unlocks input without changing the operation, so the first two clicks are reported under the
  // initial gpStay.
  v.Do(gpAllowKey);
  // Each row: what Slidora does, then the reports it gets (1231s of the
  // settle check left aside).
  struct Step {
    const char* what;
    std::function<void(Viewer&)> act;
    std::vector<Record> reports;
  } steps[] = {
      {"first report", [](Viewer& x) { x.Click(); }, {Page(1, 0, gpStay, true), kOver, kTotal3}},
      {"same page again", [](Viewer& x) { x.Click(); }, {Page(1, 1, gpStay, true), kOver, kTotal3}},
      {"next to slide 2", [](Viewer& x) { x.Next(); }, {Page(2, 0, gpNext, false), kTotal3}},
      {"first step", [](Viewer& x) { x.Next(); }, {Page(2, 1, gpNext, true), kTotal3}},
      {"second step", [](Viewer& x) { x.Next(); }, {Page(2, 2, gpNext, true), kTotal3}},
      {"a step back counts afresh", [](Viewer& x) { x.Prev(); }, {Page(2, 1, gpPrev, true), kOver, kTotal3}},
      {"and again", [](Viewer& x) { x.Prev(); }, {Page(2, 2, gpPrev, true), kOver, kTotal3}},
      {"to page 1 typed", [](Viewer& x) { x.To(1); }, {Page(1, 0, gpTo, true), kOver, kTotal3}},
      {"to slide 3 typed", [](Viewer& x) { x.To(3); }, {Page(3, 0, gpTo, true), kOver, kTotal3}},
      {"a page beyond the show is not typed",
       [](Viewer& x) { x.To(9); },
       {Page(3, 1, gpTo, true), kOver, kTotal3}},
  };
  // The rows share one viewer and build on each other. Slide 2 has two effects, so two steps stay
  // on page 2 and raise the gpNext counter to 2; the step back then starts at 1, because the page
  // is unchanged but gpPrev's own counter was 0.
  for (auto& s : steps) {
    s.act(v);
    std::vector<Record> reports;
    for (const auto& r : v.Take()) {
      if (!(r == kOver && v.logic.Operation() == gpNext)) reports.push_back(r);
    }
    EXPECT_EQ(reports, s.reports) << s.what;
  }
}

TEST(KronelLogic, ShowEndIsReportedOnceAndKeptUntilAJump) {
  Viewer v({0, 0});
  v.logic.ShowPlaced(1, 2);
  v.Do(gpAllowKey);
  v.Click();
  v.Next();
  v.Take();
  // Page 2 of 2 was already reported, yet the step is let through because the end is not reached
  // yet. Return then runs the show past its end, and CheckShowEnd sends the one record expected
  // here.
  v.Next();  // past the last slide: the click after it is refused
  EXPECT_TRUE(v.logic.PageEnd());
  EXPECT_EQ(v.Take(), std::vector<Record>{kOverAtEnd});
  v.Next();  // at once, with input locked
  EXPECT_EQ(v.Take(), std::vector<Record>{kOverAtEnd});
  EXPECT_FALSE(v.logic.AllowInput());
  // gpStay unlocks input again but keeps the page end, so it answers with lParam 1.
  v.Do(gpStay);
  EXPECT_EQ(v.Take(), std::vector<Record>{kOverAtEnd});
  v.To(2);
  EXPECT_FALSE(v.logic.PageEnd());
  EXPECT_FALSE(v.show.AtEnd());
  // The repeat counter is 1 although this is the first jump: page 2 was also the last page
  // reported before the end.
  EXPECT_EQ(v.Take(), (std::vector<Record>{Page(2, 1, gpTo, true), kOver, {WM_RET_TOTAL_PAGE_NUM, 2, 0}}));
}

TEST(KronelLogic, InputReachesTheShowOnlyWhileAllowed) {
  Viewer v({1, 0});
  v.logic.ShowPlaced(1, 2);
  v.Take();
  struct Case {
    const char* what;
    std::function<void(Viewer&)> before;
    bool moves;
  } cases[] = {
      {"never allowed", [](Viewer&) {}, false},
      {"allowed", [](Viewer& x) { x.Do(gpAllowKey); }, true},
      {"locked again", [](Viewer& x) { x.Do(gpLockKey); }, false},
      {"a command without input", [](Viewer& x) { x.Do(gpPrev, 0); }, false},
      {"a command with input", [](Viewer& x) { x.Do(gpPrev, 1); }, true},
  };
  for (const auto& c : cases) {
    // Goes to the fake directly, past the input filter, so that each row starts on slide 1 with no
    // effect shown. The lock itself carries over from row to row, which "locked again" relies on.
    v.show.GotoSlide(0);
    c.before(v);
    v.Key(kKeyReturn);
    v.Key(kKeyPause);
    v.Click();
    EXPECT_EQ(v.show.EffectsShown(), c.moves ? 1 : 0) << c.what;
    EXPECT_EQ(v.show.Paused(), c.moves) << c.what;
    EXPECT_EQ(v.Take().empty(), !c.moves) << c.what;
    // The pause is a toggle, so one left on would turn the next allowed row's pause into a resume.
    if (v.show.Paused()) v.show.TogglePause();
  }
  // A repaint is no input.
  v.Do(gpLockKey);
  v.logic.OnCommand({kRepaint, 0, 0}, v.now);
  EXPECT_EQ(v.show.Repaints(), 1);
}

TEST(KronelLogic, SettleRule) {
  struct Case {
    const char* what;
    int period;                      // of the animation on slide 2; -1 for none
    std::chrono::milliseconds over;  // when the 1231 comes after the step
    bool reportAgain;                // the multi-frame end reports the page again
  } cases[] = {
      {"a still slide: two equal captures", -1, kFirstCapture + kSettleInterval, false},
      // Five frames kept, then the first one compared matches.
      {"an animation that repeats every 3 frames", 3, kMultiFrameAfter + kKeptFrames * kFrameInterval, true},
      {"one that never repeats: five kept, five compared", 0,
       kMultiFrameAfter + 2 * kKeptFrames * kFrameInterval, true},
  };
  for (const auto& c : cases) {
    // A new viewer for each row, so no counter, lock or armed check is carried over.
    Viewer v({0, 0, 0});
    if (c.period >= 0) v.show.Animate(1, c.period);
    v.logic.ShowPlaced(1, 2);
    v.Do(gpAllowKey);
    v.Click();
    v.Take();
    const auto start = v.now;
    v.Next();
    // Drops the report of the step itself; what arrives from here on comes from the settle check.
    v.Take();
    std::optional<std::chrono::milliseconds> over;
    std::vector<Record> after;
    // The 20 s of test time end the loop if no 1231 comes, and the assertion below then fails
    // instead of the test hanging.
    while (!over && v.now - start < 20s) {
      v.Run(10ms);
      for (const auto& r : v.Take()) {
        after.push_back(r);
        if (r.message == WM_SUB_PAGE_OVER)
          over = std::chrono::duration_cast<std::chrono::milliseconds>(v.now - start);
      }
    }
    ASSERT_TRUE(over) << c.what;
    // Within one tick of the rule's time.
    EXPECT_GE(*over, c.over) << c.what;
    // With 10 ms ticks the three rows end at 600, 5600 and 6000 ms, against rule times of 600,
    // 5500 and 6000 ms. The middle one needs the allowance, as its first compared frame comes one
    // interval after the fifth kept one.
    EXPECT_LE(*over, c.over + kFrameInterval) << c.what;
    EXPECT_EQ(after.back(), kOver) << c.what;
    // Three records are the page, the total and the closing 1231.
    EXPECT_EQ(after.size(), c.reportAgain ? 3u : 1u) << c.what;
    EXPECT_FALSE(v.logic.NextTick()) << c.what;
  }
}

TEST(KronelLogic, OnlyForwardStepsAreWatched) {
  Viewer v({0, 0});
  v.logic.ShowPlaced(1, 2);
  v.Do(gpAllowKey);
  v.Next();
  EXPECT_TRUE(v.logic.NextTick());
  v.Prev();  // reported with its own 1231 at once
  EXPECT_FALSE(v.logic.NextTick());
  v.Take();
  // Well past the 600 ms at which a step still being watched would have settled and sent its 1231.
  v.Run(2s);
  EXPECT_TRUE(v.Take().empty());
}

}  // namespace
