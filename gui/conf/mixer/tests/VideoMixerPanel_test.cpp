// The panels over a mixed video: their placement as a table, the name rules,
// the cover and the name as a cell is emptied and occupied, and the mouse
// routed in the parent's coordinates.

#include <QSignalSpy>

#include "ConfTest.h"
#include "quarv/CoverPanel.h"
#include "quarv/FadexDevice.h"
#include "quarv/MixerVideoTemplateList.h"
#include "quarv/VideoMixerPanelList.h"

namespace quarv::conftest {
namespace {

// Each test gets a 400 by 300 parent widget to place panels on and a list that stands unbuilt
// until the test calls Build with a template. The parent is made without being shown, so a test
// that asks isVisible() must show it first.
class VideoMixerPanelTest : public ConfTest {
 protected:
  void SetUp() override {
    ConfTest::SetUp();
    m_parent = std::make_unique<QWidget>();
    m_parent->resize(400, 300);
  }
  void TearDown() override {
    // The list goes first, while the widget its panels were built on still exists, and both go
    // before the base fixture takes its own state down.
    m_list.reset();
    m_parent.reset();
    ConfTest::TearDown();
  }

  void AddCamera(TUser* user, const QString& id, const QString& desc) {
    auto device = std::make_unique<TFadexVideoDevice>();
    device->id = id;
    device->desc = desc;
    device->videotype = 1;
    user->VideoDeviceIn().DeviceList().Add(std::move(device));
  }

