// The overlay of a lost connection: the owner's look at that moment, as
// large as the owner, half as bright.

#include <QPainter>

#include "ConfTest.h"
#include "quarv/ConfDisconnectAlphaFram.h"

namespace quarv::conftest {
namespace {

class ConfDisconnectAlphaFrameTest : public ConfTest {};

TEST_F(ConfDisconnectAlphaFrameTest, CoversTheOwnerWithItsPictureHalfDarkened) {
  QWidget owner;
  owner.resize(240, 160);
  owner.setAutoFillBackground(true);
  QPalette palette = owner.palette();
  palette.setColor(QPalette::Window, QColor(200, 100, 50));
  owner.setPalette(palette);
  owner.show();
  QCoreApplication::processEvents();
  const QImage before = owner.grab().toImage();
  auto* overlay = new TConfDisconnectAlphaFrame(&owner);
  EXPECT_EQ(overlay->geometry(), owner.rect());
  EXPECT_TRUE(overlay->isVisible());
  const QImage picture = overlay->Bitmap();
  ASSERT_EQ(picture.size(), owner.size());
  for (const QPoint at : {QPoint(0, 0), QPoint(120, 80), QPoint(239, 159)}) {
    const QColor was = before.pixelColor(at);
    const QColor now = picture.pixelColor(at);
    EXPECT_NEAR(now.red(), was.red() / 2, 1);
    EXPECT_NEAR(now.green(), was.green() / 2, 1);
    EXPECT_NEAR(now.blue(), was.blue() / 2, 1);
  }
  // A later resize of the owner leaves the overlay as it was made.
  owner.resize(400, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(overlay->size(), QSize(240, 160));
  // What it shows is its picture.
  const QImage shown = overlay->grab().toImage();
  EXPECT_NEAR(shown.pixelColor(120, 80).red(), 100, 2);
}

}  // namespace
}  // namespace quarv::conftest
