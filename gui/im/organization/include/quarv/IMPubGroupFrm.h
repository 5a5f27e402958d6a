#pragma once

// The my-organisation page of the organisation tab: my departments with
// their members in a TIMPubGroupTreeView, kept in step with the group
// events of the GUI bus, with the user, department and view menus, the
// row buttons, double clicks and file drops. Presence changes re-sort the
// tree once, kResortDelayMs after the last change (a burst of reports at
// login costs one re-sort). The other-servers page (TIMOtherServerOrgsFrame)
// shares the menus and actions and listens to its own events.
//
// Windows of other areas (chat, SMS, phone, conference, add-friend, user
// information, avatar, group file sending) open through TFormOpeners.
//
// GUI thread only.

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QStringList>

#include "quarv/BaseAvatarObject.h"
#include "quarv/BaseIMMainFrame.h"
#include "quarv/PublishedText.h"

namespace quarv {

class TDrawNode;
class TGroupAddedMsg;
class TGroupBaseInfoReportMsg;
class TGroupDestroyedMsg;
class TGroupListReportBeginMsg;
class TGroupListReportEndMsg;
class TGroupListReportMsg;
class TGroupUserAddedMsg;
class TGroupUserDeletedMsg;
class TGroupUserListReportMsg;
class TGuiTimer;
class TIMPubGroupTreeView;
class TImServerDisconnectedMsg;
class TPubGroup;
class TUIIMFlashOffsetChangedMsg;
class TUIIMUserBaseInfoChangedMsg;
class TUser;
class TUserRowActions;

class TIMPubGroupFrame : public TBaseIMMainFrame {
  Q_OBJECT
  // Subscribes the shared handlers in its own order.
  friend class TIMOtherServerOrgsFrame;

 public:
  // The one re-sort after the last presence change.
  static constexpr int kResortDelayMs = 1000;
  // The memo-name box's limit.
  static constexpr int kMemoNameMaxLength = 30;

  explicit TIMPubGroupFrame(QWidget* owner = nullptr);
  ~TIMPubGroupFrame() override;

  TIMPubGroupTreeView* Tree() const { return m_tree; }
  // The user rows' actions, submenus and phone menu.
  TUserRowActions& UserActions() const { return *m_userActions; }
  TPubGroup* CurrentGroup() const { return m_currentGroup; }
  bool OtherServers() const { return m_otherServers; }
  // How often the tree was re-sorted after presence changes.
  int ResortCount() const { return m_resorts; }

  bool HasPendingReminder() const override;
  QMenu* ViewPopupMenu() override { return ppView; }
  void RefreshList() override;
  void Translate() override;

  // The action update: visibility, enabling and captions by the selection,
  // the current group, my permissions, the modules and the connection.
  void UpdateActions();
  // The menu for a point of the tree (also sets the current group).
  QMenu* QueryPopupMenu(int x, int y);
  // Acts on a node as a double click does.
  void ActOnNode(TDrawNode* node);
  // Dropped paths on a node: only existing local regular files count.
  void DropFiles(TDrawNode* node, const QStringList& paths);
  void DestObjectButtonClick(TUser* user, TDestObjectButton button);

  QMenu* ppGroup;
  QMenu* ppUser;
  QMenu* ppMe;
  QMenu* ppView;
  QMenu* pmAvatarShow;
  QAction* acGroupNewConf;
  QAction* acGroupStartChat;
  QAction* acGroupSMSSendText;
  QAction* acMePersonalInfo;
  QAction* acMeChangeAvatar;
  QAction* acViewAvatarBig;
  QAction* acViewAvatarSmall;
  QAction* acViewAvatarSelBig;
  QAction* acViewFreshText;
  QAction* acViewOnlineOnly;
  QAction* acViewAllUsers;

  QUARV_PUBLISHED_TEXT(ResTreeName, QStringLiteral("组织架构"));
  QUARV_PUBLISHED_TEXT(ResSendFilesToUserFmt, QStringLiteral("您确定要将拖拽过来的文件发送给 %s 吗？"));
  QUARV_PUBLISHED_TEXT(ResSendFilesToGroupFmt,
                       QStringLiteral("您确定要将拖拽过来的文件发送给部门 %s 中所有的人吗？"));

 protected:
  // otherServers: the other-servers page (no me menu, no drops, no timer).
  TIMPubGroupFrame(QWidget* owner, bool otherServers);

  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

  // Bus handlers shared by both pages.
  void OnImServerDisconnected(TImServerDisconnectedMsg& msg);
  void OnGroupListReportBegin(TGroupListReportBeginMsg& msg);
  void OnGroupListReportEnd(TGroupListReportEndMsg& msg);
  void OnGroupAdded(TGroupAddedMsg& msg);
  void OnGroupBaseInfoReport(TGroupBaseInfoReportMsg& msg);
  void OnGroupDestroyed(TGroupDestroyedMsg& msg);
  void OnGroupUserAdded(TGroupUserAddedMsg& msg);
  void OnGroupUserDeleted(TGroupUserDeletedMsg& msg);
  void OnFlashOffsetChanged(TUIIMFlashOffsetChangedMsg& msg);
  // Sorts the group's users and rebuilds its node, when it has one.
  void RebuildGroup(TPubGroup* group);

 private:
  void Build();
  void CreateActions();
  void SubscribeMyOrgMsgs();
  void OnGroupListReport(TGroupListReportMsg& msg);
  void OnGroupUserListReport(TGroupUserListReportMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
  void ResortNow();
  TUser* SelectedUser() const;
  void ExecuteAction(QAction* action);
  void SaveViewOptions();
  void ApplyViewOptions();

  bool m_otherServers;
  TIMPubGroupTreeView* m_tree = nullptr;
  TUserRowActions* m_userActions = nullptr;
  TPubGroup* m_currentGroup = nullptr;
  QPointer<TGuiTimer> m_resortTimer;
  int m_resorts = 0;
};

}  // namespace quarv
