#pragma once

// The owner-drawn tree view: a forest of TDrawNode objects, each pointing
// at a domain object it does not own. Only the laid-out nodes (the roots
// and the children of expanded laid-out nodes, in pre-order) are painted
// and hit-tested; the painter of a node draws everything in its row
// (indentation, buttons) from the node's level and state. Scrolling as for
// the owner-drawn list box.
//
// Keyboard: the focused node (drawn with a focus rectangle while the tree
// has the focus) moves with Up and Down over the laid-out nodes that have a
// height, Page Up and Page Down by the client height, Home and End; Right
// expands a collapsed node or goes to its first child, Left collapses an
// expanded node or goes to its parent; letters search the nodes' texts
// (NodeText) ahead; Enter activates the node. Screen readers see the tree
// and its laid-out nodes through QAccessible.
//
// Nodes are owned by their parent's children list or by the view's roots.
// GUI thread only.

#include <QList>
#include <QPainter>
#include <QSize>
#include <QStringList>

#include "quarv/BaseDrawOptions.h"
#include "quarv/DrawNode.h"
#include "quarv/Hook.h"
#include "quarv/WideCustomControl.h"

class QKeyEvent;

namespace quarv {

class TTypeAhead;

class TBaseDrawTreeView : public TWideCustomControl {
  Q_OBJECT

 public:
  explicit TBaseDrawTreeView(QWidget* parent = nullptr);
  ~TBaseDrawTreeView() override;

  int DefaultNodeHeight() const { return m_defaultNodeHeight; }
  void SetDefaultNodeHeight(int value) { m_defaultNodeHeight = value; }
  const TDrawNodeList& Roots() const { return m_roots; }

  // A node of GetNodeClass under the parent (nil: a new last root); no repaint.
  TDrawNode* AddNode(TDrawNode* parent);
  // Frees the node and its subtree.
  void DeleteNode(TDrawNode* node);
  void Clear();
  void ExpandAll();
  void CollapseAll();
  // Searches collapsed subtrees too.
  TDrawNode* FindNode(const TDrawObject* data);
  // Points on a node's edges, and column 0, hit nothing.
  TDrawNode* NodeAtPos(int X, int Y);
  virtual QSize GetTotalSize();
  void Resize() override;
  virtual QSize GetNodeSize(TDrawNode* node);

  // The roots and the children of expanded laid-out nodes, in pre-order.
  QList<TDrawNode*> LaidOutNodes() const;
  // (0, scrolled top, client width, height) of a laid-out node; empty else.
  QRect GetNodeRect(TDrawNode* node);
  // The focused node; setting it scrolls it into view and repaints.
  TDrawNode* FocusedNode() const { return m_focused; }
  void SetFocusedNode(TDrawNode* node);
  // A node's text for type-ahead and screen readers; empty by default.
  virtual QString NodeText(TDrawNode* node) const;
  // NodeText of the laid-out nodes, in pre-order (the test probe reads the
  // trees so); a tree that hides nodes may leave those out.
  virtual QStringList NodeTexts() const;
  // Where the action button of the last press that hit one was drawn
  // (a menu such a button opens drops down below it); the nodes keep the
  // rectangles of their rows.
  QRect PressedButtonRect() const { return m_pressedButton; }

  // Hooks that answer: the class of new nodes, a node's size.
  THook<void(TDrawNodeClass& nodeClass)> OnQueryNodeClass;
  THook<void(TDrawNode* node, QSize& size)> OnQueryNodeSize;

 Q_SIGNALS:
  void PaintNode(QPainter& g, TDrawNode* node, const QRect& nodeRect);
  void BeforePaintNodes(QPainter& g, const QRect& clientRect);
  void AfterPaintNodes(QPainter& g, const QRect& clientRect);
  void FocusedNodeChanged(TDrawNode* node);
  // Enter on the focused node.
  void NodeActivated(TDrawNode* node);

 protected:
  virtual void DoAfterPaintNodes(QPainter& g, const QRect& clientRect);
  virtual void DoBeforePaintNodes(QPainter& g, const QRect& clientRect);
  virtual void DoPaintNode(QPainter& g, TDrawNode* node, const QRect& nodeRect);
  virtual TDrawNodeClass GetNodeClass();
  // The user moved the focus with the keyboard (modifiers as held).
  virtual void DoFocusedNodeChanged(TDrawNode* node, Qt::KeyboardModifiers modifiers);
  void SetPressedButtonRect(const QRect& rect) { m_pressedButton = rect; }

  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  friend class TDrawNode;
  void AddRoot(TDrawNode* node) { m_roots.Add(node); }
  // A node being freed is no longer focused.
  void NodeDestroyed(TDrawNode* node);
  bool PaintNodeAt(QPainter& g, TDrawNode* node, int& y, int width, int height);
  TDrawNode* HitNode(TDrawNode* node, int X, int Y, int& y, int width);
  void MoveFocus(TDrawNode* node, Qt::KeyboardModifiers modifiers);
  // The node a navigation key leads to; null when the key is no move.
  TDrawNode* NodeForKey(int key);

  TDrawNodeList m_roots;
  int m_defaultNodeHeight = 20;
  TDrawNode* m_focused = nullptr;
  TTypeAhead* m_typeAhead;
  QRect m_pressedButton;
};

}  // namespace quarv
