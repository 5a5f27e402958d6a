#pragma once

// TAddFriendForm: the one dialog through which the user asks another user
// to become a friend, answers that user's friend request, or changes an
// existing friend's memo name and friend group. A small wizard of three
// panels: add (memo name, friend group, verification message), answer
// (accept or refuse a request) and finish (the outcome, learnt from the
// server's events on the GUI bus). One dialog per other user, none for me;
// it frees itself when closed.
//
// Requests go through the command senders; no panel waits for an answer.
// Before a request or an acceptance goes out, the user leaves my blocked
// list; the settings are saved only when that list changed.
//
// GUI thread only.

#include <QLabel>
#include <QString>
#include <cstdint>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

class QComboBox;
class QLineEdit;
class QRadioButton;
class QStackedLayout;
class QToolButton;

namespace quarv {

class TGroupAddedMsg;
class TGroupDestroyedMsg;
class TGroupUserAddedMsg;
class TGroupUserInviteAcceptedMsg;
class TGroupUserInviteMsg;
class TGroupUserInviteRefusedMsg;
class TLimitLengthDemo;
class TLinkLabel;
class TQMsg;
class TUIAddFriendReminderMsg;
class TUser;

class TAddFriendForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kWidth = 464;
  static constexpr int kHeight = 336;
  static constexpr int kMaxMemoNameLength = 30;
  static constexpr int kMaxValidLength = 50;
  static constexpr int kMaxAdditInfoLength = 100;
  static constexpr int kMaxReasonLength = 50;
  static constexpr int kMaxGroupNameLength = 30;

  enum class TPanel { Add, Answer, Finish };
  // What the finish panel reports.
  enum class TOutcome {
    None,
    RequestSent,             // the request went to a user who allows anyone
    RequestSentWaitConfirm,  // the request waits for the other side
    RefusedByOther,          // refused, or the other side refuses everyone
    NowFriends,              // we are friends now
    AcceptedByOther,         // the other side accepted my request
    RefusedByMe              // I refused the other side's request
  };

  // The user is fixed for the dialog's life (users live in the registry).
  TAddFriendForm(QWidget* owner, TPanel startPanel, TUser* user);
  ~TAddFriendForm() override;

  // Nothing for me or no user; an open dialog for the user is brought
  // forward; else a new one (owned by the application) on the add panel.
  static void ShowAddFriend(TUser* user);
  // The open dialog of the user id; null when none.
  static TAddFriendForm* FindAddFriendForm(int64_t userId);
  // Finds or creates the user's dialog, hands it a friend event (a request
  // turns it into the answer panel; an acceptance, refusal or new friend
  // into the finish panel), shows and activates it. Null for me or no user.
  static TAddFriendForm* HandEvent(TUser* user, TQMsg& event);

  void Translate() override;

  TUser* User() const { return m_user; }
  TPanel Panel() const { return m_panel; }
  TOutcome Outcome() const { return m_outcome; }
  bool PendingRequest() const { return m_pendingRequest; }
  // The friend group chosen in cbxGroup; 0 when none.
  int64_t ChosenGroupId() const;

  // A friend event of the bus or handed in by another window; events of
  // other group types or about other users change nothing.
  void HandleEvent(TQMsg& event);

  void btnOkClicked();
  void btnCancelClicked();
  // The new-group input box; the group joins cbxGroup when the server reports it.
  void lblNewGroupClick();

  // Left column.
  QWidget* pnlAvatar;
  QToolButton* btnAvatar;
  QLabel* pbNickname;
  QLabel* lblSex;
  QLabel* lblAge;
  // The add panel.
  QWidget* pnlBeforeAdd;
  QLabel* lblMemoName;
  QLineEdit* edtMemoName;
  QLabel* lblGroup;
  QComboBox* cbxGroup;
  TLinkLabel* lblNewGroup;
  QLabel* lblValid;
  TLimitLengthDemo* memValid;
  QLabel* lblWaiting;
  QWidget* pnlAlready;
  QLabel* imgAlreadyFriend;
  QLabel* lblAlreadyFriend;
  // The answer panel.
  QWidget* pnlBeforeAccept;
  QLabel* lblAdditInfo;
  TLimitLengthDemo* memAdditInfo;
  QRadioButton* rbAccept;
  QRadioButton* rbRefuse;
  QLineEdit* edtReason;
  // The finish panel.
  QWidget* pnlFinish;
  QLabel* imgOk;
  QLabel* imgRefuse;
  QLabel* lblFinishPrompt;

