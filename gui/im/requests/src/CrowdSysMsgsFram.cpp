#include "quarv/CrowdSysMsgsFram.h"

#include "quarv/AllDataList.h"
#include "quarv/BaseCoreCmdSender.h"
#include "quarv/CmdSenders.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdAcceptRefuseFrm.h"
#include "quarv/CrowdSender.h"
#include "quarv/GroupMsgs.h"
#include "quarv/ImMsgs.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/RequestListBox.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The button skin of this page.
const QString kCrowdButtonSection = QStringLiteral("IMTABPAGEBTN");
// The join failure that means the crowd is gone.
constexpr int kJoinFailureCrowdDestroyed = 500;

}  // namespace

TCrowdSysMsgsFrame::TCrowdSysMsgsFrame(QWidget* parent)
    : TRequestMsgsFrame(parent, kCrowdButtonSection, true) {
  SubscribeBusMsgs();
  LoadItems();
}

TCrowdSysMsgsFrame::~TCrowdSysMsgsFrame() = default;

void TCrowdSysMsgsFrame::Translate() {
  ResYouInviteUserJoinCrowdFmt.SetText(QStringLiteral("您邀请对方加入群 %s"));
  ResXXXApplyJoinCrowdFmt.SetText(QStringLiteral("%s 申请加入群 %s"));
  ResYouApplyJoinCrowd.SetText(QStringLiteral("您申请加入该群"));
  ResUserInviteYouJoinCrowdFmt.SetText(QStringLiteral("对方邀请您加入群 %s"));
  ResUserAccepted.SetText(QStringLiteral("对方已同意"));
  ResCreatorAccepted.SetText(QStringLiteral("群主已同意"));
  ResUserRefused.SetText(QStringLiteral("对方已拒绝"));
  ResCreatorRefused.SetText(QStringLiteral("群主已拒绝"));
  ResNoCrowdMessages.SetText(QStringLiteral("暂时没有群系统消息"));
  TRequestMsgsFrame::Translate();
}

void TCrowdSysMsgsFrame::LoadItems() {
  m_items.Clear();
  WindowContext& app = WindowCtx();
  if (TUserDB* db = app.MyUserDB()) {
    TJoinCrowdHistoryRecordList rows;
    db->JoinCrowdHistoriesTable().LoadAll(rows);
    for (int i = 0; i < rows.GetCount(); ++i) {
      TJoinCrowdHistoryRecord* row = rows.GetItem(i);
      if (RequestUser(row->RemoteUserID, row->RemoteUserNickname, row->JoinState == jcsWait) == nullptr)
        continue;
      const TCrowd* mine = app.MyCrowds().FindByID(row->CrowdID);
      if (row->JoinState == jcsAccepted && mine == nullptr) continue;
      if (row->JoinState == jcsWait && mine != nullptr && mine->CreateUserID != app.MyUserID()) {
        row->JoinState = jcsAccepted;
        db->JoinCrowdHistoriesTable().SetJoinState(jcsAccepted, row->RemoteUserID, row->CrowdID);
      }
      // A crowd known neither here nor from its stored document cannot be shown.
      if (app.AllCrowds().FindCrowd(row->CrowdID) == nullptr &&
          app.AllCrowds().GetOrCreateFromXml(row->CrowdXml) == nullptr)
        continue;
      auto item = std::make_unique<TJoinCrowdItem>();
      item->Row = *row;
      m_items.Add(std::move(item));
    }
  }
  ItemsChanged();
}

void TCrowdSysMsgsFrame::ReloadRow(int64_t remoteUserID, int64_t crowdID) {
  TUserDB* db = WindowCtx().MyUserDB();
  if (db == nullptr) return;
  TJoinCrowdHistoryRecord row;
  if (!db->JoinCrowdHistoriesTable().Load(row, remoteUserID, crowdID)) return;
  TJoinCrowdItem* item = m_items.Find(crowdID, remoteUserID);
  if (item == nullptr) item = m_items.Add(std::make_unique<TJoinCrowdItem>());
  item->Row = row;
  m_items.SortByDate();
  ItemsChanged();
}

void TCrowdSysMsgsFrame::RemoveWhere(const std::function<bool(const TJoinCrowdItem&)>& pred) {
  if (m_items.DeleteWhere(pred) > 0) lvHistories->SetItemIndex(-1);
  ItemsChanged();
}

void TCrowdSysMsgsFrame::RemoveItemsOfUser(int64_t userID) {
  RemoveWhere([userID](const TJoinCrowdItem& item) { return item.Row.RemoteUserID == userID; });
}

void TCrowdSysMsgsFrame::RemoveItemsOfCrowd(int64_t crowdID) {
  RemoveWhere([crowdID](const TJoinCrowdItem& item) { return item.Row.CrowdID == crowdID; });
}

