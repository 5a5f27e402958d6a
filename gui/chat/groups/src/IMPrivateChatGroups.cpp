// The chat window's group side: inviting users (the picker and a drop of
// dragged users), leaving or dissolving the group, the crowd's message
// settings, the in-place rename of a discussion, and the membership events
// that refresh the header or close the window when its conversation ceases
// to exist for me. The requests go out through the senders; the results
// come back as the same events, so nothing here changes a list.

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

#include "quarv/AddUsersFrm.h"
#include "quarv/AllDataList.h"
#include "quarv/CmdSenders.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdSender.h"
#include "quarv/Discussion.h"
#include "quarv/DiscussionSender.h"
#include "quarv/DragObject.h"
#include "quarv/GroupChatCommands.h"
#include "quarv/GroupMsgs.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/ImMsgs.h"
#include "quarv/NamedActions.h"
#include "quarv/PubGroup.h"
#include "quarv/QMsg.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Only registered users are invited into crowds and discussions.
constexpr int kRegisteredAccount = 1;
// Account types are used as bit positions here: 1u << 1 gives 2, so only bit 1 is set and the
// picker offers type 1. InviteUsers compares the same number directly for dropped users.
constexpr unsigned kInvitePickerAccounts = 1u << kRegisteredAccount;
// The rename box ends this far before the form buttons.
constexpr int kRenameGap = 16;
// The crowd's message settings (TCrowd::MsgType).
constexpr uint8_t kCrowdMsgAllow = 0;
constexpr uint8_t kCrowdMsgSkipAll = 1;

}  // namespace

// Makes the crowd's setting actions and their submenu, then wires the group actions. The invite,
// leave and dissolve actions are only connected here, so they must exist before this call. Each
// handler looks at m_chatObject when it runs, not when it is connected.
void TIMPrivateChatForm::CreateGroupActions() {
  acCrowdMsgAllow = NewAction("acCrowdMsgAllow", QStringLiteral("接收并提示消息"), true);
  acCrowdMsgSkipAll = NewAction("acCrowdMsgSkipAll", QStringLiteral("屏蔽群消息"), true);
  acCrowdMsgSkipPicture = NewAction("acCrowdMsgSkipPicture", QStringLiteral("屏蔽群内图片"), true);
  ppCrowdMsgMenu = NewNamedMenu(this, "ppCrowdMsgMenu");
  ppCrowdMsgMenu->setTitle(QStringLiteral("群消息设置"));
  ppCrowdMsgMenu->addActions({acCrowdMsgAllow, acCrowdMsgSkipAll});
  ppCrowdMsgMenu->addSeparator();
  ppCrowdMsgMenu->addAction(acCrowdMsgSkipPicture);

  connect(acBigInviteUsers, &QAction::triggered, this, [this] { ChooseUsersToInvite(); });
  // The cast is both the type test and the null check: with any other chat object the action does
  // nothing.
  connect(acBigExitDiscussion, &QAction::triggered, this, [this] {
    if (auto* discussion = dynamic_cast<TDiscussion*>(m_chatObject))
      TGroupChatCommands::LeaveDiscussion(this, *discussion);
  });
  // Dissolving belongs to the creator and leaving to everyone else, so for one crowd and user just
  // one of this handler and the next one acts.
  connect(acCrowdDestroy, &QAction::triggered, this, [this] {
    auto* crowd = dynamic_cast<TCrowd*>(m_chatObject);
    if (crowd != nullptr && crowd->CreateUserID == WindowCtx().MyUserID())
      TGroupChatCommands::DestroyCrowd(this, *crowd);
  });
  connect(acCrowdLeave, &QAction::triggered, this, [this] {
    auto* crowd = dynamic_cast<TCrowd*>(m_chatObject);
    if (crowd != nullptr && crowd->CreateUserID != WindowCtx().MyUserID())
      TGroupChatCommands::LeaveCrowd(this, *crowd);
  });
  // A checked item stays checked when chosen again: the setting decides.
  connect(acCrowdMsgAllow, &QAction::triggered, this, [this] { SetCrowdMsgType(kCrowdMsgAllow); });
  connect(acCrowdMsgSkipAll, &QAction::triggered, this, [this] { SetCrowdMsgType(kCrowdMsgSkipAll); });
  connect(acCrowdMsgSkipPicture, &QAction::triggered, this, [this] { ToggleCrowdSkipPictures(); });
}

