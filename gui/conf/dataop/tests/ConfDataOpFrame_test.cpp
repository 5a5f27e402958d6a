// The data area's base frame through a small subclass: the tab strip's
// scrolling, who may switch and close tabs, the host's page activations,
// destruction and the neighbour that takes over, full screen and Esc, the
// texts, the keyboard and a screenshot with three tabs.

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <set>

#include "ConfTest.h"
#include "GuiWindowCheck.h"
#include "quarv/BaseConfDataOpFram.h"
#include "quarv/ConfMsgs.h"
#include "quarv/IconsForm.h"
#include "quarv/UIQCmds.h"
#include "quarv/UIQMsgs.h"
#include "quarv/WBoardMsgs.h"

namespace quarv::conftest {
namespace {

// A view with the page and sub-index a test gives it.
class TTestDataView : public TBaseDataViewFrame {
 public:
  TTestDataView(QObject* owner, const QString& id) : TBaseDataViewFrame(owner, id) {
    // Something to see in the screenshots.
    auto* label = new QLabel(id, pnlFrameClient);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background-color: white; color: #52606D;"));
    auto* fill = new QVBoxLayout(pnlFrameClient);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(label);
  }
  int GetSubIndex() const override { return subIndex; }
  int GetCurrPageID() const override { return pageId; }
  int pageId = 1;
  int subIndex = 0;
};

class TTestDataOpFrame : public TBaseConfDataOpFrame {
 public:
  explicit TTestDataOpFrame(QWidget* owner) : TBaseConfDataOpFrame(owner) {}
  void NewDataView() override { ++newViews; }
  void PresenterChanged() override { ++presenterChanges; }
  void DataViewRemoved(const QString& id) override {
    TBaseConfDataOpFrame::DataViewRemoved(id);
    removed << id;
  }
  bool IsDocumentArea() const override { return document; }

  TTestDataView* Add(const QString& id, const QString& caption, int pageId = 1) {
    TDataViewFrameCreateStruct create;
    create.ViewClass = [](QObject* owner, const QString& wBoardId) {
      return CreateFrame<TTestDataView>(owner, wBoardId);
    };
    create.WBoardID = id;
    create.Caption = caption;
    create.Images = &IconsForm().pil16x16;
    create.ImageIndex = 1;
    auto* view = static_cast<TTestDataView*>(AddDataView(create, false));
    view->pageId = pageId;
    return view;
  }

  int newViews = 0;
  int presenterChanges = 0;
  bool document = false;
  QStringList removed;
};

class ConfDataOpFrameTest : public ConfTest {
 protected:
  void SetUp() override {
    ConfTest::SetUp();
    form = OpenWindow(LayoutValue(cmleDataOp), kBobId);
    CloseQuestions();
    MakeHost(630);
  }
  // The frame at its design height in a window of the width.
  void MakeHost(int width) {
    host = new QWidget;
    host->setObjectName(QStringLiteral("DataOpHost"));
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    frame = CreateFrame<TTestDataOpFrame>(host);
    column->addWidget(frame);
    host->resize(width, 355);
    host->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    FreeFrame();
    PostWindowMessage(form, kWmClose, 100, 100);
    QCoreApplication::processEvents();
    ConfTest::TearDown();
  }
  void FreeFrame() {
    if (host == nullptr) return;
    m_app->Conf().Closing = true;
    delete host;
    host = nullptr;
    m_app->Conf().Closing = false;
  }

