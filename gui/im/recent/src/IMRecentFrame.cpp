/*
 * Shows the list of recent chat partners (users, crowds, TPubGroup groups and discussions) and
 * keeps it in step with the user database and the message bus. The list box holds the items, the
 * selection and the draw options; menu commands, row buttons and double clicks act on the selected
 * or clicked object. Bus messages add, remove or repaint rows through AddOrUpdateItem and
 * RemoveItem, while LoadRecents rebuilds the list from stored records. View settings are copied
 * from the config at construction and written back after a change. Files dropped on a row are
 * offered to that user or group after a confirmation.
 */
#include "quarv/IMRecentFrame.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QVBoxLayout>

#include "quarv/AllDataList.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdRowActions.h"
#include "quarv/Discussion.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupChatCommands.h"
#include "quarv/GroupMsgs.h"
#include "quarv/HistoriesTable.h"
#include "quarv/IMRecentListBox.h"
#include "quarv/ImMsgs.h"
#include "quarv/MyConfig.h"
#include "quarv/NamedActions.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserCmdSender.h"
#include "quarv/UserDB.h"
#include "quarv/UserRowActions.h"

namespace quarv {

namespace {

// Copies the pointers in list order into a QList, the form the SMS and file forms take. An empty
// source gives an empty result.
QList<TUser*> RfMembersOf(const TRefUserList& list) {
  QList<TUser*> users;
  for (int i = 0; i < list.GetCount(); ++i) users << list.GetItem(i);
  return users;
}

// Flattens the group's members into plain pointers. The TRefUserList is local and is gone when
// this returns, so callers depend on the users themselves living elsewhere.
QList<TUser*> RfPubGroupUsers(const TPubGroup& group) {
  TRefUserList users;
  group.CollectUsers(users, false);
  return RfMembersOf(users);
}

}  // namespace

TIMRecentFrame::TIMRecentFrame(QWidget* owner) : TBaseIMMainFrame(owner) {
  // Listeners are registered before the list box exists, which is why the shared repaint lambda in
  // SubscribeBusMsgs tests m_listBox for null.
  SubscribeBusMsgs();
  m_listBox = new TIMRecentListBox(pnlFrameClient);
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_listBox);
  m_listBox->DrawOptions().CanFlashShow = true;
  // The settings are read once, here. Without a config the list box keeps its own defaults. The
  // four values copied are the same four that SaveSettings writes back, so a new option has to be
  // added in both places.
  if (const TIMRecentFrameInfo* settings = Settings()) {
    m_listBox->DrawOptions().SetAvatarSize(settings->AvatarSize);
    m_listBox->DrawOptions().SetAvatarSelBig(settings->AvatarSelBig);
    m_listBox->DrawOptions().ViewType = settings->ViewType;
    m_listBox->DrawOptions().SortType = settings->SortType;
  }
  // The order matters: BuildMenus puts the action pointers made by BuildActions into menus, and
  // WireActions connects those same pointers. The m_userActions and crowd helper objects used just
  // below also come from BuildActions.
  BuildActions();
  BuildMenus();
  WireActions();
  // The row action helpers don't know the list. They ask through these callbacks which object is
  // selected at the moment an action runs, so a change of selection needs no extra notification.
  m_userActions->OnQueryUser.Set(this, [this](TUser*& user) { user = SelectedUser(); });
  // KnownUser can answer false and drop the row, so a stale user is cleaned out of the list at the
  // moment somebody tries to use it.
  m_userActions->OnCheckUser.Set(this, [this](TUser* user, bool& go) { go = KnownUser(user); });
  // QWidget::update has several overloads; qOverload<> picks the one without arguments so that it
  // can be used as a slot.
  connect(m_userActions, &TUserRowActions::RowChanged, m_listBox->viewport(), qOverload<>(&QWidget::update));
  m_crowdActions->OnQueryGroup.Set(this, [this](TDrawObject*& group) { group = SelectedCrowd(); });
  m_discussionActions->OnQueryGroup.Set(this, [this](TDrawObject*& group) { group = SelectedDiscussion(); });
  m_listBox->OnQueryPopupMenu.Set(this, [this](int x, int y, QMenu*& menu) { menu = PopupMenuFor(x, y); });
  connect(m_listBox, &TIMRecentListBox::DestObjectButtonClick, this, &TIMRecentFrame::DestObjectButtonClick);
  // The chat opens after the double click's own handling is over.
  connect(m_listBox, &TIMRecentListBox::DblClick, this,
          [this] { QMetaObject::invokeMethod(this, &TIMRecentFrame::OpenChat, Qt::QueuedConnection); });
  connect(m_listBox, &TIMRecentListBox::RowActivated, this, [this] { OpenChat(); });
  // Drag and drop events go to the viewport, the widget under the mouse, rather than to this
  // frame. It therefore has to accept drops itself, and eventFilter picks the events up from
  // there.
  m_listBox->viewport()->setAcceptDrops(true);
  m_listBox->viewport()->installEventFilter(this);
  m_listBox->RefreshRows();
}

TIMRecentFrame::~TIMRecentFrame() = default;

// Returns a pointer into the current config, not a copy, so writes through it change the config
// directly. It is null while there is no current config, and callers have to test for that.
TIMRecentFrameInfo* TIMRecentFrame::Settings() const {
  TMyConfig* config = CurrentMyConfig();
  return config != nullptr ? &config->IMRecentFrameInfo() : nullptr;
}

// Takes its values from the list box's DrawOptions, so a setter has to change the option first and
// call this afterwards.
void TIMRecentFrame::SaveSettings() {
  TIMRecentFrameInfo* settings = Settings();
  if (settings == nullptr) return;
  const TRecentDrawOptions& options = m_listBox->DrawOptions();
  settings->AvatarSize = options.AvatarSize();
  settings->AvatarSelBig = options.AvatarSelBig();
  settings->SortType = options.SortType;
  settings->ViewType = options.ViewType;
  // CurrentMyConfig() isn't tested again because a non-null Settings() already means that a config
  // exists.
  CurrentMyConfig()->Save();
}

