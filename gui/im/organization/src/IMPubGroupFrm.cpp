/*
 * Drives the public department page: it builds the tree, menus and actions, and keeps the tree in
 * step with bus messages and user input. Handlers change the group objects first, then rebuild or
 * delete the matching nodes, drop the cached counts and lay the tree out again. Menu and action
 * code shares two pieces of state, the selected user in the tree's draw options and
 * m_currentGroup, which must be set before UpdateActions or a group action runs. View options live
 * in the draw options and are copied to and from the user's config. m_otherServers switches off
 * file drops, conferences and department chat for pages that show other servers.
 */
#include "quarv/IMPubGroupFrm.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QSet>
#include <QVBoxLayout>
#include <functional>

#include "quarv/CmdSenders.h"
#include "quarv/ConfigClasses.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/IMPubGroupTreeView.h"
#include "quarv/IReminderManager.h"
#include "quarv/ImMsgs.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/MyConfig.h"
#include "quarv/NamedActions.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PubGroup.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserCmdSender.h"
#include "quarv/UserRowActions.h"

namespace quarv {

namespace {

TPubGroup* GroupOf(const TDrawNode* node) { return TIMPubGroupTreeView::GroupOf(node); }
TUser* UserOf(const TDrawNode* node) { return TIMPubGroupTreeView::UserOf(node); }

// The objects of the open nodes under the list, to open them again in a
// tree built anew.
void CollectOpen(const TDrawNodeList& nodes, QSet<const TDrawObject*>& open) {
  // The walk stops at a closed node, so an open department below a closed one is not remembered.
  // The set holds data objects because the nodes themselves do not survive a rebuild.
  for (TDrawNode* node : nodes.Items()) {
    if (!node->Expanded()) continue;
    open.insert(node->Data);
    CollectOpen(node->Children, open);
  }
}
void Reopen(const TDrawNodeList& nodes, const QSet<const TDrawObject*>& open) {
  for (TDrawNode* node : nodes.Items()) {
    // A parent is expanded before its children are visited, mirroring the walk in CollectOpen.
    // Objects that are gone from the new tree simply find no node.
    if (!open.contains(node->Data)) continue;
    node->Expand(false);
    Reopen(node->Children, open);
  }
}

QString FormatName(const QString& format, const QString& name) {
  QString text = format;
  // Plain replacement leaves the inserted text alone, so a name containing "%1" or "%s" appears as
  // it is. With format "Send to %s?" and name "Ann" the result is "Send to Ann?".
  return text.replace(QStringLiteral("%s"), name);
}

bool MeInGroup(const TPubGroup* group) {
  const TUser* me = WindowCtx().Me();
  return me != nullptr && group != nullptr && group->ContainsUser(me, true);
}

}  // namespace

TIMPubGroupFrame::TIMPubGroupFrame(QWidget* owner) : TIMPubGroupFrame(owner, false) {}

// m_otherServers is set in the initialiser list because Build reads it. With true, no bus messages
// are subscribed here and the derived constructor registers its own selection.
TIMPubGroupFrame::TIMPubGroupFrame(QWidget* owner, bool otherServers)
    : TBaseIMMainFrame(owner), m_otherServers(otherServers) {
  Build();
  if (!m_otherServers) SubscribeMyOrgMsgs();
}

// The derived page's destructor is defaulted, so its bus registrations are also ended by this
// call.
TIMPubGroupFrame::~TIMPubGroupFrame() { WindowCtx().Bus().RemoveListener(this); }

void TIMPubGroupFrame::Build() {
  m_tree = new TIMPubGroupTreeView(pnlFrameClient);
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_tree);
  // The tree asks for a menu through a reference parameter; a null result would mean that no menu
  // is shown.
  m_tree->OnQueryPopupMenu.Set(this, [this](int x, int y, QMenu*& menu) { menu = QueryPopupMenu(x, y); });
  connect(m_tree, &TIMPubGroupTreeView::DblClick, this, [this] {
    // A press on a row button has already been reported through DestObjectButtonClick, so the
    // double-click must not open a chat as well. The queued call looks the node up again by its
    // hot object instead of capturing a node pointer, which a rebuild in between could leave
    // dangling. With this as context object, Qt drops the call if the page is destroyed first.
    if (!m_tree->OverButton()) {
      // After the press's own handling, on the hot row.
      QMetaObject::invokeMethod(
          this, [this] { ActOnNode(m_tree->FindNode(m_tree->DrawOptions().HotObject())); },
          Qt::QueuedConnection);
    }
  });
  connect(m_tree, &TIMPubGroupTreeView::NodeActivated, this, [this](TDrawNode* node) { ActOnNode(node); });
  connect(m_tree, &TIMPubGroupTreeView::DestObjectButtonClick, this,
          &TIMPubGroupFrame::DestObjectButtonClick);
  // Needs m_tree, and has to come before acGroupNewConf is touched below.
  CreateActions();
  ApplyViewOptions();
  acGroupNewConf->setVisible(WindowCtx().Modules().HasConf);
  setAcceptDrops(!m_otherServers);
}