  void SetPresenter(bool presenter) {
    m_app->Me()->ConfUserInfo().ControlState = presenter ? 3 : 1;
    frame->UpdateButtonStates();
    frame->UpdateTabsEnabled();
  }
  void SetSync(TSyncModeEnum mode) {
    Conf()->SyncMode = mode;
    frame->UpdateTabsEnabled();
  }
  // A page activation as the whiteboard module reports it.
  void PageActived(int64_t from, const QString& id, int page = 1) {
    TWBoardPageActivedMsg msg;
    msg.FromUserID = from;
    msg.WBoardID = id;
    msg.PageID = page;
    msg.SubIndex = 0;
    m_app->Bus().Send(msg);
  }
  void Destroyed(const QString& id) {
    TWBoardDestroyedMsg msg;
    msg.GroupType = gtConf;
    msg.GroupID = kConfId;
    msg.WBoardID = id;
    m_app->Bus().Send(msg);
  }
  QStringList BoardRequests(const std::function<void()>& action) {
    return appcoretest::RequestTexts(Recorder(), action, {"WBoardActivePage", "WBoardDestroy"});
  }
  TConfWBoardTabButton* Tab(int index) { return frame->TabButtons().GetItem(index); }
  QStringList DownTabs() {
    QStringList down;
    for (int i = 0; i < frame->TabButtons().Count(); ++i)
      if (Tab(i)->Down()) down << Tab(i)->Id();
    return down;
  }
  QStringList VisibleViews() {
    QStringList shown;
    for (const QString& id : {QStringLiteral("wb1"), QStringLiteral("wb2"), QStringLiteral("wb3")})
      if (TBaseDataViewFrame* view = frame->FindDataView(id); view != nullptr && view->isVisibleTo(host))
        shown << id;
    return shown;
  }
  // Three tabs of the widest kind (200 pixels each) on a 512-pixel strip.
  void AddThreeWideTabs() {
    const QString wide = QStringLiteral("A whiteboard with a rather long caption %1");
    frame->Add(QStringLiteral("wb1"), wide.arg(1), 11);
    frame->Add(QStringLiteral("wb2"), wide.arg(2), 12);
    frame->Add(QStringLiteral("wb3"), wide.arg(3), 13);
    QCoreApplication::processEvents();
  }

