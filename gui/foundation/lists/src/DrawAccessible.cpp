#include "DrawAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

#include "quarv/BaseDrawListBox.h"
#include "quarv/BaseDrawTreeView.h"

namespace quarv {

namespace {

// One row of a list, addressed by its index.
class TListRowAccessible : public QAccessibleInterface {
 public:
  TListRowAccessible(TBaseDrawListBox* list, int row) : m_list(list), m_row(row) {}

  bool isValid() const override { return m_list && m_row < m_list->RowCount(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_list); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    return isValid() && t == QAccessible::Name ? m_list->RowText(m_row) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return QRect();
    const QRect row = m_list->GetRowRect(m_row);
    return QRect(m_list->viewport()->mapToGlobal(row.topLeft()), row.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.focusable = true;
    state.selectable = true;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    const bool current = m_list->ItemIndex() == m_row;
    state.focused = current && m_list->hasFocus();
    state.selected = current;
    const QRect row = m_list->GetRowRect(m_row);
    state.invisible = row.isEmpty() || !m_list->viewport()->rect().intersects(row);
    state.offscreen = state.invisible;
    return state;
  }
  int Row() const { return m_row; }

 private:
  QPointer<TBaseDrawListBox> m_list;
  int m_row;
};

class TListBoxAccessible : public QAccessibleWidget {
 public:
  explicit TListBoxAccessible(TBaseDrawListBox* list) : QAccessibleWidget(list, QAccessible::List) {}
  ~TListBoxAccessible() override {
    for (QAccessible::Id id : std::as_const(m_rows)) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return List()->RowCount(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    auto it = m_rows.constFind(index);
    if (it == m_rows.constEnd()) {
      it = m_rows.insert(index,
                         QAccessible::registerAccessibleInterface(new TListRowAccessible(List(), index)));
    }
    return QAccessible::accessibleInterface(*it);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* row = dynamic_cast<const TListRowAccessible*>(child);
    return row && row->isValid() ? row->Row() : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint pos = List()->viewport()->mapFromGlobal(QPoint(x, y));
    const int row = List()->RowAtPos(pos.x(), pos.y());
    return row >= 0 ? child(row) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    return List()->hasFocus() && List()->ItemIndex() >= 0 ? child(List()->ItemIndex()) : nullptr;
  }

 private:
  TBaseDrawListBox* List() const { return static_cast<TBaseDrawListBox*>(widget()); }
  mutable QHash<int, QAccessible::Id> m_rows;
};

// One laid-out node of a tree.
class TTreeNodeAccessible : public QAccessibleInterface {
 public:
  TTreeNodeAccessible(TBaseDrawTreeView* tree, TDrawNode* node) : m_tree(tree), m_node(node) {}

  bool isValid() const override { return m_tree && m_tree->LaidOutNodes().contains(m_node); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_tree ? m_tree->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_tree); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    return isValid() && t == QAccessible::Name ? m_tree->NodeText(m_node) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return QRect();
    const QRect r = m_tree->GetNodeRect(m_node);
    return QRect(m_tree->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::TreeItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.focusable = true;
    state.selectable = true;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    const bool current = m_tree->FocusedNode() == m_node;
    state.focused = current && m_tree->hasFocus();
    state.selected = current;
    state.expandable = m_node->HasChildren();
    state.expanded = m_node->HasChildren() && m_node->Expanded();
    state.collapsed = m_node->HasChildren() && !m_node->Expanded();
    const QRect r = m_tree->GetNodeRect(m_node);
    state.invisible = r.isEmpty() || !m_tree->viewport()->rect().intersects(r);
    state.offscreen = state.invisible;
    return state;
  }
  TDrawNode* Node() const { return m_node; }

 private:
  QPointer<TBaseDrawTreeView> m_tree;
  TDrawNode* m_node;
};

class TTreeViewAccessible : public QAccessibleWidget {
 public:
  explicit TTreeViewAccessible(TBaseDrawTreeView* tree) : QAccessibleWidget(tree, QAccessible::Tree) {}
  ~TTreeViewAccessible() override {
    for (QAccessible::Id id : std::as_const(m_nodes)) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return static_cast<int>(Tree()->LaidOutNodes().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<TDrawNode*> nodes = Tree()->LaidOutNodes();
    if (index < 0 || index >= nodes.size()) return nullptr;
    return ItemOf(nodes.at(index));
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* item = dynamic_cast<const TTreeNodeAccessible*>(child);
    return item ? static_cast<int>(Tree()->LaidOutNodes().indexOf(item->Node())) : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint pos = Tree()->viewport()->mapFromGlobal(QPoint(x, y));
    TDrawNode* node = Tree()->NodeAtPos(pos.x(), pos.y());
    return node ? ItemOf(node) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    return Tree()->hasFocus() && Tree()->FocusedNode() ? ItemOf(Tree()->FocusedNode()) : nullptr;
  }

 private:
  TBaseDrawTreeView* Tree() const { return static_cast<TBaseDrawTreeView*>(widget()); }
  QAccessibleInterface* ItemOf(TDrawNode* node) const {
    auto it = m_nodes.constFind(node);
    if (it == m_nodes.constEnd()) {
      it = m_nodes.insert(node,
                          QAccessible::registerAccessibleInterface(new TTreeNodeAccessible(Tree(), node)));
    }
    return QAccessible::accessibleInterface(*it);
  }
  // A node freed and another made at its address finds the old entry: the
  // entry checks itself against the tree's nodes at each question.
  mutable QHash<TDrawNode*, QAccessible::Id> m_nodes;
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  if (className == QLatin1String("quarv::TBaseDrawListBox")) {
    if (auto* list = qobject_cast<TBaseDrawListBox*>(object)) return new TListBoxAccessible(list);
  }
  if (className == QLatin1String("quarv::TBaseDrawTreeView")) {
    if (auto* tree = qobject_cast<TBaseDrawTreeView*>(object)) return new TTreeViewAccessible(tree);
  }
  return nullptr;
}

}  // namespace

void InstallListAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
}

}  // namespace quarv
