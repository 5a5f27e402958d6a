/*
 * Checks a set of small controls, most of them placed in a shared host widget, by sending input
 * and then reading their state, geometry or painted pixels. Many expected values follow from
 * whole-number arithmetic on the sizes a test sets, so changing a size means working out the
 * positions again. Services are installed through a scope object and vanish with it. Focus and
 * window-state changes may arrive late, so those checks wait up to two seconds instead of reading
 * the state at once.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "ControlsTestSupport.h"
#include "quarv/AutoEndEllipseLabel.h"
#include "quarv/BorderPaintBox.h"
#include "quarv/ConfBorderLine.h"
#include "quarv/ConfWBoardTabButtonList.h"
#include "quarv/ConfWelcomeControl.h"
#include "quarv/FullScreenPanel.h"
#include "quarv/GuiServices.h"
#include "quarv/LeftBorder.h"
#include "quarv/LimitLengthDemo.h"
#include "quarv/PlaceholderEdit.h"
#include "quarv/QuarvDecimalSpinEdit.h"
#include "quarv/QuarvErrors.h"
#include "quarv/SimpleDrawGrid.h"
#include "quarv/SmallAvatarImageList.h"
#include "quarv/VolumeTrackBar.h"
#include "quarv/WideImageSpeedButton.h"

namespace quarv {
namespace {

using ControlsTest = test::ControlsTest;

TEST_F(ControlsTest, TheSmallAvatarListAddsEachKnownUserOnce) {
  int lookups = 0;
  // Held by pointer so that the services can be ended before the test is over.
  auto services = std::make_unique<TGuiServicesScope>();
  (*services)->UserAvatar = [&](qint64 id, QImage& avatar) {
    // Counts the calls, which tells a stored avatar from one that was fetched again.
    ++lookups;
    if (id != 42) return false;
    avatar = test::Filled(48, 48, 0xFF336699u);
    return true;
  };
  TSmallAvatarImageList list;
  ASSERT_EQ(list.Count(), 1) << "the default avatar";
  // Index 0 belongs to the default avatar, so the first known user gets 1. The second request
  // finds the stored entry and makes no lookup.
  EXPECT_EQ(list.GetUserImageIndex(42), 1);
  EXPECT_EQ(list.GetUserImageIndex(42), 1);
  EXPECT_EQ(list.Count(), 2);
  // The 48 x 48 avatar is stored at the list's own 20 x 20.
  EXPECT_EQ(list.GetImage(1).size(), QSize(20, 20));
  EXPECT_EQ(lookups, 1);
  // An unknown user gets the default avatar and is asked for again.
  EXPECT_EQ(list.GetUserImageIndex(7), 0);
  EXPECT_EQ(list.GetUserImageIndex(7), 0);
  // One lookup for user 42 plus two for user 7: a failed lookup is not remembered, and it adds no
  // image.
  EXPECT_EQ(lookups, 3);
  EXPECT_EQ(list.Count(), 2);
  services.reset();
  // With no avatar service installed, even user 42 gets the default.
  TSmallAvatarImageList bare;
  EXPECT_EQ(bare.GetUserImageIndex(42), 0);
}

TEST_F(ControlsTest, ThePlaceholderShowsOnlyOverAnEmptyUnfocusedEdit) {
  // A second edit to take the focus, since the placeholder shows only while its own edit lacks it.
  auto* other = new QLineEdit(Host());
  auto* edit = new TPlaceholderEdit(Host());
  edit->setGeometry(10, 10, 200, 24);
  ShowHost();
  other->setFocus();
  edit->SetPlaceholderIndentX(3);
  edit->SetPlaceholderIndentY(2);
  edit->SetPlaceholderRightIndent(20);
  edit->SetPlaceholder(QStringLiteral("Search"));
  EXPECT_TRUE(edit->PlaceholderShown());
  EXPECT_EQ(edit->placeholderText(), QStringLiteral("Search")) << "Qt's placeholder, in the edit itself";
  // The horizontal indent counts on both sides, so the right margin is 3 + 20 = 23; the vertical
  // indent of 2 is used above and below.
  EXPECT_EQ(edit->textMargins(), QMargins(3, 2, 23, 2));
  edit->setText(QStringLiteral("x"));
  EXPECT_FALSE(edit->PlaceholderShown());
  edit->clear();
  EXPECT_TRUE(edit->PlaceholderShown());
  // Focused: never shown, even when empty.
  edit->activateWindow();
  edit->setFocus();
  EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 2000));
  EXPECT_FALSE(edit->PlaceholderShown());
  EXPECT_EQ(edit->Placeholder(), QStringLiteral("Search")) << "kept while the focus hides it";
  other->setFocus();
  EXPECT_TRUE(QTest::qWaitFor([&] { return edit->PlaceholderShown(); }, 2000));
  edit->hide();
  EXPECT_FALSE(edit->PlaceholderShown());
}

TEST_F(ControlsTest, TheGridHasEqualCellsAndTracksTheHotAndCurrentCell) {
  auto* grid = new TSimpleDrawGrid(Host());
  // One pixel more than three rows of 20, so y 60 belongs to no cell.
  grid->setGeometry(0, 0, 100, 61);
  std::vector<int> drawn;
  // Records the cells in drawing order and fills each one less a one-pixel edge, so a sampled
  // point must lie inside a cell.
  QObject::connect(grid, &TSimpleDrawGrid::CellDraw, [&](QPainter& canvas, int index) {
    drawn.push_back(index);
    canvas.fillRect(grid->GetCellRect(index).adjusted(1, 1, -1, -1), QColor(0, 0, 200));
  });
  ShowHost();
  // No cells: the background only (the skin's ground until a colour is
  // set), clicks change nothing.
  EXPECT_TRUE(grid->GetCellRect(0).isEmpty());
  EXPECT_EQ(test::PixelAt(grid, 50, 30), grid->palette().color(QPalette::Window).rgba());
  grid->SetColor(Qt::white);
  EXPECT_EQ(test::PixelAt(grid, 50, 30), 0xFFFFFFFFu);
  QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(50, 30));
  EXPECT_EQ(grid->Row(), 0);
  EXPECT_EQ(grid->Col(), 0);

  grid->SetColCount(4);
  grid->SetRowCount(3);
  // Drops what earlier paints recorded; the one paint behind the next PixelAt must then draw 4 * 3
  // = 12 cells.
  drawn.clear();
  EXPECT_EQ(test::PixelAt(grid, 30, 25), 0xFF0000C8u);
  EXPECT_EQ(drawn.size(), 12u);
  // Cells are numbered row by row: 5 = 1 * 4 + 1 is row 1, column 1, with its corner at (25, 20).
  EXPECT_EQ(grid->GetCellRect(5), QRect(25, 20, 25, 20));
  int row = -1;
  int col = -1;
  // The points sit on cell borders: (25, 20) is the first pixel of cell 1, 1 and (24, 19) the last
  // of cell 0, 0. The two misses lie just below the last row and just right of the last column.
  const struct {
    QPoint at;
    bool found;
    int row;
    int col;
  } probes[] = {{{0, 0}, true, 0, 0},   {{25, 20}, true, 1, 1},  {{24, 19}, true, 0, 0},
                {{99, 59}, true, 2, 3}, {{50, 60}, false, 0, 0}, {{100, 10}, false, 0, 0}};
  for (const auto& probe : probes) {
    // Packs the point into one number for the failure message: (99, 59) reads 99059.
    SCOPED_TRACE(probe.at.x() * 1000 + probe.at.y());
    EXPECT_EQ(grid->CellAtPos(probe.at.x(), probe.at.y(), row, col), probe.found);
    // After a miss only the return value is checked; the row and column in the table are not used.
    if (probe.found) {
      EXPECT_EQ(std::make_pair(row, col), std::make_pair(probe.row, probe.col));
    }
  }
  // 60 / 25 gives column 2 and 45 / 20 gives row 2, so the hot index is 2 * 4 + 2 = 10.
  QTest::mouseMove(grid, QPoint(60, 45));
  EXPECT_EQ(grid->GetHotIndex(), grid->CellIndex(2, 2));
  QTest::mouseMove(grid, QPoint(60, 60));  // no cell there: kept
  EXPECT_EQ(grid->GetHotIndex(), 10);
  // Sent by hand, so the result does not depend on where the real pointer is.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(grid, &leave);
  EXPECT_EQ(grid->HotRow(), -1);
  QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(80, 25));
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(grid->Col(), 3);
  // A column outside 0 to 3 is ignored and the current one stays.
  grid->SetCol(9);
  EXPECT_EQ(grid->Col(), 3);
  // A negative count becomes 0.
  grid->SetColCount(-2);
  EXPECT_EQ(grid->ColCount(), 0);
}

TEST_F(ControlsTest, TheTrackBarJumpsToAClickAndDrawsTheLevelUpToTheSlider) {
  auto* bar = new TVolumeTrackBar(Host());
  bar->setGeometry(0, 0, 200, 30);
  bar->setRange(0, 100);
  ShowHost();
  // A quarter of the 200 pixel width gives a quarter of the range 0 to 100.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(50, 15));
  EXPECT_EQ(bar->value(), 25);
  QTest::mouseClick(bar, Qt::RightButton, {}, QPoint(150, 15));
  EXPECT_EQ(bar->value(), 25) << "only the left button positions";
  bar->SetLevel(80);
  EXPECT_EQ(bar->Level(), 25) << "never past the slider";
  // Raises the slider first, because a level of 50 would otherwise be cut to 25 again.
  bar->setValue(100);
  bar->SetLevel(50);
  EXPECT_EQ(bar->Level(), 50);
  const QRect level = bar->LevelRect();
  ASSERT_FALSE(level.isEmpty());
  EXPECT_EQ(level.left(), 12);
  // The strip is centred in whole pixels: (30 - 7) / 2 = 11.
  EXPECT_EQ(level.top(), (30 - 7) / 2);
  EXPECT_EQ(level.height(), 7);
  EXPECT_EQ(test::PixelAt(bar, 20, level.center().y()), TVolumeTrackBar::kLevelColor);
  bar->setEnabled(false);
  // A disabled bar draws its level in another colour.
  EXPECT_NE(test::PixelAt(bar, 20, level.center().y()), TVolumeTrackBar::kLevelColor);
  bar->setRange(0, 0);
  EXPECT_TRUE(bar->LevelRect().isEmpty());

  // Needed before the click, since Qt delivers no mouse presses to a disabled widget.
  bar->setEnabled(true);
  bar->setRange(10, 20);
  // Half the width is half of the 10 steps, added to the minimum: 10 + 5 = 15.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(100, 15));
  EXPECT_EQ(bar->value(), 15) << "positions count from the minimum";
}

TEST_F(ControlsTest, TextLengthIsCountedInTheChosenUnit) {
  const QString chinese = QStringLiteral("\u4E2D");
  // One character outside the basic plane: four bytes in UTF-8 and two UTF-16 units, which tells
  // unit 1 from unit 2.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  const struct {
    QString text;
    int unit;
    int length;
  } cases[] = {{QStringLiteral("abc"), 0, 3},
               {QStringLiteral("abc"), 1, 3},
               {QStringLiteral("abc"), 2, 3},
               {chinese, 0, 3},
               {chinese, 1, 3},
               {chinese, 2, 1},
               {emoji, 1, 4},
               {emoji, 2, 2},
               // The SMS count: double-byte Chinese, and an emoji its four GB18030 bytes.
               {QStringLiteral("abc"), 3, 3},
               {chinese + QStringLiteral("\u6587a"), 3, 5},
               {QStringLiteral("\u00E9"), 3, 2},
               {emoji, 3, 4},
               {QString(), 3, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(CalcTextLength(c.unit, c.text), c.length) << c.text.toStdString() << " unit " << c.unit;
  }
  // Longer than the converter's buffer: the count runs on past it.
  EXPECT_EQ(CalcTextLength(3, QString(1500, QChar(0x4E2D))), 3000);
  // Units run from 0 to 3; another number throws instead of falling back to one of them.
  EXPECT_THROW(CalcTextLength(4, QStringLiteral("a")), EAssertionFailed);
  TLimitLengthDemo memo;
  EXPECT_EQ(memo.MaxLength(), 300);
  EXPECT_THROW(memo.SetLengthUnit(7), EAssertionFailed);
  // The refused unit has left the old one in place.
  EXPECT_EQ(memo.LengthUnit(), 0);
}

TEST_F(ControlsTest, TheMemoRefusesTypingAndCutsPastesPastItsLimit) {
  auto* memo = new TLimitLengthDemo(Host());
  // Unit 2 counts UTF-16 units, so each plain letter takes one of the five places.
  memo->SetLengthUnit(2);
  memo->SetMaxLength(5);
  ShowHost();
  memo->setFocus();
  QTest::keyClicks(memo, QStringLiteral("abcdefg"));
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("abcde"));
  // Full: refused even with a selection that typing would replace.
  memo->selectAll();
  QTest::keyClicks(memo, QStringLiteral("z"));
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("abcde"));
  // Deleting still works at the limit and removes the whole selection.
  QTest::keyClick(memo, Qt::Key_Backspace);
  EXPECT_EQ(memo->toPlainText(), QString());
  // A paste that does not fit runs and is cut; the caret is kept.
  memo->setPlainText(QStringLiteral("ab"));
  QTextCursor cursor = memo->textCursor();
  // Puts the caret between the two letters, so the paste first gives "a12345b". Cut to 5 that is
  // "a1234", and the caret, which would stand at 6, ends at 5.
  cursor.setPosition(1);
  memo->setTextCursor(cursor);
  QApplication::clipboard()->setText(QStringLiteral("12345"));
  memo->paste();
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("a1234"));
  EXPECT_EQ(memo->textCursor().position(), 5);
  // A smaller limit or a unit that counts more cuts what is there.
  memo->setPlainText(QStringLiteral("\u4E2D\u6587ab"));
  // In bytes the text is 3 + 3 + 1 + 1 = 8. Two Chinese characters would take 6 of the 5 allowed,
  // so one is left.
  memo->SetLengthUnit(1);
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("\u4E2D"));
  // The remaining character needs 3 bytes and is dropped whole, not split.
  memo->SetMaxLength(2);
  EXPECT_EQ(memo->toPlainText(), QString());
}

TEST_F(ControlsTest, TheEllipsisLabelCutsWrappedCaptionsAtWordEnds) {
  QFont font = QApplication::font();
  const QFontMetrics metrics(font);
  // The text is measured in the width less that of "...".
  const QSize oneLine(metrics.horizontalAdvance(QStringLiteral("alpha beta...")) +
                          metrics.horizontalAdvance(QStringLiteral("...")) + 2,
                      metrics.height());
  // The size is one line high, so a caption that wraps loses words from its end until the rest and
  // its dots fit.
  EXPECT_EQ(TAutoEndEllipseLabel::FitWrappedText(QStringLiteral("alpha beta gamma delta"), font, oneLine),
            QStringLiteral("alpha beta..."));
  // Lines without a space are cut one character at a time, and the cut ends.
  EXPECT_EQ(TAutoEndEllipseLabel::FitWrappedText(QStringLiteral("one\ntwo\nthree"), font, oneLine),
            QStringLiteral("one..."));
  // A text that fits comes back without dots.
  EXPECT_EQ(TAutoEndEllipseLabel::FitWrappedText(QStringLiteral("fits"), font, oneLine),
            QStringLiteral("fits"));

  auto* label = new TAutoEndEllipseLabel(Host());
  label->setGeometry(0, 0, 60, 20);
  label->setText(QStringLiteral("a rather long caption"));
  EXPECT_EQ(label->ShownText(), QStringLiteral("a rather long caption"));
  // While the label sizes itself it shows the full caption, even in a width of 60; shortening
  // starts when that is off.
  label->SetAutoSize(false);
  EXPECT_NE(label->ShownText(), label->text());
  EXPECT_LE(metrics.horizontalAdvance(label->ShownText()), 60);
}

TEST_F(ControlsTest, SmallControlsSwallowWhatTheyMust) {
  TQuarvDecimalSpinEdit spin;
  int changes = 0;
  QObject::connect(&spin, &TQuarvDecimalSpinEdit::Change, [&] {
    ++changes;
    // The exception must not leave setValue below, or the test would fail there.
    throw EConvertError(QStringLiteral("half-typed"));
  });
  // A single value change calls the handler once, and its error is swallowed.
  spin.setValue(3.5);
  EXPECT_EQ(changes, 1);

  TsSupportFullScreenPanel panel;
  panel.resize(100, 80);
  panel.show();
  EXPECT_FALSE(panel.close()) << "a detached panel ignores the system's close";
  EXPECT_TRUE(panel.isVisible());
  panel.setWindowState(Qt::WindowMinimized);
  // The panel undoes the minimising by itself, perhaps only after some events, hence the wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return panel.windowState() == Qt::WindowNoState; }, 2000));
  auto* inside = new TTntSupportFullScreenPanel(Host());
  ShowHost();
  // Inside a parent the panel accepts a close, unlike the detached one above.
  EXPECT_TRUE(inside->close());
}

TEST_F(ControlsTest, BorderLinesDockToTheirSideAndFollowTheParent) {
  const struct {
    TControlAlign align;
    QRect geometry;
  } sides[] = {{TControlAlign::alTop, QRect(0, 0, 400, 1)},
               {TControlAlign::alBottom, QRect(0, 299, 400, 1)},
               {TControlAlign::alLeft, QRect(0, 0, 1, 300)},
               {TControlAlign::alRight, QRect(399, 0, 1, 300)}};
  for (const auto& side : sides) {
    // Destroyed at the end of each pass, so a docked line takes no room from the next side.
    TConfBorderLine line(Host());
    // Hidden on purpose, to show that setting the side makes the line visible again.
    line.hide();
    line.SetBorderAlign(side.align);
    EXPECT_EQ(line.geometry(), side.geometry);
    EXPECT_TRUE(line.isVisibleTo(Host()));
  }
  auto* line = new TConfBorderLine(Host());
  line->SetBorderAlign(TControlAlign::alBottom);
  ShowHost();
  // No call is made on the line itself: it must follow the resize to y 200 - 1 = 199 and the new
  // width of 300.
  Host()->resize(300, 200);
  EXPECT_EQ(line->geometry(), QRect(0, 199, 300, 1));
  EXPECT_EQ(test::PixelAt(line, 150, 0), TConfBorderLine::kLineColor);

  auto* left = new TLeftBorder(Host());
  EXPECT_EQ(left->geometry(), QRect(0, 0, 1, 199)) << "beside the bottom line, which docks first";
  left->show();
  EXPECT_EQ(test::PixelAt(left, 0, 100), TBorderPaintBox::kGray);

  // A shadow fades out at both ends and is grey in the middle.
  auto* shadow = new TBorderPaintBox(Host());
  shadow->resize(shadow->width(), 2);
  // Docking to the top stretches the box over the host's 300 pixels, so 150 is the middle and 299
  // the last column.
  shadow->SetAlign(TControlAlign::alTop);
  shadow->SetShadow(true);
  shadow->show();
  QImage picture(shadow->size(), QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  // Empty render flags leave out the window background, which could otherwise cover the
  // transparency measured below.
  shadow->render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
  EXPECT_LT(qAlpha(picture.pixel(0, 0)), 10);
  EXPECT_GT(qAlpha(picture.pixel(150, 0)), 245);
  EXPECT_LT(qAlpha(picture.pixel(299, 0)), 10);
}

}  // namespace
}  // namespace quarv
