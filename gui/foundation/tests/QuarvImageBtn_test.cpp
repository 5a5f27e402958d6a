/*
 * Drives an image button with simulated mouse events and judges it mainly by the pixels it paints.
 * Each state has its own colour in the background strip, so the colour read back tells which frame
 * was drawn. Tests that read pixels first set up the button and then call ShowHost. Mouse and
 * pixel positions are relative to the button, not to the host.
 */
#include "quarv/QuarvImageBtn.h"

#include <gtest/gtest.h>

#include <QMouseEvent>

#include "ControlsTestSupport.h"

namespace quarv {
namespace {

// The order of these four colours in the strip is the order of the states: normal, hover, pressed,
// disabled.
constexpr QRgb kNormal = 0xFF2060C0u;
constexpr QRgb kHover = 0xFF20C060u;
constexpr QRgb kDown = 0xFFC02020u;
constexpr QRgb kGrey = 0xFF909090u;

using TestButton = TQuarvImageBtn;

class ImageBtnTest : public test::ControlsTest {
 protected:
  // The host is the Qt parent and therefore deletes the button, so tests must not.
  TestButton* MakeButton() {
    auto* button = new TestButton(Host());
    button->setGeometry(10, 10, 60, 40);
    button->SetBackground(test::Strip({kNormal, kHover, kDown, kGrey}, 12, 10));
    return button;
  }
};

TEST_F(ImageBtnTest, StripsAreCutIntoFourEqualFramesAndAutoSizeTakesOne) {
  TQuarvImageBtn button;
  EXPECT_EQ(button.size(), QSize(75, 25));
  // 4 x 12 + 3: the three pixels left over are never drawn.
  QImage strip = test::Strip({kNormal, kHover, kDown, kGrey, 0xFFFFFF00u}, 12, 9).copy(0, 0, 51, 9);
  // 51 / 4 is 12 in whole numbers, so the frames begin at 0, 12, 24 and 36, and the yellow columns
  // 48 to 50 belong to none.
  button.SetBackground(strip);
  const QRgb expected[] = {kNormal, kHover, kDown, kGrey};
  for (int i = 0; i < 4; ++i) {
    const TQuarvBitmap& frame = button.BackgroundFrame(static_cast<TQuarvImageBtn::TState>(i));
    ASSERT_EQ(frame.GetWidth(), 12);
    // The last column and row of a 12x9 frame: a cut one pixel too far right would already show
    // the next colour.
    EXPECT_EQ(frame.GetGPImage().pixel(11, 8), expected[i]) << i;
  }
  button.SetAutoSize(true);
  EXPECT_EQ(button.size(), QSize(12, 9));
  button.SetBackground(QImage());
  EXPECT_TRUE(button.BackgroundFrame(TQuarvImageBtn::stNormal).IsEmpty());
  // Removing the image does not shrink the button, even with automatic sizing on.
  EXPECT_EQ(button.size(), QSize(12, 9));
}

TEST_F(ImageBtnTest, EachStateShowsItsFrameAndDisabledWins) {
  TestButton* button = MakeButton();
  ShowHost();
  const QPoint centre(30, 20);
  EXPECT_EQ(test::PixelAt(button, 30, 20), kNormal);
  QTest::mouseMove(button, centre);
  EXPECT_TRUE(button->IsHover());
  EXPECT_EQ(test::PixelAt(button, 30, 20), kHover);
  QTest::mousePress(button, Qt::LeftButton, {}, centre);
  EXPECT_EQ(test::PixelAt(button, 30, 20), kDown);
  QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
  button->SetChecked(true);
  // The pointer is still over the button, yet the checked state shows the pressed frame and not
  // the hover one.
  EXPECT_EQ(test::PixelAt(button, 30, 20), kDown);
  button->setEnabled(false);
  EXPECT_EQ(button->CurrentState(), TQuarvImageBtn::stDisabled);
  EXPECT_EQ(test::PixelAt(button, 30, 20), kGrey);
}

TEST_F(ImageBtnTest, AnEllipseIgnoresTheCornersButTheClickStillCounts) {
  TestButton* button = MakeButton();
  button->SetEllipse(true);
  ShowHost();
  int downs = 0;
  int moves = 0;
  int ups = 0;
  int clicks = 0;
  QObject::connect(button, &TQuarvImageBtn::MouseDown, [&](QMouseEvent*) { ++downs; });
  QObject::connect(button, &TQuarvImageBtn::MouseMove, [&](QMouseEvent*) { ++moves; });
  QObject::connect(button, &TQuarvImageBtn::MouseUp, [&](QMouseEvent*) { ++ups; });
  QObject::connect(button, &TQuarvImageBtn::Click, [&] { ++clicks; });
  // In a 60x40 button the ellipse has half axes of 30 and 20 around (30, 20). For (1, 1) the sum
  // (29/30)² + (19/20)² is about 1.84, above 1 and so outside.
  EXPECT_FALSE(button->InHitArea(QPoint(1, 1)));
  EXPECT_TRUE(button->InHitArea(QPoint(30, 20)));
  // Outside the ellipse the painting is clipped: the host shows through.
  EXPECT_NE(test::PixelAt(button, 1, 1), kNormal);

  QTest::mouseMove(button, QPoint(1, 1));
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_FALSE(button->IsPressed());
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(2, 2));
  // The three mouse signals and the pressed look go by the ellipse, but Click goes by the bounding
  // rectangle, so a press and release in the corner still counts as one click.
  EXPECT_EQ(downs + moves + ups, 0);
  EXPECT_EQ(clicks, 1);

  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(30, 20));
  EXPECT_TRUE(button->IsPressed());
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(30, 20));
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(clicks, 2);
  // Released outside the bounds: no click.
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(30, 20));
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(clicks, 2);
}

