// The conference toolbar in the conference window: the stacking of its
// buttons as a table, the enabling rules as a table, the data-area choices
// (the whiteboard and screen-sharing starts, the deferred document chooser
// and its re-entry guard), actions whose dialog is not registered, invite,
// the file-transfer mark, the layout picker, double screen on two
// offscreen monitors, texts, keyboard and screenshots.

#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "ConfTest.h"
#include "GuiWindowCheck.h"
#include "OffscreenScreens.h"
#include "SelUsersTestSupport.h"
#include "quarv/AppShareSelectAppFrm.h"
#include "quarv/ConfAddUsersFrm.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfSelectLayoutPopupFrm.h"
#include "quarv/ConfToolBarFram.h"
#include "quarv/UIQMsgs.h"

namespace quarv::conftest {
namespace {

class ConfToolBarTest : public ConfTest {
 protected:
  void SetUp() override {
    ConfTest::SetUp();
    TModules& modules = TPalvoAppTestAccess::Modules(*m_app);
    modules.HasVideo = true;
    modules.HasWBoard = true;
  }
  TConfToolBarFrame* Open(int64_t chair = kBobId, int syncMode = 0, int layout = LayoutValue(cmleStandard)) {
    form = OpenWindow(layout, chair, syncMode);
    CloseQuestions();
    form->resize(1024, 700);
    m_app->Conf().UIProps().SetMainMenuShown(true);
    QCoreApplication::processEvents();
    bar = form->findChild<TConfToolBarFrame*>();
    return bar;
  }
  void CloseWindow() {
    if (form == nullptr) return;
    PostWindowMessage(form, kWmClose, 100, 100);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form = nullptr;
    bar = nullptr;
  }
  void TearDown() override {
    CloseWindow();
    ConfTest::TearDown();
  }
  // The requests that start something or invite (layout changes left out).
  QStringList Made(const std::function<void()>& action) {
    QStringList made;
    for (const QString& line : appcoretest::RequestTexts(
             Recorder(), action, {"WBoardCreateBlank", "AppShareCreate", "GroupInviteUsers"}))
      if (line.startsWith(QLatin1String("WBoard")) || line.startsWith(QLatin1String("AppShare")) ||
          line.startsWith(QLatin1String("GroupInviteUsers")))
        made << line;
    return made;
  }
  // Me as presenter or not; the bars hear of it as the module reports it.
  void SetPresenter(bool presenter) {
    m_app->Me()->ConfUserInfo().ControlState = presenter ? 3 : 1;
    TConfPermissionGrantedMsg granted;
    granted.UserID = kMyId;
    granted.PermissionType = 1;
    granted.PermissionStatus = presenter ? 3 : 1;
    m_app->Bus().Send(granted);
  }

