// The video list and the huge-video area: the strip's capacity, pages and
// paging buttons, frozen paged-out cells, arrangements that move nothing,
// the tile and voice-activation geometry, the welcome control, position
// answers, docking, the keyboard, the list lock, screenshots.

#include <QKeyEvent>
#include <memory>
#include <set>

#include "ConfTest.h"
#include "quarv/AudioMsgs.h"
#include "quarv/ConfOpenNewVideoFram.h"
#include "quarv/ConfVideoFram.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/ConfVideoHugeFram.h"
#include "quarv/ConfVideoListFram.h"
#include "quarv/ConfWelcomeControl.h"
#include "quarv/FadexDevice.h"
#include "quarv/UIQCmds.h"
#include "quarv/VideoView.h"

namespace quarv::conftest {
namespace {

// Counts the hides of the widgets it watches: a cell is hidden only to move.
class THideCounter : public QObject {
 public:
  // Returns false so that the watched widget still receives its events and behaves as it would
  // without the counter.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) ++hides;
    return false;
  }
  int hides = 0;
};

// Gives each test a conference chaired by bob, strip mode, and sixteen cameras on bob. The local
// user is not the chair unless a test changes ChairUserID. Tests create the list or the huge area
// themselves, and the QPointers become null if one is deleted early.
class ConfVideoAreasTest : public ConfTest {
 protected:
  void SetUp() override {
    ConfTest::SetUp();
    m_conf = std::make_unique<TConf>();
    m_conf->ConfID = kConfId;
    m_conf->ChairUserID = kBobId;
    m_conf->Subject = kSubject;
    m_app->Conf().SetConf(m_conf.get());
    m_app->Conf().VideoTileMode = 0;
    // Sixteen cameras are enough for the largest arrangement, the sixteen-tile screenshot.
    for (int i = 0; i < 16; ++i) {
      auto device = std::make_unique<TFadexVideoDevice>();
      device->id = QStringLiteral("bob-cam%1").arg(i);
      device->desc = QStringLiteral("Cam%1").arg(i);
      device->videotype = 1;
      bob->VideoDeviceIn().DeviceList().Add(std::move(device));
    }
  }

  void TearDown() override {
    // The areas go first, while the conference and the registry still exist; deleting a null
    // pointer is harmless for tests that made only one. The conference object is given up below
    // before m_conf frees it, since SetConf received a raw pointer.
    delete m_list;
    delete m_huge;
    ConfVideoFrames().CloseAll();
    QCoreApplication::processEvents();
    m_app->Conf().VideoTileMode = 0;
    m_app->Conf().SetConf(nullptr);
    ConfTest::TearDown();
  }

  const TFadexVideoDevice& Device(int i) { return *bob->VideoDeviceIn().DeviceList().GetItem(i); }

  // A list whose panel is width x height.
  TConfVideoListFrame* NewList(int width, int height = 150) {
    m_list = CreateFrame<TConfVideoListFrame>(nullptr);
    m_list->resize(width, height);
    m_list->show();
    // The panel may be smaller than the frame around it. The first resize shows by how much, and
    // this one adds that difference so the panel itself gets the requested size.
    m_list->resize(width + (width - m_list->pnlVideos->width()),
                   height + (height - m_list->pnlVideos->height()));
    EXPECT_EQ(m_list->pnlVideos->size(), QSize(width, height));
    return m_list;
  }
  QList<TConfVideoFrame*> AddVideos(int count) {
    QList<TConfVideoFrame*> cells;
    // The position in the returned list equals the camera number, and every cell belongs to bob.
    for (int i = 0; i < count; ++i) cells << m_list->AddVideo(Device(i), false, kBobId);
    return cells;
  }
  int FirstIndex() const { return static_cast<int>(m_list->CollectCells().indexOf(m_list->FirstVisible())); }

