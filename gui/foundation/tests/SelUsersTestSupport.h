/*
 * Supplies ten contacts, a guest and two groups, and lets picker code build a working tree widget
 * over them without a main window. TPickerWorld owns the people and groups; its CreateSelUsersTree
 * hook makes a TStandInTree, whose view nodes hold bare pointers to them. The tree member is null
 * until that hook first runs, so a test must create the picker before it touches the tree. Focus
 * and selection are separate here: a test fills selected and emits SelectionChanged itself.
 */
#pragma once

// The contact picker's surroundings for tests: groups of test users and a
// stand-in for the main window's contact tree (groups with their users
// below, the selection set by the test), installed in a services scope
// together with a message box runner that records the texts and answers
// with the first button.

#include <QAbstractButton>
#include <QMessageBox>
#include <memory>

#include "ListTestUsers.h"
#include "quarv/BaseDrawTreeView.h"
#include "quarv/GuiServices.h"
#include "quarv/SelGroup.h"
#include "quarv/SelUsersTree.h"

namespace quarv::test {

// Keeps the user pointers without owning them, so the users must outlive the group.
class TTestGroup : public TSelGroup {
 public:
  TTestGroup(TKind kind, int64_t id, QString name, QList<TListUser*> users)
      : m_kind(kind), m_id(id), m_name(std::move(name)), m_users(std::move(users)) {}
  TKind Kind() const override { return m_kind; }
  int64_t GroupId() const override { return m_id; }
  QList<TListUser*> CollectUsers() const override { return m_users; }
  QString Name() const { return m_name; }

 private:
  TKind m_kind;
  int64_t m_id;
  QString m_name;
  QList<TListUser*> m_users;
};

// The tree's view: a row per node, groups bold with an arrow.
class TStandInView : public TBaseDrawTreeView {
 public:
  explicit TStandInView(QWidget* parent) : TBaseDrawTreeView(parent) {
    setObjectName(QStringLiteral("tvContacts"));
    SetDefaultNodeHeight(24);
  }
  // The type behind Data decides the text; a node with no data, or data of another type, gives an
  // empty string.
  QString NodeText(TDrawNode* node) const override {
    if (auto* user = dynamic_cast<TListUser*>(node->Data)) return user->GetDisplayName();
    if (auto* group = dynamic_cast<TTestGroup*>(node->Data)) return group->Name();
    return QString();
  }

 protected:
  void DoPaintNode(QPainter& g, TDrawNode* node, const QRect& r) override {
    const bool group = !dynamic_cast<TListUser*>(node->Data);
    // A node at level 1 is indented by 24 pixels: its text starts at 36, clear of where a group's
    // arrow would end, at 32.
    const int indent = 8 + 16 * node->GetLevel();
    const bool focused = node == FocusedNode();
    if (focused) g.fillRect(r, palette().color(QPalette::Highlight));
    g.setPen(palette().color(focused ? QPalette::HighlightedText : QPalette::Text));
    QFont font = this->font();
    font.setBold(group);
    g.setFont(font);
    if (group) {
      g.drawText(QRect(r.x() + indent - 4, r.y(), 12, r.height()), Qt::AlignCenter,
                 node->Expanded() ? QStringLiteral("▾") : QStringLiteral("▸"));
    }
    g.drawText(r.adjusted(indent + 12, 0, 0, 0), Qt::AlignVCenter, NodeText(node));
  }
};

class TStandInTree : public TSelUsersTree {
 public:
  TStandInTree(QWidget* parent, const TSelUsersTreeOptions& o) : view(new TStandInView(parent)), options(o) {}
  // Deleting the view also takes it out of its parent widget's list of children.
  ~TStandInTree() override { delete view; }
  QWidget* Widget() override { return view; }
  QList<TDrawObject*> SelectedObjects() const override { return selected; }
  bool HasChildren(const TDrawObject* object) const override {
    TDrawNode* node = view->FindNode(object);
    return node && node->HasChildren();
  }
  // The text is only stored for tests to read; no row is hidden.
  void SetFilterText(const QString& text) override { filter = text; }
  void ExpandAll() override { view->ExpandAll(); }
  // Groups are matched by id alone, whatever their kind. The cast of the children is valid because
  // AddGroup puts only users below a group, and the return right after the deletion ends the walk
  // over the changed list.
  void RemoveUserNode(int64_t groupId, int64_t userId) override {
    for (TDrawNode* group : view->Roots().Items()) {
      auto* g = dynamic_cast<TSelGroup*>(group->Data);
      if (!g || g->GroupId() != groupId) continue;
      for (TDrawNode* child : group->Children.Items())
        if (static_cast<TListUser*>(child->Data)->UserID() == userId) {
          view->DeleteNode(child);
          return;
        }
    }
  }
  void RemoveGroupNode(TSelGroup::TKind kind, int64_t groupId) override {
    for (TDrawNode* group : view->Roots().Items()) {
      auto* g = dynamic_cast<TSelGroup*>(group->Data);
      if (g && g->Kind() == kind && g->GroupId() == groupId) {
        view->DeleteNode(group);
        return;
      }
    }
  }
  void Repaint() override { view->viewport()->update(); }
  // Root order is the order of the calls, which tests rely on when they pick a group by index.
  void AddGroup(TSelGroup* group) {
    TDrawNode* node = view->AddNode(nullptr);
    node->Data = group;
    for (TListUser* user : group->CollectUsers()) view->AddNode(node)->Data = user;
  }