  TConfMainForm* form = nullptr;
  TConfToolBarFrame* bar = nullptr;
};

// Top to bottom from 12, 46 apart; a hidden button takes no place.
TEST_F(ConfToolBarTest, StackingAsATable) {
  struct Case {
    int accountType;
    bool video;
    bool wboard;
    QStringList shown;
  };
  const QStringList all{
      QStringLiteral("btnInvite"),   QStringLiteral("btnUserList"), QStringLiteral("btnChat"),
      QStringLiteral("btnAppShare"), QStringLiteral("btnDocShare"), QStringLiteral("btnWBoard"),
      QStringLiteral("btnVote"),     QStringLiteral("btnFileMgr"),  QStringLiteral("btnLayouts")};
  QStringList guest = all;
  guest.removeOne(QStringLiteral("btnInvite"));
  QStringList noBoard = all;
  noBoard.removeOne(QStringLiteral("btnDocShare"));
  noBoard.removeOne(QStringLiteral("btnWBoard"));
  QStringList noVideo = all;
  noVideo.removeOne(QStringLiteral("btnAppShare"));
  const Case cases[] = {
      {1, true, true, all}, {2, true, true, guest}, {1, true, false, noBoard}, {1, false, true, noVideo}};
  for (const Case& c : cases) {
    m_app->Me()->BaseInfo().AccountType = c.accountType;
    TModules& modules = TPalvoAppTestAccess::Modules(*m_app);
    modules.HasVideo = c.video;
    modules.HasWBoard = c.wboard;
    ASSERT_NE(Open(), nullptr);
    QStringList shown;
    int top = TConfToolBarFrame::kFirstTop;
    for (const QString& name : all + QStringList{QStringLiteral("btnDoubleScreenMode")}) {
      auto* button = bar->findChild<QToolButton*>(name);
      ASSERT_NE(button, nullptr) << name.toStdString();
      if (!button->isVisibleTo(bar)) continue;
      shown << name;
      EXPECT_EQ(button->pos(), QPoint(0, top)) << name.toStdString();
      top += TConfToolBarFrame::kButtonStep;
    }
    // One monitor: no double-screen button.
    EXPECT_EQ(shown, c.shown) << c.accountType << c.video << c.wboard;
    CloseWindow();
  }
}

// Who may change what: the chair or no sync for the panels and the layout,
// the presenter or no sync for the data area.
TEST_F(ConfToolBarTest, EnablingAsATable) {
  struct Case {
    bool chair;
    bool presenter;
    int sync;
    bool panels;
    bool dataArea;
  };
  const Case cases[] = {{false, false, 0, true, true},
                        {false, false, 1, false, false},
                        {true, false, 1, true, false},
                        {false, true, 1, false, true},
                        {true, true, 1, true, true}};
  for (const Case& c : cases) {
    ASSERT_NE(Open(c.chair ? kMyId : kBobId, c.sync), nullptr);
    SetPresenter(c.presenter);
    bar->UpdateActions();
    SCOPED_TRACE(testing::Message() << "chair " << c.chair << " presenter " << c.presenter << " sync "
                                    << c.sync);
    EXPECT_EQ(bar->acUserList->isEnabled(), c.panels);
    EXPECT_EQ(bar->acChat->isEnabled(), c.panels);
    EXPECT_EQ(bar->acLayout->isEnabled(), c.panels);
    EXPECT_EQ(bar->acAppShare->isEnabled(), c.dataArea);
    EXPECT_EQ(bar->acWBoard->isEnabled(), c.dataArea);
    EXPECT_EQ(bar->acVote->isEnabled(), c.dataArea);
    CloseWindow();
  }
}

TEST_F(ConfToolBarTest, InviteRightAndItsHint) {
  ASSERT_NE(Open(kBobId), nullptr);
  TUIConfBaseInfoCanInviteReportMsg report;
  report.ConfID = kConfId;
  report.CanInvite = false;
  m_app->Bus().Send(report);
  EXPECT_FALSE(bar->acInvite->isEnabled());
  EXPECT_EQ(bar->btnInvite->toolTip(), QStringLiteral("主持人禁止使用此功能"));
  report.CanInvite = true;
  m_app->Bus().Send(report);
  EXPECT_TRUE(bar->acInvite->isEnabled());
  EXPECT_EQ(bar->btnInvite->toolTip(), QStringLiteral("邀请用户"));

  // The picker's choice, without the members already in, is invited.
  m_app->Conf().Members().Add(bob);
  m_services->CreateSelUsersTree = [](QWidget* parent, const TSelUsersTreeOptions& options) {
    return new test::TStandInTree(parent, options);
  };
  QTimer::singleShot(0, [this] {
    auto* picker = TQuarvVclfn::FindForm<TConfAddUsersForm>();
    ASSERT_NE(picker, nullptr);
    picker->SelUsersFrame()->AddFixedUser(bob);
    picker->SelUsersFrame()->AddFixedUser(carol);
    picker->btnOk->click();
  });
  const QStringList made = Made([&] { bar->btnInvite->click(); });
  ASSERT_EQ(made.size(), 1);
  EXPECT_TRUE(made.first().startsWith(QStringLiteral("GroupInviteUsers(")));
  const QString invited = made.first().section(QStringLiteral("<userlist>"), 1);
  EXPECT_TRUE(invited.contains(QStringLiteral("id=\"%1\"").arg(kCarolId))) << invited.toStdString();
  EXPECT_FALSE(invited.contains(QStringLiteral("id=\"%1\"").arg(kBobId))) << invited.toStdString();
}

// A data-area choice checks its button alone and switches the layout; a
// presenter's whiteboard choice starts a blank board when none is shared.
TEST_F(ConfToolBarTest, DataAreaChoices) {
  ASSERT_NE(Open(kBobId), nullptr);
  EXPECT_EQ(Made([&] { bar->btnWBoard->click(); }), QStringList());
  EXPECT_EQ(Conf()->Layout().MainLayout, cmleDataOp);
  EXPECT_EQ(Conf()->Layout().DataOpLayout, cdleWBoard);
  EXPECT_TRUE(bar->btnWBoard->isChecked());
  bar->btnVote->click();
  EXPECT_EQ(Conf()->Layout().DataOpLayout, cdleVote);
  EXPECT_TRUE(bar->btnVote->isChecked());
  EXPECT_FALSE(bar->btnWBoard->isChecked());
  // Outside the data-area layouts no kind is checked.
  SetLayout(LayoutValue(cmleStandard, cdleVote));
  EXPECT_FALSE(bar->btnVote->isChecked());

  SetPresenter(true);
  EXPECT_EQ(Made([&] { bar->btnWBoard->click(); }),
            QStringList{QStringLiteral("WBoardCreateBlank(4|%1|1)").arg(kConfId)});
  m_app->Conf().SetDataShareID2(1);
  EXPECT_EQ(Made([&] { bar->btnWBoard->click(); }), QStringList());
  EXPECT_EQ(bar->btnWBoard->toolTip(), QStringLiteral("白板共享"));
}

// The document chooser opens after the click, once: a second click while
// it is open is ignored; without a registered chooser a presenter cannot
// start a document share.
TEST_F(ConfToolBarTest, DocumentChooserAndItsGuard) {
  ASSERT_NE(Open(kBobId), nullptr);
  SetPresenter(true);
  bar->UpdateActions();
  EXPECT_FALSE(bar->acDocShare->isEnabled());
  int opened = 0;
  m_openers->SelectDocShareFile = [&](QWidget* owner) {
    ++opened;
    EXPECT_EQ(owner, form);
    // A click while the chooser runs.
    bar->acVote->trigger();
    bar->acDocShare->trigger();
    QCoreApplication::processEvents();
    return false;
  };
  bar->UpdateActions();
  ASSERT_TRUE(bar->acDocShare->isEnabled());
  bar->btnDocShare->click();
  EXPECT_EQ(opened, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(Conf()->Layout().DataOpLayout, cdleDocShare);
  EXPECT_TRUE(bar->btnDocShare->isChecked());
  QCoreApplication::processEvents();
  EXPECT_EQ(opened, 1);
}

TEST_F(ConfToolBarTest, ScreenShareStartsAfterTheChooser) {
  ASSERT_NE(Open(kBobId), nullptr);
  SetPresenter(true);
  // The chooser answers "the desktop", its first row.
  QTimer::singleShot(0, [] {
    auto* chooser = TQuarvVclfn::FindForm<TAppShareSelectAppForm>();
    ASSERT_NE(chooser, nullptr);
    chooser->lvApps->setCurrentRow(0);
    chooser->btnOk->click();
  });
  const QStringList made = Made([&] { bar->btnAppShare->click(); });
  EXPECT_EQ(Conf()->Layout().DataOpLayout, cdleAppShare);
  EXPECT_EQ(made, QStringList{QStringLiteral("AppShareCreate(4|%1|0|0)").arg(kConfId)});
}

// The file manager's button is off until the manager is registered; its
// mark turns 60 degrees a check while a transfer runs, and stops after.
TEST_F(ConfToolBarTest, FileManagerAndTheTransferMark) {
  ASSERT_NE(Open(kBobId), nullptr);
  EXPECT_FALSE(bar->acFileMgr->isEnabled());
  std::function<void(QWidget*)> started;
  int shown = 0;
  bool transferring = true;
  m_openers->ShowConfFileMgr = [&](QWidget* owner,
                                   std::function<void(QWidget*)> transferStarted) -> QWidget* {
    EXPECT_EQ(owner, form);
    ++shown;
    started = std::move(transferStarted);
    return nullptr;
  };
  m_openers->IsConfFileTransferring = [&] { return transferring; };
  bar->UpdateActions();
  ASSERT_TRUE(bar->acFileMgr->isEnabled());
  TUIConfOpenFileMgrFormMsg open;
  m_app->Bus().Send(open);
  EXPECT_EQ(shown, 1);
  ASSERT_TRUE(static_cast<bool>(started));
  started(nullptr);
  EXPECT_EQ(bar->btnFileMgr->Tag, -1);
  QList<int> tags;
  for (int i = 0; i < 7; ++i) {
    m_clock.Advance(TConfToolBarFrame::kFileTransCheckMs);
    tags << bar->btnFileMgr->Tag;
  }
  EXPECT_EQ(tags, (QList<int>{0, 60, 120, 180, 240, 300, 0}));
  transferring = false;
  m_clock.Advance(TConfToolBarFrame::kFileTransCheckMs);
  EXPECT_EQ(bar->btnFileMgr->Tag, -1);
  EXPECT_FALSE(bar->tmCheckFileTrans->IsActive());
}

TEST_F(ConfToolBarTest, LayoutPickerOpensBesideTheBar) {
  ASSERT_NE(Open(kBobId), nullptr);
  bar->btnLayouts->click();
  TConfSelectLayoutPopupForm* picker = bar->LayoutPopup();
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->Shown());
  EXPECT_EQ(picker->width(), TConfToolBarFrame::kLayoutPopupWidth);
  EXPECT_EQ(picker->height(), bar->height());
  EXPECT_EQ(picker->pos(), bar->mapToGlobal(QPoint(bar->width(), 0)));
  picker->ClosePopup();
}

TEST_F(ConfToolBarTest, PanelButtonsToggleTheLayout) {
  ASSERT_NE(Open(kBobId), nullptr);
  ASSERT_TRUE(Conf()->Layout().ShowUserList);
  bar->btnUserList->click();
  EXPECT_FALSE(Conf()->Layout().ShowUserList);
  EXPECT_FALSE(bar->btnUserList->isChecked());
  bar->btnChat->click();
  EXPECT_FALSE(Conf()->Layout().ShowChat);
  bar->btnChat->click();
  EXPECT_TRUE(Conf()->Layout().ShowChat);
}

// A skin change repaints both bars in the other skin's colours.
TEST_F(ConfToolBarTest, ASkinChangeRepaintsBothBars) {
  ASSERT_NE(Open(kMyId), nullptr);
  QWidget* title = form->TitleBarFrame()->pnlClient;
  auto colour = [](QWidget* widget) {
    const QImage picture = widget->grab().toImage();
    return picture.pixelColor(picture.width() / 2, picture.height() - 4);
  };
  const QColor lightTitle = colour(title);
  const QColor lightHelp = colour(bar->pnlHelp);
  SetSkin(QStringLiteral("Dark"));
  EXPECT_LT(colour(title).lightness(), lightTitle.lightness());
  EXPECT_LT(colour(bar->pnlHelp).lightness(), lightHelp.lightness());
}

TEST_F(ConfToolBarTest, TextsKeyboardAndScreenshots) {
  ASSERT_NE(Open(kMyId), nullptr);
  EXPECT_EQ(palvotest::MissingLanguageKeys(bar), QStringList());
  CloseWindow();
  {
    palvotest::TShippedLanguageScope scope(QStringLiteral("en_us"));
    ResetStringTables();
    ASSERT_NE(Open(kMyId), nullptr);
    EXPECT_EQ(palvotest::HanTexts(bar), QStringList());
    CloseWindow();
  }
  ResetStringTables();
  ASSERT_NE(Open(kMyId), nullptr);
  for (QToolButton* button : bar->findChildren<QToolButton*>())
    EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  bar->btnInvite->setFocus();
  QTest::keyClick(bar->btnInvite, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), bar->btnUserList);
  // Space on the layout button opens the picker.
  bar->btnLayouts->setFocus();
  QTest::keyClick(bar->btnLayouts, Qt::Key_Space);
  ASSERT_NE(bar->LayoutPopup(), nullptr);
  EXPECT_TRUE(bar->LayoutPopup()->Shown());
  bar->LayoutPopup()->ClosePopup();
  CloseWindow();

