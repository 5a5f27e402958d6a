#pragma once

// The new-message page of the SMS window: recipients as removable number
// buttons (typed digits, or chosen from the contacts), the counted text with
// its signature, sending (stored first, then handed to the SMS module) and
// drafts. The recipients are the buttons in their order of creation; the
// same number may stand twice and is then sent twice.
//
// Keyboard: Enter in the number box adds the number; Delete removes the
// focused number button and the context-menu key opens its menu.
//
// GUI thread only.

#include <QList>
#include <QStringList>
#include <cstdint>

#include "quarv/BaseFram.h"
#include "quarv/PublishedText.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;

namespace quarv {

class TBaseRecord;
class TPhoneButton;
class TSMSComposeBox;
class TSMSDraftItem;
class TLimitLengthDemo;
class TUser;

class TSMSNewFrame : public TBaseFrame {
  Q_OBJECT

 public:
  static constexpr int kMaxNumberLength = 11;
  // The recipients' panel keeps its box between these heights.
  static constexpr int kMinBoxHeight = 37;
  static constexpr int kMaxBoxHeight = 100;
  static constexpr int kButtonGap = 4;
  // The draft link stands this far left of the send button.
  static constexpr int kDraftLinkGap = 16;

  explicit TSMSNewFrame(QWidget* owner = nullptr);
  ~TSMSNewFrame() override;

  void Translate() override;

  // The recipients become the users that have a mobile number; the memo
  // the text.
  void OpenForUsers(const QList<TUser*>& users, const QString& text);
  // The number's user, or a new phone-only user for it.
  void OpenForNumber(const QString& number, const QString& text);
  void OpenDraft(const TSMSDraftItem& draft);

  QStringList PhoneNumbers() const;
  QList<TPhoneButton*> PhoneButtons() const { return m_buttons; }
  int64_t DraftID() const { return m_draftID; }
  TLimitLengthDemo* Memo() const;

  void btnAddPhoneClick();
  void btnSelectUserClick();
  void btnSendClick();
  void lblSaveDraftClick();
  void RemovePhoneButton(TPhoneButton* button);
  void LayoutPhoneButtons();

  QLabel* lblPhoneNumber;
  QLineEdit* edtPhoneNumber;
  QPushButton* btnAddPhone;
  QPushButton* btnSelectUser;
  QFrame* pnlUserList;
  QScrollArea* sbxUsers;
  QLabel* lblNumberCount;
  TSMSComposeBox* composeBox;
  QLabel* lblSaveDraft;
  QPushButton* btnSend;
  QMenu* ppUsers;
  QAction* pmUserRemove;

  QUARV_PUBLISHED_TEXT(ResSelectSMSDstUsers, QStringLiteral("选择收件人"));
  QUARV_PUBLISHED_TEXT(ResDstUsersCannotBeEmpty, QStringLiteral("请输入收信人。"));
  QUARV_PUBLISHED_TEXT(ResSaveDraftOk, QStringLiteral("保存草稿成功。"));
  QUARV_PUBLISHED_TEXT(ResPhonesCountFmt, QStringLiteral("号码数量：%d"));

 Q_SIGNALS:
  // After each stored record: the SMS, its conversation, a draft.
  void AfterSaveSMSRecord(const TBaseRecord& record);
  // A draft deleted because it was sent.
  void AfterDeleteDraft(int64_t draftId);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TPhoneButton* AddPhoneButton(TUser* user, const QString& number);
  void ClearPhoneButtons();
  void ShowUserMenu(TPhoneButton* button, const QPoint& globalPos);
  void PlaceDraftLink();

  QList<TPhoneButton*> m_buttons;
  TPhoneButton* m_menuButton = nullptr;
  int64_t m_draftID = 0;
};

}  // namespace quarv
