#pragma once

// The card shown beside a contact list while the pointer rests on a user's
// avatar. At most one card exists; the lists open it from their mouse moves
// and close it on any press.
//
// The card checks the pointer every 800 ms (on the services object's
// clock): it stays while the pointer is on the hovered avatar in the host
// window or on the card itself, and closes otherwise, so it goes at most
// 800 ms after the pointer left both. It never takes the keyboard focus.
//
// GUI thread only.

#include <QPointer>
#include <QRect>
#include <QUrl>

#include "quarv/BaseFrm.h"
#include "quarv/PublishedText.h"

class QLabel;
class QToolButton;

namespace quarv {

class TGuiTimer;
class TImUserDestroyedMsg;
class TMvsPanel;
class TUIIMUserBaseInfoChangedMsg;
class TUser;

class TUserCardPopupForm : public TBaseForm {
  Q_OBJECT

 public:
  static constexpr int kWidth = 388;
  static constexpr int kHeight = 217;
  // How far the card overlaps the list it stands beside.
  static constexpr int kOverlap = 8;
  static constexpr int kCheckIntervalMs = 800;

  // Opens the card for the user, or moves the open one to him (owner: the
  // list; host: the window under the pointer; avatarRect in the owner's
  // client coordinates).
  static void ShowCard(TUser* user, QWidget* owner, QWidget* host, const QRect& avatarRect);
  // Frees the open card, if any.
  static void CloseCard();
  // The open card's window, or null.
  static QWidget* Card();

  // Where the card goes: on the left of the owner's window, overlapping it
  // by 8 pixels, or on its right when that passes the monitor's left edge;
  // at the avatar's top, kept inside the work area vertically.
  static QPoint CardPosition(const QRect& ownerWindow, const QRect& avatarOnScreen, const QRect& monitor,
                             const QRect& workArea, const QSize& cardSize);
  // The address a home page opens: http or https only; a text without a
  // scheme gets "http://". Empty (invalid) when refused.
  static QUrl HomepageUrl(const QString& homepage);
  // The percent-encoded address for a mail link; empty when refused (a "?"
  // or a control character would let the text add headers or a body).
  static QString MailAddress(const QString& email);

  TUser* User() const { return m_user; }

  TMvsPanel* pnlUserCard = nullptr;
  QToolButton* btnAvatar = nullptr;
  QLabel* pbNickname = nullptr;
  QLabel* lblCompany = nullptr;
  QLabel* lblSign = nullptr;
  QLabel* lblAddress = nullptr;
  QLabel* lblHomepage = nullptr;
  QLabel* lblEmail = nullptr;
  QLabel* lblJob = nullptr;
  QLabel* lblTelephone = nullptr;
  QToolButton* btnSipCallTelephone = nullptr;
  QLabel* lblMobile = nullptr;
  QToolButton* btnSMSSendText = nullptr;
  QToolButton* btnSipCallMobile = nullptr;
  QLabel* lblFax = nullptr;
  QLabel* imgBarCode = nullptr;

  QUARV_PUBLISHED_TEXT(ResAddressFmt, QStringLiteral("地址：%s"));
  QUARV_PUBLISHED_TEXT(ResEmailFmt, QStringLiteral("邮箱：%s"));
  QUARV_PUBLISHED_TEXT(ResFaxFmt, QStringLiteral("传真：%s"));
  QUARV_PUBLISHED_TEXT(ResHomepageFmt, QStringLiteral("网址：%s"));
  QUARV_PUBLISHED_TEXT(ResJobFmt, QStringLiteral("职务：%s"));
  QUARV_PUBLISHED_TEXT(ResMobileFmt, QStringLiteral("手机：%s"));
  QUARV_PUBLISHED_TEXT(ResTelephoneFmt, QStringLiteral("电话：%s"));

  void Translate() override;
  void LoadUser(TUser* user);
  void UpdateButtons();
  // One tick of the pointer check (public for the tests' clock).
  void CheckPointer();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 public:
  // Use ShowCard: the card is one per process.
  explicit TUserCardPopupForm(QWidget* owner = nullptr);
  ~TUserCardPopupForm() override;

 private:
  // Hides the card and frees it once the event loop runs again.
  void Dismiss();
  void ApplyRoundedShape();
  void PaintAvatar();
  void PaintNickname();
  void SetLinkLabel(QLabel* label, const QString& format, const QString& value);
  void OnUserDestroyed(TImUserDestroyedMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
  void SendSMS();
  void Call(bool mobile);
  void OpenHomepage();
  void OpenEmail();

  TUser* m_user = nullptr;
  QPointer<QWidget> m_host;
  QRect m_hoverRect;
  TGuiTimer* tmCheck = nullptr;
};

}  // namespace quarv
