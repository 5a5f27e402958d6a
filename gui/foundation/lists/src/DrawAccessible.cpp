/*
 * Describes owner-drawn lists and trees to Qt's accessibility layer. The factory makes one
 * interface per view, and that interface makes items on demand, keyed by row number or node
 * pointer. Items keep no copy of text, position or state but ask the view at each call, so they
 * must first check that their key still stands for something. The two templates hold the common
 * logic, and the list and tree classes only translate between keys and their view.
 */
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

// One item of an owner-drawn view (a row of a list, a laid-out node of a
// tree), addressed by its key.
template <class Key>
class TDrawItemAccessible : public QAccessibleInterface {
 public:
  TDrawItemAccessible(TWideCustomControl* view, Key key, QAccessible::Role role)
      : m_view(view), m_key(key), m_role(role) {}

  // An item is not a QObject, so there is none to return; it is reached through its parent and the
  // registered id.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    // Only the name is given; descriptions, values and the other kinds of text stay empty.
    return isValid() && t == QAccessible::Name ? ItemText() : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return QRect();
    const QRect r = ItemRect();
    // Only the corner needs mapping to the screen; the size stays the same.
    return QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return m_role; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.focusable = true;
    state.selectable = true;
    // This return has to come before any question to the view or the key, because the widget may
    // be gone or the node already freed.
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    const bool current = IsCurrent();
    state.focused = current && m_view->hasFocus();
    state.selected = current;
    AddState(state);
    const QRect r = ItemRect();
    // An item counts as invisible only when no part of it is in the viewport; a row cut off by the
    // edge is still visible.
    state.invisible = r.isEmpty() || !m_view->viewport()->rect().intersects(r);
    state.offscreen = state.invisible;
    return state;
  }
  const Key& ItemKey() const { return m_key; }

 protected:
  virtual QString ItemText() const = 0;
  virtual QRect ItemRect() const = 0;  // in the viewport
  virtual bool IsCurrent() const = 0;
  virtual void AddState(QAccessible::State&) const {}

  // Becomes null when the widget is destroyed, which the isValid overrides test before they use
  // the view.
  QPointer<TWideCustomControl> m_view;
  Key m_key;

 private:
  QAccessible::Role m_role;
};

// An owner-drawn view with one accessible item per key, made on first
// request and kept until the view's interface goes.
template <class Key>
class TDrawViewAccessible : public QAccessibleWidget {
 public:
  TDrawViewAccessible(TWideCustomControl* view, QAccessible::Role role) : QAccessibleWidget(view, role) {}
  // The items have no QObject whose destruction could release them, so their registrations are
  // removed here by id.
  ~TDrawViewAccessible() override {
    for (QAccessible::Id id : std::as_const(m_items)) QAccessible::deleteAccessibleInterface(id);
  }

  QAccessibleInterface* child(int index) const override {
    Key key{};
    // The range is checked before KeyAt is called, because the list's KeyAt accepts whatever index
    // it gets.
    return index >= 0 && index < childCount() && KeyAt(index, key) ? ItemOf(key) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // The cast gives null for a null child and for an interface of another kind, and both end in
    // -1.
    const auto* item = dynamic_cast<const TDrawItemAccessible<Key>*>(child);
    return item && item->isValid() ? IndexOf(item->ItemKey()) : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    Key key{};
    // Qt passes screen coordinates, while the views look up positions inside their viewport.
    return KeyAtPos(View()->viewport()->mapFromGlobal(QPoint(x, y)), key) ? ItemOf(key) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    Key key{};
    return View()->hasFocus() && CurrentKey(key) ? ItemOf(key) : nullptr;
  }

 protected:
  TWideCustomControl* View() const { return static_cast<TWideCustomControl*>(widget()); }
  virtual bool KeyAt(int index, Key& key) const = 0;
  virtual int IndexOf(const Key& key) const = 0;
  virtual bool KeyAtPos(const QPoint& pos, Key& key) const = 0;
  virtual bool CurrentKey(Key& key) const = 0;
  virtual TDrawItemAccessible<Key>* MakeItem(const Key& key) const = 0;

 private:
  // Returns the item for a key, making and registering it the first time. The hash stores ids and
  // not pointers, and the interface is looked up from the id at each call.
  QAccessibleInterface* ItemOf(const Key& key) const {
    auto it = m_items.constFind(key);
    if (it == m_items.constEnd())
      it = m_items.insert(key, QAccessible::registerAccessibleInterface(MakeItem(key)));
    return QAccessible::accessibleInterface(*it);
  }
  // A key may come back for another item (a node freed and another made at
  // its address): each item checks itself against the view at each question.
  mutable QHash<Key, QAccessible::Id> m_items;
};

// ---- the list: rows by index ----

