#pragma once

// The basic information page of the user information dialog. For me it
// edits my profile: only the attributes that changed go out, as the
// difference of the "user" document (ChangeMyBaseInfo), and my profile
// takes them at once. For another user every field is read-only and an
// empty one shows "-". The QR code holds the user's card (MECARD) and is
// redrawn on every change of a field.
//
// GUI thread only.

#include <QString>

#include "quarv/BaseUserInfoFram.h"
#include "quarv/PublishedText.h"

class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace quarv {

class TFadexUser;
class TLinkLabel;
class TUIIMUserBaseInfoChangedMsg;

class TUserInfoBasicFrame : public TBaseUserInfoFrame {
  Q_OBJECT

 public:
  // The longest texts the fields take.
  static constexpr int kMaxNickname = 30;
  static constexpr int kMaxSign = 100;
  static constexpr int kMaxAddress = 100;
  static constexpr int kMaxPhone = 30;
  static constexpr int kMaxJob = 50;
  static constexpr int kMaxHomepage = 100;
  static constexpr int kMaxEmail = 50;
  static constexpr int kBarCodeSize = 120;
  // What an empty field of another user shows.
  static constexpr char16_t kEmptyMark = u'-';

  explicit TUserInfoBasicFrame(QWidget* owner = nullptr);
  ~TUserInfoBasicFrame() override;

  static QString GetTitle();
  void Translate() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool CheckOptions(QWidget*& focusControl, QString& message) override;
  bool IsModified() const override;

  // The signature as it is stored and sent: trimmed, without CR and LF.
  static QString SignText(const QString& typed);
  // The card of the QR code: the user's, for me with the fields as typed.
  void FillCard(TFadexUser& card) const;
  void RedrawBarCode();

  QLabel* lblNickname;
  QLabel* lblAccountName;
  QLabel* lblSign;
  QLabel* lblSex;
  QLabel* lblAddress;
  QLabel* lblBirthday;
  QLabel* lblMobile;
  QLabel* lblTelephone;
  QLabel* lblCompany;
  QLabel* lblPubGroup;
  QLabel* lblJob;
  QLabel* lblFax;
  QLabel* lblHomepage;
  QLabel* lblEmail;
  QLabel* lblSipNum;
  QLineEdit* edtNickname;
  QLineEdit* edtAccountName;
  QPlainTextEdit* memSign;
  QComboBox* cbxSex;
  // Another user's sex and birthday as plain texts, in place of the
  // drop-down and the date picker.
  QLineEdit* edtSex;
  QLineEdit* edtAddress;
  QDateEdit* dtpBirthday;
  QLineEdit* edtBirthday;
  QLineEdit* edtMobile;
  QLineEdit* edtTelephone;
  QLineEdit* edtCompany;
  QLineEdit* edtPubGroup;
  QLineEdit* edtJob;
  QLineEdit* edtFax;
  QLineEdit* edtHomepage;
  QLineEdit* edtEmail;
  QLineEdit* edtSipNum;
  TLinkLabel* lblChangePassword;
  QLabel* imgBarCode;

  QUARV_PUBLISHED_TEXT(ResDateMoreThanTodayRepeatInput, QStringLiteral("日期超过今天了，请重新输入。"));

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
  void SetReadOnly(bool readOnly);
  // The birthday the picker shows: 0 when none.
  double BirthdayValue() const;

  bool m_loading = false;
};

}  // namespace quarv
