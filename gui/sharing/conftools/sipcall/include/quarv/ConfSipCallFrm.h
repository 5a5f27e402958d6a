#pragma once

// The call-out window of a conference: numbers typed on the dial pad (or
// picked from contacts and the call-out history) are called into the
// current conference by the server; each row follows its call (ringing,
// failed) and leaves the list when the endpoint joins. A row's rightmost
// cell removes an idle number or hangs a ringing call up; hang-up-all ends
// every call the server has reported ringing. While calls ring, closing
// only hides the window, which keeps following them; the title bar's
// action shows it again. Calls to telephones reach the conference service
// only: this client dials nothing itself.
//
// Where each row's action cell was drawn, and whether the mouse went down
// on it, is this window's own state, filled while it paints.
//
// Keyboard: Enter in the number box adds the number as "+" does; Delete on
// a selected row does what its action cell does.
//
// GUI thread only.

#include <QHash>
#include <QRect>
#include <QStringList>

#include "quarv/BaseFrm.h"
#include "quarv/PublishedText.h"
#include "quarv/SipPhoneList.h"

class QLabel;
class QModelIndex;
class QPainter;
class QRadioButton;
class QStyleOptionViewItem;
class QToolButton;

namespace quarv {

class TConfSipCallEdit;
class TImServerDisconnectedMsg;
class TSipInviteSipH323ResultMsg;
class TTntListViewFix;
class TUIConfMainFormDestroyedMsg;
class TUIIMUserBaseInfoChangedMsg;
class TMvsPanel;

class TConfSipCallForm : public TBaseForm {
  Q_OBJECT
  // What the GUI probe reports: "<row text>|<status text>" per row.
  Q_CLASSINFO("ProbeProperties", "Phones")
  Q_PROPERTY(QStringList Phones READ Phones)

 public:
  static constexpr int kClientWidth = 380;
  static constexpr int kClientHeight = 440;
  static constexpr int kActionCellWidth = 28;
  static constexpr int kNameColumnWidth = 180;
  static constexpr int kMaxPhoneNumber = 50;
  static constexpr int kMaxDisplayName = 30;

  explicit TConfSipCallForm(QWidget* owner = nullptr);
  ~TConfSipCallForm() override;

  // The open or hidden window brought forward, else a new one owned by the
  // owner's window, centred on the screen.
  static TConfSipCallForm* ShowForm(QWidget* owner);

  void Translate() override;

  TSipPhoneList& PhoneList() { return m_phones; }
  bool CallsStarted() const { return m_callsStarted; }
  QStringList Phones() const;
  // "SIP: name(number)", "H323:number", ...
  static QString RowText(const TSipPhone& phone);
  QString StatusText(const TSipPhone& phone) const;
  // Where the row's action cell was last painted (empty: not painted or none).
  QRect ActionCell(const TSipPhone* phone) const { return m_actionCells.value(phone); }

  void btnAddClick();
  void btnStartCallClick();
  void btnStopCallClick();
  // Numbers picked from contacts and the history join the list.
  void btnContactsClick();
  void SetDialPadShown(bool shown);
  bool DialPadShown() const;
  // Types a dial-pad key's character into the number box.
  void DialKey(const QString& key);
  // The action of a row's cell: removes an idle phone, hangs a calling one up.
  void DoRowAction(TSipPhone* phone);
  void RefreshList();

  QUARV_PUBLISHED_TEXT(ResStatusIdle, QStringLiteral("等待呼叫"));
  QUARV_PUBLISHED_TEXT(ResStatusCalling, QStringLiteral("正在呼叫......"));
  QUARV_PUBLISHED_TEXT(ResStatusSuccess, QStringLiteral("呼叫成功"));
  QUARV_PUBLISHED_TEXT(ResStatusFailure, QStringLiteral("呼叫失败"));
  QUARV_PUBLISHED_TEXT(ResPhoneNumberCannotBeBlank, QStringLiteral("电话号码不能为空。"));
  QUARV_PUBLISHED_TEXT(ResPhoneNumberExists, QStringLiteral("电话号码已经存在。"));
  QUARV_PUBLISHED_TEXT(ResNeedPhoneNumberToCall, QStringLiteral("请输入要呼叫的电话号码。"));
  QUARV_PUBLISHED_TEXT(ResConfirmHangUpAll, QStringLiteral("您确定要挂断所有电话呼叫吗？"));
  QUARV_PUBLISHED_TEXT(ResDeleteBtnHint, QStringLiteral("删除"));
  QUARV_PUBLISHED_TEXT(ResHangUpBtnHint, QStringLiteral("挂断"));

  TTntListViewFix* lvPhones = nullptr;
  QWidget* pnlDial = nullptr;
  QToolButton* btnNumbers[10] = {};
  QToolButton* btnNumberStar = nullptr;
  QToolButton* btnNumberSharp = nullptr;
  QToolButton* btnDivider = nullptr;
  QToolButton* btnAdd = nullptr;
  QToolButton* btnBackSpace = nullptr;
  QLabel* lblPhoneNumber = nullptr;
  TConfSipCallEdit* edtPhoneNumber = nullptr;
  QLabel* lblDisplayName = nullptr;
  TConfSipCallEdit* edtDisplayName = nullptr;
  QRadioButton* rbSIP = nullptr;
  QRadioButton* rbH323 = nullptr;
  QWidget* pnlBottom = nullptr;
  QToolButton* btnDialPanel = nullptr;
  QToolButton* btnStartCall = nullptr;
  QToolButton* btnContacts = nullptr;
  QToolButton* btnStopCall = nullptr;

 protected:
  void DoClose(TCloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Adds the typed number; with loud, a refusal is shown.
  bool AddTypedNumber(bool loud);
  void AppendPhone(std::unique_ptr<TSipPhone> phone);
  void HangUp(const TSipPhone& phone);
  void CloseWhenNoneCalling();
  void PlayKeySound();
  void DrawItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);
  TSipPhone* PhoneAt(const QPoint& viewportPos) const;
  int64_t ConfId() const;
  void OnInviteResult(TSipInviteSipH323ResultMsg& msg);
  void OnConfMainFormDestroyed(TUIConfMainFormDestroyedMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
  void OnServerDisconnected(TImServerDisconnectedMsg& msg);

  TSipPhoneList m_phones;
  bool m_callsStarted = false;
  // The view's hit state: each row's painted action cell and the press on it.
  QHash<const TSipPhone*, QRect> m_actionCells;
  bool m_mouseDownOnAction = false;
  const TSipPhone* m_mouseDownPhone = nullptr;
};

}  // namespace quarv
