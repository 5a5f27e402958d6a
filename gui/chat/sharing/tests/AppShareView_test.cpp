// The view of a shared screen (its reports, the picture, the viewer's
// records by a golden table, the keyboard grab and the focus) and the
// host's replay of records against the fake injector.

#include "quarv/AppShareView.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <thread>

#include "ChatTest.h"
#include "desktop/FakeInputInjector.h"
#include "desktop/VirtualKeys.h"
#include "quarv/AppShareObject.h"
#include "quarv/AppShareReplay.h"
#include "quarv/CustomDataRegistry.h"
#include "quarv/FadexMisc.h"
#include "quarv/VideoMsgs.h"
#include "vidsurface/VidSurface.h"

namespace quarv::chattest {
namespace {

using palvo::desktop::FakeInputInjector;

// Goes into StartView and must come back as the first value of the control record requests, so a
// test can tell that the records name the right share.
const QString kDevice = QStringLiteral("7002_screencapture");

// Puts the view in a scroll area and talks to it as the engine does, through messages on the bus.
// The registry id of m_owner ties the two together: the view gets it in StartView and takes only
// the reports that carry it.
class AppShareViewTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    m_box = Keep(new QScrollArea());
    m_box->resize(400, 300);
    m_view = new TAppShareView(m_box);
    m_box->setWidget(m_view);
    // With a resizable widget the scroll area would stretch the view to its viewport, and the
    // sizes the tests set would not hold.
    m_box->setWidgetResizable(false);
    m_view->resize(0, 0);
    m_box->show();
    QCoreApplication::processEvents();
  }

  // Runs the action and returns the texts of three kinds of request made meanwhile, in order. The
  // id of the custom data depends on the run, so it is replaced by C: with id 5,
  // "VideoSetRenderType(5|1)" becomes "VideoSetRenderType(C|1)".
  QStringList Requests(const std::function<void()>& action) {
    QStringList made = appcoretest::RequestTexts(
        Recorder(), action, {"AppShareStartView", "AppShareSendControlData", "VideoSetRenderType"});
    // The custom data is the last value; the XML text ends its line.
    const QString id = QString::number(CustomDataRegistry::Instance().IdOf(&m_owner));
    for (QString& line : made) {
      line.replace(QStringLiteral("\r\n)"), QStringLiteral(")"));
      // The id is matched together with its delimiters, here as the last value and below as the
      // first, so that equal digits inside another value stay as they are.
      if (line.startsWith(QLatin1String("AppShareStartView")))
        line.replace(QLatin1Char('|') + id + QLatin1Char(')'), QStringLiteral("|C)"));
      if (line.startsWith(QLatin1String("VideoSetRenderType")))
        line.replace(QLatin1Char('(') + id + QLatin1Char('|'), QStringLiteral("(C|"));
    }
    return made;
  }

  void Start() { m_view->StartView(gtNone, 0, kBobId, kDevice, &m_owner); }

  // The owner decides whom the report is for: m_owner's id reaches the view, the id of another
  // object must leave it alone. The tests check the result right after the call without running
  // the event loop, so they need the bus to deliver inside Send.
  void SendSize(QObject* owner, int width, int height) {
    TVideoRenderSizeReportMsg msg;
    msg.CustomData = CustomDataRegistry::Instance().IdOf(owner);
    msg.VideoWidth = width;
    msg.VideoHeight = height;
    m_app->Bus().Send(msg);
  }

  void SendWindow(QObject* owner, uint32_t surface) {
    TVideoCreateWindowEndMsg msg;
    msg.CustomData = CustomDataRegistry::Instance().IdOf(owner);
    // The message carries the surface id as a signed number; the view must give the same unsigned
    // id back from VideoWindow.
    msg.VideoWindow = static_cast<int32_t>(surface);
    m_app->Bus().Send(msg);
  }

  QObject m_owner;  // the chat frame's stand-in: the custom data
  QScrollArea* m_box = nullptr;
  // A child of m_box, which deletes it; a test that deletes it earlier sets the pointer to null.
  TAppShareView* m_view = nullptr;
};

