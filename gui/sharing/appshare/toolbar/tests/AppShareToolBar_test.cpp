// The presenter's sharing tool bar on the manual clock: its slide out of
// sight on one monitor and another, the mouse bringing it back, no slide
// while marking or with a menu open; levels; the remote-control requests,
// grants and refusals with the red dot and the share's grant; closing with
// and without asking; annotation with a fake canvas; the program change;
// texts, skins and screenshots.

#include <QCursor>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QTimer>

#include "AppShareTest.h"
#include "OffscreenScreens.h"
#include "desktop/FakeDesktopWindows.h"
#include "quarv/AppShareSelectAppFrm.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/UIQMsgs.h"
#include "quarv/WBoardMsgs.h"

namespace quarv::appsharetest {
namespace {

class AppShareToolBar : public AppShareTest {
 protected:
  void SetUp() override {
    AppShareTest::SetUp();
    SetPresenter(true);
    m_app->AppShare().SetSharing(true);
    m_app->AppShare().SetDeviceID(kDevice);
    // The cursor far from every bar.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight() - QPoint(5, 5));
  }

  TAppShareToolBarForm* Show(bool annotation = true) {
    TAppShareToolBarForm* bar = TAppShareToolBarForm::ShowToolBar(annotation);
    QCoreApplication::processEvents();
    return bar;
  }

  // The mouse passed over the bar once.
  static void MouseOver(TAppShareToolBarForm* bar) {
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(bar->pnlToolBar, &move);
  }

  static QStringList MenuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions())
      texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
  }

  static QAction* MenuItem(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
      if (action->text() == text) return action;
    return nullptr;
  }
};

TEST_F(AppShareToolBar, AFramelessStayOnTopToolWindowAtTheTopOfItsMonitor) {
  TAppShareToolBarForm* bar = Show();
  const Qt::WindowFlags flags = bar->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  const QRect area = bar->Monitor()->geometry();
  EXPECT_EQ(bar->size(), QSize(TAppShareToolBarForm::kBarWidth, TAppShareToolBarForm::kBarHeight));
  EXPECT_EQ(bar->y(), area.top());
  EXPECT_EQ(bar->x(), area.left() + (area.width() - bar->width()) / 2);
  EXPECT_EQ(TAppShareToolBarForm::ShowToolBar(true), bar) << "one bar";
  // Its pictures, one per button.
  EXPECT_EQ(bar->pilAppShare.Count(), TAppShareToolBarForm::piCount);
  for (QToolButton* button : {bar->btnChangeApp, bar->btnDrawMark,
                              static_cast<QToolButton*>(bar->btnRemoteControl), bar->btnStopAppShare})
    EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
}

// Shown, the bar takes the focus a moment later; a button the keyboard
// reached meanwhile keeps it.
TEST_F(AppShareToolBar, TheDelayedActivationLeavesAButtonItsFocus) {
  TAppShareToolBarForm* bar = Show();
  bar->btnStopAppShare->setFocus();
  m_clock.Advance(TAppShareToolBarForm::kDelayActiveMs);
  EXPECT_EQ(bar->focusWidget(), bar->btnStopAppShare);
  // Without a control of its own focused, the bar itself takes it.
  bar->btnStopAppShare->clearFocus();
  ASSERT_EQ(bar->focusWidget(), nullptr);
  bar->ShowToolBar(true);
  m_clock.Advance(TAppShareToolBarForm::kDelayActiveMs);
  EXPECT_EQ(bar->focusWidget(), bar);
}

TEST_F(AppShareToolBar, SlideStepsKeepThreePixelsOnTheMonitor) {
  struct Case {
    int top, height, monitorTop, expected;
    bool hidden;
  };
  const Case cases[] = {
      {0, 37, 0, -3, false},
      {-30, 37, 0, -33, false},
      {-31, 37, 0, -34, true},
      {-33, 37, 0, -34, true},
      {768, 37, 768, 765, false},
      // A monitor below another: its own top counts, not the desktop's.
      {737, 37, 768, 734, true},
  };
  for (const Case& c : cases) {
    bool hidden = false;
    EXPECT_EQ(TAppShareToolBarForm::SlideTop(c.top, c.height, c.monitorTop, hidden), c.expected) << c.top;
    EXPECT_EQ(hidden, c.hidden) << c.top;
  }
}