bool TCrowdSysMsgsFrame::RowContent(int row, TRowContent& content) const {
  const TJoinCrowdItem* item = m_items.Items(row);
  if (item == nullptr) return false;
  const TJoinCrowdHistoryRecord& record = item->Row;
  WindowContext& app = WindowCtx();
  TUser* user = app.AllUsers().FindUser(record.RemoteUserID);
  TCrowd* crowd = app.AllCrowds().FindCrowd(record.CrowdID);
  if (user == nullptr || crowd == nullptr) return false;
  const bool creator = crowd->CreateUserID == app.MyUserID();
  const bool mine = record.FromUserID == app.MyUserID();
  content.AvatarOf = user;
  if (creator && mine) {
    content.Line1 = user->GetDisplayName();
    content.Line2 = WideFormat(ResYouInviteUserJoinCrowdFmt.Text(), crowd->CrowdName);
  } else if (creator) {
    content.Line1 = WideFormat(ResXXXApplyJoinCrowdFmt.Text(), user->GetDisplayName(), crowd->CrowdName);
    content.Line2 = record.ApplyReason;
  } else if (mine) {
    content.AvatarOf = crowd;
    content.Line1 = crowd->CrowdName;
    content.Line2 = ResYouApplyJoinCrowd.Text();
  } else {
    content.Line1 = user->GetDisplayName();
    content.Line2 = WideFormat(ResUserInviteYouJoinCrowdFmt.Text(), crowd->CrowdName);
  }
  switch (record.JoinState) {
    case jcsWait:
      content.Buttons = !mine;
      break;
    case jcsAccepted:
      content.State = !mine ? ImStr().Accepted : creator ? ResUserAccepted.Text() : ResCreatorAccepted.Text();
      break;
    case jcsRefused:
      content.State = !mine ? ImStr().Refused : creator ? ResUserRefused.Text() : ResCreatorRefused.Text();
      break;
  }
  return true;
}

void TCrowdSysMsgsFrame::AcceptClick(TRequestItem* base) {
  const TJoinCrowdHistoryRecord& record = static_cast<TJoinCrowdItem*>(base)->Row;
  WindowContext& app = WindowCtx();
  TUser* user = app.AllUsers().FindUser(record.RemoteUserID);
  TCrowd* crowd = app.AllCrowds().FindCrowd(record.CrowdID);
  if (user == nullptr || crowd == nullptr) return;
  MsgReminderMgr().RemoveAllOf(crowd);
  const int kind = crowd->CreateUserID == app.MyUserID() ? TCrowdAcceptRefuseForm::kKindApply
                                                         : TCrowdAcceptRefuseForm::kKindInvite;
  TCrowdAcceptRefuseForm::Execute(crowd, user, record.ApplyReason, kind);
}

void TCrowdSysMsgsFrame::RefuseClick(TRequestItem* base) {
  auto* item = static_cast<TJoinCrowdItem*>(base);
  WindowContext& app = WindowCtx();
  TUser* user = app.AllUsers().FindUser(item->Row.RemoteUserID);
  TCrowd* crowd = app.AllCrowds().FindCrowd(item->Row.CrowdID);
  // Offline the refusal would be stored as sent while the other side never hears of it.
  if (user == nullptr || crowd == nullptr || !TPalvoFormfn::CheckOnline(this)) return;
  const int64_t userID = user->GetUserID();
  const int64_t crowdID = crowd->GetCrowdID();
  TCrowdSender& sender = app.CmdSenders().Crowd();
  if (crowd->CreateUserID == app.MyUserID()) {
    sender.RefuseApplyJoin(*crowd, user->BaseInfo().Nickname, QString(), userID);
  } else {
    sender.RefuseInvite(TCrowdAcceptRefuseForm::CrowdXml(*crowd), crowd->AuthType, user->BaseInfo().Nickname,
                        QString(), userID, crowdID);
  }
  MsgReminderMgr().RemoveAllOf(crowd);
  for (int kind : {TCrowdAcceptRefuseForm::kKindInvite, TCrowdAcceptRefuseForm::kKindApply}) {
    if (TCrowdAcceptRefuseForm* form = TCrowdAcceptRefuseForm::FindForm(crowd, user, kind)) form->close();
  }
  if (TJoinCrowdItem* current = m_items.Find(crowdID, userID)) current->Row.JoinState = jcsRefused;
  Repaint();
}

void TCrowdSysMsgsFrame::DeleteRow(int row) {
  const TJoinCrowdItem* item = m_items.Items(row);
  if (item == nullptr) return;
  if (TUserDB* db = WindowCtx().MyUserDB()) db->JoinCrowdHistoriesTable().Delete(item->Row.ID);
  m_items.Delete(row);
}