TEST_F(AppShareViewTest, ReportsOfAnotherViewAreIgnored) {
  EXPECT_EQ(Requests([&] { Start(); }),
            QStringList{QStringLiteral("AppShareStartView(0|0|7002|7002_screencapture|C)")});
  // The id of the custom data also serves as the view id on the surface side. It has to be live
  // from StartView until the view is deleted, which the end of this test checks.
  EXPECT_TRUE(
      vidsurface::IsHostLive(static_cast<vidsurface::ViewId>(CustomDataRegistry::Instance().IdOf(&m_owner))));
  EXPECT_EQ(m_view->size(), QSize(0, 0));
  QSignalSpy sized(m_view, &TAppShareView::SrcSizeChange);
  QObject other;
  const vidsurface::SurfaceId surface = vidsurface::CreateSurface();
  // Both foreign reports go in one action: neither may store anything in the view, and the window
  // report must not draw a VideoSetRenderType request as the view's own does below.
  EXPECT_TRUE(Requests([&] {
                SendSize(&other, 640, 480);
                SendWindow(&other, surface);
              }).isEmpty());
  EXPECT_EQ(m_view->VideoWidth(), 0);
  EXPECT_EQ(m_view->VideoWindow(), 0u);
  EXPECT_EQ(sized.count(), 0);

  EXPECT_EQ(Requests([&] { SendWindow(&m_owner, surface); }),
            QStringList{QStringLiteral("VideoSetRenderType(C|1)")});
  EXPECT_EQ(m_view->VideoWindow(), surface);
  SendSize(&m_owner, 640, 480);
  // The count starts from the foreign report that was ignored, so one signal means that the view's
  // own report alone gave it.
  EXPECT_EQ(sized.count(), 1);
  EXPECT_EQ(m_view->VideoWidth(), 640);
  EXPECT_EQ(m_view->VideoHeight(), 480);
  // Deleted here instead of with the box, to see that the end of the view also ends its
  // registration as a live host.
  delete m_view;
  m_view = nullptr;
  EXPECT_FALSE(
      vidsurface::IsHostLive(static_cast<vidsurface::ViewId>(CustomDataRegistry::Instance().IdOf(&m_owner))));
  vidsurface::DestroySurface(surface);
}

TEST_F(AppShareViewTest, AFramePublishedOnAnotherThreadIsPaintedOnce) {
  Start();
  const vidsurface::SurfaceId surface = vidsurface::CreateSurface();
  SendWindow(&m_owner, surface);
  m_view->resize(320, 200);
  // Lets the pending show and resize paints happen before the frame exists. They must not count as
  // painted frames, and the view is black until it has one.
  QCoreApplication::processEvents();
  EXPECT_EQ(m_view->PaintedFrames(), 0);
  EXPECT_EQ(m_view->grab().toImage().pixel(10, 10), qRgb(0, 0, 0));

  // The thread's hold on the pool ends with the thread, before the picture is looked at, so the
  // published frame has to stay usable without it.
  std::thread engine([surface] {
    auto pool = vidsurface::FramePool::Create();
    std::unique_ptr<vidsurface::FrameBuffer> buffer = pool->Take(160, 100);
    std::fill(buffer->Pixels(), buffer->Pixels() + 160 * 100, 0xff2080c0u);
    vidsurface::Publish(surface, pool->Share(std::move(buffer)));
  });
  // After the join the frame is surely published, yet the queued call cannot run before this
  // thread handles its events. That makes the zero below certain and not a matter of timing.
  engine.join();
  // The repaint comes through a queued call; the engine's thread paints nothing.
  EXPECT_EQ(m_view->PaintedFrames(), 0);
  QCoreApplication::processEvents();
  // Two paints of the same frame add one to the count: PaintedFrames counts the frames that
  // reached the screen, not the paint events.
  m_view->repaint();
  m_view->repaint();
  EXPECT_EQ(m_view->PaintedFrames(), 1);
  const QImage shown = m_view->grab().toImage();
  EXPECT_EQ(shown.pixel(10, 10), qRgb(0x20, 0x80, 0xc0));
  // At its own size: black beyond it.
  EXPECT_EQ(shown.pixel(200, 150), qRgb(0, 0, 0));
  vidsurface::DestroySurface(surface);
}