// ---- actions and menus ----

void TIMRecentFrame::BuildActions() {
  acViewAvatarSmall = NewNamedAction(this, "acViewAvatarSmall", true);
  acViewAvatarBig = NewNamedAction(this, "acViewAvatarBig", true);
  acViewAvatarSelBig = NewNamedAction(this, "acViewAvatarSelBig", true);
  acViewSortByDateTime = NewNamedAction(this, "acViewSortByDateTime", true);
  acViewSortByStatus = NewNamedAction(this, "acViewSortByStatus", true);
  acViewShowAll = NewNamedAction(this, "acViewShowAll", true);
  acViewShowUsers = NewNamedAction(this, "acViewShowUsers", true);
  acViewShowGroups = NewNamedAction(this, "acViewShowGroups", true);
  acViewClear = NewNamedAction(this, "acViewClear");
  acViewRemoveSelected = NewNamedAction(this, "acViewRemoveSelected");
  m_userActions = new TUserRowActions(this);
  m_crowdActions = new TCrowdRowActions(this, TGroupKind::Crowd);
  // The chat and SMS entries belong to the row action helpers. These members are aliases, so
  // Update on the helper and the texts set in Translate reach the same object.
  acCrowdChat = m_crowdActions->Chat;
  acCrowdSMSSendText = m_crowdActions->SMSSendText;
  acCrowdViewInfo = NewNamedAction(this, "acCrowdViewInfo");
  acCrowdModifyInfo = NewNamedAction(this, "acCrowdModifyInfo");
  acCrowdMemberMgr = NewNamedAction(this, "acCrowdMemberMgr");
  acCrowdSkipPicture = NewNamedAction(this, "acCrowdSkipPicture", true);
  acCrowdRecvMsg = NewNamedAction(this, "acCrowdRecvMsg", true);
  acCrowdSkipMsg = NewNamedAction(this, "acCrowdSkipMsg", true);
  acCrowdLeave = NewNamedAction(this, "acCrowdLeave");
  acCrowdDestroy = NewNamedAction(this, "acCrowdDestroy");
  acGroupNewConf = NewNamedAction(this, "acGroupNewConf");
  acGroupStartChat = NewNamedAction(this, "acGroupStartChat");
  acGroupSMSSendText = NewNamedAction(this, "acGroupSMSSendText");
  m_discussionActions = new TCrowdRowActions(this, TGroupKind::Discussion);
  acDiscussionChat = m_discussionActions->Chat;
  acDiscussionSMSSendText = m_discussionActions->SMSSendText;
  acDiscussionEditSubject = NewNamedAction(this, "acDiscussionEditSubject");
  acDiscussionSkipPicture = NewNamedAction(this, "acDiscussionSkipPicture", true);
  acDiscussionRecvMsg = NewNamedAction(this, "acDiscussionRecvMsg", true);
  acDiscussionSkipMsg = NewNamedAction(this, "acDiscussionSkipMsg", true);
  acDiscussionLeave = NewNamedAction(this, "acDiscussionLeave");
}

// Builds five context menus and their submenus out of the existing actions. acViewRemoveSelected
// sits in four of the menus as one shared action, so its text and enabled state are set once for
// all of them.
void TIMRecentFrame::BuildMenus() {
  ppView = NewNamedMenu(this, "ppView");
  ppUser = NewNamedMenu(this, "ppUser");
  ppCrowd = NewNamedMenu(this, "ppCrowd");
  ppPubGroup = NewNamedMenu(this, "ppPubGroup");
  ppDiscussion = NewNamedMenu(this, "ppDiscussion");
  pmAvatar = NewNamedMenu(this, "pmAvatar");
  pmSort = NewNamedMenu(this, "pmSort");
  pmCrowdMsg = NewNamedMenu(this, "pmCrowdMsg");
  pmDiscussionMsg = NewNamedMenu(this, "pmDiscussionMsg");

  pmAvatar->addActions({acViewAvatarBig, acViewAvatarSmall});
  pmAvatar->addSeparator();
  pmAvatar->addAction(acViewAvatarSelBig);
  pmSort->addActions({acViewSortByDateTime, acViewSortByStatus});
  ppView->addMenu(pmAvatar);
  ppView->addMenu(pmSort);
  ppView->addSeparator();
  ppView->addActions({acViewShowAll, acViewShowUsers, acViewShowGroups});
  ppView->addSeparator();
  ppView->addAction(acViewClear);

  ppUser->addAction(m_userActions->acUserPrivateChat);
  ppUser->addMenu(m_userActions->pmMediaChat);
  ppUser->addAction(m_userActions->acUserSendFile);
  ppUser->addMenu(m_userActions->pmUserSipCall);
  ppUser->addAction(m_userActions->acUserSMSSendText);
  ppUser->addSeparator();
  ppUser->addActions({m_userActions->acUserPersonalInfo, m_userActions->acUserChangeMemoName,
                      m_userActions->acUserAddFriend});
  ppUser->addSeparator();
  ppUser->addAction(acViewRemoveSelected);

  pmCrowdMsg->addActions({acCrowdRecvMsg, acCrowdSkipMsg});
  pmCrowdMsg->addSeparator();
  pmCrowdMsg->addAction(acCrowdSkipPicture);
  ppCrowd->addActions({acCrowdChat, acCrowdSMSSendText});
  ppCrowd->addSeparator();
  ppCrowd->addActions({acCrowdViewInfo, acCrowdModifyInfo, acCrowdMemberMgr});
  ppCrowd->addMenu(pmCrowdMsg);
  ppCrowd->addSeparator();
  ppCrowd->addActions({acCrowdLeave, acCrowdDestroy});
  ppCrowd->addSeparator();
  ppCrowd->addAction(acViewRemoveSelected);

  ppPubGroup->addActions({acGroupNewConf, acGroupStartChat, acGroupSMSSendText});
  ppPubGroup->addSeparator();
  ppPubGroup->addAction(acViewRemoveSelected);

  pmDiscussionMsg->addActions({acDiscussionRecvMsg, acDiscussionSkipMsg});
  pmDiscussionMsg->addSeparator();
  pmDiscussionMsg->addAction(acDiscussionSkipPicture);
  ppDiscussion->addActions({acDiscussionChat, acDiscussionSMSSendText});
  ppDiscussion->addSeparator();
  ppDiscussion->addAction(acDiscussionEditSubject);
  ppDiscussion->addMenu(pmDiscussionMsg);
  ppDiscussion->addSeparator();
  ppDiscussion->addAction(acDiscussionLeave);
  ppDiscussion->addSeparator();
  ppDiscussion->addAction(acViewRemoveSelected);

  // States are computed when a menu is about to open, not when the selection or the connection
  // changes. A new top-level popup has to be added to this list, or its entries will show the
  // states left by the last menu opened. ppUserButtons belongs to m_userActions but is covered
  // here as well.
  for (QMenu* popup : {ppView, ppUser, ppCrowd, ppPubGroup, ppDiscussion, m_userActions->ppUserButtons})
    connect(popup, &QMenu::aboutToShow, this, &TIMRecentFrame::UpdateActions);
  connect(ppUser, &QMenu::aboutToShow, this, [] { SkinObject().RefreshPopupMenus(); });
}

