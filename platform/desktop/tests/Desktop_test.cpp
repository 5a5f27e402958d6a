// The desktop's window list: the property readers by table (what other
// programs write is outside input), the list under an X server without a
// window manager on both of its paths, and raising an iconified window
// under openbox.

// <QImage> comes before Xlib (X11TestWindows.h), whose macros (Status, None,
// Bool) break Qt's headers in this program's units.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "X11TestWindows.h"
#include "XSession.h"
#include "desktop/DesktopWindows.h"
#include "desktop/FakeDesktopWindows.h"
#include "desktop/WindowProps.h"

namespace palvo::desktop {
namespace {

using palvotest::SquareIcon;

// How long the X server and the window manager get to show a change.
constexpr auto kXLimit = std::chrono::seconds(20);

// Polls what the server shows until it holds; the server answers at once,
// the window manager within its own time.
bool WaitFor(const std::function<bool()>& done) {
  // The condition is tested before the clock is, so it runs at least once, and once more after the
  // last sleep before the wait gives up. The steady clock keeps a change of the system time from
  // moving the deadline.
  const auto deadline = std::chrono::steady_clock::now() + kXLimit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The result points into the caller's list and is null for a window not listed. It holds only
// while that list lives unchanged, so a caller that lets go of the list has to copy the entry
// first.
const TopLevelWindow* Find(const std::vector<TopLevelWindow>& list, uint64_t window) {
  for (const TopLevelWindow& w : list) {
    if (w.window == window) return &w;
  }
  return nullptr;
}

TEST(DesktopWindowProps, TitlesAreDecodedAndCut) {
  struct Case {
    std::string bytes;
    bool utf8;
    QString expected;
  };
  // 0xE9 is é in Latin-1 and becomes the two bytes C3 A9 in UTF-8. The explicit length 10 keeps
  // the NUL and "right" in the input; built from the bare literal, the string would end at "left"
  // and the case would prove nothing.
  const Case cases[] = {
      {"Editor", true, QStringLiteral("Editor")},
      {"\xe6\xa1\x8c\xe9\x9d\xa2", true, QString::fromUtf8("\xe6\xa1\x8c\xe9\x9d\xa2")},
      {"caf\xe9", false, QString::fromUtf8("caf\xc3\xa9")},
      {std::string("left\0right", 10), true, QStringLiteral("left")},
      {"", true, QString()},
      {std::string(5000, 'x'), true, QString(kMaxTitleLength, QLatin1Char('x'))},
      {std::string(5000, 'y'), false, QString(kMaxTitleLength, QLatin1Char('y'))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeTitle(c.bytes.data(), c.bytes.size(), c.utf8), c.expected) << c.bytes.substr(0, 20);
  }
  // A character outside the BMP at the cut is dropped whole.
  std::string emoji(kMaxTitleLength - 1, 'a');
  // Each of these characters takes two UTF-16 units. After kMaxTitleLength - 1 letters only one
  // unit is left, so a plain cut would keep half a surrogate pair; the title ends one short of the
  // limit instead.
  emoji += "\xf0\x9f\x98\x80\xf0\x9f\x98\x80";
  const QString cut = DecodeTitle(emoji.data(), emoji.size(), true);
  EXPECT_EQ(cut.size(), kMaxTitleLength - 1);
  // A null pointer gives an empty title even when the length beside it is not zero.
  EXPECT_EQ(DecodeTitle(nullptr, 3, true), QString());
}

TEST(DesktopWindowProps, IconNearestThirtyTwoAndMalformedSizes) {
  auto join = [](std::initializer_list<std::vector<uint32_t>> parts) {
    std::vector<uint32_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const std::vector<uint32_t> small = SquareIcon(16, 0xff0000ff);
  const std::vector<uint32_t> mid = SquareIcon(32, 0xff00ff00);
  const std::vector<uint32_t> big = SquareIcon(48, 0xffff0000);
  struct Case {
    const char* name;
    std::vector<uint32_t> items;
    int side;  // 0: no icon
    QRgb pixel;
  };
  // The 32 x 32 icon is two sizes and 1024 pixels, 1026 items; without the last one it holds 1025
  // and promises one more than it has.
  std::vector<uint32_t> truncated = mid;
  truncated.pop_back();
  // Nearness is the distance from 32: 24 and 40 are both 8 away, and the larger wins. The sizes
  // 0xffffffff multiply to 1 in 32 bits, which would seem to fit the three items left, so the
  // check must not wrap. The 1025 x 1 icon brings all its pixels, so only the limit on a side can
  // refuse it.
  const Case cases[] = {
      {"nearest of three", join({small, mid, big}), 32, 0xff00ff00},
      {"larger on a tie", join({SquareIcon(24, 1), SquareIcon(40, 0xff123456)}), 40, 0xff123456},
      {"one only", small, 16, 0xff0000ff},
      {"truncated pixels", truncated, 0, 0},
      {"good before a truncated one", join({small, truncated}), 16, 0xff0000ff},
      {"sizes beyond the items", {0xffffffffu, 0xffffffffu, 1, 2, 3}, 0, 0},
      {"too wide", join({{1025, 1}, std::vector<uint32_t>(1025, 7)}), 0, 0},
      {"zero height", {4, 0, 1, 2}, 0, 0},
      {"one item", {1}, 0, 0},
      {"empty", {}, 0, 0},
  };
  for (const Case& c : cases) {
    const QImage image = ReadNetWmIcon(c.items.data(), c.items.size());
    if (c.side == 0) {
      EXPECT_TRUE(image.isNull()) << c.name;
      continue;
    }
    ASSERT_FALSE(image.isNull()) << c.name;
    EXPECT_EQ(image.width(), c.side) << c.name;
    // The last pixel of the last row shows that the whole icon was read from the right offset; a
    // start one item off would show a wrong value or run past the icon.
    EXPECT_EQ(image.pixel(c.side - 1, c.side - 1), c.pixel) << c.name;
  }
  // A full 1024 x 1024 icon is read.
  const std::vector<uint32_t> largest = SquareIcon(kMaxIconSide, 0xff010203);
  // The limit on a side is inclusive: 1024 passes here, 1025 is refused in the table above.
  EXPECT_EQ(ReadNetWmIcon(largest.data(), largest.size()).width(), 1024);
}

TEST(DesktopWindowProps, ShareableWindows) {
  TopLevelWindow app;
  app.window = 1;
  app.title = QStringLiteral("Editor");
  app.processId = 4242;
  app.mapped = true;
  struct Case {
    const char* name;
    std::function<void(TopLevelWindow&)> change;
    bool shareable;
  };
  // Each case changes one trait of a window that is otherwise shareable, so a failure names the
  // rule. Iconified windows are unmapped too, yet stay shareable; unmapped alone is not enough.
  // 100 plays the asking process, whose own windows are left out.
  const Case cases[] = {
      {"a program's window", [](TopLevelWindow&) {}, true},
      {"iconified", [](TopLevelWindow& w) { w.mapped = false, w.iconified = true; }, true},
      {"unmapped", [](TopLevelWindow& w) { w.mapped = false; }, false},
      {"owned", [](TopLevelWindow& w) { w.transientFor = 7; }, false},
      {"desktop", [](TopLevelWindow& w) { w.type = WindowType::Desktop; }, false},
      {"dock", [](TopLevelWindow& w) { w.type = WindowType::Dock; }, false},
      {"other type", [](TopLevelWindow& w) { w.type = WindowType::Other; }, true},
      {"no title", [](TopLevelWindow& w) { w.title.clear(); }, false},
      {"no process", [](TopLevelWindow& w) { w.processId = 0; }, false},
      {"this process", [](TopLevelWindow& w) { w.processId = 100; }, false},
  };
  for (const Case& c : cases) {
    TopLevelWindow w = app;
    c.change(w);
    EXPECT_EQ(IsShareable(w, 100), c.shareable) << c.name;
  }
}

TEST(DesktopWindowProps, FakeRaisesOnlyItsWindows) {
  FakeDesktopWindows fake;
  fake.windows.push_back(TopLevelWindow{});
  fake.windows.back().window = 5;
  EXPECT_TRUE(fake.RaiseWindow(5));
  EXPECT_FALSE(fake.RaiseWindow(6));
  EXPECT_EQ(fake.raised, std::vector<uint64_t>{5});
}

// One X server without a window manager: the root's children are the
// programs' windows themselves, and the test sets the stacking list.
class DesktopX11List : public ::testing::Test {
 protected:
  // DISPLAY has to be set before CreateDesktopWindows, which is given no display name; the test's
  // own windows get the name directly. A fatal failure here keeps the test body from running on
  // null members.
  void SetUp() override {
    ASSERT_TRUE(m_session.Ready()) << m_session.Error();
    setenv("DISPLAY", m_session.Display().c_str(), 1);
    m_desktop = CreateDesktopWindows();
    m_windows = std::make_unique<palvotest::X11TestWindows>(m_session.Display());
    ASSERT_NE(m_windows->display(), nullptr);
  }
  // Members are destroyed in reverse order, so the session declared first outlives both
  // connections to its server.
  palvotest::XSession m_session{640, 480};
  std::unique_ptr<DesktopWindows> m_desktop;
  std::unique_ptr<palvotest::X11TestWindows> m_windows;
};

TEST_F(DesktopX11List, ReadsEveryPropertyOnBothPaths) {
  palvotest::X11TestWindows& x = *m_windows;
  const Window app = x.CreateApp("\xe7\xbc\x96\xe8\xbe\x91 Editor", 4242);
  x.SetCardinals(app, "_NET_WM_ICON", SquareIcon(32, 0xff00ff00));
  const Window legacy = x.Create();
  x.SetLatin1Title(legacy, "caf\xe9");
  x.SetPid(legacy, 4343);
  x.SetType(legacy, "_NET_WM_WINDOW_TYPE_DOCK");
  const Window owned = x.CreateApp("Find", 4242);
  x.SetTransientFor(owned, app);
  // This window gets no process id and no type and is never mapped. It must still be listed, with
  // process 0: leaving it out is the work of IsShareable, not of the list.
  const Window hidden = x.Create(false);
  x.SetUtf8Title(hidden, "Hidden");
  // Outside input: an icon whose sizes run past the property.
  x.SetCardinals(hidden, "_NET_WM_ICON", {64, 64, 1, 2, 3});

  // Root children in stacking order, bottom first: the list turns it.
  std::vector<TopLevelWindow> list = m_desktop->ListWindows();
  // New windows go on top of their siblings, so the root's children run app, legacy, owned, hidden
  // from the bottom. The list is topmost first, which puts hidden at 0 and app at 3.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].window, hidden);
  EXPECT_EQ(list[3].window, app);
  const TopLevelWindow* a = Find(list, app);
  EXPECT_EQ(a->title, QString::fromUtf8("\xe7\xbc\x96\xe8\xbe\x91 Editor"));
  EXPECT_EQ(a->processId, 4242u);
  EXPECT_TRUE(a->mapped);
  // CreateApp sets no window type, so a missing type has to read as Normal.
  EXPECT_EQ(a->type, WindowType::Normal);
  ASSERT_FALSE(a->icon.isNull());
  EXPECT_EQ(a->icon.pixel(0, 0), 0xff00ff00);
  const TopLevelWindow* l = Find(list, legacy);
  EXPECT_EQ(l->title, QString::fromUtf8("caf\xc3\xa9"));
  EXPECT_EQ(l->type, WindowType::Dock);
  EXPECT_TRUE(l->icon.isNull());
  EXPECT_EQ(Find(list, owned)->transientFor, app);
  const TopLevelWindow* h = Find(list, hidden);
  EXPECT_FALSE(h->mapped);
  EXPECT_TRUE(h->icon.isNull());
  EXPECT_EQ(h->processId, 0u);

  // The window manager's stacking list, when there is one, is the order.
  const Window root = DefaultRootWindow(x.display());
  // Xlib takes format 32 items as longs, whatever their size, so an array of 32-bit integers would
  // be misread where long has 64 bits. Only two of the four windows are named: a list of two then
  // proves that the property was used and not the root's children.
  const long stacking[] = {static_cast<long>(app), static_cast<long>(legacy)};
  XChangeProperty(x.display(), root, x.AtomOf("_NET_CLIENT_LIST_STACKING"), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(stacking), 2);
  XSync(x.display(), False);
  list = m_desktop->ListWindows();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].window, legacy);
  EXPECT_EQ(list[1].window, app);

  // A window named in the list that is gone is left out.
  XDestroyWindow(x.display(), legacy);
  // The sync makes sure the server has destroyed the window before the other connection asks. The
  // stacking property still names it.
  XSync(x.display(), False);
  list = m_desktop->ListWindows();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].window, app);

