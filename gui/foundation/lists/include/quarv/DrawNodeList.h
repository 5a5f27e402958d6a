#pragma once

// The children of a tree node, or the roots of a tree: a list of nodes that
// frees them when it owns them (TRefDrawNodeList does not).
//
// GUI thread only.

#include <QList>

namespace quarv {

class TDrawNode;
class TDrawObject;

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
  int IndexOf(const TDrawNode* node) const {
    return static_cast<int>(m_items.indexOf(const_cast<TDrawNode*>(node)));
  }
  // Takes the node out, freeing it when owned.
  void Remove(TDrawNode* node);
  // Takes the node at the index out without freeing it: the caller owns it
  // until it is added to a list again.
  TDrawNode* Take(int index) { return m_items.takeAt(index); }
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

}  // namespace quarv
