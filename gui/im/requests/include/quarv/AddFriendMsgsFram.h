#pragma once

// The verification messages page of the message manager: the stored friend
// requests between me and other users, newest first. A request waiting for
// my answer has Accept (the user's add-friend dialog takes the request) and
// Refuse (sent at once); my own requests show how they stand. The page
// follows the friend events of the bus (gtFriendGroup) by reloading the
// user's row from the per-user database.
//
// GUI thread only.

#include "quarv/AddFriendItem.h"
#include "quarv/PublishedText.h"
#include "quarv/RequestMsgsFram.h"

namespace quarv {

class TUser;

class TAddFriendMsgsFrame : public TRequestMsgsFrame {
  Q_OBJECT

 public:
  explicit TAddFriendMsgsFrame(QWidget* parent = nullptr);
  ~TAddFriendMsgsFrame() override;

  int ItemCount() const override { return m_items.Count(); }
  TRequestItem* ItemAt(int row) const override { return m_items.Items(row); }
  QString EmptyText() const override { return ResNoRequests.Text(); }
  const TAddFriendItemList& Items() const { return m_items; }

  // Reads the user's stored row again: its item is updated, or appended
  // when there is none; nothing when nothing is stored.
  void ReloadRow(int64_t remoteUserID);
  void RemoveItemsOfUser(int64_t userID);
  void Translate() override;

  QUARV_PUBLISHED_TEXT(ResWaitForRemoteUserAuth, QStringLiteral("等待对方验证"));
  QUARV_PUBLISHED_TEXT(ResYouAreFriendsAlready, QStringLiteral("你们已经成为了好友"));
  QUARV_PUBLISHED_TEXT(ResYouApplyBeRefused, QStringLiteral("拒绝了您的好友申请"));
  QUARV_PUBLISHED_TEXT(ResApplyReasonFmt, QStringLiteral("附加信息: %s"));
  QUARV_PUBLISHED_TEXT(ResNoRequests, QStringLiteral("暂时没有验证消息"));

 protected:
  bool RowContent(int row, TRowContent& content) const override;
  void AcceptClick(TRequestItem* item) override;
  void RefuseClick(TRequestItem* item) override;
  void DeleteRow(int row) override;

 private:
  void LoadItems();
  void SubscribeBusMsgs();

  TAddFriendItemList m_items;
};

}  // namespace quarv