void TIMPubGroupFrame::CreateActions() {
  ppGroup = NewNamedMenu(this, "ppGroup");
  ppUser = NewNamedMenu(this, "ppUser");
  ppMe = NewNamedMenu(this, "ppMe");
  ppView = NewNamedMenu(this, "ppView");
  pmAvatarShow = NewNamedMenu(this, "pmAvatarShow");
  m_userActions = new TUserRowActions(this);
  // The user actions hold no user of their own here; they ask for the tree's selected user when
  // they need one.
  m_userActions->OnQueryUser.Set(this, [this](TUser*& user) { user = SelectedUser(); });
  connect(m_userActions, &TUserRowActions::RowChanged, this, &TIMPubGroupFrame::RefreshList);

  acGroupNewConf = NewNamedAction(this, "acGroupNewConf");
  acGroupStartChat = NewNamedAction(this, "acGroupStartChat");
  acGroupSMSSendText = NewNamedAction(this, "acGroupSMSSendText");
  acMePersonalInfo = NewNamedAction(this, "acMePersonalInfo");
  acMeChangeAvatar = NewNamedAction(this, "acMeChangeAvatar");
  acViewAvatarBig = NewNamedAction(this, "acViewAvatarBig", true);
  acViewAvatarSmall = NewNamedAction(this, "acViewAvatarSmall", true);
  acViewAvatarSelBig = NewNamedAction(this, "acViewAvatarSelBig", true);
  acViewFreshText = NewNamedAction(this, "acViewFreshText", true);
  acViewOnlineOnly = NewNamedAction(this, "acViewOnlineOnly");
  acViewAllUsers = NewNamedAction(this, "acViewAllUsers");

  ppGroup->addActions({acGroupNewConf, acGroupStartChat, acGroupSMSSendText});
  ppUser->addAction(m_userActions->acUserPrivateChat);
  ppUser->addMenu(m_userActions->pmMediaChat);
  ppUser->addAction(m_userActions->acUserSendFile);
  ppUser->addMenu(m_userActions->pmUserSipCall);
  ppUser->addAction(m_userActions->acUserSMSSendText);
  ppUser->addSeparator();
  ppUser->addActions({m_userActions->acUserChangeMemoName, m_userActions->acUserPersonalInfo});
  ppUser->addSeparator();
  ppUser->addAction(m_userActions->acUserAddFriend);
  ppMe->addAction(acMePersonalInfo);
  ppMe->addSeparator();
  ppMe->addAction(acMeChangeAvatar);
  pmAvatarShow->addActions({acViewAvatarBig, acViewAvatarSmall});
  pmAvatarShow->addSeparator();
  pmAvatarShow->addAction(acViewAvatarSelBig);
  ppView->addMenu(pmAvatarShow);
  ppView->addSeparator();
  ppView->addAction(acViewFreshText);
  ppView->addSeparator();
  ppView->addActions({acViewOnlineOnly, acViewAllUsers});

  // Picks up the actions that are direct children of the page at this moment, so one created after
  // this line would not reach ExecuteAction.
  for (QAction* action : findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
    connect(action, &QAction::triggered, this, [this, action] { ExecuteAction(action); });
  // States are worked out again whenever one of these menus opens, so changes in connection or
  // permissions need no handler of their own.
  for (QMenu* menu : {ppUser, ppView, m_userActions->ppUserButtons, ppMe, ppGroup})
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
  // Qt runs slots in the order they were connected, so the refresh sees the action states that
  // UpdateActions has just set.
  connect(ppUser, &QMenu::aboutToShow, this, [] { SkinObject().RefreshPopupMenus(); });
}

void TIMPubGroupFrame::Translate() {
  acGroupNewConf->setText(QStringLiteral("创建部门会议"));
  acGroupStartChat->setText(QStringLiteral("部门聊天"));
  acGroupSMSSendText->setText(QStringLiteral("群发短信"));
  m_userActions->Translate();
  acMePersonalInfo->setText(QStringLiteral("个人资料"));
  acMeChangeAvatar->setText(QStringLiteral("更改我的头像"));
  pmAvatarShow->setTitle(QStringLiteral("头像显示"));
  acViewAvatarBig->setText(QStringLiteral("大头像"));
  acViewAvatarSmall->setText(QStringLiteral("小头像"));
  acViewAvatarSelBig->setText(QStringLiteral("选中时显示大头像"));
  acViewFreshText->setText(QStringLiteral("显示清爽资料"));
  acViewOnlineOnly->setText(QStringLiteral("显示在线联系人"));
  acViewAllUsers->setText(QStringLiteral("显示全部联系人"));
  TBaseIMMainFrame::Translate();
  m_tree->setAccessibleName(ResTreeName.Text());
  m_tree->viewport()->update();
}

// ---- view options ----

void TIMPubGroupFrame::ApplyViewOptions() {
  TMyConfig* config = CurrentMyConfig();
  // Without a config the draw options keep the values they already have.
  if (config == nullptr) return;
  const TIMPubGroupFrameInfo& info = config->IMPubGroupFrameInfo();
  TPubGroupDrawOptions& options = m_tree->DrawOptions();
  options.SetAvatarSize(info.AvatarSize);
  options.SetAvatarSelBig(info.AvatarSelBig);
  options.SetShowFreshText(info.ShowFreshText);
  TContactFilterSet set = options.ContactShowSet();
  // Changes the offline bit and leaves the other filter bits alone: with the bit cleared, a set of
  // {offline, X} becomes {X}, and setting it again restores {offline, X}.
  set = info.ShowOfflineUsers ? (set | cfeShowOfflineContact) : (set & ~cfeShowOfflineContact);
  options.SetContactShowSet(set);
}

void TIMPubGroupFrame::SaveViewOptions() {
  TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return;
  // A reference into the config, so the assignments below change the config itself before Save is
  // called.
  TIMPubGroupFrameInfo& info = config->IMPubGroupFrameInfo();
  const TPubGroupDrawOptions& options = m_tree->DrawOptions();
  info.AvatarSize = options.AvatarSize();
  info.AvatarSelBig = options.AvatarSelBig();
  info.ShowFreshText = options.ShowFreshText();
  info.ShowOfflineUsers = (options.ContactShowSet() & cfeShowOfflineContact) != 0;
  config->Save();
}

// ---- what the main window asks ----

bool TIMPubGroupFrame::HasPendingReminder() const {
  const WindowContext& app = WindowCtx();
  // A std::function, because the lambda has to call itself by name. The walk goes depth first
  // through closed branches too, so a reminder on a row the user cannot see still counts, and it
  // ends at the first hit.
  std::function<bool(const TDrawNode*)> pending = [&](const TDrawNode* node) {
    if (node->Data != nullptr && app.HasPrivateChatReminder(node->Data)) return true;
    for (const TDrawNode* child : node->Children.Items())
      if (pending(child)) return true;
    return false;
  };
  for (const TDrawNode* root : m_tree->Roots().Items())
    if (pending(root)) return true;
  return false;
}

void TIMPubGroupFrame::RefreshList() { m_tree->viewport()->update(); }

// ---- bus ----

void TIMPubGroupFrame::SubscribeMyOrgMsgs() {
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TIMPubGroupFrame::OnImServerDisconnected);
  bus.AddListener(this, &TIMPubGroupFrame::OnGroupListReportBegin);
  bus.AddListener(this, &TIMPubGroupFrame::OnGroupListReport);
  bus.AddListener(this, &TIMPubGroupFrame::OnGroupUserListReport);
  bus.AddListener(this, &TIMPubGroupFrame::OnGroupListReportEnd);
  bus.AddListener(this, &TIMPubGroupFrame::OnGroupAdded);
  bus.AddListener(this, &TIMPubGroupFrame::OnGroupBaseInfoReport);
  bus.AddListener(this, &TIMPubGroupFrame::OnGroupDestroyed);
  bus.AddListener(this, &TIMPubGroupFrame::OnGroupUserAdded);
  bus.AddListener(this, &TIMPubGroupFrame::OnGroupUserDeleted);
  bus.AddListener(this, &TIMPubGroupFrame::OnUserBaseInfoChanged);
  bus.AddListener(this, &TIMPubGroupFrame::OnFlashOffsetChanged);
}

