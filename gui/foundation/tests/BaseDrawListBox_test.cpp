/*
 * Shows list boxes at fixed sizes, feeds them wheel, mouse and key events, and checks the scroll
 * position, hit tests, painted rows and current row that result. ColourList supplies row heights
 * and records the paint signals, SummedList answers row places from running sums, and NamedList
 * supplies texts for type-ahead and accessibility. The expected numbers follow from the row
 * heights and the size given to ShowAt, so a change to either shifts them. The last two tests need
 * no widget and check the selection rules and change notices of the draw options.
 */
#include <QAccessible>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>
#include <vector>

#include "GuiListsTestSupport.h"
#include "quarv/BaseDrawOptions.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/TypeAhead.h"

namespace quarv::test {
namespace {

// A list whose rows have the given heights and paint in their own colour.
struct ColourList {
  TBaseDrawListBox box;
  std::vector<int> heights;
  std::vector<int> painted;
  int beforeCalls = 0;
  // Starts at -2 so that a signal that never came differs from the -1 an empty list reports.
  int afterFrom = -2;
  int afterTo = -2;

  explicit ColourList(std::vector<int> rowHeights) : heights(std::move(rowHeights)) {
    // The handler captures this and indexes heights unchecked, so a ColourList must stay where it
    // was built and keep one height for each row.
    box.OnQueryRowHeight.Set(&box, [this](int row, int& h) { h = heights[static_cast<size_t>(row)]; });
    QObject::connect(&box, &TBaseDrawListBox::BeforePaintRows,
                     [this](QPainter&, const QRect&) { ++beforeCalls; });
    QObject::connect(&box, &TBaseDrawListBox::PaintRow, [this](QPainter& g, int row, const QRect& r) {
      painted.push_back(row);
      g.fillRect(r, RowColour(row));
    });
    QObject::connect(&box, &TBaseDrawListBox::AfterPaintRows,
                     [this](QPainter&, const QRect&, int from, int to) {
                       afterFrom = from;
                       afterTo = to;
                     });
    box.SetRowCount(static_cast<int>(heights.size()));
  }
  // The hue moves 40 degrees a row and repeats after nine: row 9 gives 360 % 360 = 0, the colour
  // of row 0. Pixel checks can tell rows apart only within such a run.
  static QColor RowColour(int row) { return QColor::fromHsv((row * 40) % 360, 200, 200); }
  void Paint() {
    // Showing the box may already have painted it, so the records are cleared to hold this grab
    // alone. The after range is not reset and keeps the last report.
    painted.clear();
    beforeCalls = 0;
    (void)Grab(box);
  }
};

TEST_F(GuiListsTest, EmptyListPaintsOnlyTheHooksAndHidesTheBar) {
  ColourList list({});
  ShowAt(list.box, 120, 80);
  list.Paint();
  EXPECT_EQ(list.beforeCalls, 1);
  EXPECT_TRUE(list.painted.empty());
  EXPECT_EQ(list.afterFrom, -1);
  EXPECT_EQ(list.afterTo, -1);
  EXPECT_EQ(list.box.RowAtPos(10, 10), -1);
  EXPECT_FALSE(list.box.ScrollBarShown());
  // A row that does not exist yields an empty rectangle.
  EXPECT_EQ(list.box.GetRowRect(0), QRect(0, 0, 0, 0));
}

TEST_F(GuiListsTest, ScrollBarShowsOnlyWhenRowsOverflow) {
  // The heights add up to 100, exactly the client height below. An equal height still fits; at 99
  // one pixel is missing and the bar appears.
  ColourList list({20, 30, 50});
  ShowAt(list.box, 120, 100);
  EXPECT_FALSE(list.box.ScrollBarShown());
  list.box.resize(120, 99);
  QCoreApplication::processEvents();
  EXPECT_TRUE(list.box.ScrollBarShown());
  list.box.resize(120, 100);
  QCoreApplication::processEvents();
  EXPECT_FALSE(list.box.ScrollBarShown());
  EXPECT_EQ(list.box.ScrollPos(), 0);
}

TEST_F(GuiListsTest, HitTestUsesInclusiveTopAndExclusiveBottomAndSkipsEmptyRows) {
  // The rows start at 0, 20, 20 and 50 and end at 70. Row 1 spans nothing, so y 20 belongs to row
  // 2, and y 70 lies below the last row.
  ColourList list({20, 0, 30, 20});
  ShowAt(list.box, 100, 200);
  struct Case {
    QPoint at;
    int row;
  } cases[] = {
      {{0, 0}, 0},   {{99, 19}, 0},  {{50, 20}, 2},  {{50, 49}, 2}, {{50, 50}, 3},
      {{50, 69}, 3}, {{50, 70}, -1}, {{100, 5}, -1}, {{-1, 5}, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(list.box.RowAtPos(c.at.x(), c.at.y()), c.row) << c.at.x() << "," << c.at.y();
  // The rectangle is inset by 2 pixels on both sides (100 - 4 = 96), yet the hit test above
  // accepts x 0 and x 99.
  EXPECT_EQ(list.box.GetRowRect(2), QRect(2, 20, 96, 30));
  list.Paint();
  // The empty row gets no paint signal, though the range reported afterwards, 0 to 3, runs across
  // it.
  EXPECT_EQ(list.painted, (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(list.afterFrom, 0);
  EXPECT_EQ(list.afterTo, 3);
}

TEST_F(GuiListsTest, WheelScrollsOneLinePerNotchWhateverTheDelta) {
  ColourList list(std::vector<int>(20, 20));
  ShowAt(list.box, 100, 100);
  ASSERT_TRUE(list.box.ScrollBarShown());
  Wheel(list.box, -120);
  EXPECT_EQ(list.box.ScrollPos(), 20);
  // Eight notches in a single event still move one line of 20 pixels.
  Wheel(list.box, -960);
  EXPECT_EQ(list.box.ScrollPos(), 40);
  Wheel(list.box, 120);
  EXPECT_EQ(list.box.ScrollPos(), 20);
  // A high-resolution wheel: fifteen eighths of a notch make one line.
  for (int i = 0; i < 14; ++i) Wheel(list.box, -8);
  EXPECT_EQ(list.box.ScrollPos(), 20);
  // Fourteen steps of 8 make 112, short of the 120 of a notch; the fifteenth reaches it and moves
  // one line.
  Wheel(list.box, -8);
  EXPECT_EQ(list.box.ScrollPos(), 40);
  // Turning back drops what had gathered the other way.
  for (int i = 0; i < 10; ++i) Wheel(list.box, -8);
  // The fourteen steps back also make no more than 112 when counted from zero, so the position
  // stays at 40.
  for (int i = 0; i < 14; ++i) Wheel(list.box, 8);
  EXPECT_EQ(list.box.ScrollPos(), 40);
  Wheel(list.box, 0);
  EXPECT_EQ(list.box.ScrollPos(), 40);
  // The hit test follows the scroll position.
  EXPECT_EQ(list.box.RowAtPos(5, 0), 2);
  // With 40 pixels scrolled away, row 2, which starts at 40, sits at the top of the client area.
  EXPECT_EQ(list.box.GetRowRect(2).top(), 0);
}

TEST_F(GuiListsTest, ScrollRequestsClampToTheRange) {
  ColourList list(std::vector<int>(10, 20));  // 200 pixels in 100
  ShowAt(list.box, 100, 100);
  list.box.VScroll(SB_LINEUP);
  EXPECT_EQ(list.box.ScrollPos(), 0);
  list.box.VScroll(SB_PAGEDOWN);
  EXPECT_EQ(list.box.ScrollPos(), 100);
  list.box.VScroll(SB_LINEDOWN);
  EXPECT_EQ(list.box.ScrollPos(), 100);
  // A thumb position is taken to the pixel and not rounded to a row edge or a line of 20.
  list.box.VScroll(SB_THUMBTRACK, 37);
  EXPECT_EQ(list.box.ScrollPos(), 37);
  list.box.ScrollToTop();
  EXPECT_EQ(list.box.ScrollPos(), 0);
  list.box.ScrollToBottom();
  EXPECT_EQ(list.box.ScrollPos(), 100);
  // Client y 99 plus the scroll position 100 is offset 199, the last pixel of row 9.
  EXPECT_EQ(list.box.RowAtPos(5, 99), 9);
}

TEST_F(GuiListsTest, ScrollIntoViewBringsARowInAndEndsForRowsTallerThanTheControl) {
  ColourList list({20, 20, 20, 20, 20, 20, 300, 20});
  ShowAt(list.box, 100, 100);
  list.box.ScrollIntoView(5);
  QRect r = list.box.GetRowRect(5);
  EXPECT_GE(r.top(), 0);
  // QRect::bottom() is the last pixel inside the rectangle, so adding 1 gives the edge that is
  // compared with the height.
  EXPECT_LE(r.bottom() + 1, 100);
  // Row 5 covers 100 to 120, so one line of 20 brings its lower edge to the client height of 100.
  EXPECT_EQ(list.box.ScrollPos(), 20);
  // Row 6 never fits: the loop ends at the end of the range.
  list.box.ScrollIntoView(6);
  // The total is 7 * 20 + 300 = 440, so the range ends at 340. There row 6 shows its last 80
  // pixels and row 7 fills the 20 below, which is why row 7 needs no scrolling next.
  EXPECT_EQ(list.box.ScrollPos(), list.box.GetTotalHeight() - 100);
  // Already inside: nothing moves.
  list.box.ScrollIntoView(7);
  const int pos = list.box.ScrollPos();
  list.box.ScrollIntoView(7);
  EXPECT_EQ(list.box.ScrollPos(), pos);
  list.box.ScrollIntoView(99);  // out of range: the empty rectangle counts as inside
  EXPECT_EQ(list.box.ScrollPos(), pos);
}

TEST_F(GuiListsTest, RowsPaintAtTheirScrolledPlaces) {
  ColourList list({30, 30, 30, 30, 30});
  list.box.SetColor(Qt::black);
  ShowAt(list.box, 80, 60);
  list.box.VScroll(SB_LINEDOWN);  // 20 pixels: row 0 shows its last 10
  list.Paint();
  // At position 20 the rows start at -20, 10 and 40. Row 3 would start at 70, below the 60 pixels
  // of the view, and is not painted.
  EXPECT_EQ(list.painted, (std::vector<int>{0, 1, 2}));
  const QImage image = Grab(list.box);
  EXPECT_EQ(image.pixel(10, 5), ColourList::RowColour(0).rgb());
  EXPECT_EQ(image.pixel(10, 10), ColourList::RowColour(1).rgb());
  EXPECT_EQ(image.pixel(10, 39), ColourList::RowColour(1).rgb());
  EXPECT_EQ(image.pixel(10, 40), ColourList::RowColour(2).rgb());
}

// A list that keeps running sums of its heights answers row places without
// walking: a paint of a long scrolled list asks only the rows it shows, and
// places and hits agree with the walk of the base.
class SummedList : public TBaseDrawListBox {
 public:
  explicit SummedList(std::vector<int> heights) : m_heights(std::move(heights)) {
    // m_tops has one entry more than there are rows, and the last is the total height: heights 20,
    // 0, 30 give 0, 20, 20, 50. SetRowCount comes after the loop so that the sums are complete
    // before the list has rows.
    m_tops.push_back(0);
    for (const int h : m_heights) m_tops.push_back(m_tops.back() + h);
    SetRowCount(static_cast<int>(m_heights.size()));
  }
  // Counts the height queries, which shows whether a paint walked the rows.
  int asked = 0;
  // Set to false, it sends both overrides to the base's walk, so one list can be measured in both
  // ways.
  bool summed = true;

 protected:
  int GetRowHeight(int row) override {
    ++asked;
    return m_heights[static_cast<size_t>(row)];
  }
  int RowTop(int row) override {
    // The row count itself is a valid argument and gives the total height; values outside the
    // range are clamped to its ends.
    return summed ? m_tops[static_cast<size_t>(std::clamp(row, 0, RowCount()))]
                  : TBaseDrawListBox::RowTop(row);
  }
  int RowAtOffset(int y) override {
    if (!summed) return TBaseDrawListBox::RowAtOffset(y);
    // Without this check an offset at or past the total would give the row count, which is no row.
    if (y < 0 || y >= m_tops.back()) return -1;
    // Finds the first top beyond y and steps back one. With tops 0, 20, 20, 50 an offset of 20
    // finds index 3 and returns row 2, so the empty row 1 is passed over as in the base.
    return static_cast<int>(std::upper_bound(m_tops.begin(), m_tops.end(), y) - m_tops.begin()) - 1;
  }

 private:
  std::vector<int> m_heights;
  std::vector<int> m_tops;
};

TEST_F(GuiListsTest, RunningSumsOfADescendantSpareTheWalks) {
  std::vector<int> heights;
  // Every seventh row is empty and the others are 20 to 24 high, so equal tops and uneven steps
  // both occur.
  for (int i = 0; i < 10000; ++i) heights.push_back(i % 7 == 3 ? 0 : 20 + i % 5);
  SummedList list(heights);
  ShowAt(list, 120, 100);
  list.VScroll(SB_THUMBPOSITION, 100000);
  const int pos = list.ScrollPos();
  // The probes below mean a place deep in the list, so the request must not have been clamped.
  ASSERT_EQ(pos, 100000);
  list.asked = 0;
  (void)Grab(list);
  // A view of 100 pixels shows a handful of rows. Walking from row 0 to offset 100000 would ask
  // for more than 4000 heights, as no row is higher than 24.
  EXPECT_LT(list.asked, 20);
  struct Probe {
    QPoint at;
    int row;
    QRect rect;
  };
  std::vector<Probe> summed;
  for (const int y : {-1, 0, 1, 17, 50, 99}) {
    const int row = list.RowAtPos(10, y);
    summed.push_back({QPoint(10, y), row, list.GetRowRect(row)});
  }
  EXPECT_EQ(list.RowAtPos(-1, 10), -1);
  const int total = list.GetTotalHeight();
  // The scroll position is left alone, so a difference in the replayed probes can come only from
  // how the row places are found.
  list.summed = false;
  EXPECT_EQ(list.GetTotalHeight(), total);
  for (const Probe& probe : summed) {
    EXPECT_EQ(list.RowAtPos(probe.at.x(), probe.at.y()), probe.row) << probe.at.y();
    EXPECT_EQ(list.GetRowRect(probe.row), probe.rect) << probe.at.y();
  }
}

TEST_F(GuiListsTest, ClickFiresDownUpAndClickToEveryLiveReceiver) {
  ColourList list({20, 20});
  ShowAt(list.box, 100, 100);
  int downs = 0, ups = 0, clicks = 0, otherClicks = 0;
  QObject::connect(&list.box, &TBaseDrawListBox::MouseDown, [&](QMouseEvent*) { ++downs; });
  QObject::connect(&list.box, &TBaseDrawListBox::MouseUp, [&](QMouseEvent*) { ++ups; });
  QObject::connect(&list.box, &TBaseDrawListBox::Click, [&] { ++clicks; });
  // A second receiver with a context of its own: gone with its context.
  auto* receiver = new QObject;
  QObject::connect(&list.box, &TBaseDrawListBox::Click, receiver, [&] { ++otherClicks; });
  ClickAt(list.box, QPoint(5, 5));
  delete receiver;
  ClickAt(list.box, QPoint(5, 5));
  EXPECT_EQ(downs, 2);
  EXPECT_EQ(ups, 2);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(otherClicks, 1) << "a destroyed receiver hears nothing more";
  EXPECT_EQ(list.box.ItemIndex(), 0) << "a click makes the row current";
}

// A list whose rows have texts for type-ahead and screen readers.
class NamedList : public TBaseDrawListBox {
 public:
  QStringList names;
  std::vector<int> heights;
  std::vector<std::pair<int, Qt::KeyboardModifiers>> moves;
  // QStringList::value gives an empty string for a row without a name, whereas heights.at below
  // throws for a row without a height.
  QString RowText(int row) const override { return names.value(row); }

 protected:
  int GetRowHeight(int row) override { return heights.at(static_cast<size_t>(row)); }
  void DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers) override {
    moves.emplace_back(row, modifiers);
  }
};

TEST_F(GuiListsTest, KeysMoveTheCurrentRow) {
  NamedList list;
  list.names = {QStringLiteral("Anna"),   QStringLiteral("bob"),   QStringLiteral("Bert"),
                QStringLiteral("hidden"), QStringLiteral("Carl"),  QStringLiteral("Dora"),
                QStringLiteral("Emil"),   QStringLiteral("Bella"), QStringLiteral("Fritz"),
                QStringLiteral("Gus")};
  // 20 pixels each, row 3 has no height: the keys pass over it.
  list.heights = {20, 20, 20, 0, 20, 20, 20, 20, 20, 20};
  list.SetRowCount(static_cast<int>(list.heights.size()));
  // The row without height keeps its text in the list; it is only the keys that skip it.
  EXPECT_EQ(list.RowTexts(), list.names);
  ShowAt(list, 120, 60);
  list.setFocus();
  // The steps share one list, and each starts from the row the step before it left, so a step put
  // in or taken out can change the expectations after it.
  struct Step {
    int key;
    QString text;
    int expected;
  };
  // No row is current at first, so the first Down goes to row 0. Row 4 starts at 60 and row 7 at
  // 120, one and two pages down. The final e stays on Bella and does not go to Emil, because it
  // continues the run of letters.
  const Step steps[] = {
      {Qt::Key_Down, {}, 0},
      {Qt::Key_Down, {}, 1},
      {Qt::Key_Down, {}, 2},
      {Qt::Key_Down, {}, 4},
      {Qt::Key_Up, {}, 2},
      {Qt::Key_End, {}, 9},
      {Qt::Key_Down, {}, 9},
      {Qt::Key_Home, {}, 0},
      // A page is one client height (60): the last row that starts within it.
      {Qt::Key_Up, {}, 0},
      {Qt::Key_PageDown, {}, 4},
      {Qt::Key_PageDown, {}, 7},
      {Qt::Key_PageUp, {}, 4},
      {Qt::Key_PageUp, {}, 0},
      // Type-ahead: a letter finds the next name that starts with it, again and again.
      {Qt::Key_B, QStringLiteral("b"), 1},
      {Qt::Key_B, QStringLiteral("b"), 2},
      {Qt::Key_B, QStringLiteral("b"), 7},
      {Qt::Key_E, QStringLiteral("e"), 7},
  };
  for (const Step& step : steps) {
    if (step.text.isEmpty()) {
      QTest::keyClick(&list, static_cast<Qt::Key>(step.key), Qt::NoModifier);
    } else {
      // The letter travels as the event's text. sendEvent returns after the list has handled it,
      // so the row can be read at once.
      QKeyEvent press(QEvent::KeyPress, step.key, Qt::NoModifier, step.text);
      QCoreApplication::sendEvent(&list, &press);
    }
    EXPECT_EQ(list.ItemIndex(), step.expected) << "after key " << step.key << " " << step.text.toStdString();
  }
  EXPECT_TRUE(list.GetRowRect(list.ItemIndex()).top() >= 0) << "the current row is scrolled into view";
}

// Whoever hears of a move by key sees the descendant's answer to it already
// (the user lists select in DoCurrentRowChanged; buttons follow the selection).
TEST_F(GuiListsTest, AMoveByKeyIsToldAfterTheListAnsweredIt) {
  NamedList list;
  list.names = {QStringLiteral("Anna"), QStringLiteral("Bert")};
  list.heights = {20, 20};
  list.SetRowCount(2);
  ShowAt(list, 120, 60);
  list.setFocus();
  std::vector<size_t> answeredWhenTold;
  // Stores how many answers existed when the signal came. A 1 at the first key means
  // DoCurrentRowChanged had already run; a 0 would mean the signal came first.
  QObject::connect(&list, &TBaseDrawListBox::CurrentRowChanged, &list,
                   [&] { answeredWhenTold.push_back(list.moves.size()); });
  QTest::keyClick(&list, Qt::Key_Down, Qt::NoModifier);
  QTest::keyClick(&list, Qt::Key_Down, Qt::NoModifier);
  EXPECT_EQ(answeredWhenTold, (std::vector<size_t>{1, 2}));
  // Setting the row from code tells at once and asks no answer.
  list.SetItemIndex(0);
  EXPECT_EQ(answeredWhenTold, (std::vector<size_t>{1, 2, 2}));
  EXPECT_EQ(list.moves.size(), 2u);
}

TEST_F(GuiListsTest, TypeAheadStartsAgainAfterAPause) {
  // A clock moved by hand makes the pause exact and spares the wait. It is declared before the
  // services scope, so it outlives the pointer stored there.
  TManualGuiClock clock;
  TGuiServicesScope services;
  services->ManualClock = &clock;
  NamedList list;
  list.names = {QStringLiteral("Bert"), QStringLiteral("Bob"), QStringLiteral("Otto")};
  list.heights = {20, 20, 20};
  list.SetRowCount(3);
  ShowAt(list, 120, 80);
  auto type = [&](const QString& letter) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, letter);
    QCoreApplication::sendEvent(&list, &press);
  };
  type(QStringLiteral("b"));
  type(QStringLiteral("o"));
  // The prefix "bo" fits Bob; an o taken alone would have found Otto in row 2.
  EXPECT_EQ(list.ItemIndex(), 1) << "a run of letters is one prefix";
  // A pause of exactly the reset time is already enough.
  clock.Advance(TTypeAhead::kResetMs);
  type(QStringLiteral("o"));
  EXPECT_EQ(list.ItemIndex(), 2) << "after a pause a letter starts a new search";
}

TEST_F(GuiListsTest, ScreenReadersReadTheRows) {
  NamedList list;
  list.setObjectName(QStringLiteral("lbPeople"));
  list.names = {QStringLiteral("Anna"), QStringLiteral("Bob")};
  list.heights = {20, 20};
  list.SetRowCount(2);
  ShowAt(list, 120, 80);
  list.setFocus();
  list.SetItemIndex(1);
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&list);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role(), QAccessible::List);
  ASSERT_EQ(face->childCount(), 2);
  EXPECT_EQ(face->child(0)->text(QAccessible::Name), QStringLiteral("Anna"));
  EXPECT_EQ(face->child(1)->role(), QAccessible::ListItem);
  EXPECT_TRUE(face->child(1)->state().selected);
  EXPECT_EQ(face->indexOfChild(face->child(1)), 1);
  // Accessible rectangles and childAt both use screen coordinates, so the centre can be passed
  // back unconverted.
  const QRect row = face->child(0)->rect();
  // Compares pointers, so the list must hand out the same child interface for a row on repeated
  // calls.
  EXPECT_EQ(face->childAt(row.center().x(), row.center().y()), face->child(0));
}

TEST(GuiListsOptionsTest, SelectionRules) {
  TBaseDrawOptions options;
  TDrawObject a, b;
  options.Select(&a);
  options.Select(&b);
  // With multiple selection off, as it is at first, a second Select replaces the first object.
  EXPECT_EQ(options.Selection(), (QList<TDrawObject*>{&b}));
  options.SetCanMultiSelect(true);
  options.Select(&a);
  options.Select(&a);
  // Selecting an object again neither adds it twice nor moves it; the order is that of selection.
  EXPECT_EQ(options.Selection(), (QList<TDrawObject*>{&b, &a}));
  // GetSelected gives the first object of the selection, not the latest.
  EXPECT_EQ(options.GetSelected(), &b);
  options.Unselect(&b);
  EXPECT_EQ(options.GetSelected(), &a);
  options.SetSelected(&b);
  // SetSelected replaces the whole selection even while multiple selection is on.
  EXPECT_EQ(options.Selection(), (QList<TDrawObject*>{&b}));
  options.SetSelected(nullptr);
  EXPECT_TRUE(options.Selection().isEmpty());
  EXPECT_FALSE(options.IsSelected(&a));
}

// Each change repaints the owning control once; repeated values do not.
class CountingOptions : public TBaseDrawOptions {
 public:
  int changes = 0;
  // The base is not called, so a change is counted here and nothing else happens.
  void Changed() override { ++changes; }
};

TEST(GuiListsOptionsTest, ChangesRepaintOnlyWhenSomethingChanged) {
  CountingOptions options;
  TDrawObject a;
  options.SetSelected(&a);
  options.SetSelected(&a);
  EXPECT_EQ(options.changes, 1);
  options.SetSelected(nullptr);
  options.SetSelected(nullptr);
  EXPECT_EQ(options.changes, 2);
  options.Unselect(&a);
  options.SetHotObject(&a);
  options.SetHotObject(&a);
  options.SetAvatarSize(aseSmall);
  options.SetAvatarSize(aseBig);
  options.SetCanMultiSelect(true);
  // Selecting and clearing made 2. The six calls after that add just 2 more, so four of them must
  // stay silent.
  EXPECT_EQ(options.changes, 4);
}

}  // namespace
}  // namespace quarv::test
