// Where the window puts a video: opened by hand as a table (the chair's
// video takes the huge area, a member's takes an empty one, the others go to
// the list, outside the standard layouts everything goes to the list), the
// double-click swap, the own camera at the end of entering; the chair's
// synchronised positions and lists as a table of cases, the position texts
// as a table, the floating rates on a second monitor; videos dropped on the
// window through synthesised drop events.

#include <QDropEvent>
#include <QMimeData>
#include <QScreen>
#include <algorithm>
#include <functional>
#include <memory>

#include "ConfTest.h"
#include "OffscreenScreens.h"
#include "quarv/ConfFloatVideoFrm.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfVideoFram.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/ConfVideoHugeFram.h"
#include "quarv/ConfVideoListFram.h"
#include "quarv/DragObject.h"
#include "quarv/FadexDevice.h"
#include "quarv/FadexMisc.h"
#include "quarv/UIQCmds.h"
#include "quarv/UIQMsgs.h"
#include "quarv/VideoView.h"

namespace quarv::conftest {
namespace {

class ConfPlacementTest : public ConfTest {
 protected:
  void SetUp() override {
    ConfTest::SetUp();
    AddDevice(bob, QStringLiteral("bob-cam1"));
    AddDevice(bob, QStringLiteral("bob-cam2"));
    AddDevice(carol, QStringLiteral("carol-cam"));
    AddDevice(carol, QStringLiteral("carol-cam2"));
    AddDevice(m_app->Me(), QStringLiteral("my-cam"));
  }

