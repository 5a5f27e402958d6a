#pragma once

// The phone: a dial pad with its number box, the three call lists
// (dialled, answered, missed) kept in the user database, and the call view
// with the other party, the state, the duration, and the speaker's and
// microphone's volume and mute. Calls are voice calls through the SIP
// requests; the SIP events move the call between idle, calling or ringing,
// and talking, always through SetState. Hanging up waits at most
// kHangUpLimitMs for the end of the call, then ends it itself: nothing in
// the system may ever answer. There is at most one phone window.
//
// Keyboard: digits, "*", "#" and Backspace typed anywhere go to the number
// box; Enter calls or answers; Esc closes (asking during a call); the tab
// buttons and the bottom bar are in Tab order; the lists move with the
// arrow keys, Enter dials the chosen entry and the menu key opens its menu.
//
// GUI thread only.

#include <QString>
#include <QStringList>
#include <vector>

#include "quarv/BaseFrm.h"
#include "quarv/PublishedText.h"

class QLabel;
class QLineEdit;
class QMenu;
class QStackedLayout;
class QToolButton;

namespace quarv {

class TGroupUserDeletedMsg;
class TGuiTimer;
class TImCreatePhoneFriendResultMsg;
class TImServerDisconnectedMsg;
class TPhone;
class TPhoneListBox;
class TSipCurrentLevelMsg;
class TSipImChatAcceptedMsg;
class TSipImChatClosedMsg;
class TSipImChatFailureMsg;
class TSipImChatInviteMsg;
class TSipMicMaxVolumeReportMsg;
class TSipMicMuteChangedMsg;
class TSipSpkMaxVolumeReportMsg;
class TSipSpkMuteChangedMsg;
class TUIIMUserBaseInfoChangedMsg;
class TUser;
class TVolumeTrackBar;

class TPhoneMainForm : public TBaseForm {
  Q_OBJECT
  Q_CLASSINFO("ProbeProperties", "State,CallURI,CallName,StateText,ShownList,DialedNumbers")
  Q_PROPERTY(int State READ StateValue)
  Q_PROPERTY(QString CallURI READ CallURI)
  Q_PROPERTY(QString CallName READ CallName)
  Q_PROPERTY(QString StateText READ StateText)
  Q_PROPERTY(int ShownList READ ShownList)
  Q_PROPERTY(QStringList DialedNumbers READ DialedNumbers)

 public:
  static constexpr int kClientWidth = 300;
  static constexpr int kClientHeight = 570;
  static constexpr int kMaxNumberLength = 30;
  // How long a hang-up waits for the end of the call before ending it here.
  static constexpr int kHangUpLimitMs = 5000;
  // The duration label's tick.
  static constexpr int kDurationTickMs = 1000;
  static constexpr int kKeyWidth = 80;
  static constexpr int kKeyHeight = 36;
  static constexpr int kPadHeight = 212;
  static constexpr int kBarHeight = 40;
  enum class TCallState { Idle = 0, Calling = 1, Talking = 2 };
  enum TList { kDialedList = 0, kAnsweredList = 1, kMissedList = 2 };

  explicit TPhoneMainForm(QWidget* owner = nullptr);
  ~TPhoneMainForm() override;

  QUARV_PUBLISHED_TEXT(ResPhoneNumberCannotBeEmpty, QStringLiteral("请输入对方的电话号码。"));
  QUARV_PUBLISHED_TEXT(ResStartCall, QStringLiteral("呼叫"));
  QUARV_PUBLISHED_TEXT(ResAcceptCall, QStringLiteral("接听"));
  QUARV_PUBLISHED_TEXT(ResRecvIncomingCall, QStringLiteral("收到呼叫"));
  QUARV_PUBLISHED_TEXT(ResCallStateStarting, QStringLiteral("正在呼叫..."));
  QUARV_PUBLISHED_TEXT(ResCallStateChating, QStringLiteral("正在通话"));
  QUARV_PUBLISHED_TEXT(ResConfirmCloseForm, QStringLiteral("正在通话中，确定要退出吗？"));
  QUARV_PUBLISHED_TEXT(ResCallInterrupted, QStringLiteral("网络故障，通话中断。"));

  // The open phone window or a new one, shown and activated; the number,
  // when given and no call runs, is called at once.
  static TPhoneMainForm* ShowAndCall(TUser* user, const QString& number);

  void Translate() override;

  // The dialler's own mobile rule: all digits, 11 beginning "13", "15" or
  // "18", or 12 beginning "013", "015" or "018".
  static bool IsDialerMobileNumber(const QString& number);
  // The dial pad's key columns' left edges for a pad and key width.
  static std::vector<int> DialPadColumns(int padWidth, int keyWidth);

  // The user the number belongs to (the bound contact first, then my
  // friend groups, then the public groups) and its display name.
  TUser* ResolveNumber(const QString& number, QString& name) const;

  void Dial(const QString& number);
  void OnSipInvite(TSipImChatInviteMsg& msg);
  void btnCallClick();
  void btnCloseChatClick();
  void ReloadCallLists();
  void SendSMSToNumber(const QString& number);
  void AddPhoneContact(const QString& number, const QString& name);
  // The list menu for the list's selected entry (or none), as it pops up.
  QMenu* ListMenu(TPhoneListBox* list);
  void ShowList(int list);