  QUARV_PUBLISHED_TEXT(ResAddFriendFmt, QStringLiteral("%s - 添加好友"));
  QUARV_PUBLISHED_TEXT(ResAddFriendRequestSendOk, QStringLiteral("您的好友添加请求已经发送成功。"));
  QUARV_PUBLISHED_TEXT(ResAddFriendRequestSendOkWaitConfirm,
                       QStringLiteral("您的好友添加请求已经发送成功，正在等待对方确认。"));
  QUARV_PUBLISHED_TEXT(ResAgeFmt, QStringLiteral("年龄: %s"));
  QUARV_PUBLISHED_TEXT(ResAgreeAddFriendRequst, QStringLiteral("对方同意了您的好友添加请求。"));
  QUARV_PUBLISHED_TEXT(ResAlreadyFriendCannotRepeatAddFmt,
                       QStringLiteral("%s 已经是您的好友，不能重复添加。"));
  QUARV_PUBLISHED_TEXT(ResAlreadyFriendFmt, QStringLiteral("您已经和 %s 成为好友。"));
  QUARV_PUBLISHED_TEXT(ResAlreadyRefuseAdddFriendRequestFmt,
                       QStringLiteral("您已经拒绝了 %s 加您为好友的请求。"));
  QUARV_PUBLISHED_TEXT(ResMemoNamePlaceText, QStringLiteral("选填"));
  QUARV_PUBLISHED_TEXT(ResModifyGroup, QStringLiteral("您可以修改分组:"));
  QUARV_PUBLISHED_TEXT(ResReasonPlaceText, QStringLiteral("拒绝理由"));
  QUARV_PUBLISHED_TEXT(ResRefuseAddFriendRequest, QStringLiteral("对方拒绝了您的添加好友请求。"));
  QUARV_PUBLISHED_TEXT(ResRefuseReasonFmt, QStringLiteral("拒绝理由：%s"));
  QUARV_PUBLISHED_TEXT(ResSexFmt, QStringLiteral("性别: %s"));
  QUARV_PUBLISHED_TEXT(ResStartSessoin, QStringLiteral("发起会话"));
  QUARV_PUBLISHED_TEXT(ResYourCanModifyRemarkName, QStringLiteral("您可以修改备注姓名:"));

 protected:
  void DoClose(TCloseAction& action) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The captions the two buttons take in the panels.
  enum class TOkCaption { Next, Finished };
  enum class TCancelCaption { Cancel, Ok, Close, Finished, StartSession };

  void BuildLeftColumn();
  void BuildAddPanel();
  void BuildAnswerPanel();
  void BuildFinishPanel();
  void Subscribe();

  void ShowPanel(TPanel panel);
  void FillGroups();
  void SelectGroup(int64_t groupId);
  // Name, avatar, sex and age as the user's privacy lets me see them.
  void FillLabels();
  // Every text that depends on the state, in the language in force.
  void RefreshTexts();
  void SetButtonState(TOkCaption ok, bool okShown, bool okEnabled, TCancelCaption cancel);
  void Finish(TOutcome outcome, const QString& reason = QString());
  void AddOrAnswer();
  void ApplyFriendChanges();
  // Takes the user's id out of my blocked list; saves the settings when it was there.
  void RemoveFromBlockedList();
  void PlaySystemSound();
  bool IsThisUser(const QString& userXml) const;
  QString DisplayName() const;

  void OnGroupAdded(TGroupAddedMsg& msg);
  void OnGroupDestroyed(TGroupDestroyedMsg& msg);
  void OnUserInvite(TGroupUserInviteMsg& msg);
  void OnInviteAccepted(TGroupUserInviteAcceptedMsg& msg);
  void OnInviteRefused(TGroupUserInviteRefusedMsg& msg);
  void OnUserAdded(TGroupUserAddedMsg& msg);
  void OnAddFriendReminder(TUIAddFriendReminderMsg& msg);

  TUser* m_user;
  TPanel m_panel = TPanel::Add;
  TOutcome m_outcome = TOutcome::None;
  QString m_refuseReason;
  bool m_pendingRequest = false;
  // The user was my friend when the dialog was made: memo name and group only.
  bool m_friendMode = false;
  // The memo name the box showed a friend at first.
  QString m_shownMemoName;
  TOkCaption m_okCaption = TOkCaption::Next;
  TCancelCaption m_cancelCaption = TCancelCaption::Cancel;
  bool m_closing = false;
  QStackedLayout* m_panels = nullptr;
};

}  // namespace quarv
