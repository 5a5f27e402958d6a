/*
 * Builds small trees with known node sizes and checks layout, painting, hit tests, scrolling, key
 * moves, accessibility and the freeing of nodes. The shared fixture sets the class and size
 * handlers, adds seven nodes under two collapsed roots and records the nodes painted; tests then
 * expand the tree and show it at a chosen size. Expected positions are sums of the node heights,
 * and children of a collapsed node take no space. NamedTree adds texts for the key and
 * accessibility test.
 */
#include "quarv/BaseDrawTreeView.h"

#include <QAccessible>
#include <QHash>
#include <QKeyEvent>
#include <vector>

#include "GuiListsTestSupport.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/TypeAhead.h"

namespace quarv::test {
namespace {

// Counts the nodes that are freed.
class CountedNode : public TDrawNode {
 public:
  CountedNode(TBaseDrawTreeView* view, TDrawNode* parent) : TDrawNode(view, parent) { ++alive; }
  ~CountedNode() override { --alive; }
  // One count for the whole process: the exact numbers tested hold only if trees of earlier tests
  // have freed their nodes.
  static inline int alive = 0;
};

// Two groups of three users, a 0-high node in the first group.
//   g0 (20) > u00 (20), zero (0), u02 (20)
//   g1 (30) > u10 (20), u11 (20)
class GuiListsTreeTest : public GuiListsTest {
 protected:
  GuiListsTreeTest() {
    // Must be set before the first AddNode, since the nodes are created from the class it names.
    tree.OnQueryNodeClass.Set(&tree,
                              [](TDrawNodeClass& nodeClass) { nodeClass = DrawNodeClass<CountedNode>(); });
    tree.OnQueryNodeSize.Set(&tree, [this](TDrawNode* node, QSize& size) {
      if (node == zero) size.setHeight(0);
      if (node == g1) size.setHeight(30);
      // Roots are 40 wide and their children 50, which makes the total width show whether children
      // are laid out.
      size.setWidth(40 + 10 * node->GetLevel());
    });
    QObject::connect(&tree, &TBaseDrawTreeView::PaintNode,
                     [this](QPainter& g, TDrawNode* node, const QRect& r) {
                       painted.push_back(node);
                       // Leaves a border of 1 pixel and indents by 12 a level, so the fill of a
                       // child starts 13 pixels into its rectangle.
                       g.fillRect(r.adjusted(1 + 12 * node->GetLevel(), 1, -1, -1),
                                  node->GetLevel() ? QColor(0x66, 0x99, 0xCC) : QColor(0x33, 0x33, 0x33));
                     });
    g0 = tree.AddNode(nullptr);
    u00 = tree.AddNode(g0);
    zero = tree.AddNode(g0);
    u02 = tree.AddNode(g0);
    g1 = tree.AddNode(nullptr);
    u10 = tree.AddNode(g1);
    u11 = tree.AddNode(g1);
    // The one node with data, placed in a collapsed group so that a search by data must look
    // beyond the laid-out nodes.
    u11->Data = &data;
  }

