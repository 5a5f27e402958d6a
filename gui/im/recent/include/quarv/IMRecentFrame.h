#pragma once

// The recent conversations tab of the IM main window: the conversations of
// the per-user Recents table, loaded once the first group-list report of
// the login ends, kept current by the chat windows' new-message events and
// by the removal of users and groups, with the commands of each kind of
// conversation in its menus and the files dropped on a user or department.
// Removing a conversation deletes its table row only: the crowd's or
// discussion's message settings stay as they are. The user, crowd and
// discussion rows' actions and buttons are the shared TUserRowActions' and
// TCrowdRowActions'.
//
// GUI thread only.

#include <QStringList>

#include "quarv/BaseIMMainFrame.h"
#include "quarv/PublishedText.h"
#include "quarv/UserDBClasses.h"

class QAction;
class QMenu;

namespace quarv {

class TChatData;
class TCrowd;
class TCrowdRowActions;
class TDiscussion;
class TIMRecentFrameInfo;
class TIMRecentListBox;
class TPubGroup;
class TRecentItem;
class TUser;
class TUserRowActions;

class TIMRecentFrame : public TBaseIMMainFrame {
  Q_OBJECT

 public:
  explicit TIMRecentFrame(QWidget* owner = nullptr);
  ~TIMRecentFrame() override;

  TIMRecentListBox* ListBox() const { return m_listBox; }
  // The user rows' actions, submenus and phone menu.
  TUserRowActions& UserActions() const { return *m_userActions; }
  bool Loaded() const { return m_loaded; }

  // The object's item (a new one on top when it has none) takes the
  // message's time (UTC Unix seconds), read state and summary.
  void AddOrUpdateItem(TDrawObject* object, const TChatData* chatData, int64_t timeUtc, bool sort,
                       TReadStateEnum readState);
  // Deletes the conversation's table row and its item.
  void RemoveItem(TDrawObject* object);
  void LoadRecents();
  void UpdateActions();
  // The menu of a point of the list.
  QMenu* PopupMenuFor(int x, int y);

  QMenu* ViewPopupMenu() override { return ppView; }
  void RefreshList() override;
  void Translate() override;

  QUARV_PUBLISHED_TEXT(ResRecentPicture, QStringLiteral("<图片>"));
  QUARV_PUBLISHED_TEXT(ResRecentAudio, QStringLiteral("<语音留言>"));
  QUARV_PUBLISHED_TEXT(ResRecentDither, QStringLiteral("<抖动>"));
  QUARV_PUBLISHED_TEXT(ResUserNotExists, QStringLiteral("用户不存在"));
  QUARV_PUBLISHED_TEXT(ResAvatarMenu, QStringLiteral("头像显示"));
  QUARV_PUBLISHED_TEXT(ResSortMenu, QStringLiteral("排序显示"));
  QUARV_PUBLISHED_TEXT(ResMediaChatMenu, QStringLiteral("影音交谈"));
  QUARV_PUBLISHED_TEXT(ResSipCallMenu, QStringLiteral("拨打电话"));
  QUARV_PUBLISHED_TEXT(ResCrowdMsgMenu, QStringLiteral("群消息设置"));
  QUARV_PUBLISHED_TEXT(ResDiscussionMsgMenu, QStringLiteral("讨论组消息设置"));
  QUARV_PUBLISHED_TEXT(ResConfirmSendFilesToPubGroupFmt,
                       QStringLiteral("您确定要将拖拽过来的文件发送给部门 %s 中所有的人吗？"));

  // View.
  QAction* acViewAvatarSmall = nullptr;
  QAction* acViewAvatarBig = nullptr;
  QAction* acViewAvatarSelBig = nullptr;
  QAction* acViewSortByDateTime = nullptr;
  QAction* acViewSortByStatus = nullptr;
  QAction* acViewShowAll = nullptr;
  QAction* acViewShowUsers = nullptr;
  QAction* acViewShowGroups = nullptr;
  QAction* acViewClear = nullptr;
  QAction* acViewRemoveSelected = nullptr;
  // Crowds (chat and SMS the shared TCrowdRowActions').
  QAction* acCrowdChat = nullptr;
  QAction* acCrowdViewInfo = nullptr;
  QAction* acCrowdModifyInfo = nullptr;
  QAction* acCrowdMemberMgr = nullptr;
  QAction* acCrowdSkipPicture = nullptr;
  QAction* acCrowdRecvMsg = nullptr;
  QAction* acCrowdSkipMsg = nullptr;
  QAction* acCrowdLeave = nullptr;
  QAction* acCrowdDestroy = nullptr;
  QAction* acCrowdSMSSendText = nullptr;
  // Public groups (departments).
  QAction* acGroupNewConf = nullptr;
  QAction* acGroupStartChat = nullptr;
  QAction* acGroupSMSSendText = nullptr;
  // Discussions (chat and SMS the shared TCrowdRowActions').
  QAction* acDiscussionChat = nullptr;
  QAction* acDiscussionEditSubject = nullptr;
  QAction* acDiscussionSkipPicture = nullptr;
  QAction* acDiscussionRecvMsg = nullptr;
  QAction* acDiscussionSkipMsg = nullptr;
  QAction* acDiscussionLeave = nullptr;
  QAction* acDiscussionSMSSendText = nullptr;

  QMenu* ppView = nullptr;
  QMenu* ppUser = nullptr;
  QMenu* ppCrowd = nullptr;
  QMenu* ppPubGroup = nullptr;
  QMenu* ppDiscussion = nullptr;
  QMenu* pmAvatar = nullptr;
  QMenu* pmSort = nullptr;
  QMenu* pmCrowdMsg = nullptr;
  QMenu* pmDiscussionMsg = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildActions();
  void BuildMenus();
  void WireActions();
  void SubscribeBusMsgs();
  TIMRecentFrameInfo* Settings() const;
  void SaveSettings();
  TUser* SelectedUser() const;
  TCrowd* SelectedCrowd() const;
  TDiscussion* SelectedDiscussion() const;
  TPubGroup* SelectedPubGroup() const;
  // Whether the user still belongs somewhere; otherwise his conversation
  // goes and the user is told.
  bool KnownUser(TUser* user);
  void SetAvatarSize(int size);
  void SetSortType(int sortType);
  void SetViewType(int viewType);
  void ClearAll();
  void EditDiscussionSubject();
  void ShowSMSTo(const QList<TUser*>& users);
  void DestObjectButtonClick(TDrawObject* object, int button);
  void OpenChat();
  QStringList DroppedFiles(const QMimeData* data) const;
  void DropFiles(TRecentItem* item, const QStringList& files);

  TIMRecentListBox* m_listBox = nullptr;
  TUserRowActions* m_userActions = nullptr;
  TCrowdRowActions* m_crowdActions = nullptr;
  TCrowdRowActions* m_discussionActions = nullptr;
  bool m_loaded = false;
};

}  // namespace quarv
