/*
 * Drives tab buttons, their close sub-button, the list that holds them, a state-framed glyph
 * button and the welcome control as live widgets, then checks sizes, visibility and painted
 * pixels. Widgets are built on the fixture's Host(), and ShowHost() comes before pointer moves are
 * sent, since the sub-button's visibility is worked out from them. Expected positions are written
 * as arithmetic on the widget's size, margins and glyph, so a layout change shows up as a number.
 * The last test compares nothing: it lays out a sample of controls and saves one picture.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include "ControlsTestSupport.h"
#include "quarv/AutoEndEllipseLabel.h"
#include "quarv/BorderPaintBox.h"
#include "quarv/ConfBorderLine.h"
#include "quarv/ConfWBoardTabButton.h"
#include "quarv/ConfWBoardTabButtonList.h"
#include "quarv/ConfWelcomeControl.h"
#include "quarv/FullScreenPanel.h"
#include "quarv/IconButton.h"
#include "quarv/LeftBorder.h"
#include "quarv/LimitLengthDemo.h"
#include "quarv/PlaceholderEdit.h"
#include "quarv/QuarvDecimalSpinEdit.h"
#include "quarv/QuarvImageBtn.h"
#include "quarv/SimpleDrawGrid.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/SmallAvatarImageList.h"
#include "quarv/VolumeTrackBar.h"
#include "quarv/WideImageSpeedButton.h"

namespace quarv {
namespace {

// Publishes CloseButtonClicked, so a test can run the close path by a direct call instead of
// through a mouse event.
class TestTab : public TIconButton {
 public:
  using TIconButton::CloseButtonClicked;
  using TIconButton::TIconButton;
};

// sendEvent delivers before it returns, so the event may live on the stack and the caller can
// check the result at once. The pointer itself does not move.
void SendLeave(QWidget* widget) {
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(widget, &leave);
}

using TabTest = test::ControlsTest;

// A caption exactly `pixels` wide in the font; empty when none is found.
QString CaptionOfWidth(const QFont& font, int pixels) {
  // Tries n copies of one letter followed by m of another, 0 to 30 each, and returns the first mix
  // that measures exactly right. Mixing narrow and wide letters lets nearly any small width be
  // reached in whatever font the machine has. The whole string is measured, so the result includes
  // any spacing between the two runs.
  const QFontMetrics metrics(font);
  const QString chars = QStringLiteral("il.x1aWm");
  for (const QChar a : chars) {
    for (const QChar b : chars) {
      for (int n = 0; n <= 30; ++n) {
        for (int m = 0; m <= 30; ++m) {
          const QString s = QString(n, a) + QString(m, b);
          // With n and m both 0 the string is empty, which the caller would take for "not found".
          if (!s.isEmpty() && metrics.horizontalAdvance(s) == pixels) return s;
        }
      }
    }
  }
  // The caller asserts on the empty result, so a font without a match fails the test instead of
  // checking a wrong width.
  return QString();
}

// The width is the caption plus 70 pixels, held between 100 and 200. A caption too long for that
// is shortened, while the tool tip keeps the full text.
TEST_F(TabTest, TabWidthFollowsTheCaptionWithinItsLimits) {
  // The probe supplies the font for measuring, and its empty caption shows the smallest size, 100
  // x 25.
  auto* probe = new TConfWBoardTabButton(Host(), QString(), QStringLiteral("p"));
  const QFont font = probe->font();
  const QFontMetrics metrics(font);
  EXPECT_EQ(probe->width(), 100);
  EXPECT_EQ(probe->height(), 25);
  // 30 and 31 lie on either side of the lower limit: 30 + 70 is just the minimum of 100, 31 gives
  // 101, and 60 gives 130.
  for (int pixels : {30, 31, 60}) {
    const QString caption = CaptionOfWidth(font, pixels);
    SCOPED_TRACE(pixels);
    ASSERT_FALSE(caption.isEmpty());
    // A tab on the stack dies before its parent and takes itself off the host, so the host does
    // not delete it again.
    TConfWBoardTabButton tab(Host(), caption, QStringLiteral("id"));
    EXPECT_EQ(tab.width(), pixels <= 30 ? 100 : pixels + 70);
    EXPECT_EQ(tab.text(), caption);
    EXPECT_EQ(tab.toolTip(), caption);
  }
  const QString longCaption =
      QStringLiteral("A whiteboard with a very long name indeed, longer than any tab");
  TConfWBoardTabButton tab(Host(), longCaption, QStringLiteral("id"));
  EXPECT_LE(tab.width(), 200);
  // The width follows the shortened text, not the full caption; with the limit of 200 that leaves
  // at most 130 pixels for the text.
  EXPECT_EQ(tab.width(), metrics.horizontalAdvance(tab.text()) + 70);
  EXPECT_NE(tab.text(), longCaption);
  EXPECT_EQ(tab.toolTip(), longCaption);
  EXPECT_EQ(tab.CloseButtonMode(), 1);
  // The button is 13 x 11 with 17 pixels to its right, centred in the height: (25 - 11) / 2 gives
  // y = 7, and a tab 200 wide would put it at x = 170.
  EXPECT_EQ(tab.GetCloseButtonBounds(), QRect(tab.width() - 13 - 17, (25 - 11) / 2, 13, 11));
  EXPECT_EQ(tab.SkinSection(), QStringLiteral("ConfDataOpTabButton"));
  EXPECT_EQ(tab.CloseButton()->SkinSection(), QStringLiteral("ConfDataOpTabButtonClose"));
}

TEST_F(TabTest, TheCloseButtonShowsByMode) {
  auto* tab = new TestTab(Host());
  tab->setGeometry(10, 10, 120, 25);
  ShowHost();
  // A plain tab starts in mode 2, while the whiteboard tab above starts in mode 1.
  EXPECT_EQ(tab->CloseButtonMode(), 2);
  // Mode 0 hides the sub-button even on a down tab, modes 1 and 2 follow the down state while the
  // pointer is on the tab, and mode 3 shows it either way.
  const struct {
    int mode;
    bool down;
    bool visible;
  } cases[] = {{0, true, false}, {1, false, false}, {1, true, true}, {2, false, false},
               {2, true, true},  {3, false, true},  {3, true, true}};
  int x = 20;
  for (const auto& c : cases) {
    // The trace packs both values into one number: 31 is mode 3 with the tab down.
    SCOPED_TRACE(c.mode * 10 + c.down);
    tab->SetCloseButtonMode(c.mode);
    tab->SetDown(c.down);
    // Qt drops a move to where the mouse already is.
    QTest::mouseMove(tab, QPoint(++x, 10));
    EXPECT_EQ(tab->CloseButton()->isVisible(), c.visible);
  }
  // Mode 2: leaving hides the sub-button; modes 1 and 3 keep it.
  tab->SetCloseButtonMode(2);
  // The loop left the tab down. Raising it and moving first puts the pointer on an up tab, so the
  // sub-button then appears through SetDown(true) and the next move.
  tab->SetDown(false);
  QTest::mouseMove(tab, QPoint(++x, 10));
  tab->SetDown(true);
  QTest::mouseMove(tab, QPoint(++x, 10));
  EXPECT_TRUE(tab->CloseButton()->isVisible());
  SendLeave(tab);
  EXPECT_FALSE(tab->CloseButton()->isVisible());
  tab->SetCloseButtonMode(3);
  SendLeave(tab);
  EXPECT_TRUE(tab->CloseButton()->isVisible());
}

// While the handler runs, IsClosing() is true and a leave does not hide the sub-button; the hiding
// is made up for once the handler has returned. The flag must also drop when the handler throws.
TEST_F(TabTest, ClickingTheCloseButtonCallsTheHandlerWhichTheCheckLeavesAlone) {
  auto* tab = new TestTab(Host());
  tab->setGeometry(10, 10, 120, 25);
  tab->SetCloseButtonRightMargin(5);
  // QRect::right() is the last pixel inside, hence the extra 1: 120 - 5 - 1 = 114.
  EXPECT_EQ(tab->GetCloseButtonBounds().right(), 120 - 5 - 1);
  ShowHost();
  tab->SetDown(true);
  QTest::mouseMove(tab, QPoint(20, 10));
  ASSERT_TRUE(tab->CloseButton()->isVisible());
  int calls = 0;
  bool fail = false;
  // The lambda runs inside the click and holds the locals by reference, so changing `fail` later
  // changes what the connected handler does.
  QObject::connect(tab, &TIconButton::CloseButtonClick, [&] {
    ++calls;
    EXPECT_TRUE(tab->IsClosing());
    // A confirmation box may be up: the pointer leaves, the sub-button stays.
    SendLeave(tab);
    EXPECT_TRUE(tab->CloseButton()->isVisible());
    if (fail) throw std::runtime_error("the handler failed");
  });
  // The point (3, 3) is in the sub-button's own coordinates and well inside its 13 x 11 pixels.
  QTest::mouseClick(tab->CloseButton(), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(tab->IsClosing());
  EXPECT_TRUE(tab->hasFocus());
  EXPECT_FALSE(tab->CloseButton()->isVisible()) << "the pointer left while the handler ran";
  // A failing handler leaves the flag down too.
  QTest::mouseMove(tab, QPoint(21, 10));
  // x moves from 20 to 21 so that Qt delivers the move and the sub-button can show again. The
  // handler is then reached by a direct call, because Qt does not support exceptions that leave an
  // event handler.
  fail = true;
  EXPECT_THROW(tab->CloseButtonClicked(), std::runtime_error);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(tab->IsClosing());
  // A release without a press on it is no click.
  fail = false;
  QTest::mouseRelease(tab->CloseButton(), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(calls, 2);
}

TEST_F(TabTest, TheMarkSitsOnTheTopRightCornerAndTheDownLookComesFromTheSkin) {
  SkinObject();  // the skin layer paints the sections
  auto* plain = new TestTab(Host());
  plain->setGeometry(10, 40, 120, 25);
  plain->setText(QStringLiteral("Whiteboard"));
  plain->SetMarked(true);
  EXPECT_GT(plain->MarkRect().left(), plain->CaptionRect().right()) << "the mark never covers a letter";
  auto* tab = new TestTab(Host());
  tab->setGeometry(10, 10, 120, 25);
  // The positions and sample points below count on a tab of 120 x 25, whatever text and icon are
  // set afterwards.
  tab->KeepFixedSize(QSize(120, 25));
  tab->setText(QStringLiteral("Doc"));
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(0xFF00A000u);
  tab->setIcon(QIcon(QPixmap::fromImage(icon)));
  tab->setIconSize(QSize(16, 16));
  tab->SetSkinSection(QStringLiteral("ConfDataOpTabButton"));
  ShowHost();
  const QRect glyph = tab->GlyphRect();
  // (25 - 16) / 2 is 4.5 and comes out as 4.
  EXPECT_EQ(glyph, QRect(8, 4, 16, 16));
  // glyph.right() is 23, so the caption starts at 28 and leaves pixels 24 to 27 free.
  EXPECT_EQ(tab->CaptionRect().left(), glyph.right() + 5);
  // Works out to (22, 8), a point still inside the glyph. It therefore shows the icon's green
  // before SetMarked(true) and the mark's colour after it.
  const QPoint markCentre(glyph.right() + 1 - 6 + 4, glyph.top() + 4);
  EXPECT_EQ(test::PixelAt(tab, markCentre.x(), markCentre.y()), 0xFF00A000u);
  tab->SetMarked(true);
  EXPECT_EQ(test::PixelAt(tab, markCentre.x(), markCentre.y()), TIconButton::kMarkColor);

  // The section's down frame, as the skin paints it.
  auto expected = [&](int state) {
    QImage frame(tab->size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    skinseam::PaintSection(painter, QRectF(frame.rect()), tab->SkinSection(), state);
    painter.end();
    return frame.convertToFormat(QImage::Format_ARGB32).pixel(100, 12);
  };
  EXPECT_EQ(test::PixelAt(tab, 100, 12), expected(tab->SkinState()));
  tab->SetDown(true);
  EXPECT_EQ(tab->SkinState(), 2);
  EXPECT_EQ(test::PixelAt(tab, 100, 12), expected(2));
  // Without this check, the comparisons above would also pass with a skin whose states look alike.
  EXPECT_NE(expected(0), expected(2)) << "the shipped section has a down look";
}

TEST_F(TabTest, TheTabListFindsButtonsAndFreesThem) {
  // QPointer turns null when its object is destroyed, which lets the last check see the deletion
  // after the list is gone.
  QPointer<TConfWBoardTabButton> kept;
  {
    TConfWBoardTabButtonList list;
    EXPECT_EQ(list.MaxNumber(), 0);
    for (int i = 1; i <= 3; ++i) {
      auto* tab =
          new TConfWBoardTabButton(Host(), QStringLiteral("Board %1").arg(i), QStringLiteral("wb%1").arg(i));
      // The middle tab gets the highest number, so MaxNumber() cannot just take the last tab, and
      // it must fall from 7 to 3 once that tab is deleted.
      tab->SetNumber(i == 2 ? 7 : i);
      list.Add(tab);
    }
    EXPECT_EQ(list.MaxNumber(), 7);
    EXPECT_EQ(list.IndexOfId(QStringLiteral("wb3")), 2);
    EXPECT_EQ(list.IndexOfId(QStringLiteral("none")), -1);
    EXPECT_EQ(list.FindById(QStringLiteral("wb1")), list.GetItem(0));
    EXPECT_EQ(list.FindById(QStringLiteral("none")), nullptr);
    EXPECT_EQ(list.GetItem(5), nullptr);
    list.Delete(1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.MaxNumber(), 3);
    // A tab deleted from outside leaves an empty place: index 0 gives null and "wb3" stays at
    // index 1. Searches have to step over such places.
    delete list.GetItem(0);  // freed by its panel
    EXPECT_EQ(list.GetItem(0), nullptr);
    EXPECT_EQ(list.IndexOfId(QStringLiteral("wb3")), 1);
    kept = list.GetItem(1);
  }
  EXPECT_TRUE(kept.isNull()) << "the list frees what it still holds";
}

// The strip holds four 20 x 20 frames side by side; the up button shows frame 0 and the down
// button frame 2.
TEST_F(TabTest, AWideGlyphShowsTheFrameOfTheState) {
  auto* button = new TWideImageSpeedButton(Host());
  button->setGeometry(0, 0, 40, 40);
  constexpr QRgb kFrames[] = {0xFF0000C0u, 0xFF00C000u, 0xFFC00000u, 0xFF808080u};
  button->SetGlyph(test::Strip({kFrames[0], kFrames[1], kFrames[2], kFrames[3]}, 20, 20));
  button->SetNumGlyphs(4);
  ShowHost();
  // Centred: (40 - 20) / 2 = 10. Pressing shifts the glyph by one pixel each way, to 11, unless
  // SetDownOffset(false) turns that off.
  EXPECT_EQ(button->GlyphRect(), QRect(10, 10, 20, 20));
  EXPECT_EQ(test::PixelAt(button, 20, 20), kFrames[0]);
  EXPECT_EQ(test::PixelAt(button, 9, 20) == kFrames[0], false) << "clipped to one frame";
  button->setDown(true);
  EXPECT_EQ(button->GlyphRect(), QRect(11, 11, 20, 20));
  EXPECT_EQ(test::PixelAt(button, 20, 20), kFrames[2]);
  button->SetDownOffset(false);
  EXPECT_EQ(button->GlyphRect(), QRect(10, 10, 20, 20));
  EXPECT_EQ(test::PixelAt(button, 10, 10), kFrames[2]);
}

TEST_F(TabTest, TheWelcomeControlCentresItsPicturesOnLightGrey) {
  // (30, 60, 90) turns into 80 in all three channels and alpha 128 is kept. The nearly white
  // second pixel stops at 255.
  EXPECT_EQ(TConfWelcomeControl::LightGray(test::Filled(1, 1, qRgba(30, 60, 90, 128))).pixel(0, 0),
            qRgba(80, 80, 80, 128));
  EXPECT_EQ(TConfWelcomeControl::LightGray(test::Filled(1, 1, 0xFFFFFFF0u)).pixel(0, 0), 0xFFFFFFFFu);

  {
    // Without "Conf/MainBg.png" only the light grey (and the logo) remain.
    TConfWelcomeControl bare(Host());
    EXPECT_TRUE(bare.BackgroundPicture().IsEmpty());
    EXPECT_EQ(bare.geometry(), Host()->rect());
    EXPECT_EQ(test::PixelAt(&bare, 2, 2), TConfWelcomeControl::kBackColor);
  }
  test::SavePicture(Path(QStringLiteral("Images/Conf/MainBg.png")), test::Filled(40, 20, 0xFF3050A0u));
  auto* welcome = new TConfWelcomeControl(Host());
  ASSERT_FALSE(welcome->BackgroundPicture().IsEmpty());
  ShowHost();
  // The control takes on the host's new size without being told by the test.
  Host()->resize(300, 200);
  EXPECT_EQ(welcome->size(), QSize(300, 200));
  // In 300 x 200 the 40 x 20 picture starts at ((300 - 40) / 2, (200 - 20) / 2) = (130, 90) and
  // ends at (169, 109). The points at x = 129 and y = 110 are therefore just outside.
  const QImage picture = welcome->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  // The background sits unscaled in the centre.
  EXPECT_EQ(picture.pixel(130, 91), 0xFF3050A0u);
  EXPECT_EQ(picture.pixel(129, 91), TConfWelcomeControl::kBackColor);
  EXPECT_EQ(picture.pixel(130, 110), TConfWelcomeControl::kBackColor);
}

// A representative set of the controls, for people to look at.
TEST_F(TabTest, ScreenshotOfTheControls) {
  // The variable picks the output folder; when it is unset or empty, the picture goes below the
  // build folder.
  QString folder = qEnvironmentVariable("PALVO_SCREENSHOT_DIR");
  if (folder.isEmpty()) folder = test::BuildDir() + QStringLiteral("/screenshots/GuiControls");
  Host()->resize(520, 220);
  Host()->setStyleSheet(QStringLiteral("QWidget#host { background: #F4F6F9; }"));
  Host()->setObjectName(QStringLiteral("host"));
  auto* tabs = new QWidget(Host());
  tabs->setGeometry(10, 10, 500, 25);
  auto* row = new QHBoxLayout(tabs);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  // The list is a local, so it frees the tabs at the end of the test body, while their parent
  // widget still exists.
  TConfWBoardTabButtonList list;
  const QString captions[] = {QStringLiteral("Whiteboard 1"), QStringLiteral("Quarterly report.pptx"),
                              QStringLiteral("Screen")};
  for (int i = 0; i < 3; ++i) {
    auto* tab = new TConfWBoardTabButton(tabs, captions[i], QString::number(i));
    // One tab is down, one is marked, and mode 3 shows the close buttons without a pointer, which
    // a still picture needs.
    tab->SetDown(i == 1);
    tab->SetMarked(i == 2);
    tab->SetCloseButtonMode(3);
    row->addWidget(tab);
    list.Add(tab);
  }
  row->addStretch();
  auto* line = new TConfBorderLine(Host());
  line->setGeometry(0, 36, 520, 1);

  auto* image = new TQuarvImageBtn(Host());
  image->setGeometry(10, 50, 100, 32);
  image->SetBackground(test::Strip({0xFF2F80EDu, 0xFF5A9BF0u, 0xFF1C5FBEu, 0xFFB8C2CCu}, 20, 12));
  image->SetBorder(4);
  image->SetCaption(QStringLiteral("Join"));
  auto* round = new TQuarvImageBtn(Host());
  round->setGeometry(120, 50, 32, 32);
  round->SetEllipse(true);
  round->SetBackground(test::Strip({0xFF27AE60u, 0xFF2ECC71u, 0xFF1E8449u, 0xFFB8C2CCu}, 20, 20));

  auto* edit = new TPlaceholderEdit(Host());
  edit->setGeometry(170, 54, 180, 24);
  auto* grid = new TSimpleDrawGrid(Host());
  grid->setGeometry(10, 95, 120, 60);
  grid->SetColCount(6);
  grid->SetRowCount(3);
  // The grid leaves painting to this handler. With 6 x 3 cells, indexes 0 to 17 get hues 0 to 340
  // in steps of 20, so no two cells look the same.
  QObject::connect(grid, &TSimpleDrawGrid::CellDraw, [grid](QPainter& canvas, int index) {
    canvas.fillRect(grid->GetCellRect(index).adjusted(2, 2, -2, -2),
                    QColor::fromHsv((index * 20) % 360, 120, 230));
  });
  auto* bar = new TVolumeTrackBar(Host());
  bar->setGeometry(150, 100, 200, 30);
  bar->setRange(0, 100);
  bar->setValue(70);
  bar->SetLevel(45);
  auto* label = new TAutoEndEllipseLabel(Host());
  label->setGeometry(150, 140, 140, 20);
  label->SetAutoSize(false);
  label->setText(QStringLiteral("A caption that is far too long for its label"));
  auto* memo = new TLimitLengthDemo(Host());
  memo->setGeometry(10, 165, 280, 45);
  memo->SetMaxLength(40);
  memo->setPlainText(QStringLiteral("At most forty characters fit in here."));
  auto* shadow = new TBorderPaintBox(Host());
  shadow->setGeometry(300, 180, 150, 2);
  shadow->SetAlign(TControlAlign::alNone);
  ShowHost();
  edit->SetPlaceholder(QStringLiteral("Search contacts"));
  // mkpath creates missing parent folders and also succeeds when the folder is already there.
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = folder + QStringLiteral("/Controls.png");
  ASSERT_TRUE(Host()->grab().save(file, "PNG")) << file.toStdString();
}

}  // namespace
}  // namespace quarv
