// The snapshot tool offscreen, on a frozen picture of its own: the
// rectangle of a drag in any direction, the size label and its place, a
// click or a line leaving the tool open, the right button and Esc
// cancelling, the selected part as the result, the registered openers,
// English texts, screenshots.

#include <QApplication>

#include "ChatTest.h"
#include "quarv/ChatWindows.h"
#include "quarv/FormOpeners.h"
#include "quarv/SnapshotFrm.h"

namespace quarv::chattest {
namespace {

class SnapshotFormTest : public ChatTest {
 protected:
  // A picture with a known pattern: each pixel's red is x, its green y (mod 256).
  static QImage Pattern(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, 90));
    return image;
  }

  TSnapshotForm* Tool() {
    auto* form = Keep(CreateForm<TSnapshotForm>(nullptr));
    form->SetPicture(Pattern(QSize(400, 300)), QRect(0, 0, 400, 300));
    form->show();
    QCoreApplication::processEvents();
    return form;
  }

  static void Drag(TSnapshotForm* form, const QPoint& from, const QPoint& to,
                   Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(form, button, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), form->mapToGlobal(QPointF(to)), Qt::NoButton, button,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(form, &move);
    QTest::mouseRelease(form, button, Qt::NoModifier, to);
  }
};

TEST_F(SnapshotFormTest, RectangleOfADragInAnyDirection) {
  const QRect expected(50, 40, 100, 60);
  for (const auto& [a, b] : std::vector<std::pair<QPoint, QPoint>>{
           {{50, 40}, {150, 100}}, {{150, 100}, {50, 40}}, {{150, 40}, {50, 100}}, {{50, 100}, {150, 40}}})
    EXPECT_EQ(TSnapshotForm::NormalizedRect(a, b), expected);
  EXPECT_EQ(TSnapshotForm::SizeText(expected), QStringLiteral("100 X 60"));
  // The label sits on the rectangle's left, 4 pixels above it, 16 wider and
  // 8 taller than its text; above the screen's top when the rectangle is high.
  EXPECT_EQ(TSnapshotForm::LabelRect(expected, QSize(50, 12)), QRect(50, 40 - 4 - 20, 66, 20));
  EXPECT_EQ(TSnapshotForm::LabelRect(QRect(0, 2, 10, 10), QSize(50, 12)).top(), 2 - 4 - 20);
}

TEST_F(SnapshotFormTest, DragSelectsThatPartOfTheFrozenPicture) {
  TSnapshotForm* form = Tool();
  Drag(form, {150, 100}, {50, 40});
  EXPECT_FALSE(form->isVisible());
  const QImage result = form->Result();
  ASSERT_EQ(result.size(), QSize(100, 60));
  EXPECT_EQ(result.pixel(0, 0), qRgb(50, 40, 90));
  EXPECT_EQ(result.pixel(99, 59), qRgb(149, 99, 90));
}

TEST_F(SnapshotFormTest, ClicksAndLinesLeaveItOpenRightButtonAndEscCancel) {
  TSnapshotForm* form = Tool();
  Drag(form, {60, 60}, {60, 60});
  EXPECT_TRUE(form->isVisible());
  Drag(form, {60, 60}, {61, 160});
  EXPECT_TRUE(form->isVisible());
  Drag(form, {60, 60}, {160, 61});
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->Result().isNull());
  // While dragging, the rectangle and its label show.
  QTest::mousePress(form, Qt::LeftButton, Qt::NoModifier, {100, 100});
  QMouseEvent move(QEvent::MouseMove, QPointF(200, 180), form->mapToGlobal(QPointF(200, 180)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form, &move);
  EXPECT_EQ(form->Selection(), QRect(100, 100, 100, 80));
  const QImage shown = form->grab().toImage();
  const QRect label = TSnapshotForm::LabelRect(form->Selection(), QSize(4, 4));
  EXPECT_EQ(shown.pixel(label.left() + 2, label.bottom() - 1), qRgb(128, 128, 128));
  // The inverting pen: the border is the picture's colour inverted.
  EXPECT_EQ(shown.pixel(100, 140), qRgb(255 - 100, 255 - 140, 255 - 90));
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(form, QStringLiteral("snapshot-tool")));
  // The right button cancels, also in the middle of a drag.
  QTest::mouseRelease(form, Qt::RightButton, Qt::NoModifier, {200, 180});
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->Result().isNull());
  TSnapshotForm* other = Tool();
  QTest::keyClick(other, Qt::Key_Escape);
  EXPECT_FALSE(other->isVisible());
  EXPECT_TRUE(other->Result().isNull());
}

TEST_F(SnapshotFormTest, OpenersAndTexts) {
  RegisterChatWindows(*m_services);
  const TFormOpeners& openers = FormOpenersIn(*m_services);
  ASSERT_TRUE(openers.RunSnapshot);
  ASSERT_TRUE(openers.IsSnapshotFormOpen);
  EXPECT_FALSE(openers.IsSnapshotFormOpen());
  {
    palvotest::TShippedLanguageScope scope(QStringLiteral("en_us"));
    TSnapshotForm* form = Tool();
    EXPECT_TRUE(openers.IsSnapshotFormOpen());
    EXPECT_EQ(palvotest::MissingLanguageKeys(form), QStringList());
    EXPECT_EQ(palvotest::HanTexts(form), QStringList());
  }
}

}  // namespace
}  // namespace quarv::chattest