void TIMPubGroupFrame::OnImServerDisconnected(TImServerDisconnectedMsg&) { RefreshList(); }

void TIMPubGroupFrame::OnGroupListReportBegin(TGroupListReportBeginMsg&) {
  // The remembered group, the selection and the hover are dropped along with the old rows, so
  // menus and painting do not keep working on them during the report.
  m_currentGroup = nullptr;
  m_tree->DrawOptions().SetSelected(nullptr);
  m_tree->DrawOptions().SetHotObject(nullptr);
  m_tree->Clear();
  m_tree->SetReportingGroupList(true);
  m_tree->Relayout();
}

void TIMPubGroupFrame::OnGroupListReportEnd(TGroupListReportEndMsg&) {
  m_tree->SetReportingGroupList(false);
  // Counts cached while the report was still coming in may be partial; the next paint computes
  // them from the finished list.
  m_tree->InvalidateCounts();
  RefreshList();
}

void TIMPubGroupFrame::OnGroupListReport(TGroupListReportMsg& msg) {
  if (msg.GroupType != gtPubGroup) return;
  TRefPubGroupList& groups = WindowCtx().MyPubGroups();
  // Sorting comes before the build because BuildTree adds member rows in list order.
  groups.SortAllUsers();
  // Reported again after a lost connection: what was open stays open.
  QSet<const TDrawObject*> open;
  // Must run before BuildTree, which clears the tree and the expansion state with it.
  CollectOpen(m_tree->Roots(), open);
  m_tree->BuildTree(groups);
  Reopen(m_tree->Roots(), open);
  // BuildTree has already laid the tree out, so a second pass is needed just when rows were opened
  // again.
  if (!open.isEmpty()) m_tree->Relayout();
}