TEST_F(ImageBtnTest, TheHoverLookFollowsThePointerInAndOut) {
  TestButton* button = MakeButton();
  button->SetEllipse(true);
  ShowHost();
  QTest::mouseMove(button, QPoint(30, 20));
  EXPECT_TRUE(button->IsHover());
  EXPECT_EQ(test::PixelAt(button, 30, 20), kHover);
  // Into a corner of the bounds, outside the ellipse: the pointer has left it.
  QTest::mouseMove(button, QPoint(1, 1));
  EXPECT_FALSE(button->IsHover());
  QTest::mouseMove(button, QPoint(30, 20));
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(30, 20));
  EXPECT_TRUE(button->IsPressed());
  // Leave is sent by hand while the left button is still held down, so the pressed look has to end
  // without a release.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(button, &leave);
  EXPECT_FALSE(button->IsHover());
  EXPECT_FALSE(button->IsPressed()) << "leaving ends the pressed look too";
}

TEST_F(ImageBtnTest, IconsAreLaidOutBesideOrAboveTheCaption) {
  TestButton* button = MakeButton();
  button->SetBackground(QImage());
  button->resize(80, 50);
  constexpr QRgb kIcon = 0xFF00AA00u;
  // Four frames of one colour keep the result independent of the state, and the removed background
  // leaves the icon's colour to the icon alone.
  button->SetIcon(test::Strip({kIcon, kIcon, kIcon, kIcon}, 10, 10));
  ShowHost();
  // No caption: the icon by the alignments.
  EXPECT_EQ(test::PixelAt(button, 35, 20), kIcon);
  // Centred, the 10x10 icon covers x 35 to 44 and y 20 to 29 of the 80x50 button. Right and bottom
  // alignment move it to x 70 to 79 and y 40 to 49.
  button->SetHorzAlignment(haeRight);
  button->SetVertAlignment(vaeBottom);
  EXPECT_EQ(test::PixelAt(button, 75, 45), kIcon);
  // Caption beside: the icon at the left edge, vertically centred.
  button->SetCaption(QStringLiteral("Go"));
  EXPECT_EQ(test::PixelAt(button, 0, 20), kIcon);
  // With (0, 20) this is the opposite corner of the icon, which proves its full extent; the right
  // and bottom alignments no longer place it.
  EXPECT_EQ(test::PixelAt(button, 9, 29), kIcon);
  // An empty icon frame falls back to the caption only.
  button->SetIcon(QImage());
  EXPECT_NE(test::PixelAt(button, 0, 20), kIcon);
}

TEST_F(ImageBtnTest, ACheckableActionDrivesChecked) {
  TestButton* button = MakeButton();
  QAction action(QStringLiteral("Mute"));
  action.setCheckable(true);
  button->SetAction(&action);
  EXPECT_EQ(button->Caption(), QStringLiteral("Mute"));
  action.setChecked(true);
  EXPECT_TRUE(button->Checked());
  // The link works both ways: the action sets the caption and the check mark, and a change on the
  // button goes back to the action.
  button->SetChecked(false);
  EXPECT_FALSE(action.isChecked());
  ShowHost();
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(30, 20));
  // The click toggles the state that was just cleared, so it ends up checked.
  EXPECT_TRUE(button->Checked());
  action.setEnabled(false);
  EXPECT_FALSE(button->isEnabled());
}

}  // namespace
}  // namespace quarv
