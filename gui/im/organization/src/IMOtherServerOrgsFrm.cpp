/*
 * Keeps a tree of other servers' public departments, with a server object at each root and the
 * base page supplying menus, actions and the shared bus handlers. A group list report creates or
 * refills one server's branch with department rows. Member rows come later, when a user list
 * report sends one department through the base class's RebuildGroup. Rows refer to server, group
 * and user objects by pointer, so reports for the same object find the existing row.
 */
#include "quarv/IMOtherServerOrgsFrm.h"

#include "quarv/GroupMsgs.h"
#include "quarv/IMPubGroupTreeView.h"
#include "quarv/ImMsgs.h"
#include "quarv/PubGroup.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Adds department rows without members, parent before children. The early return drops a destroyed
// group together with everything below it.
void AddGroupNodes(TIMPubGroupTreeView* tree, TPubGroup* group, TDrawNode* parent) {
  if (group->Destroyed) return;
  TDrawNode* node = tree->AddNode(parent);
  node->Data = group;
  TRefPubGroupList& subGroups = group->RefSubGroupList();
  for (int i = 0; i < subGroups.GetCount(); ++i) AddGroupNodes(tree, subGroups.GetItem(i), node);
}

}  // namespace

TIMOtherServerOrgsFrame::TIMOtherServerOrgsFrame(QWidget* owner) : TIMPubGroupFrame(owner, true) {
  TQMsgMonitor& bus = WindowCtx().Bus();
  // The shared handlers are the base page's members.
  TIMPubGroupFrame* page = this;
  bus.AddListener(page, &TIMPubGroupFrame::OnImServerDisconnected);
  bus.AddListener(page, &TIMPubGroupFrame::OnGroupListReportBegin);
  // The base constructor was called with true and subscribed nothing, so the handlers that need a
  // different lookup or re-sort are registered from this class.
  bus.AddListener(this, &TIMOtherServerOrgsFrame::OnServerGroupListReport);
  bus.AddListener(this, &TIMOtherServerOrgsFrame::OnServerDeleted);
  bus.AddListener(this, &TIMOtherServerOrgsFrame::OnGroupUserListReport);
  bus.AddListener(page, &TIMPubGroupFrame::OnGroupAdded);
  bus.AddListener(page, &TIMPubGroupFrame::OnGroupDestroyed);
  bus.AddListener(page, &TIMPubGroupFrame::OnGroupUserAdded);
  bus.AddListener(page, &TIMPubGroupFrame::OnGroupUserDeleted);
  bus.AddListener(page, &TIMPubGroupFrame::OnGroupBaseInfoReport);
  bus.AddListener(this, &TIMOtherServerOrgsFrame::OnUserBaseInfoChanged);
  bus.AddListener(page, &TIMPubGroupFrame::OnFlashOffsetChanged);
}

TIMOtherServerOrgsFrame::~TIMOtherServerOrgsFrame() = default;

void TIMOtherServerOrgsFrame::OnServerGroupListReport(TServerGroupListReportMsg& msg) {
  if (msg.GroupType != gtPubGroup) return;
  TOrgServer* server = WindowCtx().MyOrgServers().FindByID(msg.ServerID);
  if (server == nullptr) return;
  TIMPubGroupTreeView* tree = Tree();
  TDrawNode* root = nullptr;
  // A repeated report finds its root by server pointer and refills it, so the server is not listed
  // twice.
  for (TDrawNode* node : tree->Roots().Items()) {
    if (node->Data == server) root = node;
  }
  if (root == nullptr) {
    root = tree->AddNode(nullptr);
    root->Data = server;
  }
  while (root->Children.Count() > 0) tree->DeleteNode(root->Children.Item(root->Children.Count() - 1));
  TRefPubGroupList& groups = server->Groups();
  for (int i = 0; i < groups.GetCount(); ++i) AddGroupNodes(tree, groups.GetItem(i), root);
  tree->InvalidateCounts();
  tree->Relayout();
}

void TIMOtherServerOrgsFrame::OnServerDeleted(TServerDeletedMsg& msg) {
  TIMPubGroupTreeView* tree = Tree();
  for (TDrawNode* node : tree->Roots().Items()) {
    auto* server = dynamic_cast<TOrgServer*>(node->Data);
    if (server != nullptr && server->ID == msg.ServerID) {
      // Selection and hover are cleared before the branch goes, so neither refers to a row below
      // the deleted server.
      tree->DrawOptions().SetSelected(nullptr);
      tree->DrawOptions().SetHotObject(nullptr);
      tree->DeleteNode(node);
      // Leaving the loop here avoids walking on through a root list that has just lost an element.
      break;
    }
  }
  tree->InvalidateCounts();
  tree->Relayout();
}

void TIMOtherServerOrgsFrame::OnGroupUserListReport(TGroupUserListReportMsg& msg) {
  if (msg.GroupType != gtPubGroup) return;
  RebuildGroup(WindowCtx().MyOrgServers().FindPubGroupByID(msg.GroupID));
}

// Unlike the base handler, which waits on a timer and re-sorts the whole tree, this one re-sorts
// at once, in the departments that contain the user.
void TIMOtherServerOrgsFrame::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  if (WindowCtx().AllUsers().FindUser(msg.UserID) == nullptr) return;
  if (msg.InfoTypes.Contains(ubiStatus)) {
    Tree()->InvalidateCounts();
    Tree()->ResortUserNodes(msg.UserID);
  }
  RefreshList();
}

}  // namespace quarv