  TStandInView* view;
  TSelUsersTreeOptions options;
  QList<TDrawObject*> selected;
  QString filter;
};

// Ten users, a public group of four of them and a friend group with a guest;
// the picker's tree shows both groups.
class TPickerWorld {
 public:
  TPickerWorld() {
    static const char16_t* const kNames[] = {u"张伟", u"王芳", u"李娜", u"刘洋", u"陈静",
                                             u"杨帆", u"赵磊", u"黄敏", u"周杰", u"吴婷"};
    for (int i = 0; i < 10; ++i) {
      // Ids run from 200 to 209, in step with the index.
      users.push_back(std::make_unique<TTestUser>(200 + i, QString::fromUtf16(kNames[i])));
    }
    users[1]->mobile = QStringLiteral("13900000001");
    users[2]->mobile = QStringLiteral("13900000002");
    users[2]->telephone = QStringLiteral("010-1234");
    guest = std::make_unique<TTestUser>(300, QStringLiteral("Guest"), usOnline, 2);
    pubGroup = std::make_unique<TTestGroup>(
        TSelGroup::gkPubGroup, 7, QStringLiteral("研发部"),
        QList<TListUser*>{users[6].get(), users[7].get(), users[8].get(), users[9].get()});
    friends = std::make_unique<TTestGroup>(TSelGroup::gkFriendGroup, 8, QStringLiteral("好友"),
                                           QList<TListUser*>{users[0].get(), guest.get()});
    // Each call builds a new tree, and tree then points to the latest one.
    services->CreateSelUsersTree = [this](QWidget* parent, const TSelUsersTreeOptions& o) {
      tree = new TStandInTree(parent, o);
      tree->AddGroup(pubGroup.get());
      tree->AddGroup(friends.get());
      return tree;
    };
    services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        messages.append(box->text());
        // The click gives the box its result without the box being executed, so the 0 returned
        // below says nothing about the answer.
        if (!box->buttons().isEmpty()) box->buttons().first()->click();
        return 0;
      }
      return dialog.exec();
    };
  }

  TGuiServicesScope services;
  TTestUsers users;
  std::unique_ptr<TTestUser> guest;
  // Declared after the users and the guest, so both groups are destroyed before the people they
  // point to.
  std::unique_ptr<TTestGroup> pubGroup;
  std::unique_ptr<TTestGroup> friends;
  TStandInTree* tree = nullptr;
  QStringList messages;
};

}  // namespace quarv::test
