#pragma once

// One node of an owner-drawn tree: it points at one domain object it does
// not own and owns its children.
//
// GUI thread only.

#include <QSize>
#include <functional>

#include "quarv/DrawNodeList.h"
#include "quarv/DrawObject.h"

namespace quarv {

class TBaseDrawTreeView;

class TDrawNode {
 public:
  // Appends itself to the parent's children, or without a parent to the
  // view's roots; without either it stays unattached.
  TDrawNode(TBaseDrawTreeView* treeView, TDrawNode* parent);
  virtual ~TDrawNode();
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

}  // namespace quarv
