// The IM main window's placement offscreen: the auto-hide state table, the
// slide at the top edge on the manual clock, closing and minimising with
// and without a tray, and the global hot keys (conflict text once per key
// pair, the pick-message key's tray path) on the fake hot keys.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <memory>

#include "GuiWindowCheck.h"
#include "PlacementSupport.h"
#include "QtTestLoop.h"
#include "hotkeys/FakeGlobalHotKeys.h"
#include "quarv/AppInfo.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/HotKeyMap.h"
#include "quarv/IReminderManager.h"
#include "quarv/IniImage.h"
#include "quarv/MainForm.h"
#include "quarv/MsgReminder.h"
#include "quarv/PalvoApp.h"
#include "quarv/ReminderMsgs.h"

namespace quarv::placementtest {
namespace {

using palvo::hotkeys::FakeGlobalHotKeys;

TEST(PlacementAutoHide, StateTable) {
  struct Case {
    const char* name;
    TAutoHideState state;
    TEdgeAction expected;
  };
  // autoHide, inPopup, maximised, active, cursorInside, docked, hidden
  const Case cases[] = {
      {"docked, pointer away", {true, false, false, false, false, true, false}, TEdgeAction::HideToEdge},
      {"not docked", {true, false, false, false, false, false, false}, TEdgeAction::None},
      {"active", {true, false, false, true, false, true, false}, TEdgeAction::None},
      {"popup open", {true, true, false, false, false, true, false}, TEdgeAction::None},
      {"maximised", {true, false, true, false, false, true, false}, TEdgeAction::None},
      {"pointer over the window", {true, false, false, false, true, true, false}, TEdgeAction::None},
      {"already hidden", {true, false, false, false, false, true, true}, TEdgeAction::None},
      {"pointer on the strip", {true, false, false, false, true, true, true}, TEdgeAction::ShowFromEdge},
      {"pointer on the strip, popup open", {true, true, false, false, true, true, true}, TEdgeAction::None},
      {"AutoHide off, hidden", {false, true, true, false, false, true, true}, TEdgeAction::ShowFromEdge},
      {"AutoHide off, shown", {false, false, false, false, false, true, false}, TEdgeAction::None},
  };
  for (const Case& c : cases) EXPECT_EQ(AutoHideDecision(c.state), c.expected) << c.name;
}

// Records what the reminder queue and the window openers are asked.
class TPendingReminders : public IReminderManager {
 public:
  void EnsureSubscribed() override {}
  TMsgReminder* FirstReminder() const override { return pending.get(); }
  std::unique_ptr<TMsgReminder> pending;
};

class PlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_home.isValid());
    ::setenv("XDG_DATA_HOME", m_home.path().toLocal8Bit().constData(), 1);
    palvotest::EnsureQtApp();
    m_services->ManualClock = &m_clock;
    m_openers->ShowHotkeyConflict = [this](const QString& text) { conflicts << text; };
    m_services->Provide<TFormOpeners>(m_openers);
    m_services->Provide<IReminderManager>(m_reminders);
    m_app = std::make_unique<TPalvoApp>();
    m_app->SetExitFunction([this](int code) { exitCodes.push_back(code); });
    auto keys = std::make_unique<FakeGlobalHotKeys>();
    m_keys = keys.get();
    m_form = std::make_unique<TTestMainWindow>(std::move(keys));
    m_form->AfterConstruction();
    P().cursor = QPoint(-1000, -1000);
    P().ApplyAtCreation();
  }
  void TearDown() override {
    m_form.reset();
    m_app.reset();
  }

  TTestPlacement& P() { return *m_form->placement; }
  int MonitorTop() const { return m_form->screen()->geometry().top(); }
  int Top() const { return m_form->frameGeometry().top() - MonitorTop(); }
  void ShowAt(int x, int top) {
    m_form->show();
    m_form->move(x, MonitorTop() + top);
    ASSERT_TRUE(palvotest::ProcessUntil([&] { return m_form->isVisible(); }));
    P().AfterShow();
  }

  QTemporaryDir m_home;
  TManualGuiClock m_clock;
  TGuiServicesScope m_services;
  std::shared_ptr<TFormOpeners> m_openers = std::make_shared<TFormOpeners>();
  std::shared_ptr<TPendingReminders> m_reminders = std::make_shared<TPendingReminders>();
  std::unique_ptr<TPalvoApp> m_app;
  FakeGlobalHotKeys* m_keys = nullptr;
  std::unique_ptr<TTestMainWindow> m_form;
  QStringList conflicts;
  std::vector<int> exitCodes;
};

