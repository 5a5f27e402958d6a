#include "quarv/AddFriendMsgsFram.h"

#include "quarv/AllDataList.h"
#include "quarv/BaseCoreCmdSender.h"
#include "quarv/CmdSenders.h"
#include "quarv/FadexUser.h"
#include "quarv/FormOpeners.h"
#include "quarv/FriendGroup.h"
#include "quarv/GroupMsgs.h"
#include "quarv/ImMsgs.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/RequestListBox.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserCmdSender.h"
#include "quarv/UserDB.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The button skin of this page.
const QString kFriendButtonSection = QStringLiteral("SPEEDBUTTON");

}  // namespace

TAddFriendMsgsFrame::TAddFriendMsgsFrame(QWidget* parent)
    : TRequestMsgsFrame(parent, kFriendButtonSection, false) {
  SubscribeBusMsgs();
  LoadItems();
}

TAddFriendMsgsFrame::~TAddFriendMsgsFrame() = default;

void TAddFriendMsgsFrame::Translate() {
  ResWaitForRemoteUserAuth.SetText(QStringLiteral("等待对方验证"));
  ResYouAreFriendsAlready.SetText(QStringLiteral("你们已经成为了好友"));
  ResYouApplyBeRefused.SetText(QStringLiteral("拒绝了您的好友申请"));
  ResApplyReasonFmt.SetText(QStringLiteral("附加信息: %s"));
  ResNoRequests.SetText(QStringLiteral("暂时没有验证消息"));
  TRequestMsgsFrame::Translate();
}

void TAddFriendMsgsFrame::LoadItems() {
  m_items.Clear();
  WindowContext& app = WindowCtx();
  if (TUserDB* db = app.MyUserDB()) {
    TAddFriendHistoryRecordList rows;
    db->AddFriendHistoriesTable().LoadAll(rows);
    for (int i = 0; i < rows.GetCount(); ++i) {
      TAddFriendHistoryRecord* row = rows.GetItem(i);
      // A user no longer known is kept only while the request waits.
      TUser* user = RequestUser(row->RemoteUserID, row->RemoteUserNickname, row->AddState == afsWait);
      if (user == nullptr) continue;
      if (row->AddState == afsWait && app.MyFriendGroups().FindGroupOfUser(row->RemoteUserID) != nullptr) {
        row->AddState = afsAccepted;
        db->AddFriendHistoriesTable().SetAddState(afsAccepted, row->RemoteUserID);
      }
      auto item = std::make_unique<TAddFriendItem>();
      item->Row = *row;
      m_items.Add(std::move(item));
    }
  }
  ItemsChanged();
}

void TAddFriendMsgsFrame::ReloadRow(int64_t remoteUserID) {
  TUserDB* db = WindowCtx().MyUserDB();
  if (db == nullptr) return;
  TAddFriendHistoryRecord row;
  if (!db->AddFriendHistoriesTable().Load(row, remoteUserID)) return;
  TAddFriendItem* item = m_items.FindByRemoteUser(remoteUserID);
  if (item == nullptr) item = m_items.Add(std::make_unique<TAddFriendItem>());
  item->Row = row;
  m_items.SortByDate();
  ItemsChanged();
}

void TAddFriendMsgsFrame::RemoveItemsOfUser(int64_t userID) {
  if (m_items.DeleteWhere([userID](const TAddFriendItem& item) { return item.RemoteUserID() == userID; }) >
      0) {
    lvHistories->SetItemIndex(-1);
  }
  ItemsChanged();
}

bool TAddFriendMsgsFrame::RowContent(int row, TRowContent& content) const {
  const TAddFriendItem* item = m_items.Items(row);
  if (item == nullptr) return false;
  const TAddFriendHistoryRecord& record = item->Row;
  TUser* user = WindowCtx().AllUsers().FindUser(record.RemoteUserID);
  if (user == nullptr) return false;
  const bool mine = record.FromUserID == WindowCtx().MyUserID();
  content.AvatarOf = user;
  content.Line1 = user->GetDisplayName();
  if (!record.ApplyReason.isEmpty()) content.Line2 = WideFormat(ResApplyReasonFmt.Text(), record.ApplyReason);
  // My request shows its state as the second line; theirs in the state box,
  // or the buttons while it waits.
  switch (record.AddState) {
    case afsWait:
      content.Buttons = !mine;
      if (mine) content.Line2 = ResWaitForRemoteUserAuth.Text();
      break;
    case afsAccepted:
      (mine ? content.Line2 : content.State) = mine ? ResYouAreFriendsAlready.Text() : ImStr().Accepted;
      break;
    case afsRefused:
      (mine ? content.Line2 : content.State) = mine ? ResYouApplyBeRefused.Text() : ImStr().Refused;
      break;
  }
  return true;
}