  std::unique_ptr<QWidget> m_parent;
  std::unique_ptr<TVideoMixerPanelList> m_list = New<TVideoMixerPanelList>();
};

TEST_F(VideoMixerPanelTest, PlacementRoundsHalvesToEvenAndDrawsLinesOnlyInsideTheParent) {
  struct Case {
    const char* what;
    QRect picture;
    double unitHeight, unitWidth;
    int left, top, width, height;
    QRect bounds;
    bool leftLine, topLine, rightLine, bottomLine;
  };
  // An edge is the picture's corner plus the rounded product of cell and unit: in the second row 1
  // x 2.5 gives 2 and 3 x 2.5 gives 8, so the cell starts at (12, 28). Its left line shows because
  // 12 is within 3 pixels of the picture's 10, while 28 is too far from 20 for a top line. Right
  // and bottom lines depend on the parent: in the fourth row 200 + 200 reaches its width of 400,
  // so there is no right line.
  const Case cases[] = {
      {"the first cell of a picture inset from the parent", QRect(10, 20, 200, 150), 75, 100, 0, 0, 1, 1,
       QRect(10, 20, 100, 75), true, true, true, true},
      {"halves to even: 2.5 and 7.5", QRect(10, 20, 200, 150), 2.5, 2.5, 1, 3, 1, 1, QRect(12, 28, 2, 2),
       true, false, true, true},
      {"a picture that starts at the parent's corner has no left or top line", QRect(2, 0, 400, 300), 150,
       200, 0, 0, 1, 1, QRect(2, 0, 200, 150), false, false, true, true},
      {"a cell at the parent's right and bottom has no right or bottom line", QRect(0, 0, 400, 300), 150, 200,
       1, 1, 1, 1, QRect(200, 150, 200, 150), false, false, false, false},
      {"a cell within 3 pixels of the picture's edge touches it", QRect(10, 20, 200, 150), 1.5, 1.5, 1, 1, 2,
       2, QRect(12, 22, 3, 3), true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TVideoMixerPanel panel(m_parent.get(), 1, c.left, c.top, c.width, c.height, nullptr);
    panel.PlaceIn(c.picture, c.unitHeight, c.unitWidth);
    EXPECT_EQ(panel.BoundsRect(), c.bounds);
    EXPECT_EQ(panel.Cover()->geometry(), c.bounds);
    // The parent is not shown in this test, so isVisible() would be false throughout;
    // isVisibleTo() tells what would appear once it is.
    EXPECT_EQ(panel.LeftLine()->isVisibleTo(m_parent.get()), c.leftLine);
    EXPECT_EQ(panel.TopLine()->isVisibleTo(m_parent.get()), c.topLine);
    EXPECT_EQ(panel.RightLine()->isVisibleTo(m_parent.get()), c.rightLine);
    EXPECT_EQ(panel.BottomLine()->isVisibleTo(m_parent.get()), c.bottomLine);
    // QRect::right() is left + width - 1, so the sum is written out: the line takes the first
    // column beyond the cell, not the cell's last.
    EXPECT_EQ(panel.RightLine()->geometry(),
              QRect(c.bounds.left() + c.bounds.width(), c.bounds.top(), 1, c.bounds.height()));
    EXPECT_EQ(panel.BottomLine()->geometry(),
              QRect(c.bounds.left(), c.bounds.top() + c.bounds.height(), c.bounds.width(), 1));
    // Occupying or emptying keeps the lines' rule.
    panel.SetVisible(true);
    EXPECT_EQ(panel.RightLine()->isVisibleTo(m_parent.get()), c.rightLine);
    EXPECT_EQ(panel.BottomLine()->isVisibleTo(m_parent.get()), c.bottomLine);
  }
  // The list places its panels in whole units of its grid: layout 6 over 301 x 200.
  m_list->Build(*MixerVideoTemplates().FindByLayout(6), m_parent.get(), nullptr);
  ASSERT_EQ(m_list->GetCount(), 6);
  m_list->PlaceIn(QRect(50, 50, 301, 200));
  // The unit is rounded before it is multiplied: 301 / 3 becomes 100 and 200 / 3 becomes 67, so
  // two units are 200 and 134. Rounding the product instead would give 201 and 133.
  EXPECT_EQ(m_list->GetItem(0)->BoundsRect(), QRect(50, 50, 200, 134));
  EXPECT_EQ(m_list->GetItem(5)->BoundsRect(), QRect(250, 184, 100, 67));
}

TEST_F(VideoMixerPanelTest, ANameShowsTheMemberAndHisCameraWhenHeHasMoreThanOne) {
  // The text from the four underscores on is dropped, so this camera reads Front.
  AddCamera(bob, QStringLiteral("bob-1"), QStringLiteral("Front____usb"));
  AddCamera(bob, QStringLiteral("bob-2"), QStringLiteral("Side"));
  AddCamera(carol, QStringLiteral("carol-1"), QStringLiteral("Desk"));
  struct Case {
    int64_t user;
    const char* device;
    const char* name;
  };
  // An unknown device of a member with two cameras shows its id (bob-9), one of a member with a
  // single camera changes nothing (Carol), and an unknown member gives an empty text.
  const Case cases[] = {
      {kBobId, "bob-2", "Bob - Side"}, {kBobId, "bob-1", "Bob - Front"}, {kBobId, "bob-9", "bob-9"},
      {kCarolId, "carol-1", "Carol"},  {kCarolId, "other", "Carol"},     {kMyId, "mine", "Alice"},
      {999999, "bob-1", ""},
  };
  TVideoMixerPanel panel(m_parent.get(), 1, 0, 0, 1, 1, nullptr);
  panel.PlaceIn(QRect(0, 0, 400, 300), 300, 400);
  for (const Case& c : cases) {
    panel.SetUserID(c.user);
    panel.SetDeviceID(QString::fromLatin1(c.device));
    EXPECT_EQ(panel.NameLabel()->text(), QString::fromLatin1(c.name)) << c.user << " " << c.device;
  }
  // The label fits its text, within the cell less its border.
  panel.SetUserID(kBobId);
  panel.SetDeviceID(QStringLiteral("bob-2"));
  const QFontMetrics metrics(panel.NameLabel()->font());
  EXPECT_EQ(panel.NameLabel()->geometry(),
            QRect(4, 4, metrics.horizontalAdvance(QStringLiteral("Bob - Side")) + 10, metrics.height() + 8));
  panel.PlaceIn(QRect(0, 0, 30, 12), 12, 30);
  // 30 - 2 x 4 and 12 - 2 x 4: the border of 4 pixels is kept on both sides and the label is cut
  // to what remains.
  EXPECT_EQ(panel.NameLabel()->size(), QSize(22, 4));
  // Without a parent nothing is looked up.
  auto bare = New<TVideoMixerPanel>();
  bare->SetUserID(kBobId);
  bare->SetVisible(true);
  EXPECT_FALSE(bare->Visible());
  EXPECT_EQ(bare->UserID(), kBobId);
}

TEST_F(VideoMixerPanelTest, AnEmptiedCellShowsItsCoverAtOnceAndAnOccupiedOneItsNameAfterTwoSeconds) {
  m_list->Build(*MixerVideoTemplates().FindByLayout(4), m_parent.get(), nullptr);
  m_list->PlaceIn(QRect(0, 0, 400, 300));
  m_parent->show();
  TVideoMixerPanel* panel = m_list->FindByPosition(2);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Cover()->Position(), 2);
  EXPECT_TRUE(panel->Cover()->isVisible());
  EXPECT_FALSE(panel->NameLabel()->isVisible());

  panel->SetUserID(kBobId);
  panel->SetDeviceID(QStringLiteral("bob-cam"));
  panel->SetVisible(true);
  // One millisecond short of the delay nothing has changed yet; the next one swaps cover and name
  // together.
  m_clock.Advance(TVideoMixerPanel::kShowNameDelayMs - 1);
  EXPECT_TRUE(panel->Cover()->isVisible());
  EXPECT_FALSE(panel->NameLabel()->isVisible());
  m_clock.Advance(1);
  EXPECT_FALSE(panel->Cover()->isVisible());
  EXPECT_TRUE(panel->NameLabel()->isVisible());
  // Position 2 has index 1, as positions count from 1. The device must match together with its
  // user: the same id under Carol is not found.
  EXPECT_EQ(m_list->IndexOfDevice(QStringLiteral("bob-cam"), kBobId), 1);
  EXPECT_EQ(m_list->IndexOfDevice(QStringLiteral("bob-cam"), kCarolId), -1);

  // Names hidden for the whole list, and back.
  m_list->SetCanShowLogo(false);
  EXPECT_FALSE(panel->NameLabel()->isVisible());
  m_list->SetCanShowLogo(true);
  EXPECT_TRUE(panel->NameLabel()->isVisible());

  panel->SetVisible(false);
  EXPECT_TRUE(panel->Cover()->isVisible());
  EXPECT_FALSE(panel->NameLabel()->isVisible());
  // A whole delay passes to prove that nothing left pending from the occupied time takes the cover
  // away again.
  m_clock.Advance(TVideoMixerPanel::kShowNameDelayMs);
  EXPECT_TRUE(panel->Cover()->isVisible());

  // The cover's number stands white at its bottom right on black.
  const QImage image = panel->Cover()->grab().toImage();
  EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::black));
  // One bright pixel in the bottom right 20 by 20 corner is enough, since the digit's exact shape
  // depends on the font; the columns of the right gap are left out.
  bool white = false;
  for (int y = image.height() - 20; y < image.height(); ++y)
    for (int x = image.width() - 20; x < image.width() - TCoverPanel::kNumberRightGap; ++x)
      white = white || image.pixelColor(x, y).lightness() > 200;
  EXPECT_TRUE(white);
}