TEST_F(PlacementTest, AtCreationTheWindowHasItsMinimumSize) {
  EXPECT_EQ(m_form->minimumSize(), QSize(289, 569));
  EXPECT_GE(m_form->width(), 289);
  EXPECT_GE(m_form->height(), 569);
  // A tray is shown: no taskbar button, set before the window maps.
  EXPECT_TRUE(m_form->windowFlags().testFlag(Qt::Tool));
}

TEST_F(PlacementTest, DockedWindowSlidesUpLeavingTenPixelsAndComesBackUnderThePointer) {
  ShowAt(100, 5);
  ASSERT_TRUE(P().Docked());
  const int height = m_form->frameGeometry().height();
  m_clock.Advance(TIMMainPlacement::kAutoHideTickMs);
  EXPECT_TRUE(P().Sliding());
  // The slide ends within 300 ms of the tick, in steps of 50 pixels.
  const int before = Top();
  m_clock.Advance(TIMMainPlacement::kSlideStepMs);
  EXPECT_EQ(before - Top(), TIMMainPlacement::kSlideStepPx);
  m_clock.Advance(300 - TIMMainPlacement::kSlideStepMs);
  EXPECT_FALSE(P().Sliding());
  EXPECT_TRUE(P().HiddenAtEdge());
  EXPECT_EQ(Top() + height, 10);
  EXPECT_TRUE(m_form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  // The pointer on the strip (the window raised by 6 pixels at its bottom).
  P().cursor = QPoint(m_form->frameGeometry().center().x(), MonitorTop() + 2);
  m_clock.Advance(TIMMainPlacement::kAutoHideTickMs + 300);
  EXPECT_FALSE(P().HiddenAtEdge());
  EXPECT_EQ(Top(), 0);
  EXPECT_FALSE(m_form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(PlacementTest, StaysWhereItIsWhenBlockedAndComesBackWithAutoHideOff) {
  struct Case {
    const char* name;
    int top;
    std::function<void()> block;
  };
  const Case cases[] = {
      {"not docked", 11, [] {}},
      {"popup open", 0, [] { AppInfo().BeginPopup(); }},
      {"no own placement", 0, [this] { P().placesOwnWindows = false; }},
  };
  for (const Case& c : cases) {
    ShowAt(100, c.top);
    c.block();
    m_clock.Advance(2000);
    EXPECT_FALSE(P().HiddenAtEdge()) << c.name;
    EXPECT_EQ(Top(), c.top) << c.name;
    AppInfo().EndPopup();
    P().placesOwnWindows = true;
  }
  // Hidden, then AutoHide is switched off: back on the next tick.
  ShowAt(100, 0);
  m_clock.Advance(1000);
  ASSERT_TRUE(P().HiddenAtEdge());
  P().formInfo.AutoHide = false;
  m_clock.Advance(1000);
  EXPECT_FALSE(P().HiddenAtEdge());
  EXPECT_EQ(Top(), 0);
  // The tray's "open main panel" brings a hidden window back too.
  P().formInfo.AutoHide = true;
  m_clock.Advance(1000);
  ASSERT_TRUE(P().HiddenAtEdge());
  P().ShowMainPanel();
  m_clock.Advance(1000);
  EXPECT_FALSE(P().HiddenAtEdge());
  EXPECT_EQ(Top(), 0);
}

TEST_F(PlacementTest, CloseAndMinimiseFollowTheTrayAndTheCloseAction) {
  struct Case {
    bool tray;
    TCloseActionEnum action;
    bool closeHides;
    bool minimised;
    bool stops;
  };
  const Case cases[] = {
      {true, caeHideToTray, true, false, false},
      {false, caeHideToTray, false, true, false},
      {true, caeExitApp, false, false, true},
  };
  for (const Case& c : cases) {
    exitCodes.clear();
    ShowAt(200, 100);
    P().trayIconShown = c.tray;
    P().formInfo.CloseAction = c.action;
    const bool kept = P().Close();
    EXPECT_EQ(kept, !c.stops) << c.tray << c.action;
    EXPECT_EQ(!m_form->isVisible(), c.closeHides) << c.tray << c.action;
    EXPECT_EQ(m_form->isMinimized(), c.minimised) << c.tray << c.action;
    EXPECT_EQ(!exitCodes.empty(), c.stops) << c.tray << c.action;
    m_form->showNormal();
  }
  // Minimise hides only while a tray icon is shown.
  P().trayIconShown = true;
  EXPECT_TRUE(P().Minimise());
  EXPECT_FALSE(m_form->isVisible());
  ShowAt(200, 100);
  P().trayIconShown = false;
  EXPECT_FALSE(P().Minimise());
  EXPECT_TRUE(m_form->isVisible());
}

TEST_F(PlacementTest, HotKeyConflictShowsOncePerKeyPair) {
  const int ctrlAltZ = THotKeyMap::TextToHotKey(QStringLiteral("Ctrl+Alt+Z"));
  const int ctrlAltA = THotKeyMap::TextToHotKey(QStringLiteral("Ctrl+Alt+A"));
  const int ctrlAltB = THotKeyMap::TextToHotKey(QStringLiteral("Ctrl+Alt+B"));
  m_keys->taken << THotKeyMap::ToKeySequence(ctrlAltZ)[0] << THotKeyMap::ToKeySequence(ctrlAltB)[0];
  P().hotkeyInfo.PickMsgHotkey = ctrlAltZ;
  P().hotkeyInfo.SnapshotHotkey = ctrlAltA;

  ShowAt(200, 100);  // the first show registers
  EXPECT_EQ(conflicts, QStringList{P().ResGetMessageHotKey.Text()});
  EXPECT_EQ(m_keys->Held().count(TIMMainPlacement::kSnapshotHotKeyId), 1u);
  P().AfterShow();  // later shows do not register again
  P().RegisterHotKeys();
  EXPECT_EQ(conflicts.size(), 1);

  // A changed pair that fails again is told again; both names, joined.
  P().hotkeyInfo.SnapshotHotkey = ctrlAltB;
  P().RegisterHotKeys();
  ASSERT_EQ(conflicts.size(), 2);
  EXPECT_EQ(conflicts.last(),
            P().ResGetMessageHotKey.Text() + P().ResDot.Text() + P().ResCaptureScreenHotKey.Text());
  EXPECT_TRUE(m_keys->Held().empty());

  // Warnings switched off; then keys that are free; then no keys at all.
  P().hotkeyInfo.ReminderWhenHotkeyError = false;
  P().hotkeyInfo.SnapshotHotkey = ctrlAltZ;
  P().RegisterHotKeys();
  EXPECT_EQ(conflicts.size(), 2);
  P().hotkeyInfo.ReminderWhenHotkeyError = true;
  m_keys->taken.clear();
  P().hotkeyInfo.PickMsgHotkey = ctrlAltA;
  P().hotkeyInfo.SnapshotHotkey = ctrlAltB;
  P().RegisterHotKeys();
  EXPECT_EQ(conflicts.size(), 2);
  EXPECT_EQ(m_keys->Held().size(), 2u);
  P().hotkeyInfo.PickMsgHotkey = 0;
  P().hotkeyInfo.SnapshotHotkey = 0;
  P().RegisterHotKeys();
  EXPECT_TRUE(m_keys->Held().empty());
  EXPECT_EQ(conflicts.size(), 2);

  // Where the desktop has no global keys nothing registers and nothing is told.
  m_keys->available = false;
  const int calls = m_keys->registerCalls;
  P().hotkeyInfo.PickMsgHotkey = ctrlAltZ;
  P().RegisterHotKeys();
  EXPECT_EQ(m_keys->registerCalls, calls);
  EXPECT_EQ(conflicts.size(), 2);
}

TEST_F(PlacementTest, HotKeysHideTheWindowTakeTheTrayPathOrTakeASnapshot) {
  const QKeyCombination pick =
      THotKeyMap::ToKeySequence(THotKeyMap::TextToHotKey(QStringLiteral("Ctrl+Alt+Z")))[0];
  P().hotkeyInfo.PickMsgHotkey = THotKeyMap::FromKeySequence(QKeySequence(pick));
  ShowAt(200, 100);
  ASSERT_EQ(m_keys->Held().count(TIMMainPlacement::kPickMsgHotKeyId), 1u);

  // Nothing pending, visible, not docked: hidden.
  ASSERT_TRUE(m_keys->Press(pick));
  EXPECT_FALSE(m_form->isVisible());
  EXPECT_TRUE(P().tray.seen.empty());
  // Pressed again: the tray's click shows it.
  m_keys->Press(pick);
  EXPECT_TRUE(palvotest::ProcessUntil([&] { return P().tray.Count(TMainForm::kWmTrayClick) == 1; }));

  // A pending reminder goes through the tray even while the window shows.
  ShowAt(200, 100);
  TUIPrivateChatReminderMsg msg;
  m_reminders->pending =
      std::make_unique<TMsgReminder>(nullptr, msg, TUIPrivateChatReminderMsg::StaticClassInfo());
  m_keys->Press(pick);
  EXPECT_TRUE(palvotest::ProcessUntil([&] { return P().tray.Count(TMainForm::kWmTrayClick) == 2; }));
  EXPECT_TRUE(m_form->isVisible());
  m_reminders->pending.reset();

  // Docked with AutoHide: the window stays (it slides away by itself).
  ShowAt(200, 0);
  m_keys->Press(pick);
  EXPECT_TRUE(m_form->isVisible());
  QCoreApplication::processEvents();
  EXPECT_EQ(P().tray.Count(TMainForm::kWmTrayClick), 2);

  // The snapshot key runs the snapshot window.
  int snapshots = 0;
  m_openers->RunSnapshot = [&](QWidget*, QScreen*, QImage&) {
    ++snapshots;
    return false;
  };
  const QKeyCombination snapshot =
      THotKeyMap::ToKeySequence(THotKeyMap::TextToHotKey(QStringLiteral("Ctrl+Alt+A")))[0];
  P().hotkeyInfo.SnapshotHotkey = THotKeyMap::FromKeySequence(QKeySequence(snapshot));
  P().RegisterHotKeys();
  ASSERT_TRUE(m_keys->Press(snapshot));
  EXPECT_TRUE(palvotest::ProcessUntil([&] { return snapshots == 1; }));
}

TEST_F(PlacementTest, ConflictTextsHaveTheirLanguageEntries) {
  for (const QString& code : {QStringLiteral("en_us"), QStringLiteral("zh_cn")}) {
    TIniImage shipped;
    ASSERT_TRUE(shipped.LoadFromFile(palvotest::SourceLanguageFile(code)));
    for (const QString& name : TPublishedText::NamesOf(&P()))
      EXPECT_TRUE(shipped.ValueExists(QStringLiteral("TIMMainPlacement"), name))
          << code.toStdString() << " " << name.toStdString();
  }
}

}  // namespace
}  // namespace quarv::placementtest