// Sets the texts again on the existing objects, so it can be called more than once.
void TIMRecentFrame::Translate() {
  acViewAvatarSmall->setText(QStringLiteral("小头像"));
  acViewAvatarBig->setText(QStringLiteral("大头像"));
  acViewAvatarSelBig->setText(QStringLiteral("选中时显示大头像"));
  acViewSortByDateTime->setText(QStringLiteral("按时间排序"));
  acViewSortByStatus->setText(QStringLiteral("按在线情况排序"));
  acViewShowAll->setText(QStringLiteral("查看全部最近联系人"));
  acViewShowUsers->setText(QStringLiteral("查看好友"));
  acViewShowGroups->setText(QStringLiteral("查看群组"));
  acViewClear->setText(QStringLiteral("清空最近联系人列表"));
  acViewRemoveSelected->setText(QStringLiteral("从最近联系列表中移除"));
  m_userActions->Translate();
  acCrowdChat->setText(QStringLiteral("发送群消息"));
  acCrowdViewInfo->setText(QStringLiteral("查看群资料"));
  acCrowdModifyInfo->setText(QStringLiteral("查看/修改群资料"));
  acCrowdMemberMgr->setText(QStringLiteral("成员管理"));
  acCrowdSkipPicture->setText(QStringLiteral("屏蔽群内图片"));
  acCrowdRecvMsg->setText(QStringLiteral("接收并提示消息"));
  acCrowdSkipMsg->setText(QStringLiteral("屏蔽群消息"));
  acCrowdLeave->setText(QStringLiteral("退出该群"));
  acCrowdDestroy->setText(QStringLiteral("解散该群"));
  acCrowdSMSSendText->setText(QStringLiteral("群发短信"));
  acGroupNewConf->setText(QStringLiteral("创建部门会议"));
  acGroupStartChat->setText(QStringLiteral("部门聊天"));
  acGroupSMSSendText->setText(QStringLiteral("群发短信"));
  acDiscussionChat->setText(QStringLiteral("发送讨论组消息"));
  acDiscussionEditSubject->setText(QStringLiteral("修改主题"));
  acDiscussionSkipPicture->setText(QStringLiteral("屏蔽讨论组内图片"));
  acDiscussionRecvMsg->setText(QStringLiteral("接收并提示消息"));
  acDiscussionSkipMsg->setText(QStringLiteral("屏蔽讨论组消息"));
  acDiscussionLeave->setText(QStringLiteral("退出该讨论组"));
  acDiscussionSMSSendText->setText(QStringLiteral("群发短信"));
  TBaseIMMainFrame::Translate();
  pmAvatar->setTitle(ResAvatarMenu.Text());
  pmSort->setTitle(ResSortMenu.Text());
  m_userActions->pmMediaChat->setTitle(ResMediaChatMenu.Text());
  m_userActions->pmUserSipCall->setTitle(ResSipCallMenu.Text());
  pmCrowdMsg->setTitle(ResCrowdMsgMenu.Text());
  pmDiscussionMsg->setTitle(ResDiscussionMsgMenu.Text());
  // Reuses the text of acViewShowAll, so it has to come after that action's text has been set
  // above.
  m_listBox->setAccessibleName(acViewShowAll->text());
}

// The four Selected... methods share one pattern: dynamic_cast gives null both when nothing is
// selected and when the selection is of another kind. Callers can therefore use one null test for
// "not applicable".
TUser* TIMRecentFrame::SelectedUser() const { return dynamic_cast<TUser*>(m_listBox->GetSelectedObject()); }
TCrowd* TIMRecentFrame::SelectedCrowd() const {
  return dynamic_cast<TCrowd*>(m_listBox->GetSelectedObject());
}
TDiscussion* TIMRecentFrame::SelectedDiscussion() const {
  return dynamic_cast<TDiscussion*>(m_listBox->GetSelectedObject());
}
TPubGroup* TIMRecentFrame::SelectedPubGroup() const {
  return dynamic_cast<TPubGroup*>(m_listBox->GetSelectedObject());
}