TEST_F(AppShareToolBar, SlidesOutAfterASecondThenEveryTenthAndComesBack) {
  TAppShareToolBarForm* bar = Show();
  const int top = bar->Monitor()->geometry().top();
  m_clock.Advance(5000);
  EXPECT_EQ(bar->y(), top) << "the mouse never came";
  bar->SlideIn();
  MouseOver(bar);
  m_clock.Advance(999);
  EXPECT_EQ(bar->y(), top);
  m_clock.Advance(1);
  EXPECT_EQ(bar->y(), top - 3);
  m_clock.Advance(99);
  EXPECT_EQ(bar->y(), top - 3);
  m_clock.Advance(1);
  EXPECT_EQ(bar->y(), top - 6);
  m_clock.Advance(100 * 20);
  EXPECT_TRUE(bar->HiddenAtTop());
  EXPECT_EQ(bar->y(), top + 3 - bar->height());
  EXPECT_FALSE(bar->tmHide->IsActive());

  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(bar->pnlToolBar, &enter);
  EXPECT_FALSE(bar->HiddenAtTop());
  EXPECT_EQ(bar->y(), top);
}

TEST_F(AppShareToolBar, NoSlideWithTheCursorOnItOrAMenuOpen) {
  TAppShareToolBarForm* bar = Show();
  const int top = bar->y();
  MouseOver(bar);
  QCursor::setPos(bar->frameGeometry().center());
  m_clock.Advance(3000);
  EXPECT_EQ(bar->y(), top) << "the cursor is on it";
  QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight() - QPoint(5, 5));
  int during = 0;
  onMenu = [&](QMenu*) {
    m_clock.Advance(3000);
    during = bar->y();
  };
  bar->PopupLevels();
  EXPECT_EQ(during, top) << "a menu is open";
}

// The child of the test below; skipped unless started by it.
TEST_F(AppShareToolBar, SecondMonitorChild) {
  if (qEnvironmentVariableIsEmpty("PALVO_APPSHARE_SCREENS_CHILD"))
    GTEST_SKIP() << "started by SecondMonitor only";
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  QScreen* lower = QGuiApplication::screens().at(0)->geometry().top() == 768
                       ? QGuiApplication::screens().at(0)
                       : QGuiApplication::screens().at(1);
  QWidget owner;
  owner.setScreen(lower);
  owner.setGeometry(lower->geometry().adjusted(10, 10, -10, -10));
  m_openers->FindConfMainForm = [&] { return &owner; };
  owner.show();
  TAppShareToolBarForm* bar = Show();
  EXPECT_EQ(bar->Monitor(), lower);
  EXPECT_EQ(bar->y(), 768);
  MouseOver(bar);
  m_clock.Advance(1000 + 100 * 20);
  EXPECT_TRUE(bar->HiddenAtTop());
  EXPECT_EQ(bar->y(), 768 + 3 - bar->height());
}

TEST(AppShareToolBarScreens, SecondMonitor) {
  palvotest::EnsureQtApp();
  EXPECT_EQ(
      palvotest::RunOnOffscreenScreens(
          R"([{"name": "upper", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "dpr": 1},
                    {"name": "lower", "x": 0, "y": 768, "width": 1280, "height": 800, "logicalDpi": 96, "dpr": 1}])",
          QStringLiteral("PALVO_APPSHARE_SCREENS_CHILD"),
          QStringLiteral("AppShareToolBar.SecondMonitorChild")),
      "");
}

TEST_F(AppShareToolBar, LevelsSendTheLevelAndCaptionTheButton) {
  TAppShareToolBarForm* bar = nullptr;
  EXPECT_TRUE(RequestsOf(QStringLiteral("AppShareSetLevel"), [&] { bar = Show(); }).isEmpty())
      << "clear at first";
  EXPECT_EQ(bar->btnLevels->text(), QStringLiteral("清晰"));
  EXPECT_EQ(Requests([&] { bar->acLevelFluent->trigger(); }),
            QStringList{QStringLiteral("AppShareSetLevel(%1|1)").arg(kDevice)});
  EXPECT_EQ(bar->Level(), 1);
  EXPECT_EQ(bar->btnLevels->text(), QStringLiteral("流畅"));
  EXPECT_TRUE(bar->acLevelFluent->isChecked());
  EXPECT_FALSE(bar->acLevelClear->isChecked());
  EXPECT_EQ(Requests([&] { bar->acLevelClear->trigger(); }),
            QStringList{QStringLiteral("AppShareSetLevel(%1|0)").arg(kDevice)});
  menus.clear();
  bar->btnLevels->setFocus();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
  QCoreApplication::sendEvent(bar, &key);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus.front(), bar->ppLevels);
}

