#pragma once

// The add/edit dialog of a phone contact: name, mobile and fixed-line
// numbers and the friend group, with the contact drawn beside them as a
// card code that follows every change. "新建分组" asks the server for a
// group; it is added and chosen when the server reports it. OK is refused
// while no friend group exists (the phone would have no group to go to).
//
// Keyboard: Tab runs through the edits, the group box, the link and the
// buttons; Enter is OK and Esc Cancel.
//
// GUI thread only.

#include <QImage>
#include <QString>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace quarv {

class TFadexPhone;
class TGroupAddedMsg;
class TGroupDestroyedMsg;
class TUIOwnerComponentDestroyingMsg;
class TUser;

class TAddPhoneFriendForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 560;
  static constexpr int kClientHeight = 160;
  // Each edit's limit, as the server stores them.
  static constexpr int kMaxFieldLength = 30;
  static constexpr int kMaxGroupNameLength = 30;
  static constexpr int kPhoneImageSize = 116;
  static constexpr int kBarCodeSize = 120;

  explicit TAddPhoneFriendForm(QWidget* owner = nullptr);
  ~TAddPhoneFriendForm() override;

  QUARV_PUBLISHED_TEXT(ResUserNameCannotBeEmpty, QStringLiteral("姓名不能为空。"));
  QUARV_PUBLISHED_TEXT(ResNeedMobileOrTelephone, QStringLiteral("请输入手机或者座机号码。"));
  QUARV_PUBLISHED_TEXT(ResNeedFriendGroup, QStringLiteral("请先新建一个好友分组。"));

  void Translate() override;

  // Modal over the owner (which must be given) with the caption; true on
  // OK, the phone then holds the entered values and the chosen group.
  static bool Execute(QWidget* owner, const QString& caption, TFadexPhone& phone);
  // Edits a phone contact (account type 3) of one of my friend groups;
  // false when it is in none or the dialog is cancelled.
  static bool EditPhoneFriend(QWidget* owner, TUser* user);

  // The edits and the groups filled from the phone.
  void LoadPhone(const TFadexPhone& phone);
  // The entered values and the chosen group's id.
  void StorePhone(TFadexPhone& phone) const;
  int64_t ChosenGroupId() const;
  // What the card code holds for the edits as they are.
  QString CardText() const;
  void RedrawBarCode();
  void lblNewGroupClick();

  QLabel* lblUsername;
  QLineEdit* edtUsername;
  QLabel* lblMobilePhone;
  QLineEdit* edtMobilePhone;
  QLabel* lblTelePhone;
  QLineEdit* edtTelePhone;
  QLabel* lblGroup;
  QComboBox* cbxGroup;
  QPushButton* lblNewGroup;
  QLabel* imgPhone;
  QLabel* imgBarCode;

 protected:
  bool CanApply() override;
  void DoShow() override;

 private:
  void FillGroups(int64_t selectedId);
  void OnGroupAdded(TGroupAddedMsg& msg);
  void OnGroupDestroyed(TGroupDestroyedMsg& msg);
  void OnOwnerDestroying(TUIOwnerComponentDestroyingMsg& msg);

  QImage m_phonePicture;
  bool m_shown = false;
};

}  // namespace quarv