void TAddFriendMsgsFrame::AcceptClick(TRequestItem* base) {
  auto* item = static_cast<TAddFriendItem*>(base);
  TUser* user = WindowCtx().AllUsers().FindUser(item->Row.RemoteUserID);
  TFormOpeners* openers = InstalledFormOpeners();
  if (user == nullptr || openers == nullptr || !openers->HandAddFriendInvite) return;
  TFadexUser payload;
  user->AssignToFadexUser(payload);
  TGroupUserInviteMsg invite;
  invite.GroupType = gtFriendGroup;
  invite.SrcUserXml = payload.SaveToXmlText(true);
  invite.Reason = item->Row.ApplyReason;
  openers->HandAddFriendInvite(user, invite);
  MsgReminderMgr().RemoveAllOf(user);
}

void TAddFriendMsgsFrame::RefuseClick(TRequestItem* base) {
  auto* item = static_cast<TAddFriendItem*>(base);
  TUser* user = WindowCtx().AllUsers().FindUser(item->Row.RemoteUserID);
  // Offline the refusal would be stored as sent while the other side never hears of it.
  if (user == nullptr || !TPalvoFormfn::CheckOnline(this)) return;
  const int64_t userID = user->GetUserID();
  WindowCtx().CmdSenders().User().RefuseFriendInvite(user->BaseInfo().Nickname, QString(), userID);
  MsgReminderMgr().RemoveAllOf(user);
  if (TFormOpeners* openers = InstalledFormOpeners(); openers != nullptr && openers->FindAddFriendForm) {
    if (QWidget* form = openers->FindAddFriendForm(userID)) form->close();
  }
  // The sender's history event may have reloaded the rows: find the item again.
  if (TAddFriendItem* current = m_items.FindByRemoteUser(userID)) current->Row.AddState = afsRefused;
  Repaint();
}

void TAddFriendMsgsFrame::DeleteRow(int row) {
  const TAddFriendItem* item = m_items.Items(row);
  if (item == nullptr) return;
  if (TUserDB* db = WindowCtx().MyUserDB()) db->AddFriendHistoriesTable().Delete(item->Row.ID);
  m_items.Delete(row);
}

void TAddFriendMsgsFrame::SubscribeBusMsgs() {
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TGroupUserAddedMsg>(this, [this](TGroupUserAddedMsg& msg) {
    if (msg.GroupType != gtFriendGroup) return;
    if (TUser* user = WindowCtx().AllUsers().GetOrCreateFromXml(msg.UserXml)) ReloadRow(user->GetUserID());
  });
  bus.AddListener<TGroupUserInviteMsg>(this, [this](TGroupUserInviteMsg& msg) {
    if (msg.GroupType != gtFriendGroup) return;
    if (TUser* user = WindowCtx().AllUsers().GetOrCreateFromXml(msg.SrcUserXml)) ReloadRow(user->GetUserID());
  });
  bus.AddListener<TGroupUserInviteAcceptedMsg>(this, [this](TGroupUserInviteAcceptedMsg& msg) {
    if (msg.GroupType == gtFriendGroup) ReloadRow(msg.UserID);
  });
  bus.AddListener<TGroupUserInviteRefusedMsg>(this, [this](TGroupUserInviteRefusedMsg& msg) {
    if (msg.GroupType == gtFriendGroup) ReloadRow(msg.UserID);
  });
  bus.AddListener<TUIIMAddFriendHistoryStateChangedMsg>(
      this, [this](TUIIMAddFriendHistoryStateChangedMsg& msg) { ReloadRow(msg.RemoteUserID); });
  bus.AddListener<TImUserDestroyedMsg>(this,
                                       [this](TImUserDestroyedMsg& msg) { RemoveItemsOfUser(msg.UserID); });
}

TAddFriendItem* TAddFriendItemList::FindByRemoteUser(int64_t remoteUserID) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->RemoteUserID() == remoteUserID) return Items(i);
  return nullptr;
}

}  // namespace quarv