void TCrowdSysMsgsFrame::SubscribeBusMsgs() {
  TQMsgMonitor& bus = WindowCtx().Bus();
  // Reloads the row of the crowd of a document and its creator.
  const auto reloadCrowd = [this](const QString& groupXml) {
    if (const TCrowd* crowd = WindowCtx().AllCrowds().GetOrCreateFromXml(groupXml))
      ReloadRow(crowd->CreateUserID, crowd->GetCrowdID());
  };
  // Reloads the row of the user of a document in a crowd.
  const auto reloadUser = [this](const QString& userXml, int64_t crowdID) {
    if (const TUser* user = WindowCtx().AllUsers().GetOrCreateFromXml(userXml))
      ReloadRow(user->GetUserID(), crowdID);
  };
  bus.AddListener<TGroupApplyJoinMsg>(this, [reloadUser](TGroupApplyJoinMsg& msg) {
    if (msg.GroupType == gtCrowd) reloadUser(msg.UserXml, msg.GroupID);
  });
  bus.AddListener<TGroupApplyAcceptedMsg>(this, [reloadCrowd](TGroupApplyAcceptedMsg& msg) {
    if (msg.GroupType == gtCrowd) reloadCrowd(msg.GroupXml);
  });
  bus.AddListener<TGroupApplyRefusedMsg>(this, [reloadCrowd](TGroupApplyRefusedMsg& msg) {
    if (msg.GroupType == gtCrowd) reloadCrowd(msg.GroupXml);
  });
  bus.AddListener<TGroupAddedMsg>(this, [reloadCrowd](TGroupAddedMsg& msg) {
    if (msg.GroupType == gtCrowd) reloadCrowd(msg.GroupXml);
  });
  bus.AddListener<TGroupBaseInfoReportMsg>(this, [this](TGroupBaseInfoReportMsg& msg) {
    if (msg.GroupType != gtCrowd) return;
    if (const TCrowd* crowd = WindowCtx().MyCrowds().FindByID(msg.GroupID))
      ReloadRow(crowd->CreateUserID, crowd->GetCrowdID());
  });
  bus.AddListener<TGroupUserInviteMsg>(this, [this](TGroupUserInviteMsg& msg) {
    if (msg.GroupType != gtCrowd) return;
    const TCrowd* crowd = WindowCtx().AllCrowds().GetOrCreateFromXml(msg.GroupXml);
    const TUser* inviter = WindowCtx().AllUsers().GetOrCreateFromXml(msg.SrcUserXml);
    if (crowd != nullptr && inviter != nullptr) ReloadRow(inviter->GetUserID(), crowd->GetCrowdID());
  });
  bus.AddListener<TGroupUserInviteAcceptedMsg>(this, [this](TGroupUserInviteAcceptedMsg& msg) {
    if (msg.GroupType == gtCrowd) ReloadRow(msg.UserID, msg.GroupID);
  });
  bus.AddListener<TGroupUserInviteRefusedMsg>(this, [this](TGroupUserInviteRefusedMsg& msg) {
    if (msg.GroupType == gtCrowd) ReloadRow(msg.UserID, msg.GroupID);
  });
  bus.AddListener<TGroupUserAddedMsg>(this, [reloadUser](TGroupUserAddedMsg& msg) {
    if (msg.GroupType == gtCrowd) reloadUser(msg.UserXml, msg.GroupID);
  });
  bus.AddListener<TGroupDestroyedMsg>(this, [this](TGroupDestroyedMsg& msg) {
    if (msg.GroupType == gtCrowd) RemoveItemsOfCrowd(msg.GroupID);
  });
  bus.AddListener<TGroupMeBeKickedMsg>(this, [this](TGroupMeBeKickedMsg& msg) {
    if (msg.GroupType == gtCrowd) RemoveItemsOfCrowd(msg.GroupID);
  });
  bus.AddListener<TGroupJoinFailureMsg>(this, [this](TGroupJoinFailureMsg& msg) {
    if (msg.GroupType == gtCrowd && msg.ErrorNo == kJoinFailureCrowdDestroyed)
      RemoveItemsOfCrowd(msg.GroupID);
  });
  bus.AddListener<TGroupUserDeletedMsg>(this, [this](TGroupUserDeletedMsg& msg) {
    if (msg.GroupType == gtCrowd && msg.UserID == WindowCtx().MyUserID()) RemoveItemsOfCrowd(msg.GroupID);
  });
  bus.AddListener<TImUserDestroyedMsg>(this,
                                       [this](TImUserDestroyedMsg& msg) { RemoveItemsOfUser(msg.UserID); });
}

TJoinCrowdItem* TJoinCrowdItemList::Find(int64_t crowdID, int64_t remoteUserID) const {
  for (int i = 0; i < Count(); ++i) {
    TJoinCrowdItem* item = Items(i);
    if (item->Row.CrowdID == crowdID && item->Row.RemoteUserID == remoteUserID) return item;
  }
  return nullptr;
}

}  // namespace quarv