// Recomputes the checked, enabled and visible state of the menu entries from the draw options, the
// selection and the online state. It runs before a menu opens and changes nothing but the actions.
void TIMRecentFrame::UpdateActions() {
  WindowContext& app = WindowCtx();
  const bool online = app.IsOnline();
  const TUser* me = app.Me();
  const bool canSMS = me != nullptr && me->PermissionInfo().CanSMS;
  const TRowActionEnv env = TRowActionEnv::Of(app);
  const TRecentDrawOptions& options = m_listBox->DrawOptions();

  acViewAvatarBig->setChecked(options.AvatarSize() == aseBig);
  acViewAvatarSmall->setChecked(options.AvatarSize() == aseSmall);
  // The "big when selected" option has an effect just with small avatars. With big avatars the
  // entry is greyed and unchecked, but the stored option keeps its value and shows again after a
  // switch back to small.
  acViewAvatarSelBig->setEnabled(options.AvatarSize() == aseSmall);
  acViewAvatarSelBig->setChecked(options.AvatarSize() == aseSmall && options.AvatarSelBig());
  acViewSortByDateTime->setChecked(options.SortType == rstDateTime);
  acViewSortByStatus->setChecked(options.SortType == rstOnlineStatus);
  acViewShowAll->setChecked(options.ViewType == rvtAll);
  acViewShowUsers->setChecked(options.ViewType == rvtUsers);
  acViewShowGroups->setChecked(options.ViewType == rvtGroups);
  acViewRemoveSelected->setEnabled(options.GetSelected() != nullptr);
  acViewClear->setEnabled(m_listBox->Items().Count() > 0);

  m_userActions->Update(env);
  m_crowdActions->Update(env);
  m_discussionActions->Update(env);

  const TCrowd* crowd = SelectedCrowd();
  // The creator of a crowd gets other commands than a member. With CreateUserID 57 and own ID 57,
  // modify, member management and destroy are visible while view and leave are hidden; with own ID
  // 58 it is the other way round. Without a selected crowd both sets are hidden.
  const bool creator = crowd != nullptr && me != nullptr && crowd->CreateUserID == me->GetUserID();
  acCrowdViewInfo->setVisible(crowd != nullptr && !creator);
  acCrowdLeave->setVisible(crowd != nullptr && !creator);
  for (QAction* action : {acCrowdModifyInfo, acCrowdMemberMgr, acCrowdDestroy}) action->setVisible(creator);
  for (QAction* action : {acCrowdViewInfo, acCrowdLeave, acCrowdModifyInfo, acCrowdMemberMgr, acCrowdDestroy})
    action->setEnabled(online);
  acCrowdRecvMsg->setEnabled(crowd != nullptr);
  acCrowdSkipMsg->setEnabled(crowd != nullptr);
  // Message type 0 is "receive" and 1 is "skip", matching the SetMsgType calls in WireActions. A
  // different value would leave both entries unchecked.
  acCrowdRecvMsg->setChecked(crowd != nullptr && crowd->MsgType() == 0);
  acCrowdSkipMsg->setChecked(crowd != nullptr && crowd->MsgType() == 1);
  acCrowdSkipPicture->setChecked(crowd != nullptr && crowd->SkipPicMsg());
  // Skipping pictures is a refinement of receiving messages, so the entry is available for message
  // type 0 and greyed once the whole crowd is skipped.
  acCrowdSkipPicture->setEnabled(crowd != nullptr && crowd->MsgType() == 0);

  const TDiscussion* discussion = SelectedDiscussion();
  acDiscussionEditSubject->setVisible(discussion != nullptr);
  acDiscussionLeave->setVisible(discussion != nullptr);
  acDiscussionEditSubject->setEnabled(online);
  acDiscussionLeave->setEnabled(online);
  for (QAction* action : {acDiscussionRecvMsg, acDiscussionSkipMsg, acDiscussionSkipPicture})
    action->setEnabled(discussion != nullptr);
  acDiscussionRecvMsg->setChecked(discussion != nullptr && discussion->MsgType() == 0);
  acDiscussionSkipMsg->setChecked(discussion != nullptr && discussion->MsgType() == 1);
  acDiscussionSkipPicture->setChecked(discussion != nullptr && discussion->SkipPicMsg());

  const bool group = SelectedPubGroup() != nullptr;
  acGroupNewConf->setVisible(group);
  acGroupStartChat->setVisible(group);
  acGroupNewConf->setEnabled(online);
  acGroupStartChat->setEnabled(online);
  // Sending SMS depends on the permission of the logged-in user. Without a logged-in user canSMS
  // is false and the entry is hidden.
  acGroupSMSSendText->setVisible(canSMS);
  acGroupSMSSendText->setEnabled(canSMS && online);
}

// Chooses the menu by the row under the point, while UpdateActions and the command handlers work
// on the selected object. The two have to refer to the same row when the menu opens.
QMenu* TIMRecentFrame::PopupMenuFor(int x, int y) {
  const int row = m_listBox->RowAtPos(x, y);
  const TRecentItem* item = row >= 0 ? m_listBox->GetRowItem(row) : nullptr;
  // A click on the empty area gets the general view menu. A row of kind Other falls through to the
  // null at the end and has no menu.
  if (item == nullptr) return ppView;
  switch (item->Kind()) {
    case TRecentKind::User:
      return ppUser;
    case TRecentKind::Crowd:
      return ppCrowd;
    case TRecentKind::PubGroup:
      return ppPubGroup;
    case TRecentKind::Discussion:
      return ppDiscussion;
    case TRecentKind::Other:
      break;
  }
  return nullptr;
}

// ---- commands ----