  std::unique_ptr<TConf> m_conf;
  QPointer<TConfVideoListFrame> m_list;
  QPointer<TConfVideoHugeFrame> m_huge;
};

TEST_F(ConfVideoAreasTest, PageCapacityCountsTheCellsThatFitTheRoom) {
  // The rooms lie on both sides of each step: n cells need 150n + 50(n - 1) pixels, so 349 holds
  // one and 350 holds two. At 19950 exactly 100 cells fit, and 100000 shows that the count stops
  // there.
  struct Case {
    int room;
    int capacity;
  } cases[] = {
      {149, 0}, {150, 1}, {349, 1}, {350, 2},     {549, 2},      {550, 3},
      {640, 3}, {749, 3}, {750, 4}, {19950, 100}, {100000, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TConfVideoListFrame::PageCapacityFor(c.room), c.capacity) << "room " << c.room;
  // A 700-pixel strip with its two 30-pixel buttons has room for 640.
  EXPECT_EQ(NewList(700)->PageCapacity(), 3);
}

// Follows one strip of five cells, four videos and the new-video cell, from its last page to its
// first. The capacity is 3, so the page can start at 0, 1 or 2.
TEST_F(ConfVideoAreasTest, TheStripCentresWhatFitsAndPagesTheRest) {
  NewList(700, 150);
  // Only the new-video cell: centred.
  EXPECT_EQ(m_list->NewVideoCell->geometry(), QRect((700 - 150) / 2, (150 - 113) / 2, 150, 113));
  EXPECT_TRUE(m_list->NewVideoCell->isVisible());
  EXPECT_FALSE(m_list->Welcome->isVisible());

  const QList<TConfVideoFrame*> cells = AddVideos(4);
  // The last page holds the third and fourth videos and the new-video cell.
  EXPECT_EQ(FirstIndex(), 2);
  EXPECT_TRUE(m_list->pnlPrev->isVisible());
  EXPECT_FALSE(m_list->pnlNext->isVisible());
  // Three cells take 550 of the 700 pixels, so the page starts at x = 75 and its cells follow at
  // 275 and 475.
  const int x0 = (700 - 550) / 2;
  const int top = (150 - 113) / 2;
  // Paged-out cells have no place and stay hidden.
  EXPECT_TRUE(cells[0]->TargetBounds.isEmpty());
  EXPECT_TRUE(cells[0]->isHidden());
  EXPECT_TRUE(cells[1]->isHidden());
  EXPECT_EQ(cells[2]->geometry(), QRect(x0, top, 150, 113));
  EXPECT_EQ(cells[3]->geometry(), QRect(x0 + 200, top, 150, 113));
  EXPECT_EQ(m_list->NewVideoCell->geometry(), QRect(x0 + 400, top, 150, 113));
  EXPECT_EQ(cells[2]->TargetBounds, cells[2]->geometry());
  // Paged-out cells stop their video.
  EXPECT_TRUE(cells[0]->VideoFrozen());
  // Freezing does more than set a flag: the view is closed, while that of a cell on the page stays
  // open.
  EXPECT_FALSE(cells[0]->VideoView()->Opened());
  EXPECT_FALSE(cells[2]->VideoFrozen());
  EXPECT_TRUE(cells[2]->VideoView()->Opened());

  // Next on the last page changes nothing.
  m_list->btnNext->click();
  EXPECT_EQ(FirstIndex(), 2);
  m_list->btnPrev->click();
  EXPECT_EQ(FirstIndex(), 1);
  EXPECT_TRUE(m_list->pnlNext->isVisible());
  EXPECT_EQ(cells[1]->geometry(), QRect(x0, top, 150, 113));
  EXPECT_TRUE(m_list->NewVideoCell->isHidden());
  EXPECT_TRUE(cells[1]->isVisible());
  // The cell back on the page opens its video again; the one that left stops.
  QStringList requests =
      appcoretest::RequestTexts(Recorder(), [&] { m_clock.Advance(TConfVideoFrame::kResumeVideoMs); },
                                {"VideoOpenDevice", "VideoCloseDevice"});
  // The cell pushed off this page was the new-video cell, which has no camera, so a single request
  // is expected, for cells[1].
  EXPECT_EQ(requests.size(), 1) << requests.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(cells[1]->VideoView()->Opened());
  EXPECT_FALSE(cells[1]->VideoFrozen());
  EXPECT_TRUE(cells[0]->VideoFrozen());

  m_list->btnPrev->click();
  EXPECT_EQ(FirstIndex(), 0);
  EXPECT_FALSE(m_list->pnlPrev->isVisible());
  // Prev on the first page changes nothing and moves no cell.
  THideCounter counter;
  // Installed only now, so the hides caused by the paging above are not counted. Qt drops the
  // filter when the counter is destroyed, although the cells live on.
  for (QWidget* cell : m_list->CollectCells()) cell->installEventFilter(&counter);
  QList<QRect> before;
  for (QWidget* cell : m_list->CollectCells()) before << cell->geometry();
  m_list->btnPrev->click();
  // PrevPage does not arrange when it is already at the first cell, so the arrangement is called
  // directly to show that repeating it hides nothing.
  m_list->DoAdjustVideoPosition();
  QList<QRect> after;
  for (QWidget* cell : m_list->CollectCells()) after << cell->geometry();
  EXPECT_EQ(FirstIndex(), 0);
  EXPECT_EQ(after, before);
  EXPECT_EQ(counter.hides, 0);
}

// Four videos start the page at index 2. Left goes to 1, then 0, and a third Left stays at 0;
// Right returns to 1.
TEST_F(ConfVideoAreasTest, LeftAndRightPageLikeTheButtons) {
  NewList(700, 150);
  AddVideos(4);
  m_list->setFocus();
  QTest::keyClick(m_list, Qt::Key_Left);
  EXPECT_EQ(FirstIndex(), 1);
  QTest::keyClick(m_list, Qt::Key_Left);
  QTest::keyClick(m_list, Qt::Key_Left);
  EXPECT_EQ(FirstIndex(), 0);
  QTest::keyClick(m_list, Qt::Key_Right);
  EXPECT_EQ(FirstIndex(), 1);
  // A key on a focused paging button reaches the list too.
  m_list->btnNext->setFocus();
  QTest::keyClick(m_list->btnNext, Qt::Key_Right);
  // The key went to the button, so reaching 2 shows that the event filter handed it to the list.
  EXPECT_EQ(FirstIndex(), 2);
  EXPECT_EQ(m_list->btnPrev->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
}

TEST_F(ConfVideoAreasTest, TheGridKeepsTheCellRatioInItsSlots) {
  struct Case {
    int count;
    int cols;
    int rows;
  } cases[] = {{1, 1, 1}, {2, 2, 1}, {3, 2, 2}, {5, 3, 2}, {7, 3, 3}, {10, 4, 3}, {16, 4, 4}};
  const QSize area(900, 600);
  for (const Case& c : cases) {
    const QList<QRect> bounds = TConfVideoListFrame::GridBounds(c.count, area);
    ASSERT_EQ(bounds.size(), c.count);
    std::set<int> xs;
    std::set<int> ys;
    for (const QRect& rect : bounds) {
      xs.insert(rect.x());
      ys.insert(rect.y());
      // Every cell in a grid has the same size, which lets the checks below use the first one
      // alone.
      EXPECT_EQ(rect.size(), bounds[0].size());
    }
    const QSize slot(area.width() / c.cols, area.height() / c.rows);
    const QSize cell = bounds[0].size();
    EXPECT_EQ(static_cast<int>(ys.size()), c.rows) << c.count;
    EXPECT_EQ(static_cast<int>(std::min<size_t>(xs.size(), c.cols)), c.cols) << c.count;
    // Fits its slot, fills it one way, keeps 150:113.
    EXPECT_TRUE(cell.width() <= slot.width() && cell.height() <= slot.height()) << c.count;
    EXPECT_TRUE(cell.width() == slot.width() || cell.height() == slot.height()) << c.count;
    // The tolerance allows for sizes cut to whole pixels.
    EXPECT_NEAR(double(cell.width()) / cell.height(), 150.0 / 113.0, 0.01) << c.count;
    // Centred.
    EXPECT_EQ(bounds[0].x(), (area.width() - c.cols * cell.width()) / 2) << c.count;
    EXPECT_EQ(bounds[0].y(), (area.height() - c.rows * cell.height()) / 2) << c.count;
  }
  // No videos give no rectangles, and no division by a grid without cells.
  EXPECT_TRUE(TConfVideoListFrame::GridBounds(0, area).isEmpty());
}

TEST_F(ConfVideoAreasTest, VoiceActivationGivesTheSpeakerThreeQuarters) {
  // One video fills the panel.
  EXPECT_EQ(TConfVideoListFrame::VoiceActivationBounds(1, QSize(800, 600)),
            QList<QRect>{QRect(0, 0, 800, 600)});
  // Two: the first takes 75 %, rounded half to even.
  struct Case {
    int width;
    int speaker;
  } cases[] = {{800, 600}, {802, 602}, {798, 598}, {801, 601}};
  for (const Case& c : cases) {
    const QList<QRect> bounds = TConfVideoListFrame::VoiceActivationBounds(2, QSize(c.width, 600));
    ASSERT_EQ(bounds.size(), 2);
    EXPECT_EQ(bounds[0], QRect(0, 0, c.speaker, 600)) << c.width;
    EXPECT_EQ(bounds[1].x(), c.speaker) << c.width;
  }
  // Four: the other three take the side column in the largest 4:3 pictures.
  EXPECT_EQ(TConfVideoListFrame::VoiceActivationBounds(4, QSize(800, 600)),
            (QList<QRect>{QRect(0, 0, 600, 600), QRect(600, 0, 200, 150), QRect(600, 150, 200, 150),
                          QRect(600, 300, 200, 150)}));
  // A wide side area: two rows beat one (three columns of 4:3 would be smaller).
  const QList<QRect> wide = TConfVideoListFrame::VoiceActivationBounds(5, QSize(1600, 300));
  EXPECT_EQ(wide[1], QRect(1200, 0, 200, 150));
  // The side area is 400x300 and starts at x = 1200. With two columns, the third of the four small
  // pictures, wide[3], is the first in the second row.
  EXPECT_EQ(wide[3], QRect(1200, 150, 200, 150));
}

TEST_F(ConfVideoAreasTest, TileModeArrangesTheCellsAndShowsTheWelcomeWhenEmpty) {
  // Set before the list is created, because the constructor already arranges according to the
  // mode.
  m_app->Conf().VideoTileMode = 1;
  NewList(900, 600);
  EXPECT_TRUE(m_list->Welcome->isVisible());
  EXPECT_FALSE(m_list->NewVideoCell->isVisible());
  const QList<TConfVideoFrame*> cells = AddVideos(5);
  EXPECT_FALSE(m_list->Welcome->isVisible());
  const QList<QRect> grid = TConfVideoListFrame::GridBounds(5, QSize(900, 600));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(cells[i]->geometry(), grid[i]);
    EXPECT_TRUE(cells[i]->isVisible());
    EXPECT_FALSE(cells[i]->VideoFrozen());
  }
  EXPECT_FALSE(m_list->NewVideoCell->isVisible());
  EXPECT_FALSE(m_list->pnlPrev->isVisible());
  EXPECT_FALSE(m_list->pnlNext->isVisible());

  // Voice activation puts SpeakerID's cell first.
  m_conf->VoiceActivation = true;
  TUser* speaker = carol;
  auto device = std::make_unique<TFadexVideoDevice>();
  device->id = QStringLiteral("carol-cam");
  device->videotype = 1;
  TFadexVideoDevice* carolCam = speaker->VideoDeviceIn().DeviceList().Add(std::move(device));
  // carol's cell is added last, so it can stand in the first place only by being moved there for
  // the speaker.
  TConfVideoFrame* carolCell = m_list->AddVideo(*carolCam, false, kCarolId);
  m_list->SpeakerID = kCarolId;
  // Setting SpeakerID alone rearranges nothing, so the test asks for it.
  m_list->DoAdjustVideoPosition();
  const QList<QRect> voice = TConfVideoListFrame::VoiceActivationBounds(6, QSize(900, 600));
  EXPECT_EQ(carolCell->geometry(), voice[0]);
  // The cells that stood before the speaker keep their order and move back by one place.
  EXPECT_EQ(cells[0]->geometry(), voice[1]);

  // Back to the strip: the welcome goes, the new-video cell comes back.
  m_app->Conf().VideoTileMode = 0;
  // Writing the mode does not arrange either; the cells change over in this call.
  m_list->DoAdjustVideoPosition();
  EXPECT_FALSE(m_list->Welcome->isVisible());
  EXPECT_TRUE(m_list->NewVideoCell->isVisible());
}

// The lock is taken twice, so the first unlock must not arrange yet. Neither AddVideo nor a direct
// call gets past it, and the counter rises by exactly one at the last unlock, whose message starts
// the arrangement.
TEST_F(ConfVideoAreasTest, ALockedListArrangesOnceAtTheUnlock) {
  NewList(700, 150);
  TConfObject& confObject = m_app->Conf();
  const int before = m_list->AdjustCount();
  confObject.LockVideoFrameList();
  confObject.LockVideoFrameList();
  TConfVideoFrame* cell = m_list->AddVideo(Device(0), false, kBobId);
  m_list->DoAdjustVideoPosition();
  EXPECT_EQ(m_list->AdjustCount(), before);
  confObject.UnlockVideoFrameList();
  EXPECT_EQ(m_list->AdjustCount(), before);
  confObject.UnlockVideoFrameList();
  EXPECT_EQ(m_list->AdjustCount(), before + 1);
  // The cell was created without a size, so a full-size cell shows that the late arrangement
  // covered it.
  EXPECT_EQ(cell->geometry().size(), QSize(150, 113));
}

// Runs both areas on one bus, so each query reaches both and only the area holding the cell may
// answer.
TEST_F(ConfVideoAreasTest, TheAreasAnswerWhereTheirCellsAreAndTheListDocks) {
  NewList(700, 150);
  m_huge = CreateFrame<TConfVideoHugeFrame>(nullptr);
  m_huge->resize(640, 480);
  m_huge->show();
  TConfVideoFrame* listed = m_list->AddVideo(Device(0), false, kBobId);
  TConfVideoFrame* huge = m_huge->ShowVideo(Device(1), true, kBobId);
  EXPECT_EQ(m_huge->FindCell(), huge);
  EXPECT_EQ(huge->geometry(), m_huge->pnlClient->rect());
  EXPECT_TRUE(huge->VideoSyncToPC());
  EXPECT_FALSE(m_huge->Welcome->isVisible());
  // The huge area reuses its cell.
  EXPECT_EQ(m_huge->ShowVideo(Device(2), false, kBobId), huge);
  // The same cell object now shows the other camera: it was reassigned, not replaced.
  EXPECT_EQ(huge->DeviceID(), QStringLiteral("bob-cam2"));

  EXPECT_EQ(listed->QueryPositionKind(), cvpVideoList);
  EXPECT_EQ(huge->QueryPositionKind(), cvpHuge);
  TUIConfQueryVideoPositionCmd unknown;
  unknown.DeviceID = QStringLiteral("nobody-cam");
  unknown.UserID = kBobId;
  m_app->Bus().Send(unknown);
  EXPECT_FALSE(unknown.Handled);
  // No area claimed the query, so its result keeps the initial value.
  EXPECT_EQ(unknown.Return, 0);

  // A floating cell docks back at the end of the list.
  TConfVideoFrame* second = m_list->AddVideo(Device(3), false, kBobId);
  // Floating takes the cell off the panel, so the list no longer counts it among its cells until
  // it is docked.
  listed->MakeFloating(QRect(100, 100, 320, 240));
  ASSERT_TRUE(listed->Floating());
  TUIConfVideoWndDragListFrameCmd dock;
  dock.DeviceID = listed->DeviceID();
  m_app->Bus().Send(dock);
  EXPECT_FALSE(listed->Floating());
  EXPECT_EQ(listed->parentWidget(), m_list->pnlVideos);
  const QList<QWidget*> order = m_list->CollectCells();
  // listed was opened first, yet it now follows second, because docking removes it from the
  // registry and adds it at the end.
  EXPECT_EQ(order.indexOf(second), 0);
  EXPECT_EQ(order.indexOf(listed), 1);
  EXPECT_TRUE(listed->isVisible());
  // A dock for a device no cell shows is ignored.
  dock.DeviceID = QStringLiteral("nobody-cam");
  m_app->Bus().Send(dock);
  // The order is compared as a whole, so a stray removal and re-adding would show up too.
  EXPECT_EQ(m_list->CollectCells(), order);
}

TEST_F(ConfVideoAreasTest, TheChairsVoiceActivationShowsTheSpeakerAlone) {
  auto device = std::make_unique<TFadexVideoDevice>();
  device->id = QStringLiteral("carol-cam");
  device->videotype = 1;
  TFadexVideoDevice* carolCam = carol->VideoDeviceIn().DeviceList().Add(std::move(device));
  // A second camera of carol's, marked as not in use. A cell showing it belongs to the speaker but
  // not to the default device, so it has to close like bob's cells.
  auto quiet = std::make_unique<TFadexVideoDevice>();
  quiet->id = QStringLiteral("carol-cam-off");
  quiet->inuse = 0;
  TFadexVideoDevice* carolOff = carol->VideoDeviceIn().DeviceList().Add(std::move(quiet));
  NewList(700, 150);
  // The window opens what voice activation asks for; here the list does.
  QObject owner;
  QStringList opened;
  m_app->Bus().AddListener<TUIConfOpenUserVideoCmd>(&owner, [&](TUIConfOpenUserVideoCmd& command) {
    const auto* open = dynamic_cast<const TFadexVideoDevice*>(command.VideoDevice);
    opened << open->id;
    m_list->AddVideo(*open, false, command.UserID);
  });
  // Reports one detected voice and returns the sync withdrawals it caused, filtered by name from
  // whatever else was recorded.
  const auto speak = [&](int64_t userId) {
    TAudioVoiceActivationDetectedMsg msg;
    msg.UserID = userId;
    QStringList requests;
    for (const QString& line :
         appcoretest::RequestTexts(Recorder(), [&] { m_app->Bus().Send(msg); },
                                   {"ConfCancelSyncVideo", "ConfCancelSyncVideoToMobile"}))
      if (line.startsWith(QStringLiteral("ConfCancelSync"))) requests << line;
    // Closed cells stay in the registry until they are freed. Running the deferred deletions here
    // makes the counts below reflect only the cells that remain.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return requests;
  };
  const QList<TConfVideoFrame*> cells = AddVideos(2);
  cells[0]->SetVideoSyncToPC(true);
  TConfVideoFrame* carolOther = m_list->AddVideo(*carolOff, false, kCarolId);

  // Not the chair, or no voice activation: nothing happens.
  m_conf->VoiceActivation = true;
  EXPECT_TRUE(speak(kCarolId).isEmpty());
  EXPECT_EQ(ConfVideoFrames().GetCount(), 3);
  // bob was the chair so far, which is why the first attempt did nothing. Now the chair is right
  // but voice activation is off, so each condition is tested alone.
  m_conf->ChairUserID = kMyId;
  m_conf->VoiceActivation = false;
  EXPECT_TRUE(speak(kCarolId).isEmpty());
  EXPECT_EQ(ConfVideoFrames().GetCount(), 3);

  // The chair: the other cells close (the synchronised one withdrawn first,
  // the last cell first), carol's camera opens and is synchronised.
  m_conf->VoiceActivation = true;
  const QStringList requests = speak(kCarolId);
  // Three cells close, but only cells[0] was synchronised, so there is a single withdrawal.
  EXPECT_EQ(requests.size(), 1) << requests.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(requests.value(0),
            QStringLiteral("ConfCancelSyncVideo(%1|%2|bob-cam0)").arg(kConfId).arg(kBobId));
  EXPECT_EQ(opened, QStringList{QStringLiteral("carol-cam")});
  EXPECT_EQ(ConfVideoFrames().GetCount(), 1);
  TConfVideoFrame* speaker = ConfVideoFrames().FindByDeviceID(carolCam->id);
  ASSERT_NE(speaker, nullptr);
  // The cell was opened with syncToPC false, so the synchronisation comes from the handler's last
  // step.
  EXPECT_TRUE(speaker->VideoSyncToPC());
  EXPECT_NE(speaker, carolOther);

  // The same speaker again keeps the cell; an unknown member changes nothing.
  opened.clear();
  EXPECT_TRUE(speak(kCarolId).isEmpty());
  // The unknown member must not close carol's cell either, which the last check confirms.
  EXPECT_TRUE(speak(999999).isEmpty());
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(ConfVideoFrames().FindByDeviceID(carolCam->id), speaker);
}

TEST_F(ConfVideoAreasTest, Screenshots) {
  ResetStringTables();
  SaveScreenshots(
      QStringLiteral("areas-strip"),
      [&]() -> QWidget* {
        ResetStringTables();
        NewList(1000, 150);
        AddVideos(4);
        return m_list.data();
      },
      [&](QWidget*) {
        // The same order as in TearDown. The QPointer becomes null here, so TearDown does not
        // delete the list again.
        delete m_list;
        ConfVideoFrames().CloseAll();
        QCoreApplication::processEvents();
      });
  // Builds a fresh list for each picture. Mode and voice activation are set first, since the list
  // reads them whenever it arranges.
  const auto tiles = [&](const QString& name, int count, bool voice) {
    m_app->Conf().VideoTileMode = 1;
    m_conf->VoiceActivation = voice;
    NewList(800, 600);
    AddVideos(count);
    // Lets pending layout and paint work finish before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_list, name));
    delete m_list;
    ConfVideoFrames().CloseAll();
    QCoreApplication::processEvents();
  };
  tiles(QStringLiteral("areas-tile-5"), 5, false);
  tiles(QStringLiteral("areas-tile-16"), 16, false);
  // No test cell belongs to a chosen speaker here, so the first camera takes the large place and
  // the other three the side column.
  tiles(QStringLiteral("areas-voice-activation-4"), 4, true);
}

}  // namespace
}  // namespace quarv::conftest
