/*
 * Implements a tree from which users and groups are picked, by filling a search tree view and
 * translating between its nodes and the objects the picker's caller handles. Users pass through as
 * they are, while any other node's data is wrapped in a group object that reports its kind and ID
 * and can gather its users. The wrappers are created on demand and kept in m_groups, keyed by the
 * wrapped data, so selection results and later lookups share them. Calls coming back with a
 * wrapper are unwrapped before the view is searched. Double clicks, selection changes and drag
 * queries are forwarded from the view to the picker's own signals and callback.
 */
#include "quarv/SearchSelUsersTree.h"

#include <functional>

#include "quarv/FriendGroup.h"
#include "quarv/IMSearchTreeView.h"
#include "quarv/PubGroup.h"
#include "quarv/User.h"
#include "quarv/UserDrawOptions.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Appends to out instead of replacing it, so one list can gather several groups. The contains
// check covers everything gathered so far: a user in both a group and its subgroup is listed once,
// at the first position found.
void AddPickerUsers(const TRefUserList& users, QList<TListUser*>& out, bool withoutMe) {
  for (int i = 0; i < users.GetCount(); ++i) {
    TUser* user = users.GetItem(i);
    if (withoutMe && user->IsMe()) continue;
    if (!out.contains(user)) out.append(user);
  }
}

// Walks the group depth first, its own users before those of its subgroups, always leaving out the
// current user. A destroyed group ends the walk there, so its subgroups are skipped too.
void AddPickerPubGroupUsers(const TPubGroup* group, QList<TListUser*>& out) {
  if (group->Destroyed) return;
  AddPickerUsers(group->RefUserList(), out, true);
  const TRefPubGroupList& subGroups = group->RefSubGroupList();
  for (int i = 0; i < subGroups.GetCount(); ++i) AddPickerPubGroupUsers(subGroups.GetItem(i), out);
}

// A group node as the picker sees it.
class TSearchSelGroup : public TSelGroup {
 public:
  explicit TSearchSelGroup(TDrawObject* data) : m_data(data) {}
  TKind Kind() const override {
    if (dynamic_cast<const TPubGroup*>(m_data)) return gkPubGroup;
    if (dynamic_cast<const TFriendGroup*>(m_data)) return gkFriendGroup;
    // Fallback for whatever is neither a pub group nor a friend group; GroupId() does test for a
    // server and gives 0 if that fails.
    return gkOrgServer;
  }
  int64_t GroupId() const override {
    if (auto* group = dynamic_cast<const TPubGroup*>(m_data)) return group->ID;
    if (auto* group = dynamic_cast<const TFriendGroup*>(m_data)) return group->ID;
    if (auto* server = dynamic_cast<const TOrgServer*>(m_data)) return server->ID;
    return 0;
  }
  QList<TListUser*> CollectUsers() const override {
    QList<TListUser*> users;
    if (auto* group = dynamic_cast<const TPubGroup*>(m_data)) {
      AddPickerPubGroupUsers(group, users);
    } else if (auto* group = dynamic_cast<const TFriendGroup*>(m_data)) {
      // Unlike the pub group branches, this one keeps the current user if the friend group
      // contains it.
      AddPickerUsers(group->RefUserList(), users, false);
    } else if (auto* server = dynamic_cast<const TOrgServer*>(m_data)) {
      for (int i = 0; i < server->Groups().GetCount(); ++i)
        AddPickerPubGroupUsers(server->Groups().GetItem(i), users);
    }
    return users;
  }
  const TDrawObject* Data() const { return m_data; }

 private:
  TDrawObject* m_data;
};

// The node of the picker's object: a user or a group wrapper.
const TDrawObject* PickerNodeData(const TDrawObject* object) {
  if (auto* group = dynamic_cast<const TSearchSelGroup*>(object)) return group->Data();
  return object;
}

}  // namespace

TSearchSelUsersTree::TSearchSelUsersTree(QWidget* parent, const TSelUsersTreeOptions& options)
    : TSelUsersTree(parent), m_tree(new TIMSearchTreeView(parent, false)) {
  m_tree->setObjectName(QStringLiteral("tvSelUsers"));
  m_tree->SetDrawDestObjectButtons(false);
  m_tree->SetUserCardEnabled(false);
  TUserDrawOptions& userOptions = m_tree->UserOptions();
  userOptions.SetCanMultiSelect(options.MultiSelect);
  userOptions.SetShowFreshText(true);
  userOptions.SetShowPhoneNumber(options.ShowPhoneNumbers);
  WindowContext& app = WindowCtx();
  m_tree->AddFriendGroups(app.MyFriendGroups(), options.AccountTypes);
  m_tree->AddPubGroups(nullptr, app.MyPubGroups(), false, options.AccountTypes);
  if (options.ShowOrgServers) m_tree->AddOrgServers(app.MyOrgServers(), false, options.AccountTypes);
  m_tree->CollapseAll();
  m_tree->ApplyFilter();
  connect(m_tree, &TIMSearchTreeView::DblClick, this, &TSelUsersTree::DblClick);
  connect(m_tree, &TIMSearchTreeView::SelectionChanged, this, &TSelUsersTree::SelectionChanged);
  m_tree->OnQueryCanDragUsers.Set(this, [this](const QList<TUser*>& users, bool& canDrag) {
    // Without a handler canDrag keeps the value the view passed in.
    if (!OnQueryDrag) return;
    QList<TListUser*> dragged;
    for (TUser* user : users) dragged.append(user);
    canDrag = OnQueryDrag(dragged);
  });
}