class TListRowAccessible : public TDrawItemAccessible<int> {
 public:
  TListRowAccessible(TBaseDrawListBox* list, int row)
      : TDrawItemAccessible(list, row, QAccessible::ListItem) {}
  // A row number has no identity of its own: item 5 becomes invalid when the list shrinks to 5
  // rows, and valid again when it grows, then describing whatever row is there.
  bool isValid() const override { return m_view && m_key < List()->RowCount(); }

 protected:
  QString ItemText() const override { return List()->RowText(m_key); }
  QRect ItemRect() const override { return List()->GetRowRect(m_key); }
  bool IsCurrent() const override { return List()->ItemIndex() == m_key; }

 private:
  TBaseDrawListBox* List() const { return static_cast<TBaseDrawListBox*>(m_view.data()); }
};

class TListBoxAccessible : public TDrawViewAccessible<int> {
 public:
  explicit TListBoxAccessible(TBaseDrawListBox* list) : TDrawViewAccessible(list, QAccessible::List) {}
  int childCount() const override { return List()->RowCount(); }

 protected:
  bool KeyAt(int index, int& row) const override {
    row = index;
    return true;
  }
  int IndexOf(const int& row) const override { return row; }
  // A negative row from the list means that the position is on no row.
  bool KeyAtPos(const QPoint& pos, int& row) const override {
    row = List()->RowAtPos(pos.x(), pos.y());
    return row >= 0;
  }
  bool CurrentKey(int& row) const override {
    row = List()->ItemIndex();
    return row >= 0;
  }
  TDrawItemAccessible<int>* MakeItem(const int& row) const override {
    return new TListRowAccessible(List(), row);
  }

 private:
  TBaseDrawListBox* List() const { return static_cast<TBaseDrawListBox*>(View()); }
};

// ---- the tree: laid-out nodes ----

class TTreeNodeAccessible : public TDrawItemAccessible<TDrawNode*> {
 public:
  TTreeNodeAccessible(TBaseDrawTreeView* tree, TDrawNode* node)
      : TDrawItemAccessible(tree, node, QAccessible::TreeItem) {}
  // Looks for the pointer among the laid-out nodes without dereferencing it, so the check also
  // works for a node already freed. A node under a collapsed parent is invalid as well.
  bool isValid() const override { return m_view && Tree()->LaidOutNodes().contains(m_key); }

 protected:
  QString ItemText() const override { return Tree()->NodeText(m_key); }
  QRect ItemRect() const override { return Tree()->GetNodeRect(m_key); }
  bool IsCurrent() const override { return Tree()->FocusedNode() == m_key; }
  // Reads the node itself, which is allowed only because state() calls this after isValid has
  // succeeded.
  void AddState(QAccessible::State& state) const override {
    state.expandable = m_key->HasChildren();
    state.expanded = m_key->HasChildren() && m_key->Expanded();
    state.collapsed = m_key->HasChildren() && !m_key->Expanded();
  }

 private:
  TBaseDrawTreeView* Tree() const { return static_cast<TBaseDrawTreeView*>(m_view.data()); }
};

class TTreeViewAccessible : public TDrawViewAccessible<TDrawNode*> {
 public:
  explicit TTreeViewAccessible(TBaseDrawTreeView* tree) : TDrawViewAccessible(tree, QAccessible::Tree) {}
  // Children are the laid-out nodes of all levels in one flat sequence, so collapsing a node
  // lowers the count.
  int childCount() const override { return static_cast<int>(Tree()->LaidOutNodes().size()); }

 protected:
  bool KeyAt(int index, TDrawNode*& node) const override {
    // value() gives null for an index out of range, and the result reports that as no node.
    node = Tree()->LaidOutNodes().value(index);
    return node != nullptr;
  }
  int IndexOf(TDrawNode* const& node) const override {
    return static_cast<int>(Tree()->LaidOutNodes().indexOf(node));
  }
  bool KeyAtPos(const QPoint& pos, TDrawNode*& node) const override {
    node = Tree()->NodeAtPos(pos.x(), pos.y());
    return node != nullptr;
  }
  bool CurrentKey(TDrawNode*& node) const override {
    node = Tree()->FocusedNode();
    return node != nullptr;
  }
  TDrawItemAccessible<TDrawNode*>* MakeItem(TDrawNode* const& node) const override {
    return new TTreeNodeAccessible(Tree(), node);
  }

 private:
  TBaseDrawTreeView* Tree() const { return static_cast<TBaseDrawTreeView*>(View()); }
};

// Qt asks with the object's own class name first and then with those of its base classes, so
// subclasses of the two views are served here too. Null leaves the object to other factories.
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
  // The initializer of a local static runs once, so the factory is installed by the first call and
  // later calls do nothing.
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
}

}  // namespace quarv
