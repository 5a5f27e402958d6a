// The combined window's list of conversations: one row per partner, the
// press and release that select or close, the right button, the close
// button's colours and the new-message dot by pixel probes, the narrow
// name box, the hints.

#include "quarv/ChatingItemListBox.h"

#include <QSignalSpy>

#include "ChatTest.h"
#include "quarv/Crowd.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PubGroup.h"

namespace quarv::chattest {
namespace {

class ChatingItemListBoxTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    m_bob = NewUser(kBobId, QStringLiteral("Bob"));
    m_carol = NewUser(kCarolId, QStringLiteral("Carol"));
    m_group = std::make_unique<TPubGroup>();
    m_group->Name = QStringLiteral("Sales");
  }

  TChatingItemListBox* NewList(int width = 150) {
    auto* list = Keep(new TChatingItemListBox());
    list->resize(width, 300);
    list->AddChatingItem(m_bob, true);
    list->AddChatingItem(m_carol, false);
    list->AddChatingItem(m_group.get(), false);
    list->show();
    QCoreApplication::processEvents();
    return list;
  }

  static QPoint RowPoint(TChatingItemListBox* list, int row) { return list->PaintedRowRect(row).center(); }
  static QPoint ClosePoint(TChatingItemListBox* list, int row) {
    return TChatingItem::CloseButtonRect(list->PaintedRowRect(row)).center();
  }
  static QColor PixelAt(TChatingItemListBox* list, const QPoint& at) {
    return Picture(list->viewport()).pixelColor(at);
  }

  TUser* m_bob = nullptr;
  TUser* m_carol = nullptr;
  std::unique_ptr<TPubGroup> m_group;
};

TEST_F(ChatingItemListBoxTest, OneRowPerPartner) {
  TChatingItemListBox* list = NewList();
  EXPECT_EQ(list->RowCount(), 3);
  list->AddChatingItem(m_carol, true);
  EXPECT_EQ(list->RowCount(), 3);
  EXPECT_EQ(list->SelectedItem()->Partner(), m_carol);
  EXPECT_EQ(list->RowTexts(),
            (QStringList{QStringLiteral("Bob"), QStringLiteral("Carol"), QStringLiteral("Sales")}));
  list->RemoveChatingItem(m_bob);
  list->RemoveChatingItem(m_bob);
  EXPECT_EQ(list->RowTexts(), (QStringList{QStringLiteral("Carol"), QStringLiteral("Sales")}));
  EXPECT_EQ(list->PaintedRowRect(1),
            QRect(0, TChatingItem::kRowHeight, list->ClientWidth(), TChatingItem::kRowHeight));
}

// A left press selects the pressed row; the release reports the row under
// it; a release on the close button asks to close; the right button does
// neither and leaves the mark where it was.
TEST_F(ChatingItemListBoxTest, PressAndReleaseSelectOrClose) {
  TChatingItemListBox* list = NewList();
  QSignalSpy selected(list, &TChatingItemListBox::SelectChatingItem);
  QSignalSpy closed(list, &TChatingItemListBox::CloseChatingItem);
  QWidget* view = list->viewport();

  QTest::mousePress(view, Qt::LeftButton, {}, RowPoint(list, 1));
  EXPECT_EQ(list->SelectedItem()->Partner(), m_carol);
  EXPECT_TRUE(list->MouseDown());
  QTest::mouseRelease(view, Qt::LeftButton, {}, RowPoint(list, 2));
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(selected[0][0].value<TChatingItem*>()->Partner(), m_group.get());
  EXPECT_EQ(list->SelectedItem()->Partner(), m_carol);
  EXPECT_FALSE(list->MouseDown());

  QTest::mousePress(view, Qt::RightButton, {}, RowPoint(list, 0));
  QTest::mouseRelease(view, Qt::RightButton, {}, RowPoint(list, 0));
  QTest::mousePress(view, Qt::RightButton, {}, ClosePoint(list, 0));
  QTest::mouseRelease(view, Qt::RightButton, {}, ClosePoint(list, 0));
  EXPECT_EQ(selected.count(), 1);
  EXPECT_EQ(closed.count(), 0);
  EXPECT_EQ(list->SelectedItem()->Partner(), m_carol);

  QTest::mousePress(view, Qt::LeftButton, {}, ClosePoint(list, 0));
  QTest::mouseRelease(view, Qt::LeftButton, {}, ClosePoint(list, 0));
  ASSERT_EQ(closed.count(), 1);
  EXPECT_EQ(closed[0][0].value<TChatingItem*>()->Partner(), m_bob);
  EXPECT_EQ(selected.count(), 1);

  // A release without its press reports nothing.
  QTest::mouseRelease(view, Qt::LeftButton, {}, RowPoint(list, 1));
  EXPECT_EQ(selected.count(), 1);

  // Enter on the current row, as a click.
  list->setFocus();
  list->SetItemIndex(1);
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_EQ(selected.count(), 2);
  EXPECT_EQ(selected[1][0].value<TChatingItem*>()->Partner(), m_carol);
}

