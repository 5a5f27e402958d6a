#pragma once

// The crowd system messages page of the message manager: the stored crowd
// invitations and applications between me and other users, newest first.
// One waiting for my answer has Accept (the crowd answer dialog) and Refuse
// (sent at once); the others show how they stand. The page follows the
// crowd events of the bus (gtCrowd) by reloading the row of the crowd
// and remote user from the per-user database.
//
// GUI thread only.

#include "quarv/JoinCrowdItem.h"
#include "quarv/PublishedText.h"
#include "quarv/RequestMsgsFram.h"

namespace quarv {

class TCrowd;

class TCrowdSysMsgsFrame : public TRequestMsgsFrame {
  Q_OBJECT

 public:
  explicit TCrowdSysMsgsFrame(QWidget* parent = nullptr);
  ~TCrowdSysMsgsFrame() override;

  int ItemCount() const override { return m_items.Count(); }
  TRequestItem* ItemAt(int row) const override { return m_items.Items(row); }
  QString EmptyText() const override { return ResNoCrowdMessages.Text(); }
  const TJoinCrowdItemList& Items() const { return m_items; }

  // Reads the stored row of the crowd and remote user again: its item is
  // updated, or appended when there is none; nothing when nothing is stored.
  void ReloadRow(int64_t remoteUserID, int64_t crowdID);
  void RemoveItemsOfUser(int64_t userID);
  void RemoveItemsOfCrowd(int64_t crowdID);
  void Translate() override;

  QUARV_PUBLISHED_TEXT(ResYouInviteUserJoinCrowdFmt, QStringLiteral("您邀请对方加入群 %s"));
  QUARV_PUBLISHED_TEXT(ResXXXApplyJoinCrowdFmt, QStringLiteral("%s 申请加入群 %s"));
  QUARV_PUBLISHED_TEXT(ResYouApplyJoinCrowd, QStringLiteral("您申请加入该群"));
  QUARV_PUBLISHED_TEXT(ResUserInviteYouJoinCrowdFmt, QStringLiteral("对方邀请您加入群 %s"));
  QUARV_PUBLISHED_TEXT(ResUserAccepted, QStringLiteral("对方已同意"));
  QUARV_PUBLISHED_TEXT(ResCreatorAccepted, QStringLiteral("群主已同意"));
  QUARV_PUBLISHED_TEXT(ResUserRefused, QStringLiteral("对方已拒绝"));
  QUARV_PUBLISHED_TEXT(ResCreatorRefused, QStringLiteral("群主已拒绝"));
  QUARV_PUBLISHED_TEXT(ResNoCrowdMessages, QStringLiteral("暂时没有群系统消息"));

 protected:
  bool RowContent(int row, TRowContent& content) const override;
  void AcceptClick(TRequestItem* item) override;
  void RefuseClick(TRequestItem* item) override;
  void DeleteRow(int row) override;

 private:
  void LoadItems();
  void SubscribeBusMsgs();
  void RemoveWhere(const std::function<bool(const TJoinCrowdItem&)>& pred);

  TJoinCrowdItemList m_items;
};

}  // namespace quarv
