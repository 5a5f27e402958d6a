#pragma once

// TIMChatUserListFrame: the side panel of a group chat (crowd, discussion
// or public group): the crowd's announcement above, the member count in the
// title ("<kind> (<online> / <shown>)", following the search filter), a
// search box, and the members with the user rows' shared actions, buttons
// and menus, plus the kicks for the group's creator (sent without asking).
// The creator comes first, then me, then the usual order.
//
// The list follows the group bus messages of its group: reports and
// additions only ever add members; a removal takes a member out of a crowd
// or discussion, never out of a public group (the department's users are
// reported whole; the window shows them until it is opened again).
//
// A double click opens my profile for me, a member's pending reminder when
// he has one, else his chat; from the frame's queue, after the click.
//
// GUI thread only.

#include <QList>

#include "quarv/BaseIMChatFram.h"
#include "quarv/PublishedText.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace quarv {

class TCrowd;
class TDiscussion;
class TGroupBaseInfoReportMsg;
class TGroupUserAddedMsg;
class TGroupUserDeletedMsg;
class TGroupUserListReportMsg;
class TImServerDisconnectedMsg;
class TImUserDestroyedMsg;
class TListUser;
class TMvsPanel;
class TNormalUserListBox;
class TPubGroup;
class TUIIMSysOptionsChangedMsg;
class TUIIMUserBaseInfoChangedMsg;
class TUser;
class TUserRowActions;

class TIMChatUserListFrame : public TBaseIMChatFrame {
  Q_OBJECT

 public:
  static constexpr int kPreferredWidth = 200;
  static constexpr int kSearchMargin = 4;

  // group: a TCrowd, TDiscussion or TPubGroup (not owned).
  TIMChatUserListFrame(QWidget* owner, TQuarvPersistent* group);
  ~TIMChatUserListFrame() override;

  int GetPreferredWidth() const override { return kPreferredWidth; }
  void Translate() override;

  TQuarvPersistent* Group() const { return m_group; }
  TNormalUserListBox* MemberList() const { return m_list; }
  TUserRowActions& UserActions() const { return *m_userActions; }
  // The selected member; null for none.
  TUser* SelectedMember() const;

  // Visibility and enabled states for the selected member.
  void UpdateActions();
  void UpdateCaption();
  void SortMembers();
  void UpdateCrowdInfo();
  // The member menu for a point of the list; null off the rows.
  QMenu* QueryPopupMenu(int x, int y);

  QUARV_PUBLISHED_TEXT(ResCollapseSearchBox, QStringLiteral("收起成员搜索框"));
  QUARV_PUBLISHED_TEXT(ResExpandSearchBox, QStringLiteral("展开成员搜索框"));

  TMvsPanel* pnlTop = nullptr;
  QPlainTextEdit* memCrowdInfo = nullptr;
  TMvsPanel* pnlTitle = nullptr;
  QLabel* lblCaption = nullptr;
  QToolButton* btnSearch = nullptr;
  TMvsPanel* pnlSearch = nullptr;
  QLineEdit* edtSearch = nullptr;
  QToolButton* btnClear = nullptr;
  QAction* acUserKickFromCrowd = nullptr;
  QAction* acUserKickFromDiscussion = nullptr;
  QMenu* ppChatUserList = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TCrowd* Crowd() const;
  TDiscussion* Discussion() const;
  TPubGroup* PubGroup() const;
  int GroupType() const;
  int64_t GroupID() const;
  bool Concerns(int groupType, int64_t groupId) const;
  int64_t CreatorID() const;
  // Adds the group's users that are not listed yet; true when any was.
  bool AddGroupUsers();
  void btnSearchClick();
  void MemberDoubleClick();
  void KickSelected();

  void OnUserListReport(TGroupUserListReportMsg& msg);
  void OnUserAdded(TGroupUserAddedMsg& msg);
  void OnUserDeleted(TGroupUserDeletedMsg& msg);
  void OnBaseInfoReport(TGroupBaseInfoReportMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
  void OnUserDestroyed(TImUserDestroyedMsg& msg);

  TQuarvPersistent* m_group;
  TNormalUserListBox* m_list = nullptr;
  TUserRowActions* m_userActions = nullptr;
};

}  // namespace quarv