  TCallState State() const { return m_state; }
  int StateValue() const { return static_cast<int>(m_state); }
  bool Incoming() const { return m_incoming; }
  bool HangingUp() const { return m_hangingUp; }
  bool Ringing() const { return m_ringing; }
  bool MicMuted() const { return m_micMuted; }
  bool SpeakerMuted() const { return m_speakerMuted; }
  QString CallURI() const { return m_callURI; }
  QString CallName() const { return m_callName; }
  int64_t CallHistoryID() const { return m_callHistoryID; }
  QString StateText() const;
  int ShownList() const { return m_shownList; }
  QStringList DialedNumbers() const;
  TPhoneListBox* List(int list) const;
  bool DialPadShown() const { return m_dialPadShown; }

  QWidget* pnlTabs = nullptr;
  QToolButton* btnShowDialed = nullptr;
  QToolButton* btnShowRecved = nullptr;
  QToolButton* btnShowMissed = nullptr;
  QWidget* pnlListBoxes = nullptr;
  TPhoneListBox* DialedList = nullptr;
  TPhoneListBox* AnsweredList = nullptr;
  TPhoneListBox* MissedList = nullptr;
  QWidget* pnlDial = nullptr;
  QToolButton* btnNumbers[12] = {};  // 1 to 9, "*", 0, "#"
  QToolButton* btnBkSp = nullptr;
  QLineEdit* edtNumber = nullptr;
  QWidget* pnlCalling = nullptr;
  QLabel* imgCallingAvatar = nullptr;
  QLabel* lblCallingName = nullptr;
  QLabel* lblCallingNumber = nullptr;
  QLabel* lblCallingState = nullptr;
  QLabel* lblCallingTime = nullptr;
  QToolButton* btnSpkVolume = nullptr;
  QToolButton* btnMicVolume = nullptr;
  TVolumeTrackBar* trbSpkVolume = nullptr;
  TVolumeTrackBar* trbMicVolume = nullptr;
  QWidget* pnlBottom = nullptr;
  QToolButton* btnDialPanel = nullptr;
  QToolButton* btnContacts = nullptr;
  QToolButton* btnCall = nullptr;
  QToolButton* btnSendSMS = nullptr;
  QToolButton* btnAddFriend = nullptr;
  QToolButton* btnCloseChat = nullptr;
  TGuiTimer* tmCalling = nullptr;
  TGuiTimer* tmHangUp = nullptr;
  QMenu* ppDialed = nullptr;
  QAction* acPhoneDial = nullptr;
  QAction* acSendSms = nullptr;
  QAction* acCreatePhoneFriend = nullptr;
  QAction* acUpdatePhoneFriend = nullptr;
  QAction* acPhoneDelete = nullptr;
  QAction* acPhoneClear = nullptr;

 protected:
  void DoClose(TCloseAction& action) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetState(TCallState state);
  int64_t NowMs() const;
  int SecondsSinceTick() const;
  void BuildTabs();
  void BuildDialPad();
  void BuildCallView();
  void BuildBottomBar();
  void BuildMenu();
  void LayoutDialPad();
  void SetDialPadShown(bool shown);
  void ShowCallView(const QString& stateText);
  void ResetToIdle();
  void EndCall();
  void Answer();
  void UpdateNumberButtons();
  void UpdateVolumeControls();
  void ResetMutes();
  void TypeIntoNumber(const QString& text, int key);
  void NumberTyped(const QString& text);
  void StopRing();
  void PlayRing();
  TPhone* SelectedPhone(TPhoneListBox* list) const;
  bool IsFriendOrMe(const QString& number) const;
  void ResolveNames();
  void acUpdatePhoneFriendExecute(TPhone* phone);

  void OnAccepted(TSipImChatAcceptedMsg& msg);
  void OnFailure(TSipImChatFailureMsg& msg);
  void OnClosed(TSipImChatClosedMsg& msg);
  void OnMicVolume(TSipMicMaxVolumeReportMsg& msg);
  void OnSpkVolume(TSipSpkMaxVolumeReportMsg& msg);
  void OnMicMute(TSipMicMuteChangedMsg& msg);
  void OnSpkMute(TSipSpkMuteChangedMsg& msg);
  void OnLevel(TSipCurrentLevelMsg& msg);
  void OnServerDisconnected(TImServerDisconnectedMsg& msg);
  void OnPhoneFriendCreated(TImCreatePhoneFriendResultMsg& msg);
  void OnGroupUserDeleted(TGroupUserDeletedMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);

  TCallState m_state = TCallState::Idle;
  bool m_incoming = false;
  QString m_callURI;
  QString m_callName;
  int64_t m_callHistoryID = 0;
  int64_t m_callTick = 0;
  bool m_micMuted = false;
  bool m_speakerMuted = false;
  bool m_ringing = false;
  bool m_hangingUp = false;
  bool m_dialPadShown = true;
  bool m_rightWithdrawn = false;
  int m_shownList = kDialedList;
  // By id: a user may go while the window stays.
  int64_t m_boundContactId = 0;
  QStackedLayout* m_lists = nullptr;
  QStackedLayout* m_views = nullptr;
};

}  // namespace quarv
