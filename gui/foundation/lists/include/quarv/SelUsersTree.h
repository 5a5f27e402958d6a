#pragma once

// The contact search tree as the user picker uses it. The main window's
// search tree stands behind it; the services object makes one
// (GuiServices().CreateSelUsersTree) for each picker.
//
// GUI thread only.

#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>

#include "quarv/DrawObject.h"
#include "quarv/Hook.h"
#include "quarv/ListUser.h"
#include "quarv/SelGroup.h"

class QWidget;

namespace quarv {

struct TSelUsersTreeOptions {
  bool ShowOrgServers = false;
  unsigned AccountTypes = 0;  // bit n = account type n
  bool MultiSelect = true;
  bool ShowPhoneNumbers = false;
};

class TSelUsersTree : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Placed in the frame's tree panel; freeing the tree frees it (the frame
  // frees the tree first).
  virtual QWidget* Widget() = 0;
  // The objects of the selected nodes in order: TListUser or TSelGroup.
  virtual QList<TDrawObject*> SelectedObjects() const = 0;
  virtual bool HasChildren(const TDrawObject* object) const = 0;
  virtual void SetFilterText(const QString& text) = 0;
  virtual void ExpandAll() = 0;
  virtual void RemoveUserNode(int64_t pubGroupId, int64_t userId) = 0;
  virtual void RemoveGroupNode(TSelGroup::TKind kind, int64_t groupId) = 0;
  virtual void Repaint() = 0;

  // Whether users dragged over the tree may be dropped; the frame answers.
  THook<bool(const QList<TListUser*>& dragged)> OnQueryDrag;

 Q_SIGNALS:
  void DblClick();
  void SelectionChanged();
};

}  // namespace quarv
