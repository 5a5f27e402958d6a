// The layout picker and the floating video window: the keyboard and the
// mouse on the picker, its close when the right to change the layout goes,
// the floating window's hit test, its monitor change (two offscreen
// screens, in a child run), closing it with its cell, docking, the look.

#include <QVBoxLayout>
#include <memory>

#include "ConfTest.h"
#include "OffscreenScreens.h"
#include "quarv/ConfFloatVideoFrm.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfSelectLayoutPopupFrm.h"
#include "quarv/ConfVideoFram.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/FadexDevice.h"
#include "quarv/UIQCmds.h"
#include "quarv/UIQMsgs.h"
#include "quarv/VideoMsgs.h"
#include "quarv/VideoView.h"
#include "vidsurface/VidSurface.h"

namespace quarv::conftest {
namespace {

// Opens the layout picker and a floating video cell on a test application and drives them with key
// presses, mouse events and bus messages. The fixture stands in for the areas around a cell: it
// publishes a conference and one camera of bob, says where a cell is, records dock requests and
// decides whether a point lies over the video list. Windows go away through posted events, so the
// tests flush these by hand before they look at what is left. The monitor change needs two
// screens, so one test starts a child process, and the fixture derived from this one does its work
// there.
class ConfFloatVideoTest : public ConfTest {
 protected:
  void SetUp() override {
    ConfTest::SetUp();
    // The application gets a bare pointer to this conference. m_conf must therefore outlive that
    // use, and TearDown takes the pointer back before the fixture's members are destroyed.
    m_conf = std::make_unique<TConf>();
    m_conf->ConfID = kConfId;
    m_conf->ChairUserID = kMyId;
    m_app->Conf().SetConf(m_conf.get());
    auto device = std::make_unique<TFadexVideoDevice>();
    device->id = QStringLiteral("bob-cam");
    device->desc = QStringLiteral("Cam");
    device->videotype = 1;
    // The list takes the device over and returns a borrowed pointer, which stays usable as long as
    // bob's list keeps the entry.
    m_device = bob->VideoDeviceIn().DeviceList().Add(std::move(device));
    m_owner = std::make_unique<QObject>();
    m_app->Bus().AddListener<TUIConfQueryVideoPositionCmd>(m_owner.get(),
                                                           [](TUIConfQueryVideoPositionCmd& q) {
                                                             // Not handled: a floating window answers for its
                                                             // own cell after this.
                                                             q.Return = cvpVideoList;
                                                           });
    m_app->Bus().AddListener<TUIConfVideoWndDragListFrameCmd>(
        m_owner.get(), [this](TUIConfVideoWndDragListFrameCmd& dock) { m_docks << dock.DeviceID; });
    m_app->Bus().AddListener<TUIConfQueryVideoListFrameByMousePosCmd>(
        m_owner.get(), [this](TUIConfQueryVideoListFrameByMousePosCmd& q) {
          // m_listArea starts as a null rectangle, which contains no point, so the answer is 0
          // until a test sets an area.
          q.Return = m_listArea.contains(QPoint(q.X, q.Y)) ? 1 : 0;
        });
  }
  // The picker and the cells go first, while the conference and the listeners they may still talk
  // to exist. Setting the conference to null comes after that.
  void TearDown() override {
    m_picker.reset();
    ConfVideoFrames().CloseAll();
    QCoreApplication::sendPostedEvents(nullptr, 0);
    // Outside a running event loop Qt carries out deleteLater requests when their type is asked
    // for by name; the general flush above leaves them pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_owner.reset();
    m_app->Conf().SetConf(nullptr);
    ConfTest::TearDown();
  }

  // Replaces the picker of an earlier call with a fresh one, so no highlighted row carries over
  // between cases. The new form is built before reset destroys the old one. The fixture keeps the
  // ownership, and callers get a borrowed pointer.
  TConfSelectLayoutPopupForm* Picker() {
    m_picker.reset(CreateForm<TConfSelectLayoutPopupForm>(nullptr));
    m_picker->Popup(100, 100, nullptr, QGuiApplication::primaryScreen());
    QCoreApplication::processEvents();
    return m_picker.get();
  }
  // The key goes to the form and not to its grid. Picker() must have run before, since m_picker is
  // used without a check.
  void Key(int key) { QTest::keyClick(m_picker.get(), static_cast<Qt::Key>(key)); }