void TIMPubGroupFrame::RebuildGroup(TPubGroup* group) {
  // Accepts null, so callers can pass the result of a lookup directly. A group without a node in
  // this tree is left unsorted.
  TDrawNode* node = group ? m_tree->FindNode(group) : nullptr;
  if (node == nullptr) return;
  // The list is sorted first, since RebuildNode creates the member rows in list order.
  group->RefUserList().Sort(group->ID);
  m_tree->RebuildNode(node);
}

void TIMPubGroupFrame::OnGroupUserListReport(TGroupUserListReportMsg& msg) {
  if (msg.GroupType != gtPubGroup) return;
  RebuildGroup(WindowCtx().MyPubGroups().FindByID(msg.GroupID));
}

void TIMPubGroupFrame::OnGroupAdded(TGroupAddedMsg& msg) {
  if (msg.GroupType != gtPubGroup) return;
  TRefPubGroupList& groups = WindowCtx().MyPubGroups();
  // A ParentGroupID of 0 means there is no parent to look up, and the group is handled as a
  // top-level department.
  TPubGroup* parent = msg.ParentGroupID != 0 ? groups.FindByID(msg.ParentGroupID) : nullptr;
  TPubGroup* group = groups.FindByID(msg.GroupID);
  if (parent != nullptr) {
    // The parent's rows are recreated from its sub-group list, which brings in the new department
    // without searching for its position.
    if (TDrawNode* node = m_tree->FindNode(parent)) m_tree->RebuildNode(node);
  } else if (group != nullptr) {
    // A group reported again is rebuilt in place, never listed twice.
    if (TDrawNode* node = m_tree->FindNode(group)) {
      m_tree->RebuildNode(node);
    } else if (!m_otherServers) {
      m_tree->BuildGroupNode(group, m_tree->AddNode(nullptr));
    }
  }
  m_tree->InvalidateCounts();
  m_tree->Relayout();
}