  XDeleteProperty(x.display(), root, x.AtomOf("_NET_CLIENT_LIST_STACKING"));
  XSync(x.display(), False);
  // With the property gone the root's children count again: four were made and one was destroyed,
  // which leaves three.
  EXPECT_EQ(m_desktop->ListWindows().size(), 3u);
  EXPECT_FALSE(m_desktop->RaiseWindow(legacy));
}

TEST(DesktopX11Raise, IconifiedWindowIsRestoredAndActivated) {
  palvotest::XSession session(640, 480);
  ASSERT_TRUE(session.Ready()) << session.Error();
  ASSERT_TRUE(session.StartWindowManager()) << session.Error();
  setenv("DISPLAY", session.Display().c_str(), 1);
  std::unique_ptr<DesktopWindows> desktop = CreateDesktopWindows();
  palvotest::X11TestWindows x(session.Display());
  const Window app = x.CreateApp("Editor", 4242);
  const Window other = x.CreateApp("Terminal", 4343);
  // Returns a copy, since the entry found lies in a list that ends with the call. A window not
  // listed gives a default entry. Each call reads the whole list anew.
  auto state = [&](Window w) {
    const std::vector<TopLevelWindow> list = desktop->ListWindows();
    const TopLevelWindow* found = Find(list, w);
    return found != nullptr ? *found : TopLevelWindow{};
  };
  // openbox lists both, the newer on top.
  ASSERT_TRUE(WaitFor([&] {
    // Both windows must be under the window manager before the next step, because iconifying is a
    // request that it carries out.
    const std::vector<TopLevelWindow> list = desktop->ListWindows();
    return list.size() == 2 && list[0].window == other;
  }));

  XIconifyWindow(x.display(), app, DefaultScreen(x.display()));
  XSync(x.display(), False);
  // The sync above only brings the request to the server; openbox acts on it in its own time, so
  // the state is polled.
  ASSERT_TRUE(WaitFor([&] { return state(app).iconified && !state(app).mapped; }));
  EXPECT_TRUE(IsShareable(state(app), static_cast<uint32_t>(getpid())));

  ASSERT_TRUE(desktop->RaiseWindow(app));
  // The order and both states are taken from one list, so a window that is on top but still
  // iconified does not pass.
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<TopLevelWindow> list = desktop->ListWindows();
    return !list.empty() && list[0].window == app && list[0].mapped && !list[0].iconified;
  }));
}

}  // namespace
}  // namespace palvo::desktop