  TConfMainForm* form = nullptr;
  QWidget* host = nullptr;
  TTestDataOpFrame* frame = nullptr;
};

TEST_F(ConfDataOpFrameTest, WideTabsScrollIntoViewAndRefillTheStrip) {
  AddThreeWideTabs();
  ASSERT_EQ(frame->pnlButtons->width(),
            630 - TBaseConfDataOpFrame::kLeftWidth - TBaseConfDataOpFrame::kRightWidth);
  EXPECT_TRUE(frame->btnPrev->isVisibleTo(host));
  EXPECT_TRUE(frame->btnNext->isVisibleTo(host));
  EXPECT_EQ(frame->FirstVisibleTab(), 0);

  frame->SelectTab(QStringLiteral("wb3"));
  EXPECT_EQ(frame->FirstVisibleTab(), 1);
  EXPECT_LE(Tab(2)->x() + Tab(2)->width(), frame->pnlButtons->width());
  EXPECT_LT(Tab(0)->x(), 0);
  EXPECT_TRUE(frame->btnPrev->isEnabled());
  EXPECT_FALSE(frame->btnNext->isEnabled());
  EXPECT_EQ(frame->TabOffset(Tab(0)), -Tab(0)->width());

  // The arrows scroll one tab at a time.
  frame->btnPrev->click();
  EXPECT_EQ(frame->FirstVisibleTab(), 0);
  EXPECT_EQ(Tab(0)->x(), 0);
  EXPECT_TRUE(frame->btnNext->isEnabled());
  frame->btnNext->click();
  EXPECT_EQ(frame->FirstVisibleTab(), 1);

  // The last tab goes: the two left fill the strip from its left edge.
  Destroyed(QStringLiteral("wb3"));
  EXPECT_EQ(frame->TabButtons().Count(), 2);
  EXPECT_EQ(frame->FirstVisibleTab(), 0);
  EXPECT_EQ(Tab(0)->x(), 0);
  EXPECT_FALSE(frame->btnPrev->isVisibleTo(host));
  EXPECT_EQ(frame->removed, QStringList{QStringLiteral("wb3")});
}

// Who may switch tabs, as a table of the rights and the sync mode.
TEST_F(ConfDataOpFrameTest, SwitchingTabsFollowsThePresenterAndSyncRules) {
  struct Case {
    const char* name;
    bool presenter;
    TSyncModeEnum sync;
    QStringList requests;
    bool switched;
    bool followsAfter;
  };
  const Case cases[] = {
      {"member in manual sync", false, smeManualSync, {}, false, true},
      {"member in free mode",
       false,
       smeNone,
       {QStringLiteral("WBoardActivePage(8101|wb2|12|0|0)")},
       true,
       false},
      {"presenter in manual sync",
       true,
       smeManualSync,
       {QStringLiteral("WBoardActivePage(8101|wb2|12|0|1)")},
       true,
       true},
  };
  AddThreeWideTabs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame->SelectTab(QStringLiteral("wb1"));
    m_app->Conf().UIProps().SetFollowHost(true);
    SetPresenter(c.presenter);
    SetSync(c.sync);
    EXPECT_EQ(Tab(1)->isEnabled(), c.presenter || c.sync == smeNone);
    const QStringList made = BoardRequests([&] { frame->ActivateTab(Tab(1)); });
    EXPECT_EQ(made, c.requests);
    EXPECT_EQ(DownTabs(), QStringList{c.switched ? QStringLiteral("wb2") : QStringLiteral("wb1")});
    EXPECT_EQ(m_app->Conf().UIProps().GetFollowHost(), c.followsAfter);
    // The new button and the tabs' close buttons are the presenter's.
    EXPECT_EQ(frame->btnNew->isEnabled(), c.presenter);
    EXPECT_EQ(Tab(0)->CloseButtonMode(), c.presenter ? 1 : 0);
  }
}

TEST_F(ConfDataOpFrameTest, PageActivationsFollowTheHostOnlyWhenAsked) {
  AddThreeWideTabs();
  SetPresenter(false);
  // Another member's page while I do not follow: the host's page is noted,
  // nothing visible changes.
  m_app->Conf().UIProps().SetFollowHost(false);
  PageActived(kBobId, QStringLiteral("wb2"), 7);
  EXPECT_EQ(DownTabs(), QStringList());
  EXPECT_EQ(frame->ActiveWBoardID(), QString());
  EXPECT_EQ(m_app->Conf().HostInfo().WBoardID, QStringLiteral("wb2"));
  EXPECT_EQ(m_app->Conf().HostInfo().WBoardPageID, 7);
  // The document area notes the host's document page instead.
  frame->document = true;
  PageActived(kBobId, QStringLiteral("wb3"), 4);
  EXPECT_EQ(m_app->Conf().HostInfo().DocWBoardID, QStringLiteral("wb3"));
  EXPECT_EQ(m_app->Conf().HostInfo().DocPageID, 4);
  EXPECT_EQ(m_app->Conf().HostInfo().WBoardID, QStringLiteral("wb2"));
  frame->document = false;
  // A page of a whiteboard this frame does not hold records nothing.
  PageActived(kBobId, QStringLiteral("elsewhere"), 9);
  EXPECT_EQ(m_app->Conf().HostInfo().WBoardID, QStringLiteral("wb2"));

  // Following the host switches, and tells the window once.
  int propsChanged = 0;
  QObject counter;
  m_app->Bus().AddListener<TUIConfObjectPropsChangedMsg>(
      &counter, [&](TUIConfObjectPropsChangedMsg&) { ++propsChanged; });
  m_app->Conf().UIProps().SetFollowHost(true);
  propsChanged = 0;
  PageActived(kBobId, QStringLiteral("wb2"), 7);
  EXPECT_EQ(DownTabs(), QStringList{QStringLiteral("wb2")});
  EXPECT_EQ(frame->ActiveWBoardID(), QStringLiteral("wb2"));
  EXPECT_EQ(VisibleViews(), QStringList{QStringLiteral("wb2")});
  EXPECT_EQ(propsChanged, 1);
  // My own page always switches; the presenter's notes stay the host's.
  m_app->Conf().UIProps().SetFollowHost(false);
  PageActived(kMyId, QStringLiteral("wb1"));
  EXPECT_EQ(frame->ActiveWBoardID(), QStringLiteral("wb1"));
  EXPECT_EQ(VisibleViews(), QStringList{QStringLiteral("wb1")});
  EXPECT_EQ(frame->GetActiveDataView(), frame->FindDataView(QStringLiteral("wb1")));
  EXPECT_EQ(m_app->Conf().HostInfo().WBoardID, QStringLiteral("wb2"));
  // A lost connection forgets the active board.
  TImServerDisconnectedMsg lost;
  m_app->Bus().Send(lost);
  EXPECT_EQ(frame->ActiveWBoardID(), QString());
}

// Destroying the active board hands over to its right-hand neighbour, or to
// the left-hand one for the last tab.
TEST_F(ConfDataOpFrameTest, DestroyingABoardActivatesItsNeighbour) {
  struct Case {
    const char* destroyed;
    QString next;
    QStringList requests;
  };
  AddThreeWideTabs();
  SetPresenter(true);
  const Case cases[] = {
      {"wb2", QStringLiteral("wb3"), {QStringLiteral("WBoardActivePage(8101|wb3|13|0|1)")}},
      {"wb3", QStringLiteral("wb1"), {QStringLiteral("WBoardActivePage(8101|wb1|11|0|1)")}},
      {"wb1", QString(), {}},
  };
  PageActived(kMyId, QStringLiteral("wb2"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destroyed);
    const QString id = QString::fromLatin1(c.destroyed);
    frame->SelectTab(id);
    // The close button asks; the tab stays until the event comes.
    EXPECT_EQ(BoardRequests([&] { Tab(frame->TabButtons().IndexOfId(id))->CloseButtonClick(); }),
              QStringList{QStringLiteral("WBoardDestroy(4|880001|%1)").arg(id)});
    EXPECT_NE(frame->FindDataView(id), nullptr);
    EXPECT_EQ(BoardRequests([&] { Destroyed(id); }), c.requests);
    EXPECT_EQ(frame->FindDataView(id), nullptr);
    EXPECT_EQ(frame->TabButtons().IndexOfId(id), -1);
    EXPECT_EQ(DownTabs(), c.next.isEmpty() ? QStringList() : QStringList{c.next});
    if (!c.next.isEmpty()) EXPECT_TRUE(frame->FindDataView(c.next)->isVisibleTo(host));
  }
  EXPECT_EQ(frame->DataViewCount(), 0);
  // A member's close sends nothing.
  frame->Add(QStringLiteral("wb1"), QStringLiteral("Board 1"));
  SetPresenter(false);
  EXPECT_EQ(BoardRequests([&] { frame->CloseTab(Tab(0)); }), QStringList());
  // An unknown board's destruction changes nothing.
  Destroyed(QStringLiteral("elsewhere"));
  EXPECT_EQ(frame->DataViewCount(), 1);
}

TEST_F(ConfDataOpFrameTest, PresenterChangesAndTheCurrentPageCommand) {
  AddThreeWideTabs();
  SetPresenter(false);
  TConfPermissionGrantedMsg granted;
  granted.UserID = kMyId;
  granted.PermissionType = 1;
  granted.PermissionStatus = 3;
  m_app->Me()->ConfUserInfo().ControlState = 3;
  m_app->Bus().Send(granted);
  EXPECT_EQ(frame->presenterChanges, 1);
  EXPECT_TRUE(frame->btnNew->isEnabled());
  frame->btnNew->click();
  EXPECT_EQ(frame->newViews, 1);
  // Another member's grant repaints the rights only.
  granted.UserID = kBobId;
  m_app->Bus().Send(granted);
  EXPECT_EQ(frame->presenterChanges, 1);
  // (Bob holding the control permission took it from me.)
  m_app->Me()->ConfUserInfo().ControlState = 3;
  // The window asks the presenter to announce the page shown.
  PageActived(kMyId, QStringLiteral("wb3"));
  TUIConfActiveCurrWBoardPageCmd announce;
  EXPECT_EQ(BoardRequests([&] { m_app->Bus().Send(announce); }),
            QStringList{QStringLiteral("WBoardActivePage(8101|wb3|13|0|1)")});
  m_app->Me()->ConfUserInfo().ControlState = 1;
  EXPECT_EQ(BoardRequests([&] { m_app->Bus().Send(announce); }), QStringList());
}

TEST_F(ConfDataOpFrameTest, EscLeavesFullScreenAndDoesNothingOutsideIt) {
  AddThreeWideTabs();
  // Outside full screen Esc is not the frame's.
  QTest::keyClick(frame->pnlDataViews, Qt::Key_Escape);
  EXPECT_FALSE(frame->IsFullScreen());
  EXPECT_FALSE(frame->acExitFullScreen->isEnabled());

  frame->EnterFullScreen();
  EXPECT_TRUE(frame->IsFullScreen());
  EXPECT_TRUE(frame->pnlFrameClient->isWindow());
  EXPECT_TRUE(frame->pnlExitFullScreen->isVisible());
  EXPECT_EQ(frame->pnlExitFullScreen->x(),
            frame->pnlFrameClient->width() - TBaseConfDataOpFrame::kExitFullScreenSize - 1);
  EXPECT_TRUE(m_app->Conf().FullScreenControls.contains(QPointer<QWidget>(frame->pnlFrameClient)));
  frame->EnterFullScreen();
  EXPECT_EQ(m_app->Conf().FullScreenControls.count(QPointer<QWidget>(frame->pnlFrameClient)), 1);

  QTest::keyClick(frame->pnlDataViews, Qt::Key_Escape);
  EXPECT_FALSE(frame->IsFullScreen());
  EXPECT_FALSE(frame->pnlFrameClient->isWindow());
  EXPECT_EQ(frame->pnlFrameClient->parentWidget(), frame);
  EXPECT_FALSE(frame->pnlExitFullScreen->isVisible());
  EXPECT_FALSE(m_app->Conf().FullScreenControls.contains(QPointer<QWidget>(frame->pnlFrameClient)));
  frame->ExitFullScreen(true);
  EXPECT_FALSE(frame->IsFullScreen());
  // The exit button does the same.
  frame->EnterFullScreen();
  frame->btnExitFullScreen->click();
  EXPECT_FALSE(frame->IsFullScreen());
}

TEST_F(ConfDataOpFrameTest, TextsKeyboardAndScreenshots) {
  AddThreeWideTabs();
  frame->SelectTab(QStringLiteral("wb2"));
  EXPECT_EQ(palvotest::MissingLanguageKeys(host), QStringList());
  // Tab reaches the tabs and the strip's buttons.
  SetPresenter(true);
  host->activateWindow();
  frame->btnNew->setFocus();
  std::set<QWidget*> reached;
  for (int i = 0; i < 8; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    reached.insert(QApplication::focusWidget());
  }
  EXPECT_TRUE(reached.count(Tab(0)));
  EXPECT_TRUE(reached.count(Tab(2)));

  FreeFrame();
  SaveScreenshots(
      QStringLiteral("dataop-three-tabs"),
      [&]() -> QWidget* {
        // Wide enough for the three tabs: a tab out of sight would lie
        // outside the picture.
        MakeHost(800);
        AddThreeWideTabs();
        PageActived(kMyId, QStringLiteral("wb2"));
        return host;
      },
      [&](QWidget*) { FreeFrame(); });
}

// The views' list answers exact ids only, and live views have names of
// their own even before they are shown.
TEST_F(ConfDataOpFrameTest, ViewsAreListedByExactIdAndNamedApart) {
  TTestDataView* first = frame->Add(QStringLiteral("WbA"), QStringLiteral("A"));
  TTestDataView* second = frame->Add(QStringLiteral("wbB"), QStringLiteral("B"));
  const TDataViewFrameList& views = frame->DataViews();
  ASSERT_EQ(views.Count(), 2);
  EXPECT_EQ(views.GetItem(0), first);
  EXPECT_EQ(views.GetItem(2), nullptr);
  EXPECT_EQ(views.GetItem(-1), nullptr);
  struct Case {
    const char* id;
    int index;
  };
  for (const Case& c : {Case{"WbA", 0}, Case{"wbB", 1}, Case{"wba", -1}, Case{"WBB", -1}, Case{"", -1}}) {
    SCOPED_TRACE(c.id);
    const QString id = QString::fromLatin1(c.id);
    EXPECT_EQ(views.IndexOfWBoardID(id), c.index);
    EXPECT_EQ(views.FindByWBoardID(id), views.GetItem(c.index));
  }
  EXPECT_FALSE(first->isVisibleTo(frame->pnlDataViews));
  EXPECT_NE(first->objectName(), second->objectName());
  // The class as Qt knows it (the test view declares no meta-object).
  EXPECT_TRUE(first->objectName().startsWith(QStringLiteral("TBaseDataViewFrame")));

  // A view destroyed behind the list's back is no longer found.
  delete first;
  EXPECT_EQ(views.IndexOfWBoardID(QStringLiteral("WbA")), -1);
  EXPECT_EQ(views.FindByWBoardID(QStringLiteral("wbB")), second);
}

// On a widget a view is its child and fills it; on any other owner it
// keeps its own bounds, has no parent and goes with the owner.
TEST_F(ConfDataOpFrameTest, AViewFillsAWidgetOwnerOnly) {
  QWidget panel;
  panel.resize(300, 200);
  panel.show();
  auto* onPanel = CreateFrame<TTestDataView>(&panel, QStringLiteral("wb1"));
  EXPECT_EQ(onPanel->parentWidget(), &panel);
  EXPECT_EQ(onPanel->geometry(), panel.rect());
  EXPECT_FALSE(onPanel->isVisibleTo(&panel));
  panel.resize(420, 260);
  EXPECT_EQ(onPanel->geometry(), QRect(0, 0, 420, 260));
  EXPECT_EQ(onPanel->WBoardID(), QStringLiteral("wb1"));
  EXPECT_EQ(onPanel->GetCurrPageID(), 1);

  auto* owner = new QObject;
  QPointer<TTestDataView> loose = CreateFrame<TTestDataView>(owner, QStringLiteral("wb2"));
  loose->setGeometry(10, 20, 130, 90);
  EXPECT_EQ(loose->parent(), nullptr);
  EXPECT_EQ(loose->geometry(), QRect(10, 20, 130, 90));
  delete owner;
  EXPECT_TRUE(loose.isNull());
}

// AddDataView makes the view through the record's factory, with the
// views' panel as its owner, and lists it.
TEST_F(ConfDataOpFrameTest, AddDataViewMakesTheViewThroughItsFactory) {
  QObject* givenOwner = nullptr;
  QString givenId;
  TDataViewFrameCreateStruct create;
  create.ViewClass = [&](QObject* owner, const QString& wBoardId) -> TBaseDataViewFrame* {
    givenOwner = owner;
    givenId = wBoardId;
    return CreateFrame<TTestDataView>(owner, wBoardId);
  };
  create.WBoardID = QStringLiteral("doc7");
  create.Caption = QStringLiteral("Seven");
  TBaseDataViewFrame* view = frame->AddDataView(create, true);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(givenOwner, frame->pnlDataViews);
  EXPECT_EQ(givenId, QStringLiteral("doc7"));
  EXPECT_EQ(frame->DataViews().FindByWBoardID(QStringLiteral("doc7")), view);
  EXPECT_EQ(frame->GetActiveDataView(), view);
  EXPECT_EQ(view->geometry(), frame->pnlDataViews->rect());

  // A factory that makes nothing adds no tab.
  create.ViewClass = [](QObject*, const QString&) -> TBaseDataViewFrame* { return nullptr; };
  create.WBoardID = QStringLiteral("doc8");
  EXPECT_EQ(frame->AddDataView(create, true), nullptr);
  EXPECT_EQ(frame->DataViewCount(), 1);
  EXPECT_EQ(frame->TabButtons().Count(), 1);
}

}  // namespace
}  // namespace quarv::conftest