void TIMPubGroupFrame::OnGroupBaseInfoReport(TGroupBaseInfoReportMsg& msg) {
  if (msg.GroupType == gtPubGroup) RefreshList();
}

void TIMPubGroupFrame::OnGroupDestroyed(TGroupDestroyedMsg& msg) {
  if (msg.GroupType != gtPubGroup) return;
  TPubGroup* group = WindowCtx().MyPubGroups().FindByID(msg.GroupID);
  if (group == nullptr) return;
  // The group object stays in the model with this mark. BuildTree and BuildGroupNode skip marked
  // groups, so later rebuilds do not bring the row back.
  group->Destroyed = true;
  if (m_currentGroup == group) m_currentGroup = nullptr;
  TDrawNode* node = m_tree->FindNode(group);
  if (node == nullptr) return;
  // The top-level department above the node (a server root is no department).
  TDrawNode* rootNode = node;
  while (GroupOf(rootNode->Parent()) != nullptr) rootNode = rootNode->Parent();
  // Null when the destroyed department is itself top-level: there is then no department above it
  // to take its users.
  TPubGroup* rootGroup = rootNode != node ? GroupOf(rootNode) : nullptr;
  bool moved = false;
  if (rootGroup != nullptr && msg.MoveUserToRoot) {
    TRefUserList users;
    group->CollectUsers(users, true);
    TRefUserList& rootUsers = rootGroup->RefUserList();
    for (int i = 0; i < users.GetCount(); ++i) {
      // Skips users the root department already lists. If A and B are collected and the root has
      // A, B alone is added and moved becomes true.
      if (rootUsers.IndexOf(users.GetItem(i)) >= 0) continue;
      rootUsers.Add(users.GetItem(i));
      moved = true;
    }
  }
  // Has to precede BuildGroupNode, which frees the nodes below rootNode; node would be a dangling
  // pointer afterwards.
  m_tree->DeleteNode(node);
  if (moved) {
    rootGroup->RefUserList().Sort(rootGroup->ID);
    // Moved users need new rows in the root department, so its whole branch is built again in the
    // sorted order. rootNode itself is kept.
    m_tree->BuildGroupNode(rootGroup, rootNode);
  }
  m_tree->InvalidateCounts();
  m_tree->Relayout();
}

void TIMPubGroupFrame::OnGroupUserAdded(TGroupUserAddedMsg& msg) {
  if (msg.GroupType != gtPubGroup) return;
  WindowContext& app = WindowCtx();
  TPubGroup* group = app.MyPubGroups().FindByID(msg.GroupID);
  if (group == nullptr) return;
  TUser* user = app.AllUsers().GetOrCreateFromXml(msg.UserXml);
  // A repeated message for someone already in the department ends here, so no second row appears.
  if (user == nullptr || group->RefUserList().IndexOf(user) >= 0) return;
  group->RefUserList().Add(user);
  // The user has joined the group's list even if this tree has no node for the group.
  if (TDrawNode* node = m_tree->FindNode(group)) m_tree->RebuildNode(node);
  m_tree->InvalidateCounts();
  m_tree->Relayout();
}

void TIMPubGroupFrame::OnGroupUserDeleted(TGroupUserDeletedMsg& msg) {
  if (msg.GroupType != gtPubGroup) return;
  TPubGroup* group = WindowCtx().MyPubGroups().FindByID(msg.GroupID);
  TDrawNode* node = group ? m_tree->FindNode(group) : nullptr;
  TUser* user = group ? group->RefUserList().FindByID(msg.UserID) : nullptr;
  // Nothing is changed unless the group, its node and the user are all found.
  if (node == nullptr || user == nullptr) return;
  group->RemoveUser(user);
  // Looks at the department's direct children, so the same user's rows in other departments stay.
  // The break matters, because the child list has just changed.
  for (TDrawNode* child : node->Children.Items()) {
    if (child->Data == user) {
      m_tree->DeleteNode(child);
      break;
    }
  }
  m_tree->DrawOptions().Unselect(user);
  m_tree->InvalidateCounts();
  m_tree->Relayout();
}