void TIMRecentFrame::WireActions() {
  // Passing this as the context object makes Qt drop the connection when the frame is destroyed,
  // so the lambdas can't run with a dangling this.
  const auto on = [this](QAction* action, auto handler) {
    connect(action, &QAction::triggered, this, handler);
  };
  on(acViewAvatarBig, [this] { SetAvatarSize(aseBig); });
  on(acViewAvatarSmall, [this] { SetAvatarSize(aseSmall); });
  on(acViewAvatarSelBig, [this] {
    // Flips the stored option instead of reading the action's check mark. The mark is only a
    // display that UpdateActions sets again from the option the next time a menu opens.
    m_listBox->DrawOptions().SetAvatarSelBig(!m_listBox->DrawOptions().AvatarSelBig());
    m_listBox->Resize();
    SaveSettings();
  });
  on(acViewSortByDateTime, [this] { SetSortType(rstDateTime); });
  on(acViewSortByStatus, [this] { SetSortType(rstOnlineStatus); });
  on(acViewShowAll, [this] { SetViewType(rvtAll); });
  on(acViewShowUsers, [this] { SetViewType(rvtUsers); });
  on(acViewShowGroups, [this] { SetViewType(rvtGroups); });
  on(acViewClear, [this] { ClearAll(); });
  on(acViewRemoveSelected, [this] {
    if (TDrawObject* object = m_listBox->GetSelectedObject()) RemoveItem(object);
  });

  // Shared by three commands. The openers table and the single opener can both be absent, in which
  // case the command does nothing.
  const auto crowdInfo = [this](TCrowdInfoPage page) {
    TCrowd* crowd = SelectedCrowd();
    TFormOpeners* openers = InstalledFormOpeners();
    if (crowd != nullptr && openers != nullptr && openers->ShowCrowdInfo) openers->ShowCrowdInfo(crowd, page);
  };
  on(acCrowdViewInfo, [crowdInfo] { crowdInfo(TCrowdInfoPage::First); });
  // View and modify open the same first page. They differ in their text and in who sees them:
  // UpdateActions shows the first to members and the second to the creator.
  on(acCrowdModifyInfo, [crowdInfo] { crowdInfo(TCrowdInfoPage::First); });
  on(acCrowdMemberMgr, [crowdInfo] { crowdInfo(TCrowdInfoPage::Members); });
  on(acCrowdRecvMsg, [this] {
    if (TCrowd* crowd = SelectedCrowd()) crowd->SetMsgType(0);
    m_listBox->viewport()->update();
  });
  on(acCrowdSkipMsg, [this] {
    if (TCrowd* crowd = SelectedCrowd()) crowd->SetMsgType(1);
    m_listBox->viewport()->update();
  });
  on(acCrowdSkipPicture, [this] {
    if (TCrowd* crowd = SelectedCrowd()) crowd->SetSkipPicMsg(!crowd->SkipPicMsg());
  });
  on(acCrowdLeave, [this] {
    if (const TCrowd* crowd = SelectedCrowd()) TGroupChatCommands::LeaveCrowd(this, *crowd);
  });
  on(acCrowdDestroy, [this] {
    if (const TCrowd* crowd = SelectedCrowd()) TGroupChatCommands::DestroyCrowd(this, *crowd);
  });

  on(acDiscussionEditSubject, [this] { EditDiscussionSubject(); });
  on(acDiscussionLeave, [this] {
    if (const TDiscussion* discussion = SelectedDiscussion())
      TGroupChatCommands::LeaveDiscussion(this, *discussion);
  });
  on(acDiscussionRecvMsg, [this] {
    if (TDiscussion* discussion = SelectedDiscussion()) discussion->SetMsgType(0);
    m_listBox->viewport()->update();
  });
  on(acDiscussionSkipMsg, [this] {
    if (TDiscussion* discussion = SelectedDiscussion()) discussion->SetMsgType(1);
    m_listBox->viewport()->update();
  });
  on(acDiscussionSkipPicture, [this] {
    if (TDiscussion* discussion = SelectedDiscussion()) discussion->SetSkipPicMsg(!discussion->SkipPicMsg());
  });

  on(acGroupNewConf, [this] {
    TPubGroup* group = SelectedPubGroup();
    TFormOpeners* openers = InstalledFormOpeners();
    if (group != nullptr && openers != nullptr && openers->ShowCreateConf)
      openers->ShowCreateConf(group, nullptr, {}, acGroupNewConf->text());
  });
  on(acGroupStartChat, [this] {
    if (TPubGroup* group = SelectedPubGroup()) TPalvoFormfn::OpenPrivateChat(group);
  });
  on(acGroupSMSSendText, [this] {
    // The members are collected at the moment of the click, so the SMS form gets the group as it
    // stands then.
    if (TPubGroup* group = SelectedPubGroup()) ShowSMSTo(RfPubGroupUsers(*group));
  });
}

// Checks that a user picked from a row is still known. If not, the row and its database record are
// removed and the user is told. RemoveItem reads the user's ID, so the pointer must still refer to
// a live object.
bool TIMRecentFrame::KnownUser(TUser* user) {
  if (WindowCtx().UserExists(user)) return true;
  RemoveItem(user);
  SkinObject().ShowInfo(this, ResUserNotExists.Text());
  return false;
}

// Takes an int that is cast to the enum without a range check, so callers must pass a
// TAvatarSizeEnum value. The same holds for SetSortType and SetViewType with their own enums.
void TIMRecentFrame::SetAvatarSize(int size) {
  m_listBox->DrawOptions().SetAvatarSize(static_cast<TAvatarSizeEnum>(size));
  m_listBox->Resize();
  SaveSettings();
}

void TIMRecentFrame::SetSortType(int sortType) {
  m_listBox->DrawOptions().SortType = static_cast<TRecentSortType>(sortType);
  m_listBox->Items().Sort(m_listBox->DrawOptions().SortType);
  m_listBox->viewport()->update();
  SaveSettings();
}

void TIMRecentFrame::SetViewType(int viewType) {
  m_listBox->DrawOptions().ViewType = static_cast<TRecentViewType>(viewType);
  // A view type changes which items are shown, not the items themselves. The rows are built again
  // from the full item list, so switching back to "all" needs no reload from the database.
  m_listBox->RefreshRows();
  SaveSettings();
}

void TIMRecentFrame::ClearAll() {
  // Selection and hot item point at list items, so both are dropped before Clear removes those
  // items; otherwise the draw options would keep pointers to them.
  m_listBox->DrawOptions().SetSelected(nullptr);
  m_listBox->DrawOptions().SetHotObject(nullptr);
  m_listBox->Items().Clear();
  // Deletes the stored records too, so the list stays empty after the next LoadRecents. Without an
  // open database just the display is cleared.
  if (TUserDB* db = WindowCtx().MyUserDB()) db->RecentsTable().DeleteAll();
  m_listBox->RefreshRows();
}

void TIMRecentFrame::EditDiscussionSubject() {
  const TDiscussion* selected = SelectedDiscussion();
  // The row is repainted only when RenameDiscussion reports success; after a false result there is
  // nothing new to draw.
  if (selected != nullptr &&
      TGroupChatCommands::RenameDiscussion(this, acDiscussionEditSubject->text(), *selected))
    m_listBox->viewport()->update();
}