// The view was created with the caller's parent, not with this object, so it is deleted
// explicitly.
TSearchSelUsersTree::~TSearchSelUsersTree() { delete m_tree.data(); }

TSelUsersTree* TSearchSelUsersTree::Create(QWidget* parent, const TSelUsersTreeOptions& options) {
  return new TSearchSelUsersTree(parent, options);
}

QWidget* TSearchSelUsersTree::Widget() { return m_tree; }

// Returns the same wrapper for the same data on repeated calls, so callers can compare pointers.
// m_groups keeps ownership; the raw pointer must not be deleted by the caller.
TSelGroup* TSearchSelUsersTree::GroupObject(TDrawObject* data) const {
  auto found = m_groups.find(data);
  if (found == m_groups.end()) found = m_groups.insert(data, std::make_shared<TSearchSelGroup>(data));
  return found->get();
}

QList<TDrawObject*> TSearchSelUsersTree::SelectedObjects() const {
  QList<TDrawObject*> objects;
  for (TDrawNode* node : m_tree->Selection()) {
    if (node->Data == nullptr) continue;
    if (auto* user = dynamic_cast<TUser*>(node->Data)) {
      // Converts through TListUser, so the stored pointer is the TDrawObject base of that part of
      // the user.
      objects.append(static_cast<TListUser*>(user));
    } else {
      objects.append(GroupObject(node->Data));
    }
  }
  return objects;
}

bool TSearchSelUsersTree::HasChildren(const TDrawObject* object) const {
  const TDrawNode* node = m_tree->FindNode(PickerNodeData(object));
  return node != nullptr && node->HasChildren();
}

void TSearchSelUsersTree::SetFilterText(const QString& text) { m_tree->SetFilterText(text); }

void TSearchSelUsersTree::ExpandAll() { m_tree->ExpandAll(); }

void TSearchSelUsersTree::RemoveUserNode(int64_t pubGroupId, int64_t userId) {
  // Visits the whole tree without stopping at a match, so every node showing this pub group loses
  // the user.
  std::function<void(TDrawNode*)> visit = [&](TDrawNode* node) {
    const auto* group = dynamic_cast<const TPubGroup*>(node->Data);
    if (group != nullptr && group->ID == pubGroupId) {
      // Counts down because removal shifts later children: after removing index 2 of 5, the old
      // index 3 becomes 2, and an upward loop would skip it.
      for (int i = node->Children.Count() - 1; i >= 0; --i) {
        TUser* user = TIMSearchTreeView::UserOf(node->Children.Item(i));
        if (user != nullptr && user->UserID() == userId) m_tree->RemoveNode(node->Children.Item(i));
      }
    }
    for (TDrawNode* child : node->Children.Items()) visit(child);
  };
  for (TDrawNode* root : m_tree->Roots().Items()) visit(root);
}

// Removes just the first match in depth-first order. The kind is compared along with the ID, so a
// friend group and a pub group with equal IDs are not confused. Kind gkOrgServer matches nothing
// and leaves the tree unchanged.
void TSearchSelUsersTree::RemoveGroupNode(TSelGroup::TKind kind, int64_t groupId) {
  std::function<TDrawNode*(TDrawNode*)> find = [&](TDrawNode* node) -> TDrawNode* {
    const auto* pub = dynamic_cast<const TPubGroup*>(node->Data);
    const auto* friends = dynamic_cast<const TFriendGroup*>(node->Data);
    if ((kind == TSelGroup::gkPubGroup && pub != nullptr && pub->ID == groupId) ||
        (kind == TSelGroup::gkFriendGroup && friends != nullptr && friends->ID == groupId))
      return node;
    for (TDrawNode* child : node->Children.Items())
      if (TDrawNode* found = find(child)) return found;
    return nullptr;
  };
  for (TDrawNode* root : m_tree->Roots().Items()) {
    if (TDrawNode* node = find(root)) {
      // Must come before RemoveNode(), while node->Data can still be read. Dropping the map entry
      // releases the wrapper, so pointers obtained earlier from GroupObject() for this group must
      // no longer be used.
      m_groups.remove(node->Data);
      m_tree->RemoveNode(node);
      return;
    }
  }
}

void TSearchSelUsersTree::Repaint() {
  // Called when users changed: a name may no longer match as it did.
  m_tree->ForgetFilterResults();
  m_tree->viewport()->update();
}

}  // namespace quarv