TEST_F(AppShareToolBar, RequestsListEachMemberOnceAndBlinkTheRedDot) {
  TAppShareToolBarForm* bar = Show();
  EXPECT_FALSE(bar->btnRemoteControl->isEnabled());
  SendApply(kBobId);
  SendApply(kBobId);
  SendApply(kCarolId, 3);
  EXPECT_EQ(bar->Applicants(), QList<int64_t>{kBobId});
  EXPECT_TRUE(bar->btnRemoteControl->isEnabled());
  EXPECT_EQ(bar->lblAppShare->text(), QStringLiteral("Bob 申请远程控制"));
  EXPECT_FALSE(bar->MouseHasBeenOver()) << "it stays until the mouse passes";
  std::vector<bool> dots;
  for (int i = 0; i < 4; ++i) {
    m_clock.Advance(500);
    dots.push_back(bar->btnRemoteControl->DotShown);
  }
  EXPECT_EQ(dots, (std::vector<bool>{true, false, true, false}));

  // Not the presenter: requests are not mine to answer.
  SetPresenter(false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TAppShareToolBarForm::Find(), nullptr);
}

TEST_F(AppShareToolBar, GrantingWithdrawsTheOtherFirstThenRefusesTheRest) {
  TAppShareToolBarForm* bar = Show();
  SendApply(kCarolId);
  bar->AcceptUserRemoteControl(kCarolId);
  EXPECT_EQ(bar->ControllerID(), kCarolId);
  EXPECT_TRUE(m_app->AppShare().ControlGranted());
  SendApply(kBobId);
  SendApply(kDaveId);
  bar->PopupRemoteControl();
  ASSERT_FALSE(menus.empty());
  EXPECT_EQ(MenuTexts(menus.back()),
            (QStringList{QStringLiteral("取消远程控制"), QStringLiteral("-"),
                         QStringLiteral("同意 Bob 远程控制"), QStringLiteral("同意 Dave 远程控制")}));
  const QStringList made = RequestsOf(QStringLiteral("ConfGrantPermission"), [&] {
    MenuItem(menus.back(), QStringLiteral("同意 Bob 远程控制"))->trigger();
  });
  EXPECT_EQ(made, (QStringList{QStringLiteral("ConfGrantPermission(%1|4|1)").arg(kCarolId),
                               QStringLiteral("ConfGrantPermission(%1|4|3)").arg(kBobId),
                               QStringLiteral("ConfGrantPermission(%1|4|1)").arg(kDaveId)}));
  EXPECT_EQ(bar->ControllerID(), kBobId);
  EXPECT_TRUE(bar->Applicants().isEmpty());
  EXPECT_EQ(bar->lblAppShare->text(), QStringLiteral("Bob 获得了远程控制权"));
  EXPECT_TRUE(m_app->AppShare().ControlGranted());
}

TEST_F(AppShareToolBar, MembersWhoLeftGetNoRequests) {
  TAppShareToolBarForm* bar = Show();
  SendApply(kBobId);
  SendApply(kCarolId);
  m_app->Conf().EnteredMembers().Remove(bob);
  EXPECT_TRUE(RequestsOf(QStringLiteral("ConfGrantPermission"), [&] {
                bar->AcceptUserRemoteControl(kBobId);
              }).isEmpty());
  EXPECT_EQ(bar->lblAppShare->text(), QStringLiteral("Bob 已经离开会议"));
  EXPECT_EQ(bar->ControllerID(), 0);
  // Refusing everybody skips who is gone.
  bar->PopupRemoteControl();
  EXPECT_EQ(MenuTexts(menus.back()).first(), QStringLiteral("拒绝所有远程控制申请"));
  EXPECT_EQ(RequestsOf(QStringLiteral("ConfGrantPermission"), [&] { bar->CancelRemoteControl(); }),
            QStringList{QStringLiteral("ConfGrantPermission(%1|4|1)").arg(kCarolId)});
  EXPECT_FALSE(bar->btnRemoteControl->isEnabled());
  EXPECT_EQ(bar->lblAppShare->text(), QStringLiteral("分享屏幕"));
}