// Subscribes to the events and prepares the rename box. The chat object and m_groupType must be
// set by now, because the drop setting at the end is computed from them.
void TIMPrivateChatForm::CreateGroupParts() {
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TImUserDestroyedMsg>(this, &TIMPrivateChatForm::OnUserDestroyed);
  bus.AddListener<TGroupUserAddedMsg>(this, &TIMPrivateChatForm::OnGroupUserAdded);
  bus.AddListener<TGroupUserDeletedMsg>(this, &TIMPrivateChatForm::OnGroupUserDeleted);
  bus.AddListener<TGroupListReportMsg>(this, &TIMPrivateChatForm::OnGroupListReport);
  bus.AddListener<TGroupDestroyedMsg>(this, &TIMPrivateChatForm::OnGroupDestroyed);
  bus.AddListener<TGroupBaseInfoReportMsg>(this, &TIMPrivateChatForm::OnGroupBaseInfoReport);
  bus.AddListener<TGroupUserListReportMsg>(this, &TIMPrivateChatForm::OnGroupUserListReport);
  bus.AddListener<TGroupMeBeKickedMsg>(this, &TIMPrivateChatForm::OnGroupMeBeKicked);
  // As the box's event filter the form sees its events first, before the line edit handles them.
  edtName->installEventFilter(this);
  edtName->setAccessibleName(QStringLiteral("讨论组名称"));
  // Enter and leaving the box both commit; a second call finds it hidden.
  connect(edtName, &QLineEdit::editingFinished, this, [this] { FinishRename(); });
  // Evaluated once, here. The drag and drop handlers ask AcceptsUserDrop again for each drag.
  setAcceptDrops(AcceptsUserDrop());
}

void TIMPrivateChatForm::UpdateGroupActions() {
  const auto* crowd = dynamic_cast<const TCrowd*>(m_chatObject);
  for (QAction* action : {acCrowdMsgAllow, acCrowdMsgSkipAll, acCrowdMsgSkipPicture})
    action->setVisible(crowd != nullptr);
  // A submenu shows up in its parent menu through its menuAction, so hiding that hides the whole
  // submenu.
  ppCrowdMsgMenu->menuAction()->setVisible(crowd != nullptr);
  if (crowd == nullptr) return;
  // setChecked emits toggled but not triggered, so writing the state back here does not run
  // SetCrowdMsgType again.
  acCrowdMsgAllow->setChecked(crowd->MsgType() == kCrowdMsgAllow);
  acCrowdMsgSkipAll->setChecked(crowd->MsgType() == kCrowdMsgSkipAll);
  acCrowdMsgSkipPicture->setChecked(crowd->SkipPicMsg());
  // Skipping pictures has an effect to choose only while messages are received. Under the skip-all
  // setting the item is greyed but keeps showing its stored value.
  acCrowdMsgSkipPicture->setEnabled(crowd->MsgType() == kCrowdMsgAllow);
}

// ---- invitations ----

bool TIMPrivateChatForm::AcceptsUserDrop() const {
  // A discussion takes new users whoever created it, while a crowd takes them only from its
  // creator. Any other chat, or none, gives false.
  if (m_groupType == gtDiscussion) return true;
  const auto* crowd = dynamic_cast<const TCrowd*>(m_chatObject);
  return crowd != nullptr && crowd->CreateUserID == WindowCtx().MyUserID();
}

// Turns the picker's rows into the shared user objects and hands them to InviteUsers, which drops
// those who are members already.
void TIMPrivateChatForm::ChooseUsersToInvite() {
  if (!AcceptsUserDrop()) return;
  QList<TListUser*> chosen;
  if (!TAddUsersForm::SelectUsers(this, chosen, false, 0, kInvitePickerAccounts, acBigInviteUsers->toolTip()))
    return;
  QList<TUser*> users;
  // Rows whose id is unknown to the user registry are left out.
  for (TListUser* user : chosen)
    if (auto* found = WindowCtx().AllUsers().FindUser(user->UserID())) users << found;
  // The picker was already limited by the account mask, so the call is not marked as a drop: no
  // second account check and no prompt.
  InviteUsers(users, false);
}

