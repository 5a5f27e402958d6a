// The video cell and its registry: captions, the actions' visibility, full
// screen with its floating button, the double click and the drag of the
// picture, freezing, closing, the look in every skin and language.

#include <QMimeData>
#include <cstring>
#include <memory>

#include "ConfTest.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfVideoFram.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/DragObject.h"
#include "quarv/FadexDevice.h"
#include "quarv/FadexMisc.h"
#include "quarv/TestPatternView.h"
#include "quarv/UIQCmds.h"
#include "quarv/UIQMsgs.h"
#include "quarv/VideoMixerMsgs.h"
#include "quarv/VideoMixerPanelList.h"
#include "quarv/VideoMsgs.h"
#include "quarv/VideoView.h"
#include "vidsurface/VidSurface.h"

namespace quarv::conftest {
namespace {

// Builds video cells and drives them by actions, mouse and key events, bus messages and a clock
// the tests advance, then checks the widgets and the requests recorded during a step. A drag
// runner that returns at once takes the place of a real drag. The camera fixture supplies the
// conference, the devices and the answer to where a cell is; the fixture for mixed videos builds
// on it and adds a mixer whose results fill the panels. Teardown closes the cells before it
// destroys the surfaces and takes the conference away. Tests that need the chair's rights switch
// the chair from bob to the local user themselves.
class TCellDragRunner : public TDragRunner {
 public:
  // Says yes without waiting for the pointer to travel, so a bare press already counts as the
  // start of a drag.
  bool WaitForDragStart(QWidget*, const QPoint&) override {
    ++waits;
    return true;
  }
  // Returns at once instead of entering the nested event loop of a real drag. The mime data is
  // dropped on return; the call count and the picture's size are what stays.
  Qt::DropAction Run(QWidget*, std::unique_ptr<QMimeData>, const QPixmap& image) override {
    ++runs;
    imageSize = image.size();
    return Qt::MoveAction;
  }
  int waits = 0;
  int runs = 0;
  QSize imageSize;
};

// The user's device list takes the ownership. The returned pointer is borrowed and lets a caller
// fill in further fields, such as the mixer's size.
TFadexVideoDevice* AddDevice(TUser* user, const QString& id, const QString& desc, int videoType = 1) {
  auto device = std::make_unique<TFadexVideoDevice>();
  device->id = id;
  device->desc = desc;
  device->videotype = videoType;
  return user->VideoDeviceIn().DeviceList().Add(std::move(device));
}

class ConfVideoFrameTest : public ConfTest {
 protected:
  void SetUp() override {
    ConfTest::SetUp();
    m_conf = std::make_unique<TConf>();
    m_conf->ConfID = kConfId;
    // With bob as chair the local user starts as a plain member. A test about the chair's rights
    // has to set kMyId first.
    m_conf->ChairUserID = kBobId;
    m_conf->Subject = kSubject;
    m_app->Conf().SetConf(m_conf.get());
    bob->BaseInfo().Nickname = QStringLiteral("Guest1");
    bob->SetUEType(1);
    m_app->Me()->SetUEType(1);
    AddDevice(bob, QStringLiteral("bob-cam1"), QStringLiteral("Cam1"));
    // The part from the four underscores on is not for display: the caption test expects Cam2
    // alone.
    AddDevice(bob, QStringLiteral("bob-cam2"), QStringLiteral("Cam2____usb-0000"));
    AddDevice(m_app->Me(), QStringLiteral("my-cam"), QStringLiteral("My camera"));
    m_positionOwner = std::make_unique<QObject>();
    m_app->Bus().AddListener<TUIConfQueryVideoPositionCmd>(m_positionOwner.get(),
                                                           [this](TUIConfQueryVideoPositionCmd& query) {
                                                             query.Return = m_position;
                                                             // Ends the question here, with whatever m_position
                                                             // holds at that moment. A test moves a cell to
                                                             // another area by changing that field.
                                                             query.Handled = true;
                                                           });
    m_app->Bus().AddListener<TUIConfVideoDblClickCmd>(m_positionOwner.get(),
                                                      [this](TUIConfVideoDblClickCmd&) { ++m_swaps; });
    m_app->Bus().AddListener<TUIConfLeaveFullScreenMsg>(m_positionOwner.get(),
                                                        [this](TUIConfLeaveFullScreenMsg&) { ++m_leaves; });
    auto runner = std::make_unique<TCellDragRunner>();
    // Kept before the runner is handed over, because the application owns it from the next line
    // on. The pointer is no longer valid once TearDown has set the runner to null.
    m_drag = runner.get();
    m_app->DragObject().SetDragRunner(std::move(runner));
  }

  void TearDown() override {
    // Must come before the surfaces are destroyed, since the views of these cells may still be
    // showing them.
    ConfVideoFrames().CloseAll();
    for (vidsurface::SurfaceId surface : m_surfaces) vidsurface::DestroySurface(surface);
    m_positionOwner.reset();
    m_app->Conf().SetConf(nullptr);
    m_app->DragObject().SetDragRunner(nullptr);
    ConfTest::TearDown();
  }

  // The cell has no parent and is not shown. Its size is fixed, so that later resizes start from a
  // known 400 x 300; one a test does not delete is closed in TearDown.
  TConfVideoFrame* NewCell(int videoType = 1) {
    auto* cell = CreateFrame<TConfVideoFrame>(nullptr, videoType);
    cell->resize(400, 300);
    return cell;
  }
  // Looks the ID up without checking the result, so the device must exist. The caption test asks
  // IndexOfID itself first, because one of its IDs is unknown.
  TFadexVideoDevice* Device(TUser* user, const QString& id) {
    return user->VideoDeviceIn().DeviceList().GetItem(user->VideoDeviceIn().DeviceList().IndexOfID(id));
  }
  void ReportBitRate(TVideoView* view, int kbps) {
    TVideoBitRateReportMsg msg;
    msg.CustomData = view->ViewID();
    msg.Kbps = kbps;
    m_app->Bus().Send(msg);
  }
  // The view shows a frame of the test pattern on a surface of its own.
  void ShowPattern(TVideoView* view) {
    const vidsurface::SurfaceId surface = vidsurface::CreateSurface(view->ViewID());
    m_surfaces.push_back(surface);
    vidsurface::SetVisible(surface, true);
    const QImage bars = TTestPatternView::PatternFrame(320, 240, 3);
    auto buffer = std::make_unique<vidsurface::FrameBuffer>(320, 240);
    // Copied row by row: the target is addressed in pixels and the length is given in bytes. Row 1
    // begins 320 pixels in, and each row carries 320 * 4 = 1280 bytes. This takes the pattern to
    // have 32-bit pixels.
    for (int y = 0; y < 240; ++y) std::memcpy(buffer->Pixels() + y * 320, bars.constScanLine(y), 320 * 4);
    vidsurface::Publish(surface, vidsurface::FramePtr(std::move(buffer)));
    // The view learns of its picture in three messages, first the surface, then the render type,
    // then the size. All of them carry its ViewID, by which the view knows they are meant for it.
    TVideoCreateWindowEndMsg window;
    window.CustomData = view->ViewID();
    window.VideoWindow = static_cast<int32_t>(surface);
    m_app->Bus().Send(window);
    TVideoRenderTypeReportMsg type;
    type.CustomData = view->ViewID();
    m_app->Bus().Send(type);
    TVideoRenderSizeReportMsg size;
    size.CustomData = view->ViewID();
    size.VideoWidth = 320;
    size.VideoHeight = 240;
    m_app->Bus().Send(size);
  }
  // Sends the event straight to the widget, so a position may lie far outside it and no real
  // pointer or grab is involved. The global point is derived from the local one.
  static void Mouse(QWidget* widget, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
  }