void TIMPubGroupFrame::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  if (WindowCtx().AllUsers().FindUser(msg.UserID) == nullptr) return;
  if (msg.InfoTypes.Contains(ubiStatus)) {
    // Counts are dropped at once, while the costlier re-sort waits for the timer.
    m_tree->InvalidateCounts();
    // The timer is created on the first status change and reused. With a delay of D, changes at 0
    // and D/2 lead to a single re-sort at 3D/2.
    if (m_resortTimer.isNull()) {
      m_resortTimer = new TGuiTimer(this);
      m_resortTimer->SetSingleShot(true);
      m_resortTimer->SetInterval(kResortDelayMs);
      connect(m_resortTimer.data(), &TGuiTimer::Timeout, this, &TIMPubGroupFrame::ResortNow);
    }
    // Each change starts the wait again: one re-sort after the last.
    m_resortTimer->Start();
  }
  RefreshList();
}

void TIMPubGroupFrame::ResortNow() {
  // One timeout may stand for status changes of several users and their ids are not kept, so
  // ResortNow goes through the whole tree.
  ++m_resorts;
  m_tree->ResortAllUserNodes();
}

void TIMPubGroupFrame::OnFlashOffsetChanged(TUIIMFlashOffsetChangedMsg&) { RefreshList(); }

// ---- menus and actions ----

TUser* TIMPubGroupFrame::SelectedUser() const {
  // Gives null when nothing is selected or the selected object is not a user.
  return dynamic_cast<TUser*>(m_tree->DrawOptions().GetSelected());
}

QMenu* TIMPubGroupFrame::QueryPopupMenu(int x, int y) {
  // Cleared first, so that after a click on a user, a server or empty space the group actions do
  // not apply to the department of an earlier menu.
  m_currentGroup = nullptr;
  QMenu* menu = ppView;
  TDrawNode* node = m_tree->NodeAtPos(x, y);
  if (TUser* user = UserOf(node)) {
    // Your own row gets the personal menu on the home page; on the other-servers page it gets the
    // ordinary user menu.
    menu = user->IsMe() && !m_otherServers ? ppMe : ppUser;
  } else if (TPubGroup* group = GroupOf(node)) {
    menu = ppGroup;
    m_currentGroup = group;
  }
  // Group actions depend on m_currentGroup, so the update follows the choice of row.
  UpdateActions();
  return menu;
}

void TIMPubGroupFrame::UpdateActions() {
  WindowContext& app = WindowCtx();
  const bool online = app.IsOnline();
  const TUser* me = app.Me();
  const bool canConf = me && me->PermissionInfo().CanConf;
  const bool canSms = me && me->PermissionInfo().CanSMS;
  const TModules& modules = app.Modules();
  const TPubGroupDrawOptions& options = m_tree->DrawOptions();

  acViewAvatarSmall->setChecked(options.AvatarSize() == aseSmall);
  acViewAvatarBig->setChecked(options.AvatarSize() == aseBig);
  // Enlarging the selected row has a meaning just while avatars are small. With big avatars the
  // item is disabled and unchecked, but the stored option keeps its value.
  acViewAvatarSelBig->setEnabled(options.AvatarSize() == aseSmall);
  acViewAvatarSelBig->setChecked(acViewAvatarSelBig->isEnabled() && options.AvatarSelBig());
  const bool showOffline = (options.ContactShowSet() & cfeShowOfflineContact) != 0;
  // The two filter items exclude each other, and the visible one names the state a click would
  // switch to.
  acViewOnlineOnly->setVisible(showOffline);
  acViewAllUsers->setVisible(!showOffline);
  acViewFreshText->setChecked(options.ShowFreshText());

  acGroupNewConf->setVisible(!m_otherServers && m_currentGroup != nullptr && canConf && modules.HasConf);
  // Reads the visibility set one line earlier, so a hidden action is also disabled; offline, the
  // action stays in the menu but greyed out.
  acGroupNewConf->setEnabled(acGroupNewConf->isVisible() && online);
  acGroupSMSSendText->setVisible(m_currentGroup != nullptr && canSms);
  acGroupSMSSendText->setEnabled(acGroupSMSSendText->isVisible() && online);
  // Unlike the two actions above, department chat disappears when offline instead of being greyed
  // out.
  acGroupStartChat->setVisible(!m_otherServers && online && MeInGroup(m_currentGroup));

  m_userActions->Update(TRowActionEnv::Of(app));
  acMePersonalInfo->setEnabled(online);
  acMeChangeAvatar->setEnabled(online);
}

