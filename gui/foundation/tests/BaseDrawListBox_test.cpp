#include <QMenu>
#include <vector>

#include "GuiListsTestSupport.h"
#include "quarv/BaseDrawOptions.h"

namespace quarv::test {
namespace {

// A list whose rows have the given heights and paint in their own colour.
struct ColourList {
  TBaseDrawListBox box;
  std::vector<int> heights;
  std::vector<int> painted;
  int beforeCalls = 0;
  int afterFrom = -2;
  int afterTo = -2;

  explicit ColourList(std::vector<int> rowHeights) : heights(std::move(rowHeights)) {
    box.OnQueryRowHeight = [this](QObject*, int row, int& h) { h = heights[static_cast<size_t>(row)]; };
    box.OnBeforePaintRows = [this](QObject*, QPainter&, const QRect&) { ++beforeCalls; };
    box.OnPaintRow = [this](QObject*, QPainter& g, int row, const QRect& r) {
      painted.push_back(row);
      g.fillRect(r, RowColour(row));
    };
    box.OnAfterPaintRows = [this](QObject*, QPainter&, const QRect&, int from, int to) {
      afterFrom = from;
      afterTo = to;
    };
    box.SetRowCount(static_cast<int>(heights.size()));
  }
  static QColor RowColour(int row) { return QColor::fromHsv((row * 40) % 360, 200, 200); }
  void Paint() {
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
  EXPECT_EQ(list.box.GetRowRect(0), QRect(0, 0, 0, 0));
}

TEST_F(GuiListsTest, ScrollBarShowsOnlyWhenRowsOverflow) {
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
  ColourList list({20, 0, 30, 20});
  ShowAt(list.box, 100, 200);
  struct Case {
    QPoint at;
    int row;
  } cases[] = {
      {{0, 0}, 0},   {{99, 19}, 0},  {{50, 20}, 2},  {{50, 49}, 2},  {{50, 50}, 3},
      {{50, 69}, 3}, {{50, 70}, -1}, {{100, 5}, -1}, {{-1, 5}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(list.box.RowAtPos(c.at.x(), c.at.y()), c.row) << c.at.x() << "," << c.at.y();
  EXPECT_EQ(list.box.GetRowRect(2), QRect(2, 20, 96, 30));
  list.Paint();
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
  Wheel(list.box, -960);
  EXPECT_EQ(list.box.ScrollPos(), 40);
  Wheel(list.box, 120);
  EXPECT_EQ(list.box.ScrollPos(), 20);
  // A high-resolution wheel: fifteen eighths of a notch make one line.
  for (int i = 0; i < 14; ++i) Wheel(list.box, -8);
  EXPECT_EQ(list.box.ScrollPos(), 20);
  Wheel(list.box, -8);
  EXPECT_EQ(list.box.ScrollPos(), 40);
  // Turning back drops what had gathered the other way.
  for (int i = 0; i < 10; ++i) Wheel(list.box, -8);
  for (int i = 0; i < 14; ++i) Wheel(list.box, 8);
  EXPECT_EQ(list.box.ScrollPos(), 40);
  Wheel(list.box, 0);
  EXPECT_EQ(list.box.ScrollPos(), 40);
  // The hit test follows the scroll position.
  EXPECT_EQ(list.box.RowAtPos(5, 0), 2);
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
  list.box.VScroll(SB_THUMBTRACK, 37);
  EXPECT_EQ(list.box.ScrollPos(), 37);
  list.box.ScrollToTop();
  EXPECT_EQ(list.box.ScrollPos(), 0);
  list.box.ScrollToBottom();
  EXPECT_EQ(list.box.ScrollPos(), 100);
  EXPECT_EQ(list.box.RowAtPos(5, 99), 9);
}

TEST_F(GuiListsTest, ScrollIntoViewBringsARowInAndEndsForRowsTallerThanTheControl) {
  ColourList list({20, 20, 20, 20, 20, 20, 300, 20});
  ShowAt(list.box, 100, 100);
  list.box.ScrollIntoView(5);
  QRect r = list.box.GetRowRect(5);
  EXPECT_GE(r.top(), 0);
  EXPECT_LE(r.bottom() + 1, 100);
  EXPECT_EQ(list.box.ScrollPos(), 20);
  // Row 6 never fits: the loop ends at the end of the range.
  list.box.ScrollIntoView(6);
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
  EXPECT_EQ(list.painted, (std::vector<int>{0, 1, 2}));
  const QImage image = Grab(list.box);
  EXPECT_EQ(image.pixel(10, 5), ColourList::RowColour(0).rgb());
  EXPECT_EQ(image.pixel(10, 10), ColourList::RowColour(1).rgb());
  EXPECT_EQ(image.pixel(10, 39), ColourList::RowColour(1).rgb());
  EXPECT_EQ(image.pixel(10, 40), ColourList::RowColour(2).rgb());
}

TEST_F(GuiListsTest, ClickFiresDownUpAndClick) {
  ColourList list({20, 20});
  ShowAt(list.box, 100, 100);
  int downs = 0, ups = 0, clicks = 0;
  list.box.OnMouseDown = [&](QObject*, QMouseEvent*) { ++downs; };
  list.box.OnMouseUp = [&](QObject*, QMouseEvent*) { ++ups; };
  list.box.OnClick = [&](QObject*) { ++clicks; };
  ClickAt(list.box, QPoint(5, 5));
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(clicks, 1);
}

TEST(GuiListsOptionsTest, SelectionRules) {
  TBaseDrawOptions options;
  TDrawObject a, b;
  options.Select(&a);
  options.Select(&b);
  EXPECT_EQ(options.Selection(), (QList<TDrawObject*>{&b}));
  options.SetCanMultiSelect(true);
  options.Select(&a);
  options.Select(&a);
  EXPECT_EQ(options.Selection(), (QList<TDrawObject*>{&b, &a}));
  EXPECT_EQ(options.GetSelected(), &b);
  options.Unselect(&b);
  EXPECT_EQ(options.GetSelected(), &a);
  options.SetSelected(&b);
  EXPECT_EQ(options.Selection(), (QList<TDrawObject*>{&b}));
  options.SetSelected(nullptr);
  EXPECT_TRUE(options.Selection().isEmpty());
  EXPECT_FALSE(options.IsSelected(&a));
}

// Each change repaints the owning control once; repeated values do not.
class CountingOptions : public TBaseDrawOptions {
 public:
  int changes = 0;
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
  EXPECT_EQ(options.changes, 4);
}

}  // namespace
}  // namespace quarv::test