  std::unique_ptr<TConf> m_conf;
  std::unique_ptr<QObject> m_positionOwner;
  int m_position = cvpVideoList;
  int m_swaps = 0;
  int m_leaves = 0;
  TCellDragRunner* m_drag = nullptr;
  // Surfaces made by ShowPattern, kept so that TearDown can destroy them after the cells are gone.
  std::vector<vidsurface::SurfaceId> m_surfaces;
};

TEST_F(ConfVideoFrameTest, TheCaptionNamesTheMemberTheDeviceAndTheBitRate) {
  struct Case {
    int videoType;
    QString device;
    QString caption;
  };
  // All rows get the same 256 kbps. The second camera is named after the member, the first is left
  // out although it has a description, and an unknown device leaves the caption empty even after a
  // bit rate has been reported.
  const Case cases[] = {
      {1, QStringLiteral("bob-cam2"), QStringLiteral("[Guest1_Cam2] - 256 kbps")},
      {1, QStringLiteral("bob-cam1"), QStringLiteral("[Guest1] - 256 kbps")},
      {1, QStringLiteral("unknown"), QString()},
  };
  for (const Case& c : cases) {
    TConfVideoFrame* cell = NewCell(c.videoType);
    TFadexVideoDevice unknown;
    unknown.id = c.device;
    unknown.videotype = 1;
    // A negative index means that bob has no such device. The cell then gets the local one, which
    // is in nobody's list.
    const int index = bob->VideoDeviceIn().DeviceList().IndexOfID(c.device);
    cell->AssignDevice(index >= 0 ? *Device(bob, c.device) : unknown, kBobId);
    ReportBitRate(cell->VideoView(), 256);
    EXPECT_EQ(cell->lblVideoCaption->text(), c.caption) << c.device.toStdString();
    // Screen readers get the same text as the caption, so the two have to change together.
    EXPECT_EQ(cell->VideoView()->accessibleName(), c.caption);
  }
  TConfVideoFrame* mixed = NewCell(TVideoView::kMixedVideo);
  TFadexVideoDevice* mix =
      AddDevice(bob, QStringLiteral("mix"), QStringLiteral("Mix"), TVideoView::kMixedVideo);
  // The caption of a mixed video takes its size from these two fields, and names neither the
  // member nor the device.
  mix->MixerWidth = 1280;
  mix->MixerHeight = 720;
  mixed->AssignDevice(*mix, kBobId);
  ReportBitRate(mixed->VideoView(), 800);
  EXPECT_EQ(mixed->lblVideoCaption->text(), QStringLiteral("混合视频 (1280 x 720) - 800 kbps"));
}

TEST_F(ConfVideoFrameTest, ActionVisibilityFollowsTheRoleTheDeviceAndTheConference) {
  struct Case {
    const char* name;
    bool chair;
    bool own;
    TSyncModeEnum sync;
    bool voice;
    bool polling;
    int ueType;
    // sync to PC/mobile, capture settings, banner and camera settings,
    // stable show, the filters' submenu
    bool syncs, capture, banner, stable, filters;
  };
  // Read by column: syncing needs the chair, manual sync and neither voice activation nor polling.
  // Capture settings go to the chair, and to a member for the own camera outside manual sync.
  // Banner and camera settings also need the camera to be one's own, filters just that. Stable
  // display is missing under voice activation alone. The last row shows that a mobile member's
  // camera gives even the chair no capture settings.
  const Case cases[] = {
      {"member, another's camera", false, false, smeNone, false, false, 1, false, false, false, true, false},
      {"member, own camera", false, true, smeNone, false, false, 1, false, true, true, true, true},
      {"member, own camera, manual sync", false, true, smeManualSync, false, false, 1, false, false, false,
       true, true},
      {"chair, another's camera, manual sync", true, false, smeManualSync, false, false, 1, true, true, false,
       true, false},
      {"chair, own camera, manual sync", true, true, smeManualSync, false, false, 1, true, true, true, true,
       true},
      {"chair, manual sync, voice activation", true, false, smeManualSync, true, false, 1, false, true, false,
       false, false},
      {"chair, manual sync, polling", true, false, smeManualSync, false, true, 1, false, true, false, true,
       false},
      {"chair, a mobile member", true, false, smeNone, false, false, 2, false, false, false, true, false},
  };
  for (const Case& c : cases) {
    m_conf->ChairUserID = c.chair ? kMyId : kBobId;
    m_conf->SyncMode = c.sync;
    m_conf->VoiceActivation = c.voice;
    TUser* member = c.own ? m_app->Me() : bob;
    // Written in each case, because the users outlive the loop and would otherwise keep the type
    // of an earlier row.
    member->SetUEType(c.ueType);
    TConfVideoFrame* cell = NewCell();
    cell->AssignDevice(*Device(member, c.own ? QStringLiteral("my-cam") : QStringLiteral("bob-cam1")),
                       member->UserID());
    cell->SetPolling(c.polling);
    // The conference and the polling flag were changed directly, so the visibility has to be
    // worked out again before it is read.
    cell->UpdateActions();
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cell->acSyncVideoToPC->isVisible(), c.syncs);
    EXPECT_EQ(cell->acSyncVideoToMobile->isVisible(), c.syncs);
    EXPECT_EQ(cell->acSetCapParams->isVisible(), c.capture);
    EXPECT_EQ(cell->acSetBannerParams->isVisible(), c.banner);
    EXPECT_EQ(cell->acCamCtrlSettings->isVisible(), c.banner);
    EXPECT_EQ(cell->acStableShow->isVisible(), c.stable);
    // A submenu is offered through its menu action, so that action's visibility is the one to
    // check; the menu itself is visible just while it is open.
    EXPECT_EQ(cell->pmPreProcessor->menuAction()->isVisible(), c.filters);
    for (QAction* hidden : {cell->acEnterFullScreen, cell->acLeaveFullScreen, cell->acShowSysInfo,
                            cell->acVideoMixerAddDevice, cell->acEnableCamRemotePtz})
      EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    TConfVideoFrame::CloseFrame(cell);
    // Closing merely schedules the deletion. Flushing it here lets the next case start without
    // this cell in the registry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ConfVideoFrameTest, AFilterActionTogglesTheViewsFilterAndItsCheck) {
  TConfVideoFrame* cell = NewCell();
  cell->AssignDevice(*Device(m_app->Me(), QStringLiteral("my-cam")), kMyId);
  cell->acFilterMirror->trigger();
  EXPECT_TRUE(cell->acFilterMirror->isChecked());
  // Read from the user's device list and not from the cell: the filter has to reach the stored
  // device and must not stay in a copy.
  EXPECT_TRUE(Device(m_app->Me(), QStringLiteral("my-cam"))->Filters.Contains(vfMirror));
  cell->acFilterMirror->trigger();
  EXPECT_FALSE(cell->acFilterMirror->isChecked());
}

TEST_F(ConfVideoFrameTest, FullScreenOnceAndBackOnce) {
  TConfVideoFrame* cell = NewCell();
  cell->AssignDevice(*Device(bob, QStringLiteral("bob-cam1")), kBobId);
  cell->show();
  // Leaving without having entered must be silent, as the counter stays at 0.
  cell->LeaveFullScreen();
  EXPECT_EQ(m_leaves, 0);
  cell->EnterFullScreen();
  cell->EnterFullScreen();
  EXPECT_TRUE(cell->FullScreen());
  // Still one entry after two calls. A second entry would outlive the single leave and keep the
  // conference believing that something is full screen.
  EXPECT_EQ(m_app->Conf().FullScreenControls.size(), 1);
  // The client panel becomes a window of its own while the cell stays where it was. On leaving it
  // has to return to pnlFrameClient.
  EXPECT_TRUE(cell->pnlVideoClient->isWindow());
  EXPECT_TRUE(cell->pnlVideoSuspendPopu->isVisible());
  EXPECT_FALSE(cell->pnlTitle->isVisible());
  // Esc on the view leaves it.
  QTest::keyClick(cell->VideoView(), Qt::Key_Escape);
  EXPECT_FALSE(cell->FullScreen());
  EXPECT_EQ(m_leaves, 1);
  cell->LeaveFullScreen();
  EXPECT_EQ(m_leaves, 1);
  EXPECT_FALSE(cell->pnlVideoClient->isWindow());
  EXPECT_EQ(cell->pnlVideoClient->parentWidget(), cell->pnlFrameClient);
  EXPECT_TRUE(m_app->Conf().FullScreenControls.isEmpty());
  // A cell that goes while full screen takes its client area with it.
  cell->EnterFullScreen();
  delete cell;
  // The list must not keep a control of a cell that no longer exists, so the destructor has to
  // take it out as leaving does.
  EXPECT_TRUE(m_app->Conf().FullScreenControls.isEmpty());
}

TEST_F(ConfVideoFrameTest, TheFloatingButtonStaysInsideTheViewAndKeepsItsPlace) {
  TConfVideoFrame* cell = NewCell();
  cell->AssignDevice(*Device(bob, QStringLiteral("bob-cam1")), kBobId);
  cell->show();
  cell->EnterFullScreen();
  // Lets the full screen layout settle before the button's starting place is read.
  QCoreApplication::processEvents();
  QToolButton* button = cell->btnVideoSuspendPopu;
  const QPoint start = cell->pnlVideoSuspendPopu->pos();
  // A press and a release without a move: no menu, the button stays.
  Mouse(button, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  Mouse(button, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(menus.empty());
  EXPECT_EQ(cell->pnlVideoSuspendPopu->pos(), start);
  // Dragged far beyond the right edge: it stops at the view's width minus its own.
  Mouse(button, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  // The button follows the pointer but is held inside the view: a view 800 wide with a panel 40
  // wide gives x = 760, and the negative y ends at 0.
  Mouse(button, QEvent::MouseMove, QPoint(5000, -5000), Qt::NoButton, Qt::LeftButton);
  Mouse(button, QEvent::MouseButtonRelease, QPoint(5000, -5000), Qt::LeftButton, Qt::NoButton);
  const QPoint clamped(cell->VideoView()->width() - cell->pnlVideoSuspendPopu->width(), 0);
  EXPECT_EQ(cell->pnlVideoSuspendPopu->pos(), clamped);
  EXPECT_TRUE(menus.empty());
  // The place is kept in the conference's state and not in the widget, which is why it survives
  // leaving full screen.
  EXPECT_TRUE(m_app->Conf().FloatButtonPosStored);
  cell->LeaveFullScreen();
  EXPECT_FALSE(cell->pnlVideoSuspendPopu->isVisible());
  cell->EnterFullScreen();
  // No drag came in between, so this position can only be the stored one.
  EXPECT_EQ(cell->pnlVideoSuspendPopu->pos(), clamped);
  cell->LeaveFullScreen();
}

TEST_F(ConfVideoFrameTest, DoubleClickAndDragDependOnWhereTheCellIs) {
  TConfVideoFrame* cell = NewCell();
  cell->AssignDevice(*Device(bob, QStringLiteral("bob-cam1")), kBobId);
  cell->show();
  ShowPattern(cell->VideoView());
  const QPoint middle(100, 100);
  struct Case {
    const char* name;
    int position;
    int tileMode;
    int swaps;
    int drags;
  };
  // The double click swaps and the drag starts just in the strip. Tile mode turns both off
  // although the position is the same video list.
  const Case cases[] = {
      {"the huge area", cvpHuge, 0, 0, 0},
      {"the video list in tiles", cvpVideoList, 1, 0, 0},
      {"the video list strip", cvpVideoList, 0, 1, 1},
  };
  for (const Case& c : cases) {
    // Position, mode and both counters are set anew in each round, so a row is judged by its own
    // events.
    m_position = c.position;
    m_app->Conf().VideoTileMode = c.tileMode;
    m_swaps = 0;
    m_drag->runs = 0;
    QTest::mouseDClick(cell->VideoView(), Qt::LeftButton, Qt::NoModifier, middle);
    // Press and release without a move are enough here, since the drag runner reports a started
    // drag at once.
    Mouse(cell->VideoView(), QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
    Mouse(cell->VideoView(), QEvent::MouseButtonRelease, middle, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(m_swaps, c.swaps) << c.name;
    // Enter on the focused picture, also the keypad's, does what the double click does.
    QTest::keyClick(cell->VideoView(), Qt::Key_Return);
    QTest::keyClick(cell->VideoView(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(cell->VideoView(), Qt::Key_Return, Qt::ControlModifier);
    // The double click, Return and the keypad's Enter make three swaps where one is allowed.
    // Return with Ctrl adds none, so the strip gives 3 and the other rows 0.
    EXPECT_EQ(m_swaps, c.swaps * 3) << c.name;
    // A lower bound, because the double click contains presses too and each may start a drag.
    // Where no drag is allowed the next line asks for exactly 0.
    EXPECT_GE(m_drag->runs, c.drags) << c.name;
    if (c.drags == 0) EXPECT_EQ(m_drag->runs, 0) << c.name;
  }
  // The last row was the strip, so the runner holds the size from its drag: the picture is dragged
  // at the view's full size.
  EXPECT_EQ(m_drag->imageSize, cell->VideoView()->size());
  // A member in manual sync switches nothing.
  m_conf->SyncMode = smeManualSync;
  m_swaps = 0;
  QTest::mouseDClick(cell->VideoView(), Qt::LeftButton, Qt::NoModifier, middle);
  QTest::keyClick(cell->VideoView(), Qt::Key_Return);
  EXPECT_EQ(m_swaps, 0);
}

TEST_F(ConfVideoFrameTest, TheContextMenuKeyOpensTheMenuAndFreezingClosesTheVideo) {
  TConfVideoFrame* cell = NewCell();
  cell->AssignDevice(*Device(m_app->Me(), QStringLiteral("my-cam")), kMyId);
  cell->show();
  // Sent with the keyboard as its reason, the way the menu key does it; no mouse button takes
  // part.
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(10, 10),
                        cell->VideoView()->mapToGlobal(QPoint(10, 10)));
  QCoreApplication::sendEvent(cell->VideoView(), &key);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], cell->ppVideo);

  EXPECT_TRUE(cell->VideoView()->Opened());
  // The recorder is read for this step alone. Exactly one request shows that freezing closes the
  // device and does not open it again.
  QStringList requests = appcoretest::RequestTexts(Recorder(), [&] { cell->SetVideoFrozen(true); },
                                                   {"VideoOpenDevice", "VideoCloseDevice"});
  ASSERT_EQ(requests.size(), 1);
  EXPECT_TRUE(requests[0].startsWith(QStringLiteral("VideoCloseDevice(")));
  EXPECT_TRUE(cell->VideoFrozen());
  cell->SetVideoFrozen(false);
  // Unfreezing waits for a timer before the device is opened. If the open were sent at once, it
  // would fall before this recording and the count below would be 0.
  requests = appcoretest::RequestTexts(Recorder(), [&] { m_clock.Advance(TConfVideoFrame::kResumeVideoMs); },
                                       {"VideoOpenDevice", "VideoCloseDevice"});
  ASSERT_EQ(requests.size(), 1);
  EXPECT_TRUE(requests[0].startsWith(QStringLiteral("VideoOpenDevice(")));
  EXPECT_FALSE(cell->VideoFrozen());
}

TEST_F(ConfVideoFrameTest, TheRegistryFindsCellsAndClosingRemovesThem) {
  TConfVideoFrame* first = NewCell();
  first->AssignDevice(*Device(bob, QStringLiteral("bob-cam1")), kBobId);
  TConfVideoFrame* second = NewCell();
  second->AssignDevice(*Device(m_app->Me(), QStringLiteral("my-cam")), kMyId);
  TConfVideoFrameList& list = ConfVideoFrames();
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.FindByDeviceID(QStringLiteral("my-cam")), second);
  // The search for a device ID is case-sensitive.
  EXPECT_EQ(list.FindByDeviceID(QStringLiteral("MY-CAM")), nullptr);
  EXPECT_EQ(list.FindByUserID(kBobId), first);
  // Bob is the conference's chair in this fixture and the first cell shows his camera.
  EXPECT_EQ(list.FindChairVideo(), first);
  EXPECT_EQ(list.FindByHandle(second->VideoView()), second);
  QStringList ids;
  list.GetDeviceIDs(ids);
  EXPECT_EQ(ids, (QStringList{QStringLiteral("bob-cam1"), QStringLiteral("my-cam")}));
  second->SetPolling(true);
  list.MarkPollingVideos();
  EXPECT_EQ(list.FindMarkedPolling(), second);
  EXPECT_EQ(list.CountPolling(), 1);
  list.MarkAllReusable();
  // Both cells were marked; the search returns the one that was created first.
  EXPECT_EQ(list.FindReusable(), first);

  int destroyed = 0;
  QObject owner;
  m_app->Bus().AddListener<TUIConfVideoFrameDestroyedMsg>(
      &owner, [&](TUIConfVideoFrameDestroyedMsg&) { ++destroyed; });
  first->show();
  QTest::mouseClick(first->btnClose, Qt::LeftButton);
  // Closing hides the cell at once, while the object and its message wait for the deferred
  // deletion below.
  EXPECT_FALSE(first->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(list.GetCount(), 1);
  list.CloseAll();
  // No flush is needed this time: CloseAll has destroyed the remaining cell by the time it
  // returns.
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(list.GetCount(), 0);
  // CloseAll has to leave the list unlocked, or the application would still count it as locked
  // after the last cell is gone.
  EXPECT_FALSE(m_app->Conf().IsVideoFrameListLocked());
}

TEST_F(ConfVideoFrameTest, EveryTextIsTranslatedAndTheCellIsDrawnInEverySkin) {
  TConfVideoFrame* cell = NewCell();
  EXPECT_EQ(palvotest::MissingLanguageKeys(cell), QStringList());
  delete cell;
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    ResetStringTables();
    // A new cell is made after the tables were reset, so that its texts are read from the English
    // ones. It is deleted before the language scope ends.
    cell = NewCell();
    cell->AssignDevice(*Device(bob, QStringLiteral("bob-cam1")), kBobId);
    EXPECT_EQ(cell->acStableShow->text(), QStringLiteral("Stable display"));
    EXPECT_EQ(cell->btnClose->accessibleName(), QStringLiteral("Close"));
    // No text with a Chinese character may be left in the English cell, which would mean a text
    // that bypasses the tables.
    EXPECT_EQ(palvotest::HanTexts(cell), QStringList());
    delete cell;
  }
  ResetStringTables();
  SaveScreenshots(
      QStringLiteral("cell-camera"),
      [&]() -> QWidget* {
        ResetStringTables();
        cell = NewCell();
        cell->AssignDevice(*Device(bob, QStringLiteral("bob-cam2")), kBobId);
        ReportBitRate(cell->VideoView(), 256);
        cell->show();
        ShowPattern(cell->VideoView());
        // The pointer over the video shows the title bar.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(cell->VideoView(), &enter);
        // The title bar appears when the title timer has run, not on the enter event itself.
        // Advancing the clock spares a real wait.
        m_clock.Advance(TConfVideoFrame::kTitleTimerMs);
        EXPECT_TRUE(cell->pnlTitle->isVisible());
        return cell;
      },
      [](QWidget* window) { delete window; });
  SaveScreenshots(
      QStringLiteral("cell-error"),
      [&]() -> QWidget* {
        ResetStringTables();
        cell = NewCell();
        cell->AssignDevice(*Device(bob, QStringLiteral("bob-cam1")), kBobId);
        cell->show();
        // The message names the view but sets no surface, so the cell is drawn without a picture,
        // in contrast to the screenshot above.
        TVideoCreateWindowEndMsg failed;
        failed.CustomData = cell->VideoView()->ViewID();
        m_app->Bus().Send(failed);
        return cell;
      },
      [](QWidget* window) { delete window; });
}

// The chair's synchronisation of cells: the whole list on each new one, only
// the cancel on a withdrawal, the limit of mobile endpoints.
TEST_F(ConfVideoFrameTest, SynchronisingSendsTheWholeListAndCancellingOnlyTheCancel) {
  m_conf->ChairUserID = kMyId;
  m_conf->SyncMode = smeManualSync;
  TConfVideoFrame* first = NewCell();
  first->AssignDevice(*Device(bob, QStringLiteral("bob-cam1")), kBobId);
  TConfVideoFrame* second = NewCell();
  second->AssignDevice(*Device(bob, QStringLiteral("bob-cam2")), kBobId);
  // Runs an action and returns the synchronisation requests it made, in their order. Entries that
  // do not begin with Conf are dropped, so comparing with an empty list means that nothing was
  // synchronised or cancelled.
  const auto sync = [&](const std::function<void()>& action) {
    QStringList made;
    for (const QString& line :
         appcoretest::RequestTexts(Recorder(), action,
                                   {"ConfOpenSyncVideo", "ConfCancelSyncVideo", "ConfOpenSyncVideoToMobile",
                                    "ConfCancelSyncVideoToMobile", "ConfChangeSyncVideoPosition"}))
      if (line.startsWith(QStringLiteral("Conf"))) made << line;
    return made;
  };
  // The text other clients read: the list without a declaration, each
  // position as XML text with one.
  const QString one = QStringLiteral(
      "<xml>\r\n    <video DstDeviceID=\"bob-cam1\" DstUserID=\"8102\" Pos=\"&lt;?xml "
      "version=&quot;1.0&quot; "
      "encoding=&quot;utf-8&quot;?&gt;&#x0D;&#x0A;&lt;TFadexVideoPosition HeightRate=&quot;0&quot; "
      "InConfMonitor=&quot;True&quot; Polling=&quot;False&quot; Position=&quot;3&quot; "
      "WidthRate=&quot;0&quot; "
      "XRate=&quot;0&quot; YRate=&quot;0&quot;/&gt;&#x0D;&#x0A;\"/>\r\n</xml>\r\n");
  EXPECT_EQ(sync([&] { first->acSyncVideoToPC->trigger(); }),
            QStringList{QStringLiteral("ConfOpenSyncVideo(%1|%2)").arg(kConfId).arg(one)});
  // The second request repeats the first cell's entry. A receiver can replace its list by the one
  // it gets and does not have to merge.
  const QStringList two = sync([&] { second->acSyncVideoToPC->trigger(); });
  ASSERT_EQ(two.size(), 1);
  TFadexSyncVideoList sent;
  // Takes everything after the first bar, which cuts off the request's name and the conference ID.
  // The closing parenthesis is still behind the XML, and the parser has to put up with it.
  sent.LoadFromXmlText(two[0].section(QLatin1Char('|'), 1));
  ASSERT_EQ(sent.GetCount(), 2);
  EXPECT_EQ(sent.GetItem(1)->DstDeviceID, QStringLiteral("bob-cam2"));
  EXPECT_TRUE(second->VideoSyncToPC());
  // Tested with isHidden because the cell itself has not been shown yet. isVisible would be false
  // for that reason alone.
  EXPECT_FALSE(second->imgSyncVideo->isHidden());
  // The action is a toggle: triggered on a synchronised cell it withdraws, and names just the
  // member and the device. The second cell's entry is not sent again.
  EXPECT_EQ(sync([&] { first->acSyncVideoToPC->trigger(); }),
            QStringList{QStringLiteral("ConfCancelSyncVideo(%1|%2|bob-cam1)").arg(kConfId).arg(kBobId)});
  EXPECT_FALSE(first->VideoSyncToPC());

  // A synchronised cell reports its new place: only the chair, only in manual sync.
  first->show();
  second->show();
  QCoreApplication::processEvents();
  struct Report {
    int64_t chair;
    TSyncModeEnum mode;
    int reports;
  };
  // One row has both conditions, the local user as chair and manual sync; each of the others drops
  // one. The first cell was withdrawn above, so resizing it stays silent in all three.
  for (const Report& r :
       {Report{kMyId, smeManualSync, 1}, Report{kBobId, smeManualSync, 0}, Report{kMyId, smeNone, 0}}) {
    m_conf->ChairUserID = r.chair;
    m_conf->SyncMode = r.mode;
    // Ten pixels more each time, so that the size really changes; setting the same size again
    // would cause no event.
    EXPECT_EQ(sync([&] { second->resize(second->width() + 10, 300); }).size(), r.reports) << r.chair;
    EXPECT_EQ(sync([&] { first->resize(first->width() + 10, 300); }).size(), 0);
  }
  m_conf->ChairUserID = kMyId;
  m_conf->SyncMode = smeManualSync;

  // Four cells on mobile endpoints at most: the fifth is refused with the text for 4.
  std::vector<TConfVideoFrame*> cells{first, second};
  for (int i = 0; i < 3; ++i) {
    TConfVideoFrame* cell = NewCell();
    cell->AssignDevice(*Device(bob, QStringLiteral("bob-cam1")), kBobId);
    cells.push_back(cell);
  }
  for (int i = 0; i < 4; ++i) {
    const QStringList made = sync([&] { cells[static_cast<size_t>(i)]->acSyncVideoToMobile->trigger(); });
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made[0].startsWith(QStringLiteral("ConfOpenSyncVideoToMobile(")));
    TFadexSyncVideoList mobile;
    mobile.LoadFromXmlText(made[0].section(QLatin1Char('|'), 1));
    // The mobile list is separate from the one for PCs and grows with each cell, from 1 entry to
    // 4.
    EXPECT_EQ(mobile.GetCount(), i + 1);
  }
  // Cleared so that the refusal's message box is the only one left to compare.
  boxes.clear();
  EXPECT_EQ(sync([&] { cells[4]->acSyncVideoToMobile->trigger(); }), QStringList());
  // A refused cell must not be marked as synchronised, or closing it later would withdraw
  // something that was never sent.
  EXPECT_FALSE(cells[4]->VideoSyncToMobile());
  EXPECT_EQ(boxes, QStringList{QStringLiteral("最多能同步 4 路视频到移动端。")});
  EXPECT_EQ(
      sync([&] { cells[0]->acSyncVideoToMobile->trigger(); }),
      QStringList{QStringLiteral("ConfCancelSyncVideoToMobile(%1|%2|bob-cam1)").arg(kConfId).arg(kBobId)});

  // A cell the chair closes withdraws what it synchronised.
  EXPECT_EQ(
      sync([&] { delete second; }),
      (QStringList{QStringLiteral("ConfCancelSyncVideo(%1|%2|bob-cam2)").arg(kConfId).arg(kBobId),
                   QStringLiteral("ConfCancelSyncVideoToMobile(%1|%2|bob-cam2)").arg(kConfId).arg(kBobId)}));
}

TEST_F(ConfVideoFrameTest, AFloatingWindowReportsItsPlaceInPercentOfItsMonitor) {
  m_conf->ChairUserID = kMyId;
  m_conf->SyncMode = smeManualSync;
  QScreen* monitor = QGuiApplication::primaryScreen();
  const QRect m = monitor->geometry();
  TConfVideoFrame* cell = NewCell();
  cell->AssignDevice(*Device(bob, QStringLiteral("bob-cam1")), kBobId);
  cell->MakeFloating(QRect(m.left(), m.top(), m.width() / 2, m.height()));
  ASSERT_TRUE(cell->Floating());
  // Sets the geometry directly as well, so that the percentages come from exactly this rectangle
  // and do not depend on how MakeFloating placed the window.
  cell->window()->setGeometry(m.left(), m.top(), m.width() / 2, m.height());
  const TFadexVideoPosition& position = cell->GetSyncPosition();
  EXPECT_EQ(position.Position, cvpFloating);
  // Left and top lie on the monitor's own corner, which gives 0 and 0 whatever its origin. Half
  // the width gives 50: on a monitor 800 wide, 400 * 100 / 800.
  EXPECT_EQ((std::array{position.XRate, position.YRate, position.WidthRate, position.HeightRate}),
            (std::array{0, 0, 50, 100}))
      << m.width() << " x " << m.height();
  EXPECT_TRUE(position.InConfMonitor);
  EXPECT_FALSE(position.Polling);
}

// On a member's client the chair's withdrawal closes the synchronised cell.
TEST_F(ConfVideoFrameTest, AMemberClosesTheCellWhoseSynchronisationTheChairWithdrew) {
  TConfVideoFrame* cell = NewCell();
  cell->AssignDevice(*Device(bob, QStringLiteral("bob-cam1")), kBobId);
  // Marks the cell as if the chair had synchronised it. Bob is chair here, so the local client
  // takes the member's part.
  cell->SetVideoSyncToPC(true);
  QPointer<TConfVideoFrame> alive(cell);
  TConfSyncVideoToPCCanceledMsg other;
  other.DeviceID = QStringLiteral("bob-cam2");
  m_app->Bus().Send(other);
  // Flushed before the check as well, so that a deletion scheduled by mistake for the other device
  // would show up here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(alive.isNull());
  TConfSyncVideoToPCCanceledMsg canceled;
  canceled.DeviceID = QStringLiteral("bob-cam1");
  m_app->Bus().Send(canceled);
  // The withdrawal schedules the deletion, so the QPointer is not expected to be null before this
  // flush.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
}

// A mixed video of layout 4 shown to the chair with the mixer right, its
// panels filled by the mixer's results.
class ConfMixedVideoCellTest : public ConfVideoFrameTest {
 protected:
  static constexpr int64_t kMixerId = 8199;
  void SetUp() override {
    ConfVideoFrameTest::SetUp();
    // The right to mix and the chair are both given here; a test that needs a missing right takes
    // it away itself.
    m_conf->ChairUserID = kMyId;
    m_app->Me()->PermissionInfo().CanVideoMixer = true;
    mixer = appcoretest::NewRegisteredUser(*m_app, kMixerId, QStringLiteral("Mixer"));
    mixer->BaseInfo().AccountType = 6;
    TFadexVideoDevice* device = AddDevice(mixer, QStringLiteral("mixer-1"), QStringLiteral("Mixed"), 4);
    device->MixerLayout = 4;
    device->MixerWidth = 640;
    device->MixerHeight = 480;
  }
  // The layout is written to the shared device before AssignDevice, because the panels are made
  // from it. A later call with another layout changes the same device. Showing the cell and
  // running the events gives the panels their final rectangles.
  TConfVideoFrame* MixedCell(int layout = 4) {
    Device(mixer, QStringLiteral("mixer-1"))->MixerLayout = layout;
    TConfVideoFrame* cell = NewCell(4);
    cell->AssignDevice(*Device(mixer, QStringLiteral("mixer-1")), kMixerId);
    cell->show();
    QCoreApplication::processEvents();
    return cell;
  }
  // Plays the mixer's answer that a video now sits on a panel. Positions count from 1, whereas the
  // panel list is indexed from 0.
  void Added(int64_t user, const QString& device, int position) {
    TMixerVideoDeviceAddResultMsg msg;
    msg.MixerDeviceID = QStringLiteral("mixer-1");
    msg.DstUserID = user;
    msg.VideoDeviceID = device;
    msg.Position = position;
    m_app->Bus().Send(msg);
  }
  // "position:user/device" of the occupied panels.
  static QStringList Shown(TConfVideoFrame* cell) {
    QStringList shown;
    for (int i = 0; i < cell->MixerPanels().GetCount(); ++i) {
      const TVideoMixerPanel* panel = cell->MixerPanels().GetItem(i);
      if (panel->Visible())
        shown
            << QStringLiteral("%1:%2/%3").arg(panel->Position()).arg(panel->UserID()).arg(panel->DeviceID());
    }
    return shown;
  }
  QStringList Mixing(const std::function<void()>& action) {
    QStringList made;
    for (const QString& line :
         appcoretest::RequestTexts(Recorder(), action, {"VideoMixerAddDevice", "VideoMixerRemoveDevice"}))
      if (line.startsWith(QStringLiteral("VideoMixer"))) made << line;
    return made;
  }
  // The pointer over a panel, and the press that makes it the one under the cursor.
  static QPoint OverPanel(TConfVideoFrame* cell, int position) {
    // The panel's rectangle is relative to the client area, so it is mapped to global before the
    // cursor is set. The position must exist in the layout, as the search result is used
    // unchecked.
    const QPoint at = cell->pnlVideoClient->mapToGlobal(
        cell->MixerPanels().FindByPosition(position)->BoundsRect().center());
    QCursor::setPos(at);
    return at;
  }
  // Hands the cell the point directly and does not wait for a mouse event, then updates the
  // actions, whose visibility depends on the panel just chosen.
  static void PressPanel(TConfVideoFrame* cell, int position) {
    const QPoint at = OverPanel(cell, position);
    cell->UpdateMixerPanelUnderCursor(cell->pnlVideoClient->mapFromGlobal(at));
    cell->UpdateActions();
  }
  TUser* mixer = nullptr;
};

TEST_F(ConfMixedVideoCellTest, TheMixersResultsFillAndEmptyThePanels) {
  TConfVideoFrame* cell = MixedCell();
  ASSERT_EQ(cell->MixerPanels().GetCount(), 4);
  EXPECT_EQ(cell->MixerPanels().RowCount, 2);
  // The picture (640 x 480) fitted into the client area, split into 2 x 2.
  const QRect client = cell->pnlVideoClient->rect();
  const QRect first = cell->MixerPanels().GetItem(0)->BoundsRect();
  EXPECT_EQ(first.top(), 0);
  // Two rows share the full client height: the picture is not letterboxed above or below, as the
  // top at 0 shows as well.
  EXPECT_EQ(first.height(), client.height() / 2);
  // A free panel is recognised by its cover, which goes when a video is placed there and returns
  // when it is removed.
  EXPECT_TRUE(cell->MixerPanels().GetItem(0)->Cover()->isVisible());

  Added(kBobId, QStringLiteral("bob-cam1"), 1);
  Added(kBobId, QStringLiteral("bob-cam1"), 3);     // shown already: ignored
  Added(kCarolId, QStringLiteral("carol-cam"), 7);  // no such position: ignored
  TMixerVideoDeviceAddResultMsg other;
  // The device and the position would be acceptable. The foreign mixer's ID alone has to keep this
  // result out, so panel 2 stays empty.
  other.MixerDeviceID = QStringLiteral("another-mixer");
  other.DstUserID = kCarolId;
  other.VideoDeviceID = QStringLiteral("carol-cam");
  other.Position = 2;
  m_app->Bus().Send(other);
  EXPECT_EQ(Shown(cell), QStringList{QStringLiteral("1:8102/bob-cam1")});
  // Time passes first, so that a hidden name below does not merely mean one that is still waiting
  // for its delay.
  m_clock.Advance(2000);
  // Outside tile mode, in the video list, the names stay hidden.
  EXPECT_FALSE(cell->MixerPanels().GetItem(0)->NameLabel()->isVisible());
  m_app->Conf().VideoTileMode = 1;
  // Setting the mode does not tell the cell about it; this call makes it apply the mode to the
  // names.
  cell->UpdateMixerLogo();
  EXPECT_TRUE(cell->MixerPanels().GetItem(0)->NameLabel()->isVisible());
  EXPECT_EQ(cell->MixerPanels().GetItem(0)->NameLabel()->text(), QStringLiteral("Guest1 - Cam1"));
  m_app->Conf().VideoTileMode = 0;

  // The removal carries no position. The panel is found by the member and the device.
  TMixerVideoDeviceRemoveResultMsg removed;
  removed.MixerDeviceID = QStringLiteral("mixer-1");
  removed.DstUserID = kBobId;
  removed.VideoDeviceID = QStringLiteral("bob-cam1");
  m_app->Bus().Send(removed);
  EXPECT_EQ(Shown(cell), QStringList());
  EXPECT_TRUE(cell->MixerPanels().GetItem(0)->Cover()->isVisible());

  // Gone devices and members empty their panels.
  Added(kBobId, QStringLiteral("bob-cam2"), 2);
  Added(kBobId, QStringLiteral("bob-gone"), 3);
  Added(kCarolId, QStringLiteral("carol-cam"), 4);
  // Neither bob-gone nor carol-cam was added to its owner's devices in these fixtures, so both
  // panels are emptied and position 2 alone stays.
  cell->ClearGonePanelDevices();
  EXPECT_EQ(Shown(cell), QStringList{QStringLiteral("2:8102/bob-cam2")});
  cell->ClearUserPanels(kBobId);
  EXPECT_EQ(Shown(cell), QStringList());

  // A layout without a template (another member's announcement) shows no panels.
  for (int layout : {102, 132}) {
    TConfVideoFrame* bare = MixedCell(layout);
    EXPECT_EQ(bare->MixerPanels().GetCount(), 0) << layout;
    // The mixer's result still reaches a cell without panels, which has to accept it without
    // showing anything.
    Added(kBobId, QStringLiteral("bob-cam1"), 1);
    EXPECT_EQ(Shown(bare), QStringList());
    delete bare;
  }
}

TEST_F(ConfMixedVideoCellTest, TheChairMovesRemovesAndDropsMemberVideos) {
  TConfVideoFrame* cell = MixedCell();
  Added(kBobId, QStringLiteral("bob-cam1"), 1);
  Added(kBobId, QStringLiteral("bob-cam2"), 2);
  PressPanel(cell, 1);
  ASSERT_EQ(cell->MixerPanelPos(), 1);
  EXPECT_TRUE(cell->acVideoMixerRemoveDevice->isVisible());
  EXPECT_FALSE(cell->acVideoMixerAddDevice->isVisible());
  // The move-to submenu: four positions, the current one disabled.
  ASSERT_TRUE(cell->pmVideoMixerMoveDevice->menuAction()->isVisible());
  QStringList items;
  QList<bool> enabled;
  for (QAction* item : cell->pmVideoMixerMoveDevice->actions()) {
    items << item->text();
    enabled << item->isEnabled();
  }
  EXPECT_EQ(items, (QStringList{"位置 1", "位置 2", "位置 3", "位置 4"}));
  // Position 1 is where the pressed panel is, so moving there would change nothing and the entry
  // is disabled.
  EXPECT_EQ(enabled, (QList<bool>{false, true, true, true}));
  // To an occupied position: a swap; to a free one: a move.
  EXPECT_EQ(
      Mixing([&] { cell->pmVideoMixerMoveDevice->actions()[1]->trigger(); }),
      (QStringList{
          "VideoMixerRemoveDevice(mixer-1|8102|bob-cam1)", "VideoMixerRemoveDevice(mixer-1|8102|bob-cam2)",
          "VideoMixerAddDevice(mixer-1|8102|bob-cam1|2)", "VideoMixerAddDevice(mixer-1|8102|bob-cam2|1)"}));
  // The swap requested above has changed no panel yet, so the video being moved is still bob-cam1
  // on position 1. Position 4 is free: one removal and one addition are enough, where a swap needs
  // two of each.
  EXPECT_EQ(Mixing([&] { cell->MovePanelDevice(4); }),
            (QStringList{"VideoMixerRemoveDevice(mixer-1|8102|bob-cam1)",
                         "VideoMixerAddDevice(mixer-1|8102|bob-cam1|4)"}));
  // The panels follow the results only.
  EXPECT_EQ(Shown(cell), (QStringList{"1:8102/bob-cam1", "2:8102/bob-cam2"}));

  // A free panel offers the add action, no move.
  PressPanel(cell, 3);
  EXPECT_TRUE(cell->acVideoMixerAddDevice->isVisible());
  EXPECT_FALSE(cell->acVideoMixerRemoveDevice->isVisible());
  EXPECT_FALSE(cell->pmVideoMixerMoveDevice->menuAction()->isVisible());

  // Drops as a table: the dragged member video onto a panel under the pointer.
  struct Drop {
    const char* what;
    const char* device;
    int onto;
    QStringList made;
    QStringList shown;
  };
  // The rows build on one another. In the swap both removals come first, so that each position is
  // free before a video is added to it. Unlike the menu's move, a drop changes the panels at once:
  // no result is sent between the drop and the check, yet bob-cam1 and bob-cam2 have changed
  // places.
  const Drop drops[] = {
      {"onto the panel that shows it", "bob-cam1", 1, {}, {"1:8102/bob-cam1", "2:8102/bob-cam2"}},
      {"onto another occupied panel: a swap",
       "bob-cam1",
       2,
       {"VideoMixerRemoveDevice(mixer-1|8102|bob-cam1)", "VideoMixerRemoveDevice(mixer-1|8102|bob-cam2)",
        "VideoMixerAddDevice(mixer-1|8102|bob-cam2|1)", "VideoMixerAddDevice(mixer-1|8102|bob-cam1|2)"},
       {"1:8102/bob-cam2", "2:8102/bob-cam1"}},
      {"a new video onto a free panel",
       "bob-new",
       4,
       {"VideoMixerAddDevice(mixer-1|8102|bob-new|4)"},
       {"1:8102/bob-cam2", "2:8102/bob-cam1", "4:8102/bob-new"}},
      {"the mixed video itself", "mixer-1", 3, {}, {"1:8102/bob-cam2", "2:8102/bob-cam1", "4:8102/bob-new"}},
  };
  TDragObject& drag = m_app->DragObject();
  for (const Drop& d : drops) {
    SCOPED_TRACE(d.what);
    // DropUserVideo takes no arguments. It reads the member and the device from the shared drag
    // object and finds the panel by the cursor's position.
    drag.UserID = kBobId;
    drag.DeviceID = QString::fromLatin1(d.device);
    OverPanel(cell, d.onto);
    EXPECT_EQ(Mixing([&] { cell->DropUserVideo(); }), d.made);
    EXPECT_EQ(Shown(cell), d.shown);
  }
  // The drag object belongs to the application, so it is emptied or the steps below would still
  // see a dragged video.
  drag.UserID = 0;
  drag.DeviceID.clear();

  // Remove: the request, and the panel empties at once.
  PressPanel(cell, 4);
  EXPECT_EQ(Mixing([&] { cell->acVideoMixerRemoveDevice->trigger(); }),
            QStringList{"VideoMixerRemoveDevice(mixer-1|8102|bob-new)"});
  EXPECT_EQ(Shown(cell), (QStringList{"1:8102/bob-cam2", "2:8102/bob-cam1"}));

  // Without the mixer right nothing of it is offered or sent.
  m_app->Me()->PermissionInfo().CanVideoMixer = false;
  PressPanel(cell, 1);
  EXPECT_FALSE(cell->acVideoMixerRemoveDevice->isVisible());
  EXPECT_FALSE(cell->pmVideoMixerMoveDevice->menuAction()->isVisible());
  drag.UserID = kBobId;
  // This video is on no panel by now. That nothing is sent is therefore due to the missing right
  // and not to the rule for a video already shown.
  drag.DeviceID = QStringLiteral("bob-new");
  EXPECT_EQ(Mixing([&] { cell->DropUserVideo(); }), QStringList());
  drag.UserID = 0;
  drag.DeviceID.clear();
}

TEST_F(ConfMixedVideoCellTest, AMixedVideoShowsNumberedEmptyCellsAndNamedOccupiedOnes) {
  // Set before the cell is made, because names are kept hidden in the video list outside tile
  // mode.
  m_app->Conf().VideoTileMode = 1;
  TConfVideoFrame* cell = MixedCell(6);
  cell->resize(480, 360);
  QCoreApplication::processEvents();
  Added(kBobId, QStringLiteral("bob-cam1"), 1);
  Added(kMyId, QStringLiteral("my-cam"), 5);
  // Names appear once this delay has passed, so the clock is advanced by exactly that much before
  // the labels are read.
  m_clock.Advance(TVideoMixerPanel::kShowNameDelayMs);
  EXPECT_EQ(cell->MixerPanels().FindByPosition(5)->NameLabel()->text(), QStringLiteral("Alice"));
  EXPECT_TRUE(cell->MixerPanels().FindByPosition(2)->Cover()->isVisible());
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(cell, QStringLiteral("cell-mixer")));
  // Over the picture the skins' sections keep a white number on a black
  // cover, the name white on black and gray lines, in the dark skin too.
  for (const QString& skin : {QStringLiteral("Default"), QStringLiteral("Dark")}) {
    SCOPED_TRACE(skin.toStdString());
    SetSkin(skin);
    const TVideoMixerPanel* empty = cell->MixerPanels().FindByPosition(2);
    const TVideoMixerPanel* named = cell->MixerPanels().FindByPosition(5);
    // grab() paints the cover on its own, so the coordinates below are relative to it and the
    // picture behind does not mix in.
    const QImage cover = empty->Cover()->grab().toImage();
    EXPECT_EQ(cover.pixelColor(2, 2), QColor(Qt::black));
    // The skin's plate: a dim camera in the middle, never the white of the number.
    bool plate = false;
    // Searches the middle half in both directions: a cover 160 x 120 is read from x = 40 to 119
    // and from y = 30 to 89. One dark pixel that is not black is enough.
    for (int y = cover.height() / 4; y < cover.height() * 3 / 4; ++y)
      for (int x = cover.width() / 4; x < cover.width() * 3 / 4; ++x) {
        const QColor pixel = cover.pixelColor(x, y);
        // The limit of 128 shuts out the number, whose white has a lightness of 255, so the number
        // alone cannot pass for the plate.
        plate = plate || (pixel != QColor(Qt::black) && pixel.lightness() < 128);
      }
    EXPECT_TRUE(plate);
    const QImage name = named->NameLabel()->grab().toImage();
    EXPECT_EQ(name.pixelColor(1, 1), QColor(Qt::black));
    EXPECT_EQ(named->NameLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(empty->RightLine()->grab().toImage().pixelColor(0, 0), QColor(0x80, 0x80, 0x80));
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(cell, QStringLiteral("cell-mixer-") + skin));
  }
  // The skin and the tile mode belong to the application and not to the cell, so both are put back
  // for what runs next.
  SetSkin(QStringLiteral("Default"));
  m_app->Conf().VideoTileMode = 0;
}

// The SIP and H.323 submenu: one item per such member of the conference,
// toggling the assignment of this video (the mixer's request for a mixed
// video); none on a SIP member's own video.
TEST_F(ConfMixedVideoCellTest, TheSipSubmenuAssignsTheVideoToSipMembers) {
  // Carol and Room get the two account types that the submenu offers. Bob and the local user are
  // members as well but must not appear in it.
  carol->BaseInfo().AccountType = 4;
  TUser* room = appcoretest::NewRegisteredUser(*m_app, 8150, QStringLiteral("Room"));
  room->BaseInfo().AccountType = 5;
  AddDevice(room, QStringLiteral("room-cam"), QStringLiteral("Room camera"));
  TRefUserList& members = m_app->Conf().Members();
  // The submenu is filled from the conference's members; being registered as a user is not enough.
  // The same four are taken out again at the end.
  for (TUser* member : {m_app->Me(), carol, bob, room}) members.Add(member);
  const auto assign = [&](const std::function<void()>& action) {
    QStringList made;
    for (const QString& line : appcoretest::RequestTexts(
             Recorder(), action,
             {"SipH323GroupOpenVideoToSipH323", "SipH323GroupCloseVideoToSipH323",
              "SipH323GroupOpenMixerVideoToSipH323", "SipH323GroupCloseMixerVideoToSipH323"}))
      if (line.startsWith(QStringLiteral("SipH323"))) made << line;
    return made;
  };
  // Adds [x] to a checked entry, so that one comparison covers the texts, their order and the
  // checks.
  const auto items = [](TConfVideoFrame* cell) {
    QStringList texts;
    for (QAction* item : cell->pmSetVideoToSipUser->actions())
      texts << item->text() + (item->isChecked() ? QStringLiteral(" [x]") : QString());
    return texts;
  };
  TConfVideoFrame* camera = NewCell();
  camera->AssignDevice(*Device(bob, QStringLiteral("bob-cam1")), kBobId);
  camera->UpdateActions();
  ASSERT_TRUE(camera->pmSetVideoToSipUser->menuAction()->isVisible());
  EXPECT_EQ(items(camera), (QStringList{"Carol", "Room"}));
  EXPECT_EQ(
      assign([&] { camera->pmSetVideoToSipUser->actions()[1]->trigger(); }),
      QStringList{QStringLiteral("SipH323GroupOpenVideoToSipH323(4|%1|8150|8102|bob-cam1)").arg(kConfId)});
  // The check marks are set when the actions are updated, so the new assignment shows up after
  // this call.
  camera->UpdateActions();
  EXPECT_EQ(items(camera), (QStringList{"Carol", "Room [x]"}));
  EXPECT_EQ(
      assign([&] { camera->pmSetVideoToSipUser->actions()[1]->trigger(); }),
      QStringList{QStringLiteral("SipH323GroupCloseVideoToSipH323(4|%1|8150|8102|bob-cam1)").arg(kConfId)});
  // The second trigger on the same entry takes the assignment back in the cell too, without
  // another update.
  EXPECT_TRUE(camera->SipUsers().isEmpty());

  TConfVideoFrame* mixed = MixedCell();
  // The first entry is Carol, whose ID 8103 stands in the request. A mixed video is named by the
  // mixer's device alone, whereas a camera also needs its owner's ID.
  mixed->UpdateActions();
  EXPECT_EQ(
      assign([&] { mixed->pmSetVideoToSipUser->actions()[0]->trigger(); }),
      QStringList{QStringLiteral("SipH323GroupOpenMixerVideoToSipH323(4|%1|8103|mixer-1)").arg(kConfId)});

  // A SIP member's own video, or one of a member nobody knows: no submenu.
  TConfVideoFrame* roomCell = NewCell();
  roomCell->AssignDevice(*Device(room, QStringLiteral("room-cam")), 8150);
  roomCell->UpdateActions();
  EXPECT_FALSE(roomCell->pmSetVideoToSipUser->menuAction()->isVisible());
  // The list refers to users it was lent here, so they are removed before the fixture is torn
  // down.
  for (TUser* member : {m_app->Me(), carol, bob, room}) members.Remove(member);
}

}  // namespace
}  // namespace quarv::conftest