void TIMPubGroupFrame::ExecuteAction(QAction* action) {
  WindowContext& app = WindowCtx();
  // The dialogs are optional hooks: both the openers object and the single function are tested
  // before a call, and without them the action does nothing.
  TFormOpeners* openers = InstalledFormOpeners();
  TPubGroupDrawOptions& options = m_tree->DrawOptions();
  if (action == acGroupNewConf) {
    if (m_currentGroup && openers && openers->ShowCreateConf)
      openers->ShowCreateConf(m_currentGroup, nullptr, {}, action->text());
  } else if (action == acGroupSMSSendText) {
    if (m_currentGroup == nullptr) return;
    TRefUserList users;
    m_currentGroup->CollectUsers(users, false);
    QList<TUser*> recipients;
    for (int i = 0; i < users.GetCount(); ++i) recipients.append(users.GetItem(i));
    if (openers && openers->ShowSMSToUsers) openers->ShowSMSToUsers(screen(), recipients);
  } else if (action == acGroupStartChat) {
    // Membership is checked again here because the action can also be triggered from ActOnNode.
    if (MeInGroup(m_currentGroup)) TPalvoFormfn::OpenPrivateChat(m_currentGroup);
  } else if (action == acMePersonalInfo) {
    if (app.Me() && openers && openers->ShowUserInfo) openers->ShowUserInfo(app.Me());
  } else if (action == acMeChangeAvatar) {
    if (openers && openers->ShowAvatarDialog) openers->ShowAvatarDialog(window());
  } else if (action == acViewAvatarSmall || action == acViewAvatarBig) {
    // The new value comes from which action fired, so choosing the current size again changes
    // nothing.
    options.SetAvatarSize(action == acViewAvatarBig ? aseBig : aseSmall);
    m_tree->Relayout();
    SaveViewOptions();
  } else if (action == acViewAvatarSelBig) {
    // Toggles the draw option itself and not the action's check mark, which UpdateActions derives
    // from the option.
    options.SetAvatarSelBig(!options.AvatarSelBig());
    m_tree->Relayout();
    SaveViewOptions();
  } else if (action == acViewFreshText) {
    options.SetShowFreshText(!options.ShowFreshText());
    SaveViewOptions();
  } else if (action == acViewOnlineOnly || action == acViewAllUsers) {
    const TContactFilterSet set = options.ContactShowSet();
    options.SetContactShowSet(action == acViewAllUsers ? (set | cfeShowOfflineContact)
                                                       : (set & ~cfeShowOfflineContact));
    // The filter decides whether a row has height 0, so the layout must be recomputed. The counts
    // can stay, as GroupRowText includes offline users whatever the filter says.
    m_tree->Relayout();
    SaveViewOptions();
  }
}

void TIMPubGroupFrame::DestObjectButtonClick(TUser* user, TDestObjectButton button) {
  // The user actions work on SelectedUser, so the row whose button was clicked has to be selected
  // first.
  m_tree->DrawOptions().SetSelected(user);
  // The tree stored this rectangle just before it emitted the signal. It is in viewport
  // coordinates, so its corner is mapped to the screen while the size stays the same.
  const QRect rect = m_tree->PressedButtonRect();
  m_userActions->ButtonClick(user, button,
                             QRect(m_tree->viewport()->mapToGlobal(rect.topLeft()), rect.size()),
                             TRowActionEnv::Current());
}