void TIMRecentFrame::ShowSMSTo(const QList<TUser*>& users) {
  if (TFormOpeners* openers = InstalledFormOpeners(); openers && openers->ShowSMSToUsers)
    openers->ShowSMSToUsers(TQuarvVclfn::MonitorOf(this), users);
}

// Passes a button click on a row to the helper for that kind of object. It works on the object
// sent with the signal, not on the selection. TPubGroup rows have no branch here, so a button
// click on one is ignored.
void TIMRecentFrame::DestObjectButtonClick(TDrawObject* object, int button) {
  const TRowActionEnv env = TRowActionEnv::Current();
  const auto pressed = static_cast<TDestObjectButton>(button);
  if (auto* user = dynamic_cast<TUser*>(object)) {
    // The button rectangle is in viewport coordinates. Its corner is mapped to the screen and its
    // size kept: a button at (10, 20) in a viewport whose origin is at (300, 400) becomes (310,
    // 420).
    const QRect rect = m_listBox->PressedButtonRect();
    m_userActions->ButtonClick(user, pressed,
                               QRect(m_listBox->viewport()->mapToGlobal(rect.topLeft()), rect.size()), env);
  } else if (dynamic_cast<TCrowd*>(object) != nullptr) {
    m_crowdActions->ButtonClick(object, pressed, env);
  } else if (dynamic_cast<TDiscussion*>(object) != nullptr) {
    m_discussionActions->ButtonClick(object, pressed, env);
  }
}

// Opens the chat for whatever is selected when it runs. After a double click the call is queued,
// so the selection may have changed or gone by then, hence the null test.
void TIMRecentFrame::OpenChat() {
  TDrawObject* object = m_listBox->GetSelectedObject();
  if (object == nullptr) return;
  const TRowActionEnv env = TRowActionEnv::Current();
  switch (TRecentItem::KindOf(object)) {
    case TRecentKind::User:
      m_userActions->Run(TRowAction::UserPrivateChat, env);
      break;
    case TRecentKind::Crowd:
      m_crowdActions->Run(TRowAction::CrowdChat, env);
      break;
    case TRecentKind::PubGroup:
      // TPubGroup has no row action helper, so the menu action is triggered instead and ends in
      // the OpenPrivateChat handler set up in WireActions.
      acGroupStartChat->trigger();
      break;
    case TRecentKind::Discussion:
      m_discussionActions->Run(TRowAction::CrowdChat, env);
      break;
    case TRecentKind::Other:
      break;
  }
}

void TIMRecentFrame::RefreshList() { m_listBox->viewport()->update(); }

// ---- items ----

void TIMRecentFrame::AddOrUpdateItem(TDrawObject* object, const TChatData* chatData, int64_t timeUtc,
                                     bool sort, TReadStateEnum readState) {
  if (object == nullptr) return;
  TRecentItemList& items = m_listBox->Items();
  const int index = items.IndexOfDest(object);
  // A new partner goes to the front. That position is provisional, because a sort follows here or
  // in the caller.
  TRecentItem* item = index >= 0 ? items.GetItem(index) : items.Insert(0, object);
  item->ReadState = readState;
  // Callers pass UTC; the item keeps local time.
  item->DateTime = TQuarvSysfn::UtcUnixToLocal(timeUtc);
  const TChatItemList* list = chatData != nullptr ? chatData->ItemList() : nullptr;
  // The preview comes from the first chat item alone. A message made of a picture followed by the
  // text "hi" shows the picture caption, while "hi" followed by a picture shows "hi".
  const TBaseChatItem* first = list != nullptr && list->GetCount() > 0 ? list->GetItem(0) : nullptr;
  // If there is no chat data, no item, or a first item of some other type, no branch applies and
  // the item keeps the text it had.
  if (const auto* text = dynamic_cast<const TTextChatItem*>(first))
    item->Text = text->Text;
  else if (dynamic_cast<const TPictureChatItem*>(first) != nullptr)
    item->Text = ResRecentPicture.Text();
  else if (dynamic_cast<const TAudioChatItem*>(first) != nullptr)
    item->Text = ResRecentAudio.Text();
  else if (dynamic_cast<const TDitherChatItem*>(first) != nullptr)
    item->Text = ResRecentDither.Text();
  if (sort) {
    items.Sort(m_listBox->DrawOptions().SortType);
    m_listBox->RefreshRows();
  }
}

// Removes a partner from both the database table and the list. A null object is accepted, so the
// result of a Find call can be passed straight in. The object has to be alive, since its ID is
// read here.
void TIMRecentFrame::RemoveItem(TDrawObject* object) {
  if (object == nullptr) return;
  TGroupType groupType = gtNone;
  int64_t remoteUserId = 0;
  int64_t groupId = 0;
  // Builds the three-part key of the stored record. A user with ID 57 gives (gtNone, 57, 0) and a
  // crowd with ID 9 gives (gtCrowd, 0, 9); the unused ID stays 0. LoadRecents reads records by the
  // same scheme, so both must change together.
  if (const auto* user = dynamic_cast<const TUser*>(object)) {
    remoteUserId = user->GetUserID();
  } else if (const auto* crowd = dynamic_cast<const TCrowd*>(object)) {
    groupType = gtCrowd;
    groupId = crowd->GetCrowdID();
  } else if (const auto* discussion = dynamic_cast<const TDiscussion*>(object)) {
    groupType = gtDiscussion;
    groupId = discussion->GetDiscussionID();
  } else if (const auto* group = dynamic_cast<const TPubGroup*>(object)) {
    groupType = gtPubGroup;
    groupId = group->ID;
  } else {
    return;
  }
  if (TUserDB* db = WindowCtx().MyUserDB()) db->RecentsTable().Delete(groupType, remoteUserId, groupId);
  const int index = m_listBox->Items().IndexOfDest(object);
  // The hot pointer has to be compared and cleared while the item is still in the list. After
  // RemoveDest there would be no item left to compare it with.
  if (index >= 0 && m_listBox->DrawOptions().HotObject() == m_listBox->Items().GetItem(index))
    m_listBox->DrawOptions().SetHotObject(nullptr);
  m_listBox->Items().RemoveDest(object);
  // The selection is cleared whichever object was removed, so a removal caused by a bus message
  // also deselects an unrelated row.
  m_listBox->DrawOptions().SetSelected(nullptr);
  m_listBox->RefreshRows();
}