// The close button shows on the hot row only, in three colours; the dot
// marks a new message; the hints name the partner or the close button.
TEST_F(ChatingItemListBoxTest, CloseButtonColoursDotAndHints) {
  TChatingItemListBox* list = NewList();
  QWidget* view = list->viewport();
  const QRect box = TChatingItem::CloseButtonRect(list->PaintedRowRect(1));
  // Inside the circle, clear of the cross.
  const QPoint probe(box.center().x(), box.top() + 2);
  const QColor back = PixelAt(list, probe);

  QTest::mouseMove(view, RowPoint(list, 1) - QPoint(30, 0));
  EXPECT_EQ(list->HotItem()->Partner(), m_carol);
  EXPECT_FALSE(list->CloseHot());
  EXPECT_EQ(PixelAt(list, probe), QColor(63, 94, 105));
  EXPECT_EQ(list->Hint(), QStringLiteral("Carol"));

  QTest::mouseMove(view, box.topLeft());
  EXPECT_TRUE(list->CloseHot());
  EXPECT_EQ(PixelAt(list, probe), QColor(211, 57, 31));
  EXPECT_EQ(list->Hint(), AppStr().CloseBtnCaption);
  QTest::mousePress(view, Qt::LeftButton, {}, box.center());
  EXPECT_EQ(PixelAt(list, probe), QColor(165, 41, 20));
  QTest::mouseRelease(view, Qt::RightButton, {}, box.center());

  // Off the rows: nothing hot, no button; the pressed row stays selected.
  QTest::mouseMove(view, QPoint(20, 3 * TChatingItem::kRowHeight + 20));
  EXPECT_EQ(list->HotItem(), nullptr);
  EXPECT_EQ(back, TChatingItemListBox::kBackColor);
  EXPECT_EQ(PixelAt(list, probe), QColor(141, 210, 235));
  EXPECT_EQ(list->Hint(), QString());

  const QRect inner = list->PaintedRowRect(2).adjusted(2, 2, -2, -2);
  const QPoint dot = inner.topLeft() + QPoint(TChatingItem::kDotOffset + 4, TChatingItem::kDotOffset + 4);
  EXPECT_NE(PixelAt(list, dot), QColor(255, 0, 0));
  list->Items().Item(2)->NewMessage = true;
  list->viewport()->update();
  EXPECT_EQ(PixelAt(list, dot), QColor(255, 0, 0));
}

// A name box of 19 pixels or less draws no text; one of 20 does.
TEST_F(ChatingItemListBoxTest, NarrowNameBoxDrawsNoText) {
  TChatingItem item(m_group.get());
  m_group->Name = QStringLiteral("WWWWWWWW");
  const int avatarRight =
      2 + TChatingItem::kAvatarLeft + (TChatingItem::kRowHeight - 4 - 8) + TChatingItem::kNameGap;
  auto whitePixels = [&](int nameWidth) {
    const QRect row(0, 0, avatarRight + nameWidth + 2, TChatingItem::kRowHeight);
    EXPECT_EQ(TChatingItem::NameRect(row).width(), nameWidth);
    QImage image(row.size(), QImage::Format_ARGB32);
    image.fill(TChatingItemListBox::kBackColor);
    QPainter g(&image);
    TChatingItemDrawState state;
    state.Font = QFont(QStringLiteral("DejaVu Sans"), 9);
    item.Draw(g, row, state);
    g.end();
    int white = 0;
    const QRect name = TChatingItem::NameRect(row);
    for (int y = name.top(); y <= name.bottom(); ++y)
      for (int x = name.left(); x <= name.right(); ++x)
        if (image.pixelColor(x, y).lightness() > 200) ++white;
    return white;
  };
  EXPECT_EQ(whitePixels(19), 0);
  EXPECT_EQ(whitePixels(10), 0);
  EXPECT_GT(whitePixels(20), 0);
}

}  // namespace
}  // namespace quarv::chattest
