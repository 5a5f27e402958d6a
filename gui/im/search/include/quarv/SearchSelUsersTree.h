#pragma once

// The contact picker's tree: a TIMSearchTreeView behind the foundation's
// TSelUsersTree interface, filled with my friend groups, my public groups
// and, when asked, the organisation servers' groups; no action buttons, no
// user cards, small rows, collapsed. Group nodes reach the picker as
// TSelGroup objects that the adapter owns.
//
// GUI thread only.

#include <QHash>
#include <QPointer>
#include <memory>

#include "quarv/IMSearchTreeView.h"
#include "quarv/SelGroup.h"
#include "quarv/SelUsersTree.h"

namespace quarv {

class TSearchSelUsersTree : public TSelUsersTree {
  Q_OBJECT

 public:
  TSearchSelUsersTree(QWidget* parent, const TSelUsersTreeOptions& options);
  ~TSearchSelUsersTree() override;

  // What the services object's CreateSelUsersTree makes.
  static TSelUsersTree* Create(QWidget* parent, const TSelUsersTreeOptions& options);

  TIMSearchTreeView* Tree() const { return m_tree.data(); }

  QWidget* Widget() override;
  QList<TDrawObject*> SelectedObjects() const override;
  bool HasChildren(const TDrawObject* object) const override;
  void SetFilterText(const QString& text) override;
  void ExpandAll() override;
  void RemoveUserNode(int64_t pubGroupId, int64_t userId) override;
  void RemoveGroupNode(TSelGroup::TKind kind, int64_t groupId) override;
  void Repaint() override;

 private:
  // The picker's object for a group node's data (made on first use).
  TSelGroup* GroupObject(TDrawObject* data) const;

  // Normally freed here; the parent panel may have freed it first.
  QPointer<TIMSearchTreeView> m_tree;
  mutable QHash<const TDrawObject*, std::shared_ptr<TSelGroup>> m_groups;
};

}  // namespace quarv