void TIMPubGroupFrame::ActOnNode(TDrawNode* node) {
  IReminderManager* reminders = GuiServices().Get<IReminderManager>();
  WindowContext& app = WindowCtx();
  // A null node passes both UserOf and GroupOf as null, so activating empty space does nothing.
  if (TUser* user = UserOf(node)) {
    m_tree->DrawOptions().SetSelected(user);
    if (user->IsMe()) {
      acMePersonalInfo->trigger();
    } else if (reminders && app.HasPrivateChatReminder(user)) {
      reminders->PopReminder(user, TUIPrivateChatReminderMsg::StaticClassInfo(), true);
    } else {
      UpdateActions();
      TPalvoFormfn::OpenPrivateChat(user);
    }
  } else if (TPubGroup* group = GroupOf(node); group != nullptr && !m_otherServers) {
    if (reminders && app.HasPrivateChatReminder(group)) {
      reminders->PopReminder(group, TUIPrivateChatReminderMsg::StaticClassInfo(), true);
      return;
    }
    m_currentGroup = group;
    if (MeInGroup(group)) acGroupStartChat->trigger();
  }
}

// ---- file drops ----

void TIMPubGroupFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (!m_otherServers && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TIMPubGroupFrame::dragMoveEvent(QDragMoveEvent* event) {
  if (m_otherServers || !event->mimeData()->hasUrls()) return;
  // Drag positions arrive relative to the page, whereas NodeAtPos works in viewport coordinates.
  const QPoint pos = m_tree->viewport()->mapFrom(this, event->position().toPoint());
  if (TDrawNode* node = m_tree->NodeAtPos(pos.x(), pos.y())) {
    // Hovering marks a user as the target and opens a closed department, which makes its members
    // reachable during the drag. An open one is not closed again.
    if (UserOf(node) != nullptr) {
      m_tree->DrawOptions().SetSelected(node->Data);
    } else if (!node->Expanded()) {
      node->SetExpanded(true);
    }
    m_tree->Relayout();
  }
  event->acceptProposedAction();
}

void TIMPubGroupFrame::dropEvent(QDropEvent* event) {
  if (m_otherServers) return;
  QStringList paths;
  // Remote URLs name no local file.
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  const QPoint pos = m_tree->viewport()->mapFrom(this, event->position().toPoint());
  // DropFiles copes with a null node, which is what a drop on empty space gives.
  DropFiles(m_tree->NodeAtPos(pos.x(), pos.y()), paths);
  event->acceptProposedAction();
}

void TIMPubGroupFrame::DropFiles(TDrawNode* node, const QStringList& paths) {
  if (m_otherServers || node == nullptr) return;
  QStringList files;
  // Keeps paths that are existing files: of a file, a folder and a missing path, the file alone
  // remains. If nothing remains, no question is asked.
  for (const QString& path : paths)
    if (QFileInfo(path).isFile()) files << path;
  if (files.isEmpty()) return;
  if (TUser* user = UserOf(node)) {
    // Files dropped on your own row are ignored without a message.
    if (user->IsMe()) return;
    if (SkinObject().Confirm(this, FormatName(ResSendFilesToUserFmt.Text(), user->GetDisplayName())))
      TPalvoFormfn::SendFilesToUser(user, files);
  } else if (TPubGroup* group = GroupOf(node)) {
    TRefUserList users;
    group->CollectUsers(users, false);
    // Without other members there is nobody to ask about.
    if (users.GetCount() == 0) return;
    if (!SkinObject().Confirm(this, FormatName(ResSendFilesToGroupFmt.Text(), group->Name))) return;
    // The opener takes a plain list, so the collected users are copied in their order.
    QList<TUser*> receivers;
    for (int i = 0; i < users.GetCount(); ++i) receivers.append(users.GetItem(i));
    // As in ExecuteAction, a missing opener means that nothing is sent, even after the user has
    // confirmed.
    if (TFormOpeners* openers = InstalledFormOpeners(); openers && openers->ShowSendGroupFile)
      openers->ShowSendGroupFile(gtPubGroup, group->Name, group->ID, files, receivers);
  }
}

}  // namespace quarv