TEST_F(AppShareToolBar, TheShareIsGrantedExactlyWhileAMemberHoldsControl) {
  struct Case {
    const char* why;
    std::function<void(TAppShareToolBarForm*)> end;
  };
  const Case cases[] = {
      {"withdrawn from the bar", [](TAppShareToolBarForm* bar) { bar->CancelRemoteControl(); }},
      {"released by the member", [this](TAppShareToolBarForm*) { SendGranted(kBobId, 1); }},
      {"the member leaves", [this](TAppShareToolBarForm*) { SendMemberExit(kBobId); }},
      {"the member goes offline",
       [this](TAppShareToolBarForm*) {
         bob->IMUserInfo().SetStatus(usOffline);
         m_app->SendUserBaseInfoChanged(kBobId, {});
       }},
      {"the share ends", [](TAppShareToolBarForm*) { CloseToolBar(); }},
  };
  for (const Case& c : cases) {
    bob->IMUserInfo().SetStatus(usOnline);
    if (!m_app->Conf().HasEntered(bob)) m_app->Conf().EnteredMembers().Add(bob);
    TAppShareToolBarForm* bar = Show();
    SendApply(kBobId);
    bar->AcceptUserRemoteControl(kBobId);
    ASSERT_TRUE(m_app->AppShare().ControlGranted()) << c.why;
    c.end(bar);
    EXPECT_FALSE(m_app->AppShare().ControlGranted()) << c.why;
    if (TAppShareToolBarForm::Find() != nullptr) EXPECT_EQ(bar->ControllerID(), 0) << c.why;
    CloseToolBar();
  }
}

TEST_F(AppShareToolBar, LosingThePresenterRoleClosesWithoutAskingAndEndsTheShare) {
  Show();
  const QStringList made = RequestsOf(QStringLiteral("AppShareDestroy"), [&] {
    SetPresenter(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  });
  EXPECT_EQ(TAppShareToolBarForm::Find(), nullptr);
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_EQ(made, QStringList{QStringLiteral("AppShareDestroy(%1)").arg(kDevice)});
}

TEST_F(AppShareToolBar, StoppingAsksAndNoKeepsTheBar) {
  TAppShareToolBarForm* bar = Show();
  confirmAnswer = QMessageBox::No;
  bar->acStopAppShare->trigger();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(TAppShareToolBarForm::Find(), bar);
  EXPECT_EQ(boxes, QStringList{QStringLiteral("您确定要停止分享屏幕吗？")});
  EXPECT_TRUE(bar->tmHide->IsActive());

  confirmAnswer = QMessageBox::Yes;
  const QStringList made = RequestsOf(QStringLiteral("AppShareDestroy"), [&] {
    bar->acStopAppShare->trigger();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  });
  EXPECT_EQ(TAppShareToolBarForm::Find(), nullptr);
  EXPECT_EQ(made, QStringList{QStringLiteral("AppShareDestroy(%1)").arg(kDevice)});

  // The conference window's end and kWmClose 100, 100 ask nothing.
  boxes.clear();
  Show();
  m_app->SendNewMsg(TUIConfMainFormDestroyedMsg::StaticClassInfo());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TAppShareToolBarForm::Find(), nullptr);
  bar = Show();
  PostWindowMessage(bar, kWmClose, 100, 100);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TAppShareToolBarForm::Find(), nullptr);
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(AppShareToolBar, AnnotationNeedsTheDesktopNoOtherControllerAndACanvasMaker) {
  TAppShareToolBarForm* bar = Show();
  bar->UpdateActions();
  EXPECT_TRUE(bar->acDrawMark->isEnabled());
  m_app->AppShare().ProcessID = 4242;
  bar->UpdateActions();
  EXPECT_FALSE(bar->acDrawMark->isEnabled()) << "a program is shared";
  m_app->AppShare().ProcessID = 0;
  SendApply(kBobId);
  bar->AcceptUserRemoteControl(kBobId);
  EXPECT_FALSE(bar->acDrawMark->isEnabled()) << "Bob controls";
  bar->CancelRemoteControl();
  EXPECT_TRUE(bar->acDrawMark->isEnabled());
  m_openers->CreateAnnotationCanvas = nullptr;
  bar->UpdateActions();
  EXPECT_FALSE(bar->acDrawMark->isEnabled()) << "no canvas maker";
  CloseToolBar();
  TAppShareToolBarForm* plain = Show(false);
  EXPECT_FALSE(plain->acDrawMark->isVisible()) << "not offered";
  EXPECT_FALSE(plain->btnDrawMark->isVisible());
}