  TBaseDrawTreeView tree;
  TDrawObject data;
  TDrawNode *g0, *u00, *zero, *u02, *g1, *u10, *u11;
  std::vector<TDrawNode*> painted;
};

TEST_F(GuiListsTreeTest, EmptyTreeRunsOnlyTheHooks) {
  TBaseDrawTreeView empty;
  int before = 0, after = 0;
  QObject::connect(&empty, &TBaseDrawTreeView::BeforePaintNodes, [&](QPainter&, const QRect&) { ++before; });
  QObject::connect(&empty, &TBaseDrawTreeView::AfterPaintNodes, [&](QPainter&, const QRect&) { ++after; });
  ShowAt(empty, 100, 100);
  // Showing the tree may have painted it already, so the counts start again for the grab.
  before = after = 0;
  (void)Grab(empty);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(empty.ScrollBarShown());
  EXPECT_EQ(empty.NodeAtPos(10, 10), nullptr);
}

TEST_F(GuiListsTreeTest, CollapsedChildrenAreNeitherLaidOutNorHitButFound) {
  ShowAt(tree, 120, 100);
  EXPECT_EQ(CountedNode::alive, 7);
  // Just the two roots count: 20 + 30 high and 40 wide.
  EXPECT_EQ(tree.GetTotalSize(), QSize(40, 50));
  EXPECT_EQ(tree.FindNode(&data), u11);
  EXPECT_EQ(u11->GetLevel(), 1);
  EXPECT_EQ(u11->GetRoot(), g1);
  painted.clear();
  (void)Grab(tree);
  EXPECT_EQ(painted, (std::vector<TDrawNode*>{g0, g1}));
  EXPECT_EQ(tree.NodeAtPos(10, 25), g1);

  tree.ExpandAll();
  // All seven nodes add up to 20 + 20 + 0 + 20 + 30 + 20 + 20 = 130, and the children widen the
  // tree to 50.
  EXPECT_EQ(tree.GetTotalSize(), QSize(50, 130));
  EXPECT_TRUE(tree.ScrollBarShown());
  painted.clear();
  (void)Grab(tree);
  EXPECT_EQ(painted, (std::vector<TDrawNode*>{g0, u00, u02, g1, u10}));  // u11 starts below the view
}

TEST_F(GuiListsTreeTest, HitTestIsStrictlyInsideAndSkipsEmptyNodes) {
  tree.ExpandAll();
  ShowAt(tree, 120, 200);
  // Expanded, the nodes meet at 20, 40, 60, 90 and 110. A point on such an edge, like y 20 or 40,
  // hits neither neighbour, unlike in the list box, where the top line belongs to the row. The
  // left edge x 0 misses too, and 1 is the first hit.
  struct Case {
    QPoint at;
    TDrawNode* node;
  } cases[] = {
      {{10, 10}, g0},       {{10, 0}, nullptr},  {{10, 20}, nullptr},  {{0, 10}, nullptr}, {{1, 10}, g0},
      {{10, 21}, u00},      {{10, 40}, nullptr}, {{10, 41}, u02},      {{10, 75}, g1},     {{10, 119}, u11},
      {{10, 130}, nullptr}, {{119, 10}, g0},     {{120, 10}, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tree.NodeAtPos(c.at.x(), c.at.y()), c.node) << c.at.x() << "," << c.at.y();
}

TEST_F(GuiListsTreeTest, CollapseRepaintsAtOnceAndTheRangeFollowsAClick) {
  tree.ExpandAll();
  ShowAt(tree, 120, 100);
  ASSERT_TRUE(tree.ScrollBarShown());
  // Painting follows the new layout at once, while the scroll bar keeps its old range until the
  // click below.
  g0->SetExpanded(false);
  painted.clear();
  (void)Grab(tree);
  EXPECT_EQ(painted, (std::vector<TDrawNode*>{g0, g1, u10, u11}));
  EXPECT_TRUE(tree.ScrollBarShown());  // not yet
  ClickAt(tree, QPoint(10, 10));
  EXPECT_FALSE(tree.ScrollBarShown());  // 90 pixels fit in 100
}

TEST_F(GuiListsTreeTest, WheelScrollsTheTreeAndHitsFollow) {
  tree.ExpandAll();
  ShowAt(tree, 120, 60);
  Wheel(tree, -120);
  EXPECT_EQ(tree.ScrollPos(), 20);
  EXPECT_EQ(tree.NodeAtPos(10, 5), u00);
  // Ten notches in one event still scroll one line, to 40, although the range reaches 130 - 60 =
  // 70.
  Wheel(tree, -120 * 10);
  EXPECT_EQ(tree.ScrollPos(), 40);
}

TEST_F(GuiListsTreeTest, AddDeleteAndClearFreeWholeSubtrees) {
  TDrawNode* extra = tree.AddNode(g1);
  EXPECT_EQ(g1->Children.Item(2), extra);
  EXPECT_EQ(tree.NodeAtPos(10, 115), nullptr);  // the parent is collapsed
  tree.DeleteNode(g0);
  // Of the eight nodes g0 takes four with it: itself and its three children.
  EXPECT_EQ(CountedNode::alive, 4);
  EXPECT_EQ(tree.Roots().Count(), 1);
  TRefDrawNodeList refs;
  refs.Add(u11);
  EXPECT_EQ(refs.IndexOfData(&data), 0);
  EXPECT_EQ(refs.IndexOfData(nullptr), -1);
  tree.Clear();
  EXPECT_EQ(CountedNode::alive, 0);
  // The entry now points to a freed node, so the count is all that may be read.
  EXPECT_EQ(refs.Count(), 1);  // a reference list frees nothing
}

// Node texts for type-ahead and screen readers.
class NamedTree : public TBaseDrawTreeView {
 public:
  QHash<TDrawNode*, QString> names;
  // A node without a name gives an empty string, which keeps its place in NodeTexts.
  QString NodeText(TDrawNode* node) const override { return names.value(node); }
};

TEST_F(GuiListsTreeTest, KeysMoveTheFocusedNodeExpandAndCollapse) {
  TManualGuiClock clock;
  TGuiServicesScope services;
  services->ManualClock = &clock;
  NamedTree named;
  // Friends (collapsed) > Anna, Bob; Team > Carl, (zero height), Dora.
  TDrawNode* friends = named.AddNode(nullptr);
  TDrawNode* anna = named.AddNode(friends);
  TDrawNode* bob = named.AddNode(friends);
  TDrawNode* team = named.AddNode(nullptr);
  TDrawNode* carl = named.AddNode(team);
  TDrawNode* none = named.AddNode(team);
  TDrawNode* dora = named.AddNode(team);
  named.names = {{friends, QStringLiteral("Friends")}, {anna, QStringLiteral("Anna")},
                 {bob, QStringLiteral("Bob")},         {team, QStringLiteral("Team")},
                 {carl, QStringLiteral("Carl")},       {dora, QStringLiteral("Dora")}};
  named.OnQueryNodeSize.Set(&named, [none](TDrawNode* node, QSize& size) {
    if (node == none) size.setHeight(0);
  });
  team->Expand(false);
  ShowAt(named, 120, 60);
  // The laid-out nodes' texts: the collapsed group hides its users.
  EXPECT_EQ(named.NodeTexts(), (QStringList{QStringLiteral("Friends"), QStringLiteral("Team"),
                                            QStringLiteral("Carl"), QString(), QStringLiteral("Dora")}));
  named.setFocus();
  // The steps build on each other: each starts from the focus and the open state the one before it
  // left.
  struct Step {
    Qt::Key key;
    QString text;
    TDrawNode* expected;
    bool friendsOpen;
  };
  // Right opens a closed node without moving and goes to the first child of an open one; Left goes
  // from a child to its parent and closes an open node. With Friends closed, Dora starts at 60, as
  // the node before her has no height, so one page from the top reaches her.
  const Step steps[] = {
      {Qt::Key_Down, {}, friends, false},
      {Qt::Key_Right, {}, friends, true},
      {Qt::Key_Right, {}, anna, true},
      {Qt::Key_Down, {}, bob, true},
      {Qt::Key_Left, {}, friends, true},
      {Qt::Key_Left, {}, friends, false},
      {Qt::Key_Down, {}, team, false},
      {Qt::Key_End, {}, dora, false},
      {Qt::Key_Up, {}, carl, false},
      // A page is the client height (60): the last node that starts within it.
      {Qt::Key_Home, {}, friends, false},
      {Qt::Key_PageDown, {}, dora, false},
      {Qt::Key_PageUp, {}, friends, false},
      {Qt::Key_unknown, QStringLiteral("d"), dora, false},
  };
  for (const Step& step : steps) {
    if (step.text.isEmpty()) {
      QTest::keyClick(&named, step.key);
    } else {
      QKeyEvent press(QEvent::KeyPress, step.key, Qt::NoModifier, step.text);
      QCoreApplication::sendEvent(&named, &press);
    }
    EXPECT_EQ(named.FocusedNode(), step.expected) << "key " << step.key << step.text.toStdString();
    EXPECT_EQ(friends->Expanded(), step.friendsOpen) << "key " << step.key;
  }
  // Without the pause the t would extend the d typed in the last step, and no name starts with
  // "dt".
  clock.Advance(TTypeAhead::kResetMs);
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier, QStringLiteral("t"));
  QCoreApplication::sendEvent(&named, &typed);
  EXPECT_EQ(named.FocusedNode(), team) << "a new search after a pause";
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&named);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role(), QAccessible::Tree);
  // The node without height is counted, which puts Dora at index 4.
  ASSERT_EQ(face->childCount(), 5) << "the laid-out nodes";
  EXPECT_EQ(face->child(4)->text(QAccessible::Name), QStringLiteral("Dora"));
  EXPECT_TRUE(face->child(1)->state().expanded);
  named.DeleteNode(team);
  EXPECT_EQ(named.FocusedNode(), nullptr) << "a freed node is no longer focused";
  // The interface fetched before the deletion follows the tree: Friends is left, closed since the
  // second Left.
  EXPECT_EQ(face->childCount(), 1);
}

TEST_F(GuiListsTreeTest, TreeScreenshot) {
  tree.ExpandAll();
  ShowAt(tree, 160, 140);
  const QImage image = Grab(tree);
  EXPECT_EQ(image.pixel(5, 10), qRgb(0x33, 0x33, 0x33));
  // The node u00 covers 20 to 40 and its fill starts at x 13, so x 20 is coloured while x 5 on the
  // same line shows the background.
  EXPECT_EQ(image.pixel(20, 30), qRgb(0x66, 0x99, 0xCC));
  EXPECT_EQ(image.pixel(5, 30), qRgb(0xFF, 0xFF, 0xFF));  // the indent is the painter's
  SaveScreenshot(image, QStringLiteral("BaseDrawTreeView.png"));
}

}  // namespace
}  // namespace quarv::test