TEST_F(VideoMixerPanelTest, MouseEventsOnAnyControlArriveInTheParentsCoordinates) {
  m_list->Build(*MixerVideoTemplates().FindByLayout(4), m_parent.get(), nullptr);
  // Layout 4 halves both sides, so position 4 starts at (200, 150) and a press at (10, 5) on its
  // cover must be reported at (210, 155).
  m_list->PlaceIn(QRect(0, 0, 400, 300));
  m_parent->show();
  TVideoMixerPanel* panel = m_list->FindByPosition(4);
  QSignalSpy downs(panel, &TVideoMixerPanel::MouseDown);
  QSignalSpy clicks(panel, &TVideoMixerPanel::DblClick);
  QTest::mousePress(panel->Cover(), Qt::LeftButton, {}, QPoint(10, 5));
  QTest::mouseRelease(panel->Cover(), Qt::LeftButton, {}, QPoint(10, 5));
  ASSERT_EQ(downs.size(), 1);
  EXPECT_EQ(downs[0][0].value<QWidget*>(), panel->Cover());
  EXPECT_EQ(downs[0][2].toPoint(), QPoint(210, 155));
  QTest::mouseDClick(panel->Cover(), Qt::LeftButton, {}, QPoint(10, 5));
  EXPECT_EQ(clicks.size(), 1);
}

}  // namespace
}  // namespace quarv::conftest