// Rebuilds the list from the stored records. The old items are cleared first, so a missing
// database or a failed read leaves an empty list rather than the rows of an earlier load.
void TIMRecentFrame::LoadRecents() {
  m_listBox->DrawOptions().SetSelected(nullptr);
  m_listBox->DrawOptions().SetHotObject(nullptr);
  m_listBox->Items().Clear();
  m_listBox->RefreshRows();
  WindowContext& app = WindowCtx();
  TUserDB* db = app.MyUserDB();
  if (db == nullptr) return;
  TRecentRecordList records;
  try {
    records.LoadAll(&db->Connection());
  } catch (const std::exception& error) {
    // A broken table shows an empty list; the rows stay for a later load.
    PalvoLog().Log(this, QStringLiteral("LoadRecents"), lmtWarning, QString::fromUtf8(error.what()));
    return;
  }
  for (int i = 0; i < records.GetCount(); ++i) {
    const TRecentRecord& record = *records.GetItem(i);
    TDrawObject* partner = nullptr;
    // The group type decides which ID of the record counts: RemoteUserID for gtNone, GroupID for
    // the three group kinds. An unknown type leaves partner null and the record is skipped.
    switch (record.GroupType) {
      case gtNone:
        partner = app.AllUsers().FindUser(record.RemoteUserID);
        break;
      case gtPubGroup:
        partner = app.MyPubGroups().FindByID(record.GroupID);
        break;
      case gtCrowd:
        partner = app.MyCrowds().FindByID(record.GroupID);
        break;
      case gtDiscussion:
        partner = app.MyDiscussions().FindByID(record.GroupID);
        break;
      default:
        break;
    }
    // Rows of partners that are gone stay in the table.
    if (partner == nullptr) continue;
    TChatData chatData;
    // With empty content or content that can't be loaded, null is passed on. The partner still
    // gets a row with its date and read state, just without a new preview text.
    const bool hasMessage = !record.Content.isEmpty() &&
                            THistoriesTable::LoadChatData(record.Content, record.FromUserID, chatData);
    // Two records for the same partner end up in one row, and the later one in the record order
    // sets its date and read state.
    AddOrUpdateItem(partner, hasMessage ? &chatData : nullptr, record.SaveDate, false, record.ReadState);
  }
  // One sort and one refresh for the whole batch, since the calls above passed sort as false.
  m_listBox->Items().Sort(m_listBox->DrawOptions().SortType);
  m_listBox->RefreshRows();
}

// ---- bus ----

void TIMRecentFrame::SubscribeBusMsgs() {
  WindowContext& app = WindowCtx();
  TQMsgMonitor& bus = app.Bus();
  const auto repaint = [this] {
    if (m_listBox != nullptr) m_listBox->viewport()->update();
  };
  bus.AddListener<TImServerDisconnectedMsg>(this, [repaint](TImServerDisconnectedMsg&) { repaint(); });
  bus.AddListener<TImUserDestroyedMsg>(this, [this](TImUserDestroyedMsg& msg) {
    if (TUser* user = WindowCtx().AllUsers().FindUser(msg.UserID)) RemoveItem(user);
  });
  bus.AddListener<TGroupUserDeletedMsg>(this, [this, repaint](TGroupUserDeletedMsg& msg) {
    WindowContext& app = WindowCtx();
    if (msg.GroupType == gtFriendGroup) {
      TUser* user = app.AllUsers().FindUser(msg.UserID);
      // Someone removed from a friend group may still be known in another way, for example through
      // a second group. The row goes only when UserExists no longer finds the user.
      if (user != nullptr && !app.UserExists(user)) RemoveItem(user);
    } else if (app.Me() != nullptr && msg.UserID == app.Me()->GetUserID()) {
      if (msg.GroupType == gtCrowd) RemoveItem(app.AllCrowds().FindCrowd(msg.GroupID));
      if (msg.GroupType == gtDiscussion) RemoveItem(app.AllDiscussions().FindDiscussion(msg.GroupID));
    }
    repaint();
  });
  bus.AddListener<TGroupDestroyedMsg>(this, [this](TGroupDestroyedMsg& msg) {
    WindowContext& app = WindowCtx();
    if (msg.GroupType == gtPubGroup) {
      if (TPubGroup* group = app.MyPubGroups().FindByID(msg.GroupID)) {
        // The row is removed while the group object can still be looked up, because RemoveItem
        // takes the ID from it. The object is then marked Destroyed rather than deleted, so
        // pointers held elsewhere stay valid at this point.
        RemoveItem(group);
        group->Destroyed = true;
      }
    } else if (msg.GroupType == gtCrowd) {
      if (TCrowd* crowd = app.AllCrowds().FindCrowd(msg.GroupID)) {
        RemoveItem(crowd);
        crowd->Destroyed = true;
      }
    } else if (msg.GroupType == gtDiscussion) {
      if (TDiscussion* discussion = app.AllDiscussions().FindDiscussion(msg.GroupID)) {
        RemoveItem(discussion);
        discussion->Destroyed = true;
      }
    }
  });
  bus.AddListener<TGroupBaseInfoReportMsg>(this, [repaint](TGroupBaseInfoReportMsg& msg) {
    if (msg.GroupType == gtPubGroup || msg.GroupType == gtFriendGroup || msg.GroupType == gtCrowd ||
        msg.GroupType == gtDiscussion)
      repaint();
  });
  bus.AddListener<TGroupUserListReportMsg>(this, [repaint](TGroupUserListReportMsg& msg) {
    if (msg.GroupType == gtDiscussion) repaint();
  });
  bus.AddListener<TGroupListReportEndMsg>(this, [this](TGroupListReportEndMsg&) {
    // LoadRecents matches records against the application's users and groups, so the first load
    // waits for this message. Later reports are ignored, which keeps rows added since then from
    // being rebuilt.
    if (m_loaded) return;
    LoadRecents();
    m_loaded = true;
  });
  bus.AddListener<TGroupMeBeKickedMsg>(this, [this](TGroupMeBeKickedMsg& msg) {
    WindowContext& app = WindowCtx();
    if (msg.GroupType == gtCrowd) RemoveItem(app.AllCrowds().FindCrowd(msg.GroupID));
    if (msg.GroupType == gtDiscussion) RemoveItem(app.AllDiscussions().FindDiscussion(msg.GroupID));
  });
  bus.AddListener<TUIIMUserBaseInfoChangedMsg>(this, [this, repaint](TUIIMUserBaseInfoChangedMsg& msg) {
    if (m_listBox->Items().IndexOfUserID(msg.UserID) < 0) return;
    // A status change affects the order only when the list is sorted by status. With date sorting
    // a repaint is enough, and users without a row were already filtered out above.
    if (msg.InfoTypes.Contains(ubiStatus) && m_listBox->DrawOptions().SortType == rstOnlineStatus)
      m_listBox->Items().SortByStatus();
    repaint();
  });
  bus.AddListener<TUIIMFlashOffsetChangedMsg>(this, [repaint](TUIIMFlashOffsetChangedMsg&) { repaint(); });
  bus.AddListener<TUIIMCrowdInfoChangedMsg>(this, [this, repaint](TUIIMCrowdInfoChangedMsg& msg) {
    if (TCrowd* crowd = WindowCtx().AllCrowds().FindCrowd(msg.CrowdID);
        crowd != nullptr && m_listBox->Items().IndexOfDest(crowd) >= 0)
      repaint();
  });
  bus.AddListener<TUIIMNewRecentMsg>(this, [this](TUIIMNewRecentMsg& msg) {
    // The message carries const pointers, while items refer to non-const objects, hence the
    // const_cast. If DestObject is null or of another type, the cast gives null and
    // AddOrUpdateItem returns at once.
    auto* object = const_cast<TDrawObject*>(dynamic_cast<const TDrawObject*>(msg.DestObject));
    const auto* chatData = dynamic_cast<const TChatData*>(msg.ChatData);
    AddOrUpdateItem(object, chatData, msg.TimeUTC, true, static_cast<TReadStateEnum>(msg.ReadState));
  });
  bus.AddListener<TUIIMHistoryImportedMsg>(this, [this](TUIIMHistoryImportedMsg&) {
    // Imported history can change the stored records, so the list is reloaded even if it was
    // loaded before. Setting m_loaded stops a later group list report from loading it again.
    LoadRecents();
    m_loaded = true;
  });
}