// Filters the users and sends one request for the rest; true means that a request went out. For a
// dropped list of Dave (unregistered), Erin and Bob (a member), Dave fails the account check, Bob
// is found in the member list, and only Erin is invited.
bool TIMPrivateChatForm::InviteUsers(const QList<TUser*>& users, bool dropped) {
  TRefUserList* members = nullptr;
  auto* crowd = dynamic_cast<TCrowd*>(m_chatObject);
  auto* discussion = dynamic_cast<TDiscussion*>(m_chatObject);
  if (crowd != nullptr) {
    // Only the creator invites into a crowd.
    if (crowd->CreateUserID != WindowCtx().MyUserID()) return false;
    members = &crowd->RefUserList();
  } else if (discussion != nullptr) {
    members = &discussion->RefUserList();
  } else {
    return false;
  }
  QList<TUser*> invited;
  for (TUser* user : users) {
    // Users are compared by address, so one listed twice is invited once.
    if (user == nullptr || invited.contains(user) || members->IndexOf(user) >= 0) continue;
    if (dropped && user->BaseInfo().AccountType != kRegisteredAccount) continue;
    invited << user;
  }
  // Without this an empty request would go out. The false result also makes dropEvent refuse the
  // drop.
  if (invited.isEmpty()) return false;
  if (crowd != nullptr) {
    WindowCtx().CmdSenders().Crowd().InviteUsers(*crowd, invited);
    if (dropped) ShowPrompt(ResCrowdInviteUserSent.Text());
  } else {
    WindowCtx().CmdSenders().Discussion().InviteUsers(*discussion, invited);
  }
  return true;
}

// The mime data only marks the drag as one of users; its bytes are not read. The users themselves
// come from the shared drag object, so that must still be filled when the drop arrives.
bool TIMPrivateChatForm::DropUsers(const QMimeData* data) {
  // Users come only from a drag inside the program, which fills the drag object.
  if (data == nullptr || !data->hasFormat(TDragObject::kUsersMimeType) || !AcceptsUserDrop()) return false;
  TRefUserList& dragged = WindowCtx().DragObject().Users();
  QList<TUser*> users;
  for (int i = 0; i < dragged.GetCount(); ++i) users << dragged.GetItem(i);
  return InviteUsers(users, true);
}

// Qt delivers a drop only to a widget that accepted the drag. Membership is not looked at yet, so
// a drag of members alone is accepted here and refused in dropEvent.
void TIMPrivateChatForm::dragEnterEvent(QDragEnterEvent* event) {
  if (AcceptsUserDrop() && event->mimeData()->hasFormat(TDragObject::kUsersMimeType) &&
      WindowCtx().DragObject().Users().GetCount() > 0) {
    event->acceptProposedAction();
    return;
  }
  event->ignore();
}

