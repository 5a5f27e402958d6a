#pragma once

// The members page of one of my crowds: a working copy of the member list,
// creator first, then me, then the others in contact order. The creator adds
// users (picked from the contacts) and removes members other than himself;
// saving kicks the removed members and invites the added users. Unsaved
// edits survive a reload of the page.
//
// GUI thread only.

#include <QList>
#include <memory>

#include "quarv/BaseCrowdInfoFram.h"
#include "quarv/PublishedText.h"

class QAction;
class QMenu;
class QToolBar;
class QTreeWidget;

namespace quarv {

class TRefUserList;
class TSmallAvatarImageList;
class TUser;

class TCrowdInfoMemberFrame : public TBaseCrowdInfoFrame {
  Q_OBJECT

 public:
  // Odd rows (the second, the fourth ...) are painted on this colour in
  // the default skin (its style sheet).
  static constexpr QRgb kOddRowColor = qRgb(237, 237, 237);

  explicit TCrowdInfoMemberFrame(QWidget* owner = nullptr);
  ~TCrowdInfoMemberFrame() override;

  static QString GetTitle();
  void Translate() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool IsModified() const override;

  // Appends the users the working list lacks; answers how many.
  int AddMembers(const QList<TUser*>& users);
  // Removes the selected members other than me; answers how many.
  int DeleteSelectedMembers();
  const TRefUserList& WorkingList() const { return *m_users; }
  // The focused row's user, or null.
  TUser* FocusedUser() const;

  void acAddMemberExecute();
  void acDeleteMemberExecute();
  void acPrivateChatExecute();
  void acViewUserInfoExecute();
  // Enables the actions for the focused row and my role.
  void alMembersUpdate();

  QTreeWidget* lvUsers;
  QToolBar* tbMemberMgr;
  QAction* acAddMember;
  QAction* acDeleteMember;
  QMenu* ppMembers;
  QAction* acPrivateChat;
  QAction* acViewUserInfo;

  QUARV_PUBLISHED_TEXT(ResNickName, QStringLiteral("姓名"));
  QUARV_PUBLISHED_TEXT(ResAccount, QStringLiteral("帐号"));
  QUARV_PUBLISHED_TEXT(ResIdentity, QStringLiteral("身份"));
  QUARV_PUBLISHED_TEXT(ResCrowdCreator, QStringLiteral("创建人"));
  QUARV_PUBLISHED_TEXT(ResCrowdMember, QStringLiteral("成员"));

 private:
  void RefreshList();
  void PopupMembers(const QPoint& at);

  std::unique_ptr<TRefUserList> m_users;
  std::unique_ptr<TSmallAvatarImageList> m_avatars;
  bool m_modified = false;
};

}  // namespace quarv