TEST_F(AppShareViewTest, RemoteControlGrabsOnceAndOffSendsNothing) {
  Start();
  m_view->resize(320, 200);
  EXPECT_EQ(m_view->cursor().shape(), Qt::ForbiddenCursor);
  // Off: input is the viewer's own.
  EXPECT_TRUE(Requests([&] {
                QTest::mouseClick(m_view, Qt::LeftButton, {}, QPoint(10, 10));
                QTest::keyClick(m_view, Qt::Key_A);
              }).isEmpty());
  // The grab needs both the focus and remote control. The focus comes first here, so switching
  // control on is what takes the keyboard.
  m_view->setFocus();
  m_view->SetRemoteControl(true);
  EXPECT_TRUE(m_view->KeyboardGrabbed());
  EXPECT_EQ(QWidget::keyboardGrabber(), m_view);
  EXPECT_NE(m_view->cursor().shape(), Qt::ForbiddenCursor);
  // Switching on again while the grab is held changes nothing, and a single switch off afterwards
  // must still free the keyboard.
  m_view->SetRemoteControl(true);
  EXPECT_EQ(QWidget::keyboardGrabber(), m_view);
  m_view->SetRemoteControl(false);
  EXPECT_FALSE(m_view->KeyboardGrabbed());
  EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
  EXPECT_EQ(m_view->cursor().shape(), Qt::ForbiddenCursor);
  // The grab follows the focus.
  m_view->SetRemoteControl(true);
  // A window of its own that accepts the focus. It is made active first, because a widget has the
  // focus only within the active window.
  auto* elsewhere = Keep(new QWidget());
  elsewhere->setFocusPolicy(Qt::StrongFocus);
  elsewhere->show();
  QApplication::setActiveWindow(elsewhere);
  elsewhere->setFocus();
  EXPECT_FALSE(m_view->hasFocus());
  EXPECT_FALSE(m_view->KeyboardGrabbed());
  EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
}