void TIMPrivateChatForm::dropEvent(QDropEvent* event) {
  if (DropUsers(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

// ---- the crowd's message settings ----

void TIMPrivateChatForm::SetCrowdMsgType(uint8_t msgType) {
  auto* crowd = dynamic_cast<TCrowd*>(m_chatObject);
  if (crowd == nullptr) return;
  // Choosing the value already in force neither stores it nor notifies the listeners.
  if (crowd->MsgType() != msgType) {
    crowd->SetMsgType(msgType);
    TUIIMCrowdInfoChangedMsg changed;
    changed.CrowdID = crowd->GetCrowdID();
    WindowCtx().Bus().Send(changed);
  }
  // Needed even when nothing changed: triggering a checkable action has already flipped its mark,
  // so choosing the checked item would otherwise leave it unchecked.
  UpdateActions();
}

// Inverts the stored value rather than reading the action's mark. Each call is a real change, so
// the notice goes out without a comparison.
void TIMPrivateChatForm::ToggleCrowdSkipPictures() {
  auto* crowd = dynamic_cast<TCrowd*>(m_chatObject);
  if (crowd == nullptr) return;
  crowd->SetSkipPicMsg(!crowd->SkipPicMsg());
  TUIIMCrowdInfoChangedMsg changed;
  changed.CrowdID = crowd->GetCrowdID();
  WindowCtx().Bus().Send(changed);
  UpdateActions();
}

// ---- the in-place rename ----

bool TIMPrivateChatForm::Renaming() const { return edtName->isVisible(); }

// Lays the edit box over the name label and gives it the focus. The label is hidden last, after
// its position, size and font have been copied.
void TIMPrivateChatForm::StartRename() {
  auto* discussion = dynamic_cast<TDiscussion*>(m_chatObject);
  if (discussion == nullptr) return;
  // The space from the label to the buttons, less the gap. With a header of 600, buttons of 120
  // and the label at 60 this gives 600 - 120 - 60 - 16 = 404. In a narrow header the label's own
  // width is used instead.
  const int width = pnlHeader->width() - pnlFormBtns->width() - lblNickname->x() - kRenameGap;
  edtName->setGeometry(lblNickname->x(), lblNickname->y(), std::max(width, lblNickname->width()),
                       std::max(lblNickname->height(), edtName->sizeHint().height()));
  edtName->setFont(lblNickname->font());
  edtName->setText(discussion->GetDisplayName());
  edtName->show();
  edtName->raise();
  edtName->selectAll();
  edtName->setFocus();
  lblNickname->hide();
}

// Closes the box and sends the new subject if there is one. The box's visibility is the only sign
// that a rename is running, so a repeated call returns at once.
void TIMPrivateChatForm::FinishRename() {
  auto* discussion = dynamic_cast<TDiscussion*>(m_chatObject);
  if (discussion == nullptr || !edtName->isVisible()) return;
  // Hidden first: hiding the box ends its editing once more.
  edtName->hide();
  lblNickname->show();
  const QString text = edtName->text().trimmed();
  // The comparison is with the displayed name, which is what StartRename put in the box, so
  // leaving it untouched never turns a name made from the members into a subject. Empty text
  // passes only when there is a subject to clear.
  if (text == discussion->GetDisplayName() || (text.isEmpty() && discussion->Subject.isEmpty())) return;
  // Offline the box is already closed, and the typed text is dropped without touching the subject.
  if (!WindowCtx().IsOnline()) return;
  // The sender is given only the discussion, so the new subject has to be in it before the call.
  discussion->Subject = text;
  WindowCtx().CmdSenders().Discussion().ModifyDiscussion(*discussion);
  RefreshHeader();
  update();
}

// Leaves the typed text unread: FinishRename returns early once the box is hidden.
void TIMPrivateChatForm::CancelRename() {
  edtName->hide();
  lblNickname->show();
}

// Returns true only for Esc, the one key handled here. Enter reaches the commit through the box's
// editingFinished signal.
bool TIMPrivateChatForm::RenameKeyDown(QKeyEvent* key) {
  if (key->key() == Qt::Key_Escape) {
    CancelRename();
    return true;
  }
  return false;
}

// ---- membership events ----

void TIMPrivateChatForm::ForcedClose() {
  // Posted, not executed in place, so the event handler that asked for it can finish with the
  // window still alive. OnGroupDestroyed relies on this.
  PostWindowMessage(this, kWmClose, kForcedCloseParam, kForcedCloseParam);
}

// The id alone is not enough, since a crowd and a discussion may carry the same number. A window
// of type gtNone matches no event.
bool TIMPrivateChatForm::IsOwnGroup(int groupType, int64_t groupId) const {
  return m_groupType != gtNone && m_groupType == groupType && m_groupId == groupId;
}

// Without a subject the displayed name depends on the members, so only then do added members or a
// new member list call for a fresh header.
bool TIMPrivateChatForm::DiscussionWithoutSubject() const {
  const auto* discussion = dynamic_cast<const TDiscussion*>(m_chatObject);
  return discussion != nullptr && discussion->Subject.isEmpty();
}

// Closes a chat whose partner is gone, and also a crowd whose creator is gone. The loss of an
// ordinary crowd member changes nothing here.
void TIMPrivateChatForm::OnUserDestroyed(TImUserDestroyedMsg& msg) {
  const TUser* peer = PeerUser();
  const auto* crowd = dynamic_cast<const TCrowd*>(m_chatObject);
  if ((peer != nullptr && peer->UserID() == msg.UserID) ||
      (crowd != nullptr && crowd->CreateUserID == msg.UserID))
    ForcedClose();
}

// For a discussion only the group matters and the user's document is not read. For other groups
// the document is resolved to the shared user object, which is compared by address with the chat
// partner.
void TIMPrivateChatForm::OnGroupUserAdded(TGroupUserAddedMsg& msg) {
  if (msg.GroupType == gtDiscussion) {
    if (IsOwnGroup(msg.GroupType, msg.GroupID) && DiscussionWithoutSubject()) RefreshHeader();
    return;
  }
  TUser* peer = PeerUser();
  if (peer == nullptr) return;
  if (WindowCtx().AllUsers().GetOrCreateFromXml(msg.UserXml) == peer) RefreshHeader();
}

void TIMPrivateChatForm::OnGroupUserDeleted(TGroupUserDeletedMsg& msg) {
  const bool me = msg.UserID == WindowCtx().MyUserID();
  switch (msg.GroupType) {
    case gtFriendGroup:
      // The group id is not looked at: what counts is whether the partner is still known through
      // some other list, such as a department. Only when no list holds the user does the window
      // close.
      if (TUser* peer = PeerUser(); peer != nullptr && peer->UserID() == msg.UserID) {
        if (WindowCtx().UserExists(peer))
          RefreshHeader();
        else
          ForcedClose();
      }
      return;
    case gtCrowd:
      if (IsOwnGroup(msg.GroupType, msg.GroupID) && me) ForcedClose();
      return;
    // Unlike in a crowd, the departure of another member refreshes the header here.
    case gtDiscussion:
      if (!IsOwnGroup(msg.GroupType, msg.GroupID)) return;
      if (me)
        ForcedClose();
      else
        RefreshHeader();
      return;
    default:
      return;
  }
}

void TIMPrivateChatForm::OnGroupListReport(TGroupListReportMsg& msg) {
  // Searched with the sub-groups: a department may sit anywhere in the tree.
  if (msg.GroupType == gtPubGroup && m_groupType == gtPubGroup &&
      WindowCtx().MyPubGroups().FindByID(m_groupId) == nullptr)
    ForcedClose();
}

// The close is only posted, so m_chatObject can still be used below to set the flag. Departments
// have no flag set and simply close.
void TIMPrivateChatForm::OnGroupDestroyed(TGroupDestroyedMsg& msg) {
  if (!IsOwnGroup(msg.GroupType, msg.GroupID)) return;
  ForcedClose();
  // Other windows read the flag to know the group is gone.
  if (auto* crowd = dynamic_cast<TCrowd*>(m_chatObject))
    crowd->Destroyed = true;
  else if (auto* discussion = dynamic_cast<TDiscussion*>(m_chatObject))
    discussion->Destroyed = true;
}

void TIMPrivateChatForm::OnGroupBaseInfoReport(TGroupBaseInfoReportMsg& msg) {
  if (IsOwnGroup(msg.GroupType, msg.GroupID)) RefreshHeader();
}

void TIMPrivateChatForm::OnGroupUserListReport(TGroupUserListReportMsg& msg) {
  if (msg.GroupType == gtDiscussion && IsOwnGroup(msg.GroupType, msg.GroupID) && DiscussionWithoutSubject())
    RefreshHeader();
}

void TIMPrivateChatForm::OnGroupMeBeKicked(TGroupMeBeKickedMsg& msg) {
  if ((msg.GroupType == gtCrowd || msg.GroupType == gtDiscussion) && IsOwnGroup(msg.GroupType, msg.GroupID))
    ForcedClose();
}

}  // namespace quarv