TEST_F(AppShareToolBar, MarkingFreezesTheMonitorOnACanvasAndTheFilesGoWithTheBar) {
  TAppShareToolBarForm* bar = Show();
  bar->acDrawMark->trigger();
  ASSERT_TRUE(bar->MarkMode());
  EXPECT_EQ(bar->size(), bar->Monitor()->geometry().size());
  EXPECT_FALSE(bar->FrozenPicture().isNull());
  ASSERT_EQ(bar->SnapshotFiles().size(), 1);
  const QString file = bar->SnapshotFiles().first();
  EXPECT_TRUE(file.endsWith(QStringLiteral("AppShareSnapshot1.jpg"))) << file.toStdString();
  EXPECT_TRUE(QFile::exists(file));
  EXPECT_EQ(bar->acDrawMark->toolTip(), QStringLiteral("退出标注"));
  // The local document share answers inside the GUI.
  QCoreApplication::processEvents();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(bar->Canvas(), canvas);
  EXPECT_EQ(canvasSize, bar->Monitor()->geometry().size());
  EXPECT_EQ(canvas->WBoardID(), m_app->AppShare().LocalDocShareWBoardID());
  EXPECT_EQ(canvas->zoomMode, 1);
  EXPECT_EQ(canvas->margin, 0);
  ASSERT_TRUE(canvas->recall);
  EXPECT_EQ(canvas->recall(), &CurrentMyConfig()->AppShareWBDataRecall());
  EXPECT_EQ(canvas->background, file);
  EXPECT_TRUE(canvas->Widget()->isVisible());
  EXPECT_TRUE(bar->pnlMarkBar->isVisible());

  // Tools and colours go to the canvas; the width and colour bars follow the tool.
  bar->acErasePen->trigger();
  EXPECT_EQ(canvas->tool, cteErasePen);
  EXPECT_TRUE(bar->pnlPenWidthBar->isVisibleTo(bar->pnlMarkBar));
  EXPECT_FALSE(bar->pnlColorBar->isVisibleTo(bar->pnlMarkBar));
  bar->acErasePen->trigger();
  EXPECT_EQ(canvas->toolChanges, 1) << "the same tool again changes nothing";
  bar->acNormalPen->trigger();
  bar->acColorBlue->trigger();
  EXPECT_EQ(canvas->colour, QColor(Qt::blue));
  EXPECT_TRUE(bar->acColorBlue->isChecked());
  bar->trbPenWidth->setValue(17);
  EXPECT_EQ(canvas->width, 17);
  bar->acSave->trigger();
  EXPECT_EQ(canvas->saves, 1);

  // No slide while marking.
  MouseOver(bar);
  const QPoint place = bar->pos();
  m_clock.Advance(5000);
  EXPECT_EQ(bar->pos(), place);

  // Esc leaves, and the whiteboard goes.
  const QString board = canvas->WBoardID();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(bar, &esc);
  EXPECT_FALSE(bar->MarkMode());
  EXPECT_EQ(bar->Canvas(), nullptr);
  EXPECT_TRUE(bar->FrozenPicture().isNull());
  EXPECT_EQ(bar->size(), QSize(TAppShareToolBarForm::kBarWidth, TAppShareToolBarForm::kBarHeight));
  EXPECT_TRUE(QFile::exists(file)) << "until the bar goes";

  bar->acDrawMark->trigger();
  ASSERT_EQ(bar->SnapshotFiles().size(), 2);
  EXPECT_TRUE(bar->SnapshotFiles().at(1).endsWith(QStringLiteral("AppShareSnapshot2.jpg")));
  const QStringList files = bar->SnapshotFiles();
  CloseToolBar();
  for (const QString& each : files) EXPECT_FALSE(QFile::exists(each)) << each.toStdString();
}