  // Makes a parentless cell on bob's camera and turns it into a floating window at the rectangle.
  // The caller may delete the cell; one that is left over is closed by CloseAll in TearDown.
  TConfVideoFrame* FloatingCell(const QRect& rect = QRect(100, 100, 320, 240)) {
    auto* cell = CreateFrame<TConfVideoFrame>(nullptr, 1);
    cell->AssignDevice(*m_device, kBobId);
    cell->MakeFloating(rect);
    QCoreApplication::processEvents();
    return cell;
  }

  std::unique_ptr<TConf> m_conf;
  TFadexVideoDevice* m_device = nullptr;
  std::unique_ptr<QObject> m_owner;
  std::unique_ptr<TConfSelectLayoutPopupForm> m_picker;
  QStringList m_docks;
  // In global screen coordinates, the same as the X and Y of the query it is compared with.
  QRect m_listArea;
};

TEST_F(ConfFloatVideoTest, ThePickerWorksWithTheKeyboard) {
  struct Case {
    const char* name;
    // The last key of each list is the one that confirms, so Return, Space and the keypad's Enter
    // are all covered.
    std::vector<int> keys;
    int layout;
    bool lists;
  };
  // A fresh picker has no row, written -1. Up goes from there to the last row and Down to row 0,
  // so three Downs end on row 2, the tile layout. In the third case Up then Down wraps to row 0,
  // and Right leaves the row where it is.
  const Case cases[] = {
      {"Up at once: the last row", {Qt::Key_Up, Qt::Key_Return}, cmleDataOpFullScreen, false},
      {"Down three times and Space",
       {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Space},
       cmleVideoTile,
       true},
      {"Down from the last row wraps",
       {Qt::Key_Up, Qt::Key_Down, Qt::Key_Right, Qt::Key_Enter},
       cmleStandard,
       true},
      {"Up twice", {Qt::Key_Up, Qt::Key_Up, Qt::Key_Return}, cmleDataOp, true},
  };
  for (const Case& c : cases) {
    // No case expects this layout, so a picker that changed nothing would fail in each of them.
    m_conf->Layout().MainLayout = cmleStandardFullScreen;
    Picker();
    EXPECT_EQ(m_picker->HotRow(), -1);
    for (int key : c.keys) Key(key);
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(m_picker->Shown());
    EXPECT_EQ(m_conf->Layout().MainLayout, c.layout);
    EXPECT_EQ(m_conf->Layout().ShowUserList, c.lists);
    EXPECT_EQ(m_conf->Layout().ShowChat, c.lists);
    EXPECT_TRUE(m_conf->Layout().ShowVideoList);
  }
  // Without a highlighted row Enter chooses nothing.
  Picker();
  Key(Qt::Key_Return);
  EXPECT_TRUE(m_picker->Shown());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(m_picker->Shown());
}

TEST_F(ConfFloatVideoTest, ThePickerWorksWithTheMouseAndClosesWhenTheRightGoes) {
  Picker();
  const QPoint third = m_picker->RowRect(2).center();
  QTest::mouseMove(m_picker->grdLayouts, third);
  // The move is also sent straight to the grid, without a button, so the highlight is up to date
  // when HotRow() is read and does not depend on how the platform delivers the cursor's move.
  QMouseEvent move(QEvent::MouseMove, QPointF(third), m_picker->grdLayouts->mapToGlobal(QPointF(third)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(m_picker->grdLayouts, &move);
  EXPECT_EQ(m_picker->HotRow(), 2);
  QTest::mouseClick(m_picker->grdLayouts, Qt::LeftButton, Qt::NoModifier, third);
  EXPECT_FALSE(m_picker->Shown());
  EXPECT_EQ(m_conf->Layout().MainLayout, cmleVideoTile);
  EXPECT_EQ(m_picker->LayoutNames().size(), TConfSelectLayoutPopupForm::kRowCount);

  struct Case {
    const char* name;
    TSyncModeEnum sync;
    int64_t newChair;
    bool stays;
  };
  // The picker closes just when both conditions meet: manual sync is on and the chair is someone
  // else. The other two rows each leave out one of them.
  const Case cases[] = {
      {"the chair goes to bob in manual sync", smeManualSync, kBobId, false},
      {"the chair goes to bob without sync", smeNone, kBobId, true},
      {"the chair stays mine in manual sync", smeManualSync, kMyId, true},
  };
  for (const Case& c : cases) {
    // Set back to me before the picker opens, since the previous case may have left bob as chair.
    m_conf->ChairUserID = kMyId;
    m_conf->SyncMode = c.sync;
    Picker();
    // The conference holds the new chair before the message goes out, so the picker finds the same
    // chair in the message and in the conference.
    m_conf->ChairUserID = c.newChair;
    TConfChairChangedMsg changed;
    changed.ConfID = kConfId;
    changed.NewChairID = c.newChair;
    m_app->Bus().Send(changed);
    EXPECT_EQ(m_picker->Shown(), c.stays) << c.name;
  }
  // The sync mode's report closes it too, for another conference not.
  m_conf->ChairUserID = kBobId;
  m_conf->SyncMode = smeManualSync;
  // Opening is not refused although bob is chair in manual sync. It takes the report for this
  // conference to close the picker.
  Picker();
  TUIConfBaseInfoSyncModeReportMsg other;
  other.ConfID = kConfId + 1;
  m_app->Bus().Send(other);
  EXPECT_TRUE(m_picker->Shown());
  TUIConfBaseInfoSyncModeReportMsg report;
  report.ConfID = kConfId;
  report.SyncMode = smeManualSync;
  m_app->Bus().Send(report);
  EXPECT_FALSE(m_picker->Shown());
}

TEST_F(ConfFloatVideoTest, TheBorderResizesOnlyForTheChairOrWithoutSync) {
  TConfVideoFrame* cell = FloatingCell();
  TConfFloatVideoForm* window = cell->FloatingWindow();
  ASSERT_NE(window, nullptr);
  const QRect b = window->frameGeometry();
  // r and bt lie one pixel past the frame, since QRect::right() would be left + width - 1. With
  // left 100 and width 320, r is 420: r - 5 = 415 still counts as the right edge, and r - 6 = 414
  // no longer does.
  const int l = b.left(), t = b.top(), r = b.left() + b.width(), bt = b.top() + b.height();
  struct Case {
    QPoint at;
    Qt::Edges edges;
  };
  const Case cases[] = {
      {{r - 2, t + 2}, Qt::RightEdge | Qt::TopEdge},
      {{r - 2, bt - 2}, Qt::RightEdge | Qt::BottomEdge},
      {{l + 2, t + 2}, Qt::LeftEdge | Qt::TopEdge},
      {{l + 2, bt - 2}, Qt::LeftEdge | Qt::BottomEdge},
      {{r - 5, t + 50}, Qt::RightEdge},
      {{l + 50, bt - 5}, Qt::BottomEdge},
      {{l + 5, t + 50}, Qt::LeftEdge},
      {{l + 50, t + 5}, Qt::TopEdge},
      {{l + 50, t + 50}, Qt::Edges()},
      {{r - 6, t + 50}, Qt::Edges()},
  };
  for (TSyncModeEnum sync : {smeNone, smeManualSync})
    for (int64_t chair : {kMyId, kBobId}) {
      m_conf->SyncMode = sync;
      m_conf->ChairUserID = chair;
      // False for one of the four combinations, bob as chair in manual sync. There even the border
      // points must give no edge.
      const bool may = chair == kMyId || sync == smeNone;
      for (const Case& c : cases)
        EXPECT_EQ(window->HitTest(c.at), may ? c.edges : Qt::Edges())
            << c.at.x() << "," << c.at.y() << " sync " << sync << " chair " << chair;
    }
}

TEST_F(ConfFloatVideoTest, TheWindowHoldsItsCellAndClosingItClosesTheCell) {
  TConfVideoFrame* cell = FloatingCell(QRect(150, 120, 320, 240));
  TConfFloatVideoForm* window = cell->FloatingWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(cell->Floating());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->geometry(), QRect(150, 120, 320, 240));
  EXPECT_EQ(cell->QueryPositionKind(), cvpFloating);
  // The window answers the areas' question about its cell.
  TUIConfQueryVideoPositionCmd query;
  query.DeviceID = QStringLiteral("bob-cam");
  query.UserID = kBobId;
  m_app->Bus().Send(query);
  EXPECT_EQ(query.Return, cvpFloating);

  // Moved by the video; released over the video list, it asks to be docked.
  m_listArea = QRect(0, 600, 800, 100);
  QWidget* video = cell->VideoView();
  const QPoint start = video->mapToGlobal(QPoint(20, 20));
  // Takes global points and works out the local one at the time of sending, because the window
  // moves under the pointer between two events and an offset computed earlier would be wrong.
  const auto mouse = [&](QEvent::Type type, const QPoint& global, Qt::MouseButton button,
                         Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(video->mapFromGlobal(global)), QPointF(global), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(video, &event);
  };
  mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, start + QPoint(30, 10), Qt::NoButton, Qt::LeftButton);
  // The window started at (150, 120) and follows the pointer's way of (30, 10).
  EXPECT_EQ(window->pos(), QPoint(180, 130));
  mouse(QEvent::MouseButtonRelease, start + QPoint(30, 10), Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(m_docks.isEmpty());
  // After the move this point is at (-10, 10) in the video's own coordinates. sendEvent delivers
  // it all the same, as it does no hit test.
  mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  // y = 650 lies in the list area's 600 to 699, while the first release was far above it.
  mouse(QEvent::MouseButtonRelease, QPoint(400, 650), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(m_docks, QStringList{QStringLiteral("bob-cam")});

  // Alt+F4 or any close: the cell goes with its window.
  int destroyed = 0;
  QObject owner;
  m_app->Bus().AddListener<TUIConfVideoFrameDestroyedMsg>(
      &owner, [&](TUIConfVideoFrameDestroyedMsg&) { ++destroyed; });
  QPointer<TConfFloatVideoForm> gone(window);
  window->close();
  // Two rounds, because destroying the first object may post events or deletions for the second,
  // the cell and its window being tied together.
  QCoreApplication::sendPostedEvents(nullptr, 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::sendPostedEvents(nullptr, 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(ConfVideoFrames().GetCount(), 0);
  EXPECT_TRUE(gone.isNull());
}

TEST_F(ConfFloatVideoTest, DockingPutsTheCellBackAndTheWindowGoes) {
  TConfVideoFrame* cell = FloatingCell();
  // Taken before docking, since the cell has no floating window to ask for afterwards. The
  // QPointer turns null by itself when the window is destroyed.
  QPointer<TConfFloatVideoForm> window(cell->FloatingWindow());
  QWidget list;
  auto* layout = new QVBoxLayout(&list);
  (void)layout;
  cell->Dock(&list);
  EXPECT_FALSE(cell->Floating());
  EXPECT_EQ(cell->parentWidget(), &list);
  QCoreApplication::sendPostedEvents(nullptr, 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  // Docking moves the same cell, so it stays registered while its window goes.
  EXPECT_EQ(ConfVideoFrames().GetCount(), 1);
  delete cell;
}

TEST_F(ConfFloatVideoTest, EveryTextIsTranslatedAndThePickerAndTheWindowAreDrawn) {
  Picker();
  EXPECT_EQ(palvotest::MissingLanguageKeys(m_picker.get()), QStringList());
  TConfVideoFrame* cell = FloatingCell();
  EXPECT_EQ(palvotest::MissingLanguageKeys(cell->FloatingWindow()), QStringList());
  delete cell;
  QCoreApplication::sendPostedEvents(nullptr, 0);
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    // The tables are reset inside the language scope and once more after it, so that forms made in
    // between read English texts and later ones do not.
    ResetStringTables();
    Picker();
    EXPECT_EQ(m_picker->LayoutNames().value(0), QStringLiteral("Standard"));
    EXPECT_EQ(palvotest::HanTexts(m_picker.get()), QStringList());
  }
  ResetStringTables();
  SaveScreenshots(
      QStringLiteral("layout-picker"),
      [&]() -> QWidget* {
        TConfSelectLayoutPopupForm* picker = Picker();
        Key(Qt::Key_Down);
        Key(Qt::Key_Down);
        Key(Qt::Key_Down);
        return picker;
      },
      [&](QWidget*) { m_picker.reset(); });
  SaveScreenshots(
      QStringLiteral("float-video"),
      [&]() -> QWidget* {
        ResetStringTables();
        TConfVideoFrame* cell = FloatingCell(QRect(60, 60, 360, 270));
        // CustomData carries the view's ID, which addresses the message to this cell's view and to
        // no other.
        TVideoCreateWindowEndMsg failed;
        failed.CustomData = cell->VideoView()->ViewID();
        m_app->Bus().Send(failed);
        return cell->FloatingWindow();
      },
      [](QWidget* window) {
        auto* form = static_cast<TConfFloatVideoForm*>(window);
        // The cell goes first, while its window still exists. If that posts a deletion for the
        // window, Qt drops it when the window is deleted directly here.
        delete form->Cell();
        delete form;
      });
}

// Two monitors (a child run on offscreen screens): stable display offered
// only with one monitor, and a floating window moved onto the other monitor
// switches render type 0 to 1 once.
TEST(ConfFloatVideoScreens, TwoMonitorsSideBySide) {
  // The filter names the fixture below, and the variable is the one its test checks before it
  // runs. Renaming either means changing both places, or the child would run nothing or skip.
  palvotest::EnsureQtApp();
  EXPECT_EQ(
      palvotest::RunOnOffscreenScreens(
          R"([{"name": "left", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "dpr": 1},
                    {"name": "right", "x": 1024, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "dpr": 1}])",
          QStringLiteral("PALVO_CONF_FLOAT_SCREENS_CHILD"), QStringLiteral("ConfFloatVideoScreensChild.*")),
      "");
}

// Adds nothing to its base; it exists for a suite name of its own that the child's filter can
// select.
class ConfFloatVideoScreensChild : public ConfFloatVideoTest {};

TEST_F(ConfFloatVideoScreensChild, MovingToTheOtherMonitorSwitchesToStableDisplayOnce) {
  if (qEnvironmentVariableIsEmpty("PALVO_CONF_FLOAT_SCREENS_CHILD"))
    GTEST_SKIP() << "started by TwoMonitorsSideBySide only";
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  TConfVideoFrame* cell = FloatingCell(QRect(100, 100, 320, 240));
  cell->UpdateActions();
  EXPECT_FALSE(cell->acStableShow->isVisible());
  // The module gave the view a window with render type 0.
  TVideoView* view = cell->VideoView();
  TVideoCreateWindowEndMsg window;
  window.CustomData = view->ViewID();
  window.VideoWindow = 0;
  m_app->Bus().Send(window);
  TVideoRenderTypeReportMsg type;
  type.CustomData = view->ViewID();
  m_app->Bus().Send(type);
  // Without a render window the switch sends nothing; give it one.
  const vidsurface::SurfaceId surface = vidsurface::CreateSurface(view->ViewID());
  window.VideoWindow = static_cast<int32_t>(surface);
  m_app->Bus().Send(window);
  TConfFloatVideoForm* floating = cell->FloatingWindow();
  // Moves the window, lets the events run and returns the render type requests made meanwhile, so
  // each call judges one move alone.
  const auto moves = [&](const QPoint& to) {
    return appcoretest::RequestTexts(Recorder(),
                                     [&] {
                                       floating->move(to);
                                       QCoreApplication::processEvents();
                                     },
                                     {"VideoSetRenderType"});
  };
  // A window 320 wide at x = 300 ends at 619, well inside the left monitor's 0 to 1023. At x =
  // 1200 it lies wholly on the right one, which begins at 1024.
  EXPECT_EQ(moves(QPoint(300, 100)), QStringList());
  EXPECT_EQ(moves(QPoint(1200, 100)),
            QStringList{QStringLiteral("VideoSetRenderType(%1|1)").arg(view->ViewID())});
  EXPECT_EQ(view->RenderType(), 1);
  // Going back does not restore render type 0. That is why the next move to the right monitor has
  // nothing left to request.
  EXPECT_EQ(moves(QPoint(100, 100)), QStringList());
  EXPECT_EQ(moves(QPoint(1300, 100)), QStringList());
  vidsurface::DestroySurface(surface);
}

}  // namespace
}  // namespace quarv::conftest