  static TFadexVideoDevice* AddDevice(TUser* user, const QString& id) {
    auto device = std::make_unique<TFadexVideoDevice>();
    device->id = id;
    device->desc = id;
    device->videotype = 1;
    return user->VideoDeviceIn().DeviceList().Add(std::move(device));
  }
  TFadexVideoDevice& Device(const QString& id) {
    TUser* user = nullptr;
    TFadexVideoDevice* device = nullptr;
    EXPECT_TRUE(m_app->AllUsers().FindVideoDevice(id, user, device)) << id.toStdString();
    return *device;
  }
  int64_t Owner(const QString& id) {
    TUser* user = nullptr;
    TFadexVideoDevice* device = nullptr;
    m_app->AllUsers().FindVideoDevice(id, user, device);
    return user->GetUserID();
  }
  // Opens as the member list does, by the bus.
  void Open(const QString& id) {
    TUIConfOpenUserVideoCmd command;
    command.UserID = Owner(id);
    command.VideoDevice = &Device(id);
    m_app->Bus().Send(command);
  }
  static QString Where(TConfMainForm* form, const QString& id) {
    TConfVideoFrame* cell = ConfVideoFrames().FindByDeviceID(id);
    if (cell == nullptr) return QStringLiteral("none");
    if (form->VideoHugeFrame()->FindCell() == cell) return QStringLiteral("huge");
    if (form->VideoListFrame()->ContainsCell(cell)) return QStringLiteral("list");
    return QStringLiteral("elsewhere");
  }
};

QString PosXml(int kind, int x = 0, int y = 0, int w = 0, int h = 0, bool inConfMonitor = true) {
  TFadexVideoPosition position;
  position.Position = kind;
  position.XRate = x;
  position.YRate = y;
  position.WidthRate = w;
  position.HeightRate = h;
  position.InConfMonitor = inConfMonitor;
  return position.SaveToXmlText(true);
}

TEST(ConfSyncPosition, TextsReadAsPositionsAndClamped) {
  struct Case {
    QString xml;
    bool ok;
    int kind;
    int xRate;
    int widthRate;
  } cases[] = {
      {QString(), true, 0, 0, 0},
      {PosXml(1), true, 1, 0, 0},
      {PosXml(5, 10, 20, 30, 40), true, 5, 10, 30},
      {PosXml(5, -5, 0, 250, 10), true, 5, 0, 100},
      {PosXml(7), false, 0, 0, 0},
      {PosXml(-1), false, 0, 0, 0},
      {QStringLiteral("<TFadexVideoPosition Position='x'/>"), false, 0, 0, 0},
      {QStringLiteral("<other Position='1'/>"), false, 0, 0, 0},
      {QStringLiteral("<TFadexVideoPosition Position='1'"), false, 0, 0, 0},
      {QStringLiteral("not xml at all"), false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TFadexVideoPosition position;
    EXPECT_EQ(ReadSyncPosition(c.xml, position), c.ok) << c.xml.toStdString();
    if (!c.ok) continue;
    EXPECT_EQ(position.Position, c.kind) << c.xml.toStdString();
    EXPECT_EQ(position.XRate, c.xRate) << c.xml.toStdString();
    EXPECT_EQ(position.WidthRate, c.widthRate) << c.xml.toStdString();
  }
}

TEST_F(ConfPlacementTest, VideosOpenedByHandGoWhereTheirOwnerBelongs) {
  struct Case {
    const char* name;
    int layout;
    QStringList opened;
    // Where each device ends, in the order opened.
    QStringList where;
  } cases[] = {
      {"a member's video takes the empty huge area, a second goes to the list",
       LayoutValue(cmleStandard),
       {QStringLiteral("carol-cam"), QStringLiteral("my-cam")},
       {QStringLiteral("huge"), QStringLiteral("list")}},
      {"a second video of the chair goes to the list",
       LayoutValue(cmleStandard),
       {QStringLiteral("bob-cam1"), QStringLiteral("bob-cam2")},
       {QStringLiteral("huge"), QStringLiteral("list")}},
      {"the chair's video takes the huge area from a member's",
       LayoutValue(cmleStandardFullScreen),
       {QStringLiteral("carol-cam"), QStringLiteral("bob-cam1")},
       {QStringLiteral("list"), QStringLiteral("huge")}},
      {"a video opened twice stays where it is",
       LayoutValue(cmleStandard),
       {QStringLiteral("carol-cam"), QStringLiteral("carol-cam")},
       {QStringLiteral("huge"), QStringLiteral("huge")}},
      {"outside the standard layouts everything goes to the list",
       LayoutValue(cmleVideoTile),
       {QStringLiteral("bob-cam1"), QStringLiteral("carol-cam")},
       {QStringLiteral("list"), QStringLiteral("list")}},
      {"the data layout too",
       LayoutValue(cmleDataOp),
       {QStringLiteral("bob-cam1")},
       {QStringLiteral("list")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TConfMainForm* form = OpenWindow(c.layout);
    ASSERT_NE(form, nullptr);
    for (const QString& id : c.opened) Open(id);
    QCoreApplication::processEvents();
    QStringList where;
    for (const QString& id : c.opened) where << Where(form, id);
    EXPECT_EQ(where, c.where);
    EXPECT_EQ(ConfVideoFrames().GetCount(),
              static_cast<int>(QSet<QString>(c.opened.begin(), c.opened.end()).size()));
    if (where.contains(QStringLiteral("huge"))) {
      EXPECT_EQ(form->HugeVideoFrame(), form->VideoHugeFrame()->FindCell());
      EXPECT_TRUE(form->VideoHugeFrame()->isVisible());
      EXPECT_EQ(form->VideoHugeFrame()->FindCell()->geometry(), form->VideoHugeFrame()->pnlClient->rect());
    }
    // A cell moved into the list is placed and shown there.
    for (const QString& id : c.opened) {
      TConfVideoFrame* cell = ConfVideoFrames().FindByDeviceID(id);
      EXPECT_TRUE(cell->isVisible()) << id.toStdString();
    }
    CloseAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ConfVideoFrames().GetCount(), 0);
  }
}

TEST_F(ConfPlacementTest, ADoubleClickSwapsAListVideoWithTheHugeOne) {
  TConfMainForm* form = OpenWindow();
  Open(QStringLiteral("carol-cam"));
  Open(QStringLiteral("carol-cam2"));
  Open(QStringLiteral("my-cam"));
  ASSERT_EQ(Where(form, QStringLiteral("carol-cam")), QStringLiteral("huge"));
  const auto click = [&](const QString& id) {
    TUIConfVideoDblClickCmd command;
    command.DeviceID = id;
    command.UserID = Owner(id);
    m_app->Bus().Send(command);
    QCoreApplication::processEvents();
  };
  click(QStringLiteral("my-cam"));
  EXPECT_EQ(Where(form, QStringLiteral("my-cam")), QStringLiteral("huge"));
  EXPECT_EQ(Where(form, QStringLiteral("carol-cam")), QStringLiteral("list"));
  TConfVideoFrame* carol = ConfVideoFrames().FindByDeviceID(QStringLiteral("carol-cam"));
  EXPECT_TRUE(carol->acSwitchVideoOrEnterFullScreen->isEnabled());
  // The list shows it where it gives it a place (the offscreen monitor's
  // strip may page it out).
  EXPECT_EQ(carol->isVisible(), !carol->TargetBounds.isEmpty());
  if (carol->isVisible()) EXPECT_EQ(carol->geometry(), carol->TargetBounds);
  // Paging to it shows it at a strip cell's size.
  while (form->VideoListFrame()->FirstVisible() != carol && form->VideoListFrame()->pnlPrev->isVisible())
    form->VideoListFrame()->PrevPage();
  EXPECT_TRUE(carol->isVisible());
  EXPECT_EQ(carol->geometry().size(),
            QSize(TConfVideoListFrame::kCellWidth, TConfVideoListFrame::kCellHeight));
  EXPECT_EQ(form->HugeVideoFrame(), ConfVideoFrames().FindByDeviceID(QStringLiteral("my-cam")));
  EXPECT_EQ(carol->QueryPositionKind(), cvpVideoList);
  EXPECT_EQ(ConfVideoFrames().FindByDeviceID(QStringLiteral("my-cam"))->QueryPositionKind(), cvpHuge);

  // A double click in the huge area does nothing.
  click(QStringLiteral("my-cam"));
  EXPECT_EQ(Where(form, QStringLiteral("my-cam")), QStringLiteral("huge"));
  EXPECT_EQ(Where(form, QStringLiteral("carol-cam")), QStringLiteral("list"));

  // Nor does one outside the standard layouts.
  SetLayout(LayoutValue(cmleDataOp));
  click(QStringLiteral("carol-cam2"));
  EXPECT_EQ(Where(form, QStringLiteral("carol-cam2")), QStringLiteral("list"));
}

TEST_F(ConfPlacementTest, ADroppedCellFloatsAtTheCursorAndAMemberVideoGoesToTheMixedVideo) {
  TConfMainForm* form = OpenWindow();
  Open(QStringLiteral("carol-cam"));
  Open(QStringLiteral("carol-cam2"));
  QCoreApplication::processEvents();
  ASSERT_EQ(Where(form, QStringLiteral("carol-cam2")), QStringLiteral("list"));
  TConfVideoFrame* listed = ConfVideoFrames().FindByDeviceID(QStringLiteral("carol-cam2"));
  QWidget* target = form->DropTarget();
  // A drop of the data as a drag brings it; what was dragged is the drag object's.
  const auto drop = [&](const QPoint& globalPos, const QString& format) {
    QMimeData data;
    data.setData(format, QByteArrayLiteral("picture"));
    // The drop goes where the drag entered, as Qt delivers it.
    const QPoint at = target->mapFromGlobal(globalPos);
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent event(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
    QCoreApplication::processEvents();
    return event.isAccepted();
  };
  TDragObject& drag = m_app->DragObject();
  drag.DragData = listed;
  const QPoint offset(TConfMainForm::kDropCursorOffset, TConfMainForm::kDropCursorOffset);

  // Inside the list it stays; other data is not taken.
  EXPECT_TRUE(drop(form->pnlVideoList->mapToGlobal(form->pnlVideoList->rect().center()),
                   TDragObject::kVideoPictureMimeType));
  EXPECT_FALSE(listed->Floating());
  const QPoint huge = form->VideoHugeFrame()->mapToGlobal(form->VideoHugeFrame()->rect().center());
  EXPECT_FALSE(drop(huge, QStringLiteral("text/plain")));
  EXPECT_FALSE(listed->Floating());

  // Outside the list it floats at its size, its corner up and left of the cursor.
  const QSize size = listed->size();
  EXPECT_TRUE(drop(huge, TDragObject::kVideoPictureMimeType));
  ASSERT_TRUE(listed->Floating());
  ASSERT_NE(listed->FloatingWindow(), nullptr);
  EXPECT_EQ(listed->FloatingWindow()->pos(), huge - offset);
  EXPECT_EQ(listed->FloatingWindow()->size(), size);
  EXPECT_FALSE(form->VideoListFrame()->ContainsCell(listed));
  // Floating, it moves with the next drop.
  EXPECT_TRUE(drop(huge + QPoint(40, 30), TDragObject::kVideoPictureMimeType));
  EXPECT_EQ(listed->FloatingWindow()->pos(), huge + QPoint(40, 30) - offset);

  // A member video goes to the mixed video under the cursor, to no other cell.
  drag.DragData = nullptr;
  drag.UserID = kCarolId;
  drag.DeviceID = QStringLiteral("carol-cam");
  TFadexVideoDevice* mixer = AddDevice(bob, QStringLiteral("bob-mix"));
  mixer->videotype = TVideoView::kMixedVideo;
  TConfVideoFrame* huger = form->VideoHugeFrame()->FindCell();
  ASSERT_NE(huger, nullptr);
  EXPECT_EQ(form->DropVideo(huge), nullptr);
  Open(QStringLiteral("bob-mix"));
  QCoreApplication::processEvents();
  TConfVideoFrame* mixed = ConfVideoFrames().FindByDeviceID(QStringLiteral("bob-mix"));
  ASSERT_NE(mixed, nullptr);
  ASSERT_EQ(mixed->VideoType(), TVideoView::kMixedVideo);
  // Into the huge area, where it shows whatever the list pages.
  TUIConfVideoDblClickCmd swap;
  swap.DeviceID = QStringLiteral("bob-mix");
  swap.UserID = kBobId;
  m_app->Bus().Send(swap);
  QCoreApplication::processEvents();
  ASSERT_EQ(form->VideoHugeFrame()->FindCell(), mixed);
  // Near its corner: carol's floating window covers its middle.
  const QPoint onMixed = mixed->mapToGlobal(QPoint(10, 10));
  EXPECT_EQ(form->DropVideo(onMixed), mixed);
  EXPECT_TRUE(drop(onMixed, TDragObject::kUserVideoMimeType));
  // Without a dragged device nothing is handed over.
  drag.DeviceID.clear();
  EXPECT_EQ(form->DropVideo(onMixed), nullptr);
  drag.UserID = 0;
}

TEST_F(ConfPlacementTest, MyCameraOpensInTheHugeAreaWhenEnteringEnds) {
  struct Case {
    int syncMode;
    bool camera;
    QString where;
  } cases[] = {
      {0, true, QStringLiteral("huge")},
      {1, true, QStringLiteral("none")},
      {0, false, QStringLiteral("none")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.syncMode * 10 + int(c.camera));
    Device(QStringLiteral("my-cam")).inuse = c.camera ? 1 : 0;
    TConfMainForm* form = OpenWindow(LayoutValue(cmleStandard), kBobId, c.syncMode);
    EXPECT_EQ(Where(form, QStringLiteral("my-cam")), QStringLiteral("none"));
    TConfEnterConfEndMsg end;
    end.ConfID = kConfId;
    m_app->Bus().Send(end);
    QCoreApplication::processEvents();
    EXPECT_EQ(Where(form, QStringLiteral("my-cam")), c.where);
    CloseAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ConfPlacementTest, TheChairsPositionsAndListsPlaceTheMembersVideos) {
  // Bob is the chair; I am a member.
  const auto position = [&](const QString& id, const QString& xml) {
    TConfSyncVideoPosToPCChangedMsg msg;
    msg.DstUserID = Owner(id);
    msg.DeviceID = id;
    msg.PositionXml = xml;
    m_app->Bus().Send(msg);
    QCoreApplication::processEvents();
  };
  const auto list = [&](const QList<std::pair<QString, QString>>& items) {
    TFadexSyncVideoList videos;
    for (const auto& [id, xml] : items) {
      auto item = std::make_unique<TFadexSyncVideo>();
      item->DstDeviceID = id;
      item->DstUserID = Owner(id);
      item->Pos = xml;
      videos.Add(std::move(item));
    }
    TConfSyncVideoToPCOpenedMsg msg;
    const QByteArray data = videos.SaveToXmlUtf8(true);
    msg.SetData(data.constData(), data.size());
    int after = 0;
    QObject owner;
    m_app->Bus().AddListener<TUIConfAfterSyncVideosMsg>(&owner, [&](TUIConfAfterSyncVideosMsg&) { ++after; });
    m_app->Bus().Send(msg);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return after;
  };
  const QString carolCam = QStringLiteral("carol-cam");
  const QString bobCam = QStringLiteral("bob-cam1");
  TConfMainForm* form = OpenWindow(LayoutValue(cmleStandard), kBobId, 1);

  // Not open: position 1 puts it into the huge area, marked synchronised.
  position(carolCam, PosXml(cvpHuge));
  EXPECT_EQ(Where(form, carolCam), QStringLiteral("huge"));
  TConfVideoFrame* carol = ConfVideoFrames().FindByDeviceID(carolCam);
  EXPECT_TRUE(carol->VideoSyncToPC());
  // The same position again moves nothing.
  position(carolCam, PosXml(cvpHuge));
  EXPECT_EQ(Where(form, carolCam), QStringLiteral("huge"));
  EXPECT_EQ(ConfVideoFrames().FindByDeviceID(carolCam), carol);
  // Position 3 takes it to the list, 1 brings it back; 2 full screen, then 0 leaves full screen.
  position(carolCam, PosXml(cvpVideoList));
  EXPECT_EQ(Where(form, carolCam), QStringLiteral("list"));
  EXPECT_EQ(form->HugeVideoFrame(), nullptr);
  position(carolCam, PosXml(cvpHugeFullScreen));
  EXPECT_EQ(Where(form, carolCam), QStringLiteral("huge"));
  EXPECT_TRUE(carol->FullScreen());
  position(carolCam, PosXml(cvpNone));
  EXPECT_FALSE(carol->FullScreen());
  EXPECT_EQ(Where(form, carolCam), QStringLiteral("huge"));
  // Position 0 for a video not open adds it to the list.
  position(bobCam, PosXml(cvpNone));
  EXPECT_EQ(Where(form, bobCam), QStringLiteral("list"));
  // A text that is not a position leaves the video where it is.
  position(bobCam, QStringLiteral("<TFadexVideoPosition Position='9'/>"));
  EXPECT_EQ(Where(form, bobCam), QStringLiteral("list"));
  // Floating at the rates, then the same kind again only moves the window.
  position(bobCam, PosXml(cvpFloating, 10, 20, 50, 40));
  TConfVideoFrame* bobCell = ConfVideoFrames().FindByDeviceID(bobCam);
  ASSERT_TRUE(bobCell->Floating());
  const QRect monitor = TQuarvVclfn::MonitorOf(form)->geometry();
  const auto rated = [&](int x, int y, int w, int h) {
    return QRect(monitor.left() + qRound(monitor.width() * x / 100.0),
                 monitor.top() + qRound(monitor.height() * y / 100.0), qRound(monitor.width() * w / 100.0),
                 qRound(monitor.height() * h / 100.0));
  };
  EXPECT_EQ(bobCell->FloatingWindow()->geometry(), rated(10, 20, 50, 40));
  position(bobCam, PosXml(cvpFloating, 30, 30, 40, 40));
  EXPECT_EQ(bobCell->FloatingWindow()->geometry(), rated(30, 30, 40, 40));
  // Back to the list from floating.
  position(bobCam, PosXml(cvpVideoList));
  EXPECT_FALSE(bobCell->Floating());
  EXPECT_EQ(Where(form, bobCam), QStringLiteral("list"));

  // A list: carol's cell stays; carol's second camera is not open, so the
  // first cell still carrying the reuse mark (bob's) is re-bound to it, and
  // bob's camera, no longer named, has no cell left.
  EXPECT_EQ(list({{carolCam, PosXml(cvpHuge)}, {QStringLiteral("carol-cam2"), PosXml(cvpVideoList)}}), 1);
  EXPECT_EQ(ConfVideoFrames().FindByDeviceID(bobCam), nullptr);
  // The mark let bob's cell show carol's second camera instead of a new cell.
  EXPECT_EQ(ConfVideoFrames().FindByDeviceID(QStringLiteral("carol-cam2")), bobCell);
  EXPECT_EQ(ConfVideoFrames().GetCount(), 2);
  EXPECT_EQ(ConfVideoFrames().GetItem(0), carol);
  EXPECT_FALSE(carol->ReuseMark);
  // A list that no longer names a video closes it.
  EXPECT_EQ(list({{QStringLiteral("carol-cam2"), PosXml(cvpVideoList)}}), 1);
  EXPECT_EQ(ConfVideoFrames().FindByDeviceID(carolCam), nullptr);
  EXPECT_EQ(ConfVideoFrames().GetCount(), 1);
  EXPECT_EQ(form->HugeVideoFrame(), nullptr);
  EXPECT_FALSE(m_app->Conf().IsVideoFrameListLocked());
}

// The chair's floating rates on two monitors (Qt's offscreen platform): a
// position that names the other monitor floats the video there at its rates,
// one that names the conference's monitor on the window's own, and rates
// that would leave the monitor keep the window inside it.
TEST(ConfPlacementScreens, FloatingRatesOnTheMonitorThePositionNames) {
  palvotest::EnsureQtApp();
  EXPECT_EQ(
      palvotest::RunOnOffscreenScreens(
          R"([{"name": "left", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "dpr": 1},
              {"name": "right", "x": 1024, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "dpr": 1}])",
          QStringLiteral("PALVO_CONF_PLACEMENT_SCREENS_CHILD"),
          QStringLiteral("ConfPlacementScreensChild.*")),
      "");
}

// The child of the test above; skipped unless started by it.
class ConfPlacementScreensChild : public ConfPlacementTest {};

TEST_F(ConfPlacementScreensChild, FloatsAtTheRatesOfTheNamedMonitor) {
  if (qEnvironmentVariableIsEmpty("PALVO_CONF_PLACEMENT_SCREENS_CHILD"))
    GTEST_SKIP() << "started by FloatingRatesOnTheMonitorThePositionNames only";
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2);
  const QString bobCam = QStringLiteral("bob-cam1");
  TConfMainForm* form = OpenWindow(LayoutValue(cmleStandard), kBobId, 1);
  ASSERT_EQ(TQuarvVclfn::MonitorOf(form), screens.at(0));
  const auto position = [&](const QString& xml) {
    TConfSyncVideoPosToPCChangedMsg msg;
    msg.DstUserID = Owner(bobCam);
    msg.DeviceID = bobCam;
    msg.PositionXml = xml;
    m_app->Bus().Send(msg);
    QCoreApplication::processEvents();
  };
  const auto rated = [](const QRect& monitor, int x, int y, int w, int h) {
    return QRect(monitor.left() + qRound(monitor.width() * x / 100.0),
                 monitor.top() + qRound(monitor.height() * y / 100.0), qRound(monitor.width() * w / 100.0),
                 qRound(monitor.height() * h / 100.0));
  };
  struct Case {
    bool inConfMonitor;
    int x, y, w, h;
    QRect expected;
  } cases[] = {
      {false, 10, 20, 50, 40, rated(screens.at(1)->geometry(), 10, 20, 50, 40)},
      {true, 10, 20, 50, 40, rated(screens.at(0)->geometry(), 10, 20, 50, 40)},
      // 90 % across with half the width: kept inside the right monitor.
      {false, 90, 80, 50, 40, QRect(1024 + 1280 - 640, 800 - 320, 640, 320)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x * 10 + int(c.inConfMonitor));
    position(PosXml(cvpFloating, c.x, c.y, c.w, c.h, c.inConfMonitor));
    TConfVideoFrame* cell = ConfVideoFrames().FindByDeviceID(bobCam);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->Floating());
    EXPECT_EQ(cell->FloatingWindow()->geometry(), c.expected);
  }
}

// The chair's moves and swaps of synchronised videos send the lists again,
// each video at its new place; a member and a chair outside manual sync
// send nothing.
TEST_F(ConfPlacementTest, TheChairsMovesAndSwapsSendTheSynchronisedListsAgain) {
  const QString carolCam = QStringLiteral("carol-cam");
  const QString carolCam2 = QStringLiteral("carol-cam2");
  const QString myCam = QStringLiteral("my-cam");
  // The lists sent, each as "device:kind" in list order.
  const auto lists = [&](const std::function<void()>& action) {
    QStringList sent;
    for (const QString& line : appcoretest::RequestTexts(Recorder(), action, {"ConfOpenSyncVideo"})) {
      if (!line.startsWith(QStringLiteral("ConfOpenSyncVideo("))) continue;
      TFadexSyncVideoList list;
      list.LoadFromXmlText(line.section(QLatin1Char('|'), 1).chopped(1));
      QStringList items;
      for (int i = 0; i < list.GetCount(); ++i) {
        TFadexVideoPosition position;
        EXPECT_TRUE(ReadSyncPosition(list.GetItem(i)->Pos, position));
        items << QStringLiteral("%1:%2").arg(list.GetItem(i)->DstDeviceID).arg(position.Position);
      }
      sent << items.join(QLatin1Char(' '));
    }
    return sent;
  };
  const auto click = [&](const QString& id) {
    return lists([&] {
      TUIConfVideoDblClickCmd command;
      command.DeviceID = id;
      command.UserID = Owner(id);
      m_app->Bus().Send(command);
      QCoreApplication::processEvents();
    });
  };
  struct Case {
    const char* name;
    int64_t chair;
    int syncMode;
    bool sends;
  } cases[] = {
      {"the chair in manual sync", kMyId, 1, true},
      {"a member", kBobId, 1, false},
      {"the chair without synchronisation", kMyId, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TConfMainForm* form = OpenWindow(LayoutValue(cmleStandard), c.chair, c.syncMode);
    Open(carolCam);
    Open(carolCam2);
    QCoreApplication::processEvents();
    ASSERT_EQ(Where(form, carolCam), QStringLiteral("huge"));
    TConfVideoFrame* carol = ConfVideoFrames().FindByDeviceID(carolCam);
    carol->SetVideoSyncToPC(true);
    const auto expect = [&](const QStringList& sent) { return c.sends ? sent : QStringList(); };

    // My camera opened by hand takes the huge area (I am the chair or carol
    // stays): the synchronised video it pushed out goes again at its new place.
    const QStringList opened = lists([&] {
      Open(myCam);
      QCoreApplication::processEvents();
    });
    if (c.chair == kMyId) {
      EXPECT_EQ(Where(form, carolCam), QStringLiteral("list"));
      EXPECT_EQ(opened, expect({QStringLiteral("carol-cam:3")}));
      // Swapped back into the huge area: the list again, carol's camera huge.
      EXPECT_EQ(click(carolCam), expect({QStringLiteral("carol-cam:1")}));
    } else {
      EXPECT_EQ(opened, QStringList());
    }
    ASSERT_EQ(Where(form, carolCam), QStringLiteral("huge"));
    // A swap that takes it out of the huge area sends it too; a swap of two
    // unsynchronised videos sends nothing.
    EXPECT_EQ(click(carolCam2), expect({QStringLiteral("carol-cam:3")}));
    EXPECT_EQ(Where(form, carolCam2), QStringLiteral("huge"));
    if (c.chair == kMyId) EXPECT_EQ(click(myCam), QStringList());
    // Both synchronised: the lists go for each, with both at their new places.
    TConfVideoFrame* huge = form->VideoHugeFrame()->FindCell();
    ASSERT_NE(huge, nullptr);
    huge->SetVideoSyncToPC(true);
    const QString hugeCam = huge->DeviceID();
    const QStringList both = click(carolCam);
    if (c.sends) {
      const QString after = QStringLiteral("carol-cam:1 %1:3").arg(hugeCam);
      ASSERT_EQ(both.size(), 2);
      QStringList order = both[0].split(QLatin1Char(' '));
      std::sort(order.begin(), order.end());
      QStringList wanted = after.split(QLatin1Char(' '));
      std::sort(wanted.begin(), wanted.end());
      EXPECT_EQ(order, wanted);
      EXPECT_EQ(both[1], both[0]);
    } else {
      EXPECT_EQ(both, QStringList());
    }
    CloseAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ConfPlacementTest, TheChairIgnoresSynchronisedLists) {
  TConfMainForm* form = OpenWindow(LayoutValue(cmleStandard), kMyId, 1);
  Open(QStringLiteral("carol-cam"));
  TFadexSyncVideoList videos;
  auto item = std::make_unique<TFadexSyncVideo>();
  item->DstDeviceID = QStringLiteral("bob-cam1");
  item->Pos = PosXml(cvpHuge);
  videos.Add(std::move(item));
  TConfSyncVideoToPCOpenedMsg msg;
  const QByteArray data = videos.SaveToXmlUtf8(true);
  msg.SetData(data.constData(), data.size());
  m_app->Bus().Send(msg);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Where(form, QStringLiteral("carol-cam")), QStringLiteral("huge"));
  EXPECT_EQ(Where(form, QStringLiteral("bob-cam1")), QStringLiteral("none"));
}

}  // namespace
}  // namespace quarv::conftest
