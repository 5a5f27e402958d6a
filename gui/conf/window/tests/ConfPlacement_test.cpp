// Where the window puts a video: opened by hand as a table (the chair's
// video takes the huge area, a member's takes an empty one, the others go to
// the list, outside the standard layouts everything goes to the list), the
// double-click swap (also with Enter's path through the same command), the
// own camera at the end of entering.

#include <memory>

#include "ConfTest.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfVideoFram.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/ConfVideoHugeFram.h"
#include "quarv/ConfVideoListFram.h"
#include "quarv/FadexDevice.h"
#include "quarv/UIQCmds.h"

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

}  // namespace
}  // namespace quarv::conftest
