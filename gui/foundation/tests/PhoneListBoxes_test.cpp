/*
 * Checks the phone list and the personal file list: the order of records, which row a point falls
 * on, selection, hints, keyword filtering and the context menu. What the boxes ask of the rest of
 * the program, such as the user id, painting a phone or running a menu, is replaced by lambdas
 * through a TGuiServicesScope. Mouse tests first place the box with ShowAt, then use ClickAt and
 * MoveTo with points in the box, so their y values depend on the row height.
 */
#include <QKeyEvent>

#include "GuiListsTestSupport.h"
#include "quarv/GuiServices.h"
#include "quarv/PersonalSpaceFileListBox.h"
#include "quarv/PhoneListBox.h"

namespace quarv::test {
namespace {

// A known record is found by its id, not by number or name, and moves to the top as the same
// object. An unknown id makes a new record there.
TEST_F(GuiListsTest, AddRecentPhoneMovesAKnownRecordToTheTop) {
  TGuiServicesScope services;
  services->MyUserId = [] { return int64_t{42}; };
  TPhoneListBox box;
  const QDateTime when(QDate(2026, 3, 1), QTime(9, 30));
  for (int i = 1; i <= 4; ++i) box.AddPhone(QStringLiteral("1380000000%1").arg(i), i * 10, when);
  // The ids are set by hand to 100 to 103, so that the order can be read back after the move.
  for (int i = 0; i < 4; ++i) box.Phones().GetItem(i)->HistoryRecord().ID = 100 + i;
  EXPECT_EQ(box.RowCount(), 4);
  EXPECT_EQ(box.Phones().GetItem(0)->HistoryRecord().OwnerUserID, 42);
  EXPECT_EQ(box.Phones().GetItem(1)->HistoryRecord().LastChatSec, 20);

  TPhone* third = box.Phones().GetItem(2);
  // "x" and "y" match no stored phone, so the record can only be found through 102.
  EXPECT_EQ(box.AddRecentPhone(QStringLiteral("x"), QStringLiteral("y"), 102), third);
  QList<int64_t> ids;
  for (int i = 0; i < box.Phones().GetCount(); ++i) ids.append(box.Phones().GetItem(i)->HistoryRecord().ID);
  EXPECT_EQ(ids, (QList<int64_t>{102, 100, 101, 103}));
  EXPECT_EQ(box.RowCount(), 4);

  TPhone* fresh = box.AddRecentPhone(QStringLiteral("95555"), QStringLiteral("Bank"), 7);
  EXPECT_EQ(box.Phones().GetItem(0), fresh);
  // Id 7 was not found and is not taken over: the new record starts with 0.
  EXPECT_EQ(fresh->HistoryRecord().ID, 0);
  EXPECT_EQ(fresh->UserName, QStringLiteral("Bank"));
  EXPECT_EQ(box.RowCount(), 5);
}

TEST_F(GuiListsTest, PhoneRowsAreSixtyHighSelectOnPressAndHintTheNumber) {
  TGuiServicesScope services;
  TPhoneListBox box;
  for (int i = 0; i < 3; ++i) box.AddPhone(QStringLiteral("10%1").arg(i), 0, QDateTime());
  // Row i starts at y = 60 * i, but the painter gets a rectangle that leaves a line free at the
  // top and one at the bottom. For row 1 that is y = 61 with height 58, out of 60 to 119.
  std::vector<QRect> painted;
  services->PaintPhone = [&](QPainter& g, const TPhone&, TPhoneDrawOptions&, const QRect& r, int left, bool) {
    painted.push_back(r);
    EXPECT_EQ(left, 4);
    g.fillRect(r, Qt::red);
  };
  ShowAt(box, 150, 200);
  // Showing the box may already have painted rows; clearing makes the count of 3 belong to the one
  // Grab.
  painted.clear();
  const QImage image = Grab(box);
  // The picture is taken, so repaints caused by the clicks below should no longer run the lambda.
  services->PaintPhone = nullptr;
  ASSERT_EQ(painted.size(), 3u);
  EXPECT_EQ(painted[1], QRect(0, 61, box.ClientWidth(), 58));
  EXPECT_EQ(image.pixel(5, 60), 0xFFFFFFFFu);  // the row's top line stays white
  EXPECT_EQ(image.pixel(5, 61), 0xFFFF0000u);
  EXPECT_EQ(image.pixel(5, 190), 0xFFFFFFFFu);

  // y = 70 falls in row 1 (60 to 119) and 130 in row 2. The three rows end at 180, so 190 hits
  // none and clears both selection and hint.
  ClickAt(box, QPoint(5, 70));
  EXPECT_EQ(box.DrawOptions().GetSelected(), box.PhoneAt(1));
  MoveTo(box, QPoint(5, 130));
  EXPECT_EQ(box.Hint(), QStringLiteral("102"));
  EXPECT_EQ(box.DrawOptions().HotObject(), box.PhoneAt(2));
  ClickAt(box, QPoint(5, 190));
  EXPECT_EQ(box.DrawOptions().GetSelected(), nullptr);
  MoveTo(box, QPoint(5, 190));
  EXPECT_TRUE(box.Hint().isEmpty());
}

// Fills the box with four files whose indexes the tests rely on: 0 and 2 match both "report" and
// ".doc" once case is ignored, while 1 and 3 match neither.
class GuiListsPersonalSpaceTest : public GuiListsTest {
 protected:
  void SetUp() override {
    for (const char* name :
         {"/space/Report.doc", "/space/photo.JPG", "/space/report-old.doc", "/space/notes.txt"})
      box.AddFile(QString::fromLatin1(name), 1024);
  }
  TPersonalSpaceFileListBox box;
};

TEST_F(GuiListsPersonalSpaceTest, KeywordFiltersRowsAndClickChecksOnlyOneFile) {
  EXPECT_EQ(box.FileNameColWidth(), 200);
  EXPECT_EQ(box.FileSizeColWidth(), 120);
  // Checked before the filter is set, so that a hidden file carries a check mark.
  box.Files().GetItem(3)->Checked = true;
  box.SetKeyword(QStringLiteral("REPORT"));
  EXPECT_EQ(box.RowCount(), 2);
  // The box's GetItem counts shown rows and Files() counts all files: shown row 1 is file 2, and
  // there is no shown row 2.
  EXPECT_EQ(box.GetItem(1), box.Files().GetItem(2));
  EXPECT_EQ(box.GetItem(2), nullptr);
  EXPECT_EQ(box.GetCheckedCount(), 0);  // the checked file is hidden
  ShowAt(box, 300, 200);
  ClickAt(box, QPoint(250, 45));  // anywhere on the second shown row
  EXPECT_TRUE(box.Files().GetItem(2)->Checked);
  // The click also clears the mark of the hidden file, so exactly one file stays checked.
  EXPECT_FALSE(box.Files().GetItem(3)->Checked);
  EXPECT_EQ(box.GetCheckedCount(), 1);
  EXPECT_EQ(box.DrawOptions().GetSelected(), box.Files().GetItem(2));
  box.SetKeyword(QString());
  EXPECT_EQ(box.GetCount(), 4);
}

// The shortcut needs multi-select and exactly Shift: with Ctrl held as well, nothing is selected.
// Files hidden by the keyword stay out.
TEST_F(GuiListsPersonalSpaceTest, ShiftASelectsTheMatchingFilesOnlyWithMultiSelect) {
  ShowAt(box, 300, 200);
  box.SetKeyword(QStringLiteral(".DOC"));  // two of four
  QTest::keyClick(&box, Qt::Key_A, Qt::ShiftModifier);
  EXPECT_TRUE(box.DrawOptions().Selection().isEmpty());
  box.DrawOptions().SetCanMultiSelect(true);
  QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(box.DrawOptions().Selection().isEmpty());
  QTest::keyClick(&box, Qt::Key_A, Qt::ShiftModifier);
  EXPECT_EQ(box.DrawOptions().Selection(),
            (QList<TDrawObject*>{box.Files().GetItem(0), box.Files().GetItem(2)}));
}

TEST_F(GuiListsPersonalSpaceTest, HintIsTheFileNameInLinesOfSixty) {
  EXPECT_EQ(TPersonalSpaceFileListBox::MakeHint(QStringLiteral("/a/b/short.txt")),
            QStringLiteral("short.txt"));
  // 130 characters break into 60 + 60 + 10; the folder part is dropped before counting.
  const QString longName = QString(130, QLatin1Char('x'));
  const QStringList lines =
      TPersonalSpaceFileListBox::MakeHint(QStringLiteral("/d/") + longName).split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0].size(), 60);
  EXPECT_EQ(lines[2].size(), 10);
  ShowAt(box, 300, 200);
  MoveTo(box, QPoint(10, 40));
  EXPECT_EQ(box.Hint(), QStringLiteral("photo.JPG"));
  MoveTo(box, QPoint(10, 190));
  EXPECT_TRUE(box.Hint().isEmpty());
}

// The box asks its handler for a menu, passing the point in its own coordinates, then hands that
// menu on with the same point in screen coordinates.
TEST_F(GuiListsPersonalSpaceTest, RightClickPopsUpTheQueriedMenu) {
  ShowAt(box, 300, 200);
  QMenu menu;
  QPoint asked(-1, -1);
  QPoint poppedAt;
  box.OnQueryPopupMenu.Set(&box, [&](int x, int y, QMenu*& m) {
    asked = QPoint(x, y);
    m = &menu;
  });
  TGuiServicesScope services;
  // Recording the call instead of opening the menu keeps the test from waiting for a user.
  services->RunPopupMenu = [&](QMenu* m, const QPoint& global) {
    EXPECT_EQ(m, &menu);
    poppedAt = global;
  };
  ClickAt(box, QPoint(20, 50), Qt::RightButton);
  EXPECT_EQ(asked, QPoint(20, 50));
  EXPECT_EQ(poppedAt, box.viewport()->mapToGlobal(QPoint(20, 50)));
}

}  // namespace
}  // namespace quarv::test