TEST_F(AppShareViewTest, InputBecomesRecordsByTheGoldenTable) {
  Start();
  m_view->resize(320, 200);
  m_view->setFocus();
  m_view->SetRemoteControl(true);
  const auto record = [](int msg, int wParam, int lParam) {
    return QStringLiteral(
               "AppShareSendControlData(7002_screencapture|<TFadexAppShareControlData Msg=\"%1\" "
               "WParam=\"%2\" LParam=\"%3\"/>)")
        .arg(msg)
        .arg(wParam)
        .arg(lParam);
  };
  // The low word holds x and the high word y, in view coordinates: 20 * 65536 + 10 = 1310730.
  const int at = (20 << 16) | 10;  // x 10, y 20
  struct Case {
    const char* what;
    std::function<void()> action;
    QStringList records;
  };
  // The cases run in order on one view, so each one releases what it pressed or leaves that to the
  // next. WParam of a mouse record is the mask of what is held after the event: left 1, right 2,
  // Ctrl 8, middle 16. A right press with Ctrl thus gives 10, and a release with nothing else held
  // gives 0. For a key it is the virtual key code, and LParam is 0.
  const Case cases[] = {
      {"left click",
       [&] { QTest::mouseClick(m_view, Qt::LeftButton, {}, QPoint(10, 20)); },
       {record(513, 1, at), record(514, 0, at)}},
      {"right press with Ctrl",
       [&] { QTest::mousePress(m_view, Qt::RightButton, Qt::ControlModifier, QPoint(10, 20)); },
       {record(516, 2 | 8, at)}},
      {"right release",
       [&] { QTest::mouseRelease(m_view, Qt::RightButton, {}, QPoint(10, 20)); },
       {record(517, 0, at)}},
      {"middle double click",
       [&] {
         QTest::mouseClick(m_view, Qt::MiddleButton, {}, QPoint(10, 20));
         // The second press is sent as a bare double click event, so it must give 521 in place of
         // another 519. The release after it is an ordinary 520.
         QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(10, 20),
                            m_view->mapToGlobal(QPointF(10, 20)), Qt::MiddleButton, Qt::MiddleButton,
                            Qt::NoModifier);
         QApplication::sendEvent(m_view, &second);
         QTest::mouseRelease(m_view, Qt::MiddleButton, {}, QPoint(10, 20));
       },
       {record(519, 16, at), record(520, 0, at), record(521, 16, at), record(520, 0, at)}},
      {"move", [&] { QTest::mouseMove(m_view, QPoint(300, 150)); }, {record(512, 0, (150 << 16) | 300)}},
      {"a key", [&] { QTest::keyClick(m_view, Qt::Key_A); }, {record(256, 0x41, 0), record(257, 0x41, 0)}},
      {"Tab, Esc and an arrow stay in the view",
       [&] {
         // Qt normally uses Tab to move the focus, which would also end the grab; here each key
         // has to give its down and up records instead.
         QTest::keyClick(m_view, Qt::Key_Tab);
         QTest::keyClick(m_view, Qt::Key_Escape);
         QTest::keyClick(m_view, Qt::Key_Left);
       },
       {record(256, 9, 0), record(257, 9, 0), record(256, 27, 0), record(257, 27, 0), record(256, 37, 0),
        record(257, 37, 0)}},
      {"Alt+Tab as system keys",
       // QTest presses and releases Alt around the Tab.
       [&] { QTest::keyClick(m_view, Qt::Key_Tab, Qt::AltModifier); },
       {record(260, 0x12, 0), record(260, 9, 0), record(261, 9, 0), record(261, 0x12, 0)}},
      {"keypad 7",
       [&] { QTest::keyClick(m_view, Qt::Key_7, Qt::KeypadModifier); },
       {record(256, 0x67, 0), record(257, 0x67, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole list is compared, so an extra record or a different order fails as well as a
    // missing one.
    EXPECT_EQ(Requests(c.action), c.records);
  }
  // The wheel: a step away from the user +120, towards -120, in the high word.
  const auto wheel = [&](int delta) {
    QWheelEvent event(QPointF(10, 20), m_view->mapToGlobal(QPointF(10, 20)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view, &event);
  };
  EXPECT_EQ(Requests([&] { wheel(120); }), QStringList{record(522, 120 << 16, at)});
  // -240 in 16 bits is 0xFF10, and in the high word 0xFF100000. The cast is needed because that
  // value does not fit a positive int.
  EXPECT_EQ(Requests([&] { wheel(-240); }), QStringList{record(522, static_cast<int>(0xFF100000u), at)});
}

TEST_F(AppShareViewTest, APressGivesTheFocusWithoutScrolling) {
  Start();
  // Far larger than the 400 x 300 box, so both scroll bars have room for the offsets set next.
  m_view->resize(1200, 900);
  m_box->horizontalScrollBar()->setValue(500);
  m_box->verticalScrollBar()->setValue(400);
  auto* before = new QPushButton(QStringLiteral("x"), m_box->viewport());
  before->setFocus();
  // With offsets 500 and 400 this point is at (200, 200) of the viewport, in plain sight, so the
  // press gives no cause to scroll.
  QTest::mousePress(m_view, Qt::LeftButton, {}, QPoint(700, 600));
  EXPECT_TRUE(m_view->hasFocus());
  EXPECT_EQ(m_box->horizontalScrollBar()->value(), 500);
  EXPECT_EQ(m_box->verticalScrollBar()->value(), 400);
  QTest::mouseRelease(m_view, Qt::LeftButton, {}, QPoint(700, 600));
}

// The host's replay: a share of the desktop on a 1920 x 1080 screen unless
// a case says otherwise.
class AppShareReplayTest : public ChatTest {
 protected:
  // Plays one record into the fake and returns the events as text. A refused record gives
  // "dropped", followed by whatever was injected all the same, so a record that moves the pointer
  // before it is refused does not pass as a plain "dropped".
  QString Replay(int msg, int wParam, int lParam) {
    TFadexAppShareControlData data;
    data.Msg = msg;
    data.WParam = wParam;
    data.LParam = lParam;
    // Only the events are reset; windows, displays and the active process set by a test last from
    // one replay to the next.
    fake.events.clear();
    const bool replayed = TAppShareView::ReplayControlData(data, m_app->AppShare(), fake);
    const QString events = fake.Describe();
    return replayed
               ? events
               : QStringLiteral("dropped") + (events.isEmpty() ? QString() : QStringLiteral(" ") + events);
  }
  // Packs a point as the viewer does: (100, 50) gives 50 * 65536 + 100 = 3276900. The shift is
  // done unsigned so that a large y cannot overflow a signed int.
  static int At(int x, int y) {
    return static_cast<int>((static_cast<uint32_t>(y) << 16) | static_cast<uint32_t>(x));
  }

  FakeInputInjector fake;
};

TEST_F(AppShareReplayTest, RecordsToInjectedEvents) {
  struct Case {
    int msg;
    int wParam;
    int lParam;
    const char* events;
  };
  // A mouse record moves the pointer first and then acts, with X button numbers: 1 left, 2 middle,
  // 3 right, 4 and 5 for the wheel. A double click record plays a full press and release. The
  // wheel gives one click of button 4 or 5 per 120: 0xFF88 is -120, one click, and 0xFF10 is -240,
  // two. Keys become X key symbols, and a code without one is dropped. The right and bottom limits
  // are exclusive: x 1919 is played, x 1920 is not.
  const Case cases[] = {
      {512, 0, At(100, 50), "move 100,50"},
      {513, 1, At(100, 50), "move 100,50; down 1"},
      {514, 0, At(101, 51), "move 101,51; up 1"},
      {515, 1, At(5, 6), "move 5,6; down 1; up 1"},
      {516, 2, At(7, 8), "move 7,8; down 3"},
      {517, 0, At(7, 8), "move 7,8; up 3"},
      {518, 2, At(7, 8), "move 7,8; down 3; up 3"},
      {519, 16, At(9, 9), "move 9,9; down 2"},
      {520, 0, At(9, 9), "move 9,9; up 2"},
      {521, 16, At(9, 9), "move 9,9; down 2; up 2"},
      {522, 120 << 16, At(1, 1), "move 1,1; down 4; up 4"},
      {522, 240 << 16, At(1, 1), "move 1,1; down 4; up 4; down 4; up 4"},
      {522, static_cast<int>(0xFF880000u), At(1, 1), "move 1,1; down 5; up 5"},
      {522, static_cast<int>(0xFF100000u), At(1, 1), "move 1,1; down 5; up 5; down 5; up 5"},
      {256, 0x41, 0, "key 0x61 down"},
      {257, 0x41, 0, "key 0x61 up"},
      {260, 0x12, 0, "key 0xffe9 down"},
      {261, 0x12, 0, "key 0xffe9 up"},
      {256, 0xFF, 0, "dropped"},
      {600, 0, At(1, 1), "dropped"},
      {0, 0, 0, "dropped"},
      // Outside the captured area.
      {512, 0, At(1920, 10), "dropped"},
      {513, 1, At(10, 1080), "dropped"},
      {512, 0, At(1919, 1079), "move 1919,1079"},
      {512, 0, -1, "dropped"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Replay(c.msg, c.wParam, c.lParam).toStdString(), c.events) << c.msg << " " << c.lParam;
  }
}

TEST_F(AppShareReplayTest, OnlyTheSharedProcessAndTheSharedDisplay) {
  TAppShareObject& share = m_app->AppShare();
  // The point (150, 150) lies in both windows and counts as that of process 4242, listed first.
  // The point (50, 50) lies only in the window of process 99 and is dropped.
  fake.windows = {{QRect(100, 100, 400, 300), 4242}, {QRect(0, 0, 1920, 1080), 99}};
  share.ProcessID = 4242;
  EXPECT_EQ(Replay(513, 1, At(150, 150)), QStringLiteral("move 150,150; down 1"));
  EXPECT_EQ(Replay(514, 0, At(50, 50)), QStringLiteral("dropped"));
  // A key has no point, so the active process decides whether it is played.
  fake.activeProcess = 99;
  EXPECT_EQ(Replay(256, 0x41, 0), QStringLiteral("dropped"));
  fake.activeProcess = 4242;
  EXPECT_EQ(Replay(256, 0x41, 0), QStringLiteral("key 0x61 down"));
  // The whole desktop shared: every point.
  share.ProcessID = 0;
  EXPECT_EQ(Replay(512, 0, At(50, 50)), QStringLiteral("move 50,50"));
  // The second monitor: its origin added, its size the limit.
  fake.displays[1] = QRect(1920, 0, 1280, 1024);
  share.ScreenIndex = 1;
  // The record's x 10 becomes 1920 + 10 = 1930.
  EXPECT_EQ(Replay(512, 0, At(10, 1000)), QStringLiteral("move 1930,1000"));
  // The limit is checked on the record's own coordinates: x 1300 is beyond the second monitor's
  // width of 1280, though the first monitor would have room for it.
  EXPECT_EQ(Replay(512, 0, At(1300, 10)), QStringLiteral("dropped"));
  // No display was set up under this index; the record is dropped and does not fall back to
  // another monitor.
  share.ScreenIndex = 2;
  EXPECT_EQ(Replay(512, 0, At(10, 10)), QStringLiteral("dropped"));
  // No X11 display: nothing.
  share.ScreenIndex = 0;
  fake.available = false;
  EXPECT_EQ(Replay(512, 0, At(10, 10)), QStringLiteral("dropped"));
}

// Goes through the replay service instead of the static call, since the service has to follow the
// state of the share. The test keeps a pointer to the same injector to read what was played.
TEST_F(AppShareReplayTest, RefusedCombinationsAndReleaseWhenTheGrantEnds) {
  auto injector = std::make_shared<FakeInputInjector>();
  m_services->Provide<IAppShareReplay>(std::make_shared<TAppShareReplay>(injector));
  TAppShareObject& share = m_app->AppShare();
  share.SetDeviceID(kDevice);
  share.SetSharing(true);
  share.SetControlGranted(true);
  IAppShareReplay* replay = m_services->Get<IAppShareReplay>();
  const auto play = [&](int msg, int wParam, int lParam) {
    TFadexAppShareControlData data;
    data.Msg = msg;
    data.WParam = wParam;
    data.LParam = lParam;
    replay->PlayControlData(data);
  };
  play(256, palvo::desktop::kVkControl, 0);
  play(260, palvo::desktop::kVkMenu, 0);
  // Ctrl and Alt are already held, so these two would complete Ctrl+Alt+F2, which switches the
  // console on Linux, and Ctrl+Alt+Backspace, which can end the X server. Neither may appear among
  // the events.
  play(260, palvo::desktop::kVkF1 + 1, 0);
  play(260, palvo::desktop::kVkBack, 0);
  play(513, 1, At(30, 40));
  EXPECT_EQ(injector->Describe(), QStringLiteral("key 0xffe3 down; key 0xffe9 down; move 30,40; down 1"));
  // Clears the list only; Ctrl, Alt and the left button are still down.
  injector->events.clear();
  // The host takes control back: what the controller held goes up.
  share.SetControlGranted(false);
  // Releases come only for what was really pressed: the refused F2 and Backspace get none.
  EXPECT_EQ(injector->Describe(), QStringLiteral("key 0xffe3 up; key 0xffe9 up; up 1"));
  EXPECT_FALSE(injector->HoldsAnything());
  // The end of the share does the same.
  share.SetControlGranted(true);
  play(256, 0x41, 0);
  injector->events.clear();
  // Control is still granted at this point, so the end of the share alone has to release the key.
  share.SetSharing(false);
  EXPECT_EQ(injector->Describe(), QStringLiteral("key 0x61 up"));
}

}  // namespace
}  // namespace quarv::chattest
