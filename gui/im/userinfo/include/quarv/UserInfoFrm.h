#pragma once

// The information dialog of one user: my own profile to edit, or another
// user's to read, with the offer to add him as a friend. Its pages are
// options pages shown by a page navigator on the left, under the avatar;
// the basic page always, the verification page only for me. There is one
// dialog per user (found among the open dialogs by its user); it frees
// itself when closed and closes when its user is destroyed.
//
// GUI thread only.

#include <QToolButton>
#include <cstdint>

#include "quarv/BaseDialogFrm.h"
#include "quarv/BaseOptionsFram.h"
#include "quarv/ImageList.h"
#include "quarv/PublishedText.h"

class QStackedLayout;

namespace quarv {

class TBaseUserInfoFrame;
class TConfigNavigatorFrame;
class TImUserDestroyedMsg;
class TUIIMUserBaseInfoChangedMsg;
class TUser;

// The button that paints the user's avatar.
class TUserInfoAvatarButton : public QToolButton {
  Q_OBJECT

 public:
  explicit TUserInfoAvatarButton(QWidget* parent = nullptr);
  TUser* User = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TUserInfoForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kWidth = 589;
  static constexpr int kHeight = 474;
  static constexpr int kAvatarPanelWidth = 130;
  static constexpr int kAvatarButtonSize = 126;
  static constexpr int kAvatarSize = 116;
  static constexpr int kAvatarMargin = 5;
  static constexpr int kCheckIntervalMs = 200;
  static constexpr int kIconSize = 24;
  // What OK does: apply and close, or open the add-friend dialog.
  enum TOkMode { okApply = 0, okAddFriend = 2 };

  explicit TUserInfoForm(QWidget* owner = nullptr);
  ~TUserInfoForm() override;

  // The user's open dialog or a new one, shown and brought to the front.
  static TUserInfoForm* ShowUserInfo(TUser* user);
  // The open dialog of the user; null when none.
  static TUserInfoForm* FindUserInfoForm(const TUser* user);

  TUser* User() const { return m_user; }
  void SetUser(TUser* user);
  int OkMode() const { return m_okMode; }

  void Translate() override;
  bool CanApply() override;
  void DoApply() override;
  bool AnyPageModified() const;
  // Enables Apply exactly when my dialog has a changed page (the check
  // timer's work).
  void UpdateApplyButton();
  // The page in front; null before any.
  TBaseUserInfoFrame* ActivePage() const;

  void OkClick();
  void btnAvatarClick();
  void btnSystemOptionsClick();

  TMvsPanel* pnlAvatar;
  TUserInfoAvatarButton* btnAvatar;
  QPushButton* btnChangeAvatar;
  TMvsPanel* pnlNav;
  TMvsPanel* pnlPages;
  QPushButton* btnSystemOptions;
  TImageList ilType{kIconSize, kIconSize};
  TGuiTimer* tmCheck;
  TConfigNavigatorFrame* Navigator = nullptr;
  TOptionsFrameClassCategoryMgr Categories;

  QUARV_PUBLISHED_TEXT(ResAddFriend, QStringLiteral("加为好友"));

 protected:
  void DoClose(TCloseAction& action) override;

 private:
  void UpdateCaption();
  void FitNavigator();
  void OnUserDestroyed(TImUserDestroyedMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);

  TUser* m_user = nullptr;
  int64_t m_userId = 0;
  int m_okMode = okApply;
  QStackedLayout* m_pageStack = nullptr;
};

}  // namespace quarv