  SaveScreenshots(
      QStringLiteral("toolbar"),
      [&]() -> QWidget* {
        ResetStringTables();
        Open(kMyId, 0, LayoutValue(cmleDataOp, cdleWBoard));
        return bar;
      },
      [&](QWidget*) { CloseWindow(); });
}

// Two monitors side by side: the double-screen button and its menu, and a
// data-area choice that keeps the main layout.
TEST(ConfToolBarScreens, TwoMonitors) {
  palvotest::EnsureQtApp();
  EXPECT_EQ(
      palvotest::RunOnOffscreenScreens(
          R"([{"name": "left", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "dpr": 1},
                    {"name": "right", "x": 1024, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "dpr": 1}])",
          QStringLiteral("PALVO_CONF_TOOLBAR_SCREENS_CHILD"), QStringLiteral("ConfToolBarScreensChild.*")),
      "");
}

class ConfToolBarScreensChild : public ConfToolBarTest {};

TEST_F(ConfToolBarScreensChild, DoubleScreenMenuAndDataArea) {
  if (qEnvironmentVariableIsEmpty("PALVO_CONF_TOOLBAR_SCREENS_CHILD"))
    GTEST_SKIP() << "started by TwoMonitors only";
  ASSERT_NE(Open(kBobId), nullptr);
  EXPECT_TRUE(bar->btnDoubleScreenMode->isVisibleTo(bar));
  EXPECT_EQ(bar->btnDoubleScreenMode->y(), bar->btnLayouts->y() + TConfToolBarFrame::kButtonStep);
  menus.clear();
  bar->btnDoubleScreenMode->click();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus.front(), bar->ppDobuleScreenMode);
  emit bar->ppDobuleScreenMode->aboutToShow();
  EXPECT_TRUE(bar->pmDoubleScreenSingle->isChecked());
  bar->pmDoubleScreenRight->trigger();
  EXPECT_TRUE(Conf()->Layout().DoubleScreenMode);
  EXPECT_EQ(Conf()->Layout().DoubleScreenPosition, dspMainAtRight);
  emit bar->ppDobuleScreenMode->aboutToShow();
  EXPECT_TRUE(bar->pmDoubleScreenRight->isChecked());
  EXPECT_FALSE(bar->pmDoubleScreenSingle->isChecked());
  // With the data area on the other monitor the main layout stays.
  bar->btnVote->click();
  EXPECT_EQ(Conf()->Layout().MainLayout, cmleStandard);
  EXPECT_EQ(Conf()->Layout().DataOpLayout, cdleVote);
  EXPECT_TRUE(bar->btnVote->isChecked());
  bar->pmDoubleScreenSingle->trigger();
  EXPECT_FALSE(Conf()->Layout().DoubleScreenMode);
}

}  // namespace
}  // namespace quarv::conftest