TEST_F(AppShareToolBar, ChoosingAProgramLeavesMarkModeAndSetsTheProcess) {
  palvo::desktop::FakeDesktopWindows desktop;
  palvo::desktop::TopLevelWindow window;
  window.window = 21;
  window.title = QStringLiteral("Slides");
  window.processId = 0x7ffffff0;
  window.mapped = true;
  desktop.windows.push_back(window);
  TAppShareSelectAppForm::SetDesktopForTest(&desktop);
  TAppShareToolBarForm* bar = Show();
  bar->acDrawMark->trigger();
  ASSERT_TRUE(bar->MarkMode());
  EXPECT_FALSE(bar->acChangeApp->isEnabled()) << "not while marking";
  bar->LeaveMarkMode();
  bar->acDrawMark->trigger();
  bar->LeaveMarkMode();
  ASSERT_FALSE(bar->MarkMode());

  auto choose = [&](int row) {
    QTimer::singleShot(0, [row] {
      auto* picker = TQuarvVclfn::FindForm<TAppShareSelectAppForm>();
      ASSERT_NE(picker, nullptr);
      picker->lvApps->setCurrentRow(row);
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QCoreApplication::sendEvent(picker->lvApps, &enter);
    });
  };
  choose(1);
  const QStringList made = RequestsOf(QStringLiteral("AppShareSetProcessID"), [&] { bar->ChangeApp(); });
  EXPECT_EQ(made, QStringList{QStringLiteral("AppShareSetProcessID(%1|%2)").arg(kDevice).arg(0x7ffffff0)});
  EXPECT_EQ(m_app->AppShare().ProcessID, 0x7ffffff0u);
  EXPECT_EQ(bar->lblAppShare->text(), QStringLiteral("分享屏幕 - Slides"));
  EXPECT_TRUE(bar->isEnabled());
  EXPECT_TRUE(bar->MouseHasBeenOver());
  EXPECT_FALSE(bar->acDrawMark->isEnabled()) << "a program is shared";
  TAppShareSelectAppForm::SetDesktopForTest(nullptr);
}

TEST_F(AppShareToolBar, TextsSkinsAndScreenshots) {
  {
    palvotest::TShippedLanguageScope scope(QStringLiteral("en_us"));
    TAppShareToolBarForm* bar = Show();
    bar->Translate();
    EXPECT_TRUE(palvotest::MissingLanguageKeys(bar).isEmpty())
        << palvotest::MissingLanguageKeys(bar).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(palvotest::HanTexts(bar).isEmpty())
        << palvotest::HanTexts(bar).join(QLatin1Char(' ')).toStdString();
    CloseToolBar();
  }
  {
    TAppShareToolBarForm* bar = Show();
    const QImage before = bar->pnlToolBar->grab().toImage();
    SetSkin(QStringLiteral("Dark"));
    EXPECT_NE(bar->pnlToolBar->grab().toImage(), before) << "a skin change repaints the bar";
    CloseToolBar();
    SetSkin(TSkinObject::DefaultSkinName());
  }
  m_app->AppShare().AppName = QStringLiteral("Desktop");
  SaveScreenshots(
      QStringLiteral("AppShareToolBar-normal"), [&]() -> QWidget* { return Show(); },
      [&](QWidget*) { CloseToolBar(); });
  SaveScreenshots(
      QStringLiteral("AppShareToolBar-remotecontrol"),
      [&]() -> QWidget* {
        TAppShareToolBarForm* bar = Show();
        SendApply(kBobId);
        SendApply(kCarolId);
        m_clock.Advance(500);
        bar->PopupRemoteControl();
        return bar;
      },
      [&](QWidget*) { CloseToolBar(); });
  SaveScreenshots(
      QStringLiteral("AppShareToolBar-marking"),
      [&]() -> QWidget* {
        TAppShareToolBarForm* bar = Show();
        bar->acDrawMark->trigger();
        QCoreApplication::processEvents();
        return bar;
      },
      [&](QWidget*) { CloseToolBar(); });
}

}  // namespace
}  // namespace quarv::appsharetest
