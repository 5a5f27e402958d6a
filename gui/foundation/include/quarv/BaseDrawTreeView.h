#pragma once

// The owner-drawn tree view: a forest of TDrawNode objects, each pointing
// at a domain object it does not own. Only the laid-out nodes (the roots
// and the children of expanded laid-out nodes, in pre-order) are painted
// and hit-tested; the painter of a node draws everything in its row
// (indentation, buttons) from the node's level and state. Scrolling as for
// the owner-drawn list box.
//
// Nodes are owned by their parent's children list or by the view's roots.
// GUI thread only.

#include <QList>
#include <QSize>
#include <functional>

#include "quarv/BaseDrawListBox.h"
#include "quarv/BaseDrawOptions.h"

namespace quarv {

class TBaseDrawTreeView;
class TDrawNode;

// A list of nodes that frees them when it owns them.
class TDrawNodeList {
 public:
  explicit TDrawNodeList(bool ownsNodes = true) : m_ownsNodes(ownsNodes) {}
  virtual ~TDrawNodeList();
  TDrawNodeList(const TDrawNodeList&) = delete;
  TDrawNodeList& operator=(const TDrawNodeList&) = delete;

  int Count() const { return static_cast<int>(m_items.size()); }
  TDrawNode* Item(int index) const { return m_items.at(index); }
  const QList<TDrawNode*>& Items() const { return m_items; }
  void Add(TDrawNode* node) { m_items.append(node); }
  int IndexOf(const TDrawNode* node) const { return static_cast<int>(m_items.indexOf(const_cast<TDrawNode*>(node))); }
  // Takes the node out, freeing it when owned.
  void Remove(TDrawNode* node);
  void Clear();

 private:
  bool m_ownsNodes;
  QList<TDrawNode*> m_items;
};

// The same list, not owning its nodes.
class TRefDrawNodeList : public TDrawNodeList {
 public:
  TRefDrawNodeList() : TDrawNodeList(false) {}
  int IndexOfData(const TDrawObject* data) const;
};

class TDrawNode {
 public:
  // Appends itself to the parent's children, or without a parent to the
  // view's roots; without either it stays unattached.
  TDrawNode(TBaseDrawTreeView* treeView, TDrawNode* parent);
  virtual ~TDrawNode() = default;
  TDrawNode(const TDrawNode&) = delete;
  TDrawNode& operator=(const TDrawNode&) = delete;

  TDrawNodeList Children;
  TDrawObject* Data = nullptr;
  bool Hidden = false;
  TDrawNode* Parent() const { return m_parent; }
  TBaseDrawTreeView* TreeView() const { return m_treeView; }

  bool Expanded() const { return m_expanded; }
  // A change repaints the view; the scroll range follows at the next Resize.
  void SetExpanded(bool value);
  // Without repainting.
  void Expand(bool recurse);
  void Collapse(bool recurse);
  bool HasChildren() const { return Children.Count() > 0; }
  int GetLevel() const;
  TDrawNode* GetRoot();
  TDrawNode* FindByData(const TDrawObject* data);
  // The node's own size, grown by the laid-out subtree while expanded.
  QSize GetSize() const;

 private:
  TBaseDrawTreeView* m_treeView;
  TDrawNode* m_parent;
  bool m_expanded = false;
};

// Creates a node of a class chosen at run time.
using TDrawNodeClass = std::function<TDrawNode*(TBaseDrawTreeView* treeView, TDrawNode* parent)>;

template <class T>
TDrawNodeClass DrawNodeClass() {
  return [](TBaseDrawTreeView* view, TDrawNode* parent) -> TDrawNode* { return new T(view, parent); };
}

class TBaseDrawTreeView : public TWideCustomControl {
  Q_OBJECT

 public:
  using TQueryNodeSizeEvent = std::function<void(QObject* sender, TDrawNode* ANode, QSize& ASize)>;
  using TPaintNodeEvent = std::function<void(QObject* sender, QPainter& g, TDrawNode* ANode, const QRect& ANodeRect)>;
  using TBeforePaintNodesEvent = std::function<void(QObject* sender, QPainter& g, const QRect& AClientRect)>;
  using TAfterPaintNodesEvent = std::function<void(QObject* sender, QPainter& g, const QRect& AClientRect)>;
  using TQueryNodeClassEvent = std::function<void(QObject* sender, TDrawNodeClass& AClass)>;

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

  TPaintNodeEvent OnPaintNode;
  TBeforePaintNodesEvent OnBeforePaintNodes;
  TAfterPaintNodesEvent OnAfterPaintNodes;
  TQueryNodeClassEvent OnQueryNodeClass;
  TQueryNodeSizeEvent OnQueryNodeSize;

 protected:
  virtual void DoAfterPaintNodes(QPainter& g, const QRect& clientRect);
  virtual void DoBeforePaintNodes(QPainter& g, const QRect& clientRect);
  virtual void DoPaintNode(QPainter& g, TDrawNode* node, const QRect& nodeRect);
  virtual TDrawNodeClass GetNodeClass();

 public:
  virtual QSize GetNodeSize(TDrawNode* node);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class TDrawNode;
  void AddRoot(TDrawNode* node) { m_roots.Add(node); }
  bool PaintNode(QPainter& g, TDrawNode* node, int& y, int width, int height);
  TDrawNode* HitNode(TDrawNode* node, int X, int Y, int& y, int width);

  TDrawNodeList m_roots;
  int m_defaultNodeHeight = 20;
};

}  // namespace quarv