// ---- dropped files ----

QStringList TIMRecentFrame::DroppedFiles(const QMimeData* data) const {
  QStringList files;
  if (data == nullptr) return files;
  for (const QUrl& url : data->urls()) {
    // Local regular files only: folders and remote addresses are skipped.
    if (!url.isLocalFile()) continue;
    const QFileInfo info(url.toLocalFile());
    if (info.isFile()) files << info.absoluteFilePath();
  }
  return files;
}

// Handles drags over the list viewport; other widgets and other events go to the base class.
// Returning true stops the event there, while false lets the viewport handle it itself.
bool TIMRecentFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_listBox->viewport()) return TBaseIMMainFrame::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent in Qt, so one cast serves
      // both cases.
      auto* drag = static_cast<QDropEvent*>(event);
      if (!drag->mimeData()->hasUrls()) return false;
      const QPoint pos = drag->position().toPoint();
      const int row = m_listBox->RowAtPos(pos.x(), pos.y());
      if (TRecentItem* item = row >= 0 ? m_listBox->GetRowItem(row) : nullptr) {
        // Selecting the row under the mouse shows where the files would go. Resize follows because
        // the selected row may use a big avatar when AvatarSelBig is on. Over the empty area the
        // previous selection stays.
        m_listBox->DrawOptions().SetSelected(item);
        m_listBox->Resize();
      }
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QPoint pos = drop->position().toPoint();
      const int row = m_listBox->RowAtPos(pos.x(), pos.y());
      // The target is looked up again from the drop position, not taken from the selection.
      // Dropping on the empty area therefore sends nothing, even if a row is still highlighted
      // from the drag.
      DropFiles(row >= 0 ? m_listBox->GetRowItem(row) : nullptr, DroppedFiles(drop->mimeData()));
      drop->acceptProposedAction();
      return true;
    }
    default:
      return TBaseIMMainFrame::eventFilter(watched, event);
  }
}

// Sends files to a user or to the members of a TPubGroup, after a confirmation that names the
// target. For crowds and discussions both lookups give null, so the drop ends without a message.
void TIMRecentFrame::DropFiles(TRecentItem* item, const QStringList& files) {
  if (item == nullptr || files.isEmpty()) return;
  if (TUser* user = item->User()) {
    if (SkinObject().Confirm(this,
                             WideFormat(ImStr().ConfirmSendDragDropFilesToUserFmt, user->GetDisplayName())))
      TPalvoFormfn::SendFilesToUser(user, files);
    return;
  }
  TPubGroup* group = item->PubGroup();
  if (group == nullptr) return;
  if (!SkinObject().Confirm(this, WideFormat(ResConfirmSendFilesToPubGroupFmt.Text(), group->Name))) return;
  // Members are collected after the confirmation, so a refusal costs no lookup. If the group has
  // no members or no form is installed, nothing opens.
  const QList<TUser*> users = RfPubGroupUsers(*group);
  TFormOpeners* openers = InstalledFormOpeners();
  if (!users.isEmpty() && openers != nullptr && openers->ShowSendGroupFile)
    openers->ShowSendGroupFile(gtPubGroup, group->Name, group->ID, files, users);
}

}  // namespace quarv
