/*
 * Shows a small card with a user's details beside the window that owns the hovered avatar.
 * ShowCard creates or reuses the one card, loads the user, places it and starts tmCheck; from then
 * on CheckPointer closes it once the pointer is on neither the card nor the avatar. LoadUser fills
 * the labels, QR code, buttons and avatar, and runs again when the form is translated or the
 * user's data change. Two bus messages keep the card in step with its user: one dismisses it when
 * the user is destroyed, the other reloads it.
 */
#include "quarv/UserCardPopupFrm.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>

#include "quarv/FadexUser.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/IconsForm.h"
#include "quarv/ImMsgs.h"
#include "quarv/MovableCtrls.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/SkinHooks.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The one card of the process.
QPointer<TUserCardPopupForm> s_userCard;

// Link labels: the link colour RGB (1, 146, 215).
const QColor kCardLinkColor(1, 146, 215);
// The avatar's margin inside its button, and the room kept at a label's right.
constexpr int kCardAvatarMargin = 5;
constexpr int kCardLabelRightRoom = 4;
// The button pictures' side.
constexpr int kCardButtonPicture = 18;

bool CardHasControlCharacter(const QString& text) {
  for (const QChar c : text)
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) return true;
  return false;
}

QLabel* CardLabel(QWidget* parent, const char* name, const QRect& geometry) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(geometry);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QToolButton* CardButton(QWidget* parent, const char* name, const QRect& geometry) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setIconSize(QSize(kCardButtonPicture, kCardButtonPicture));
  // Hidden until UpdateButtons finds both the permission and a number to use.
  button->hide();
  skinseam::Attach(button, QStringLiteral("TOOLBUTTON"));
  return button;
}

// The normal (left) half of an action button's picture.
QIcon CardButtonIcon(TDestObjectButton button) {
  const TQuarvBitmapList& pictures = IconsForm().GetDestObjectButtons();
  const int index = static_cast<int>(button);
  if (index >= pictures.GetCount() || pictures.GetItem(index) == nullptr) return {};
  const QImage& image = pictures.GetItem(index)->GetGPImage();
  return QIcon(QPixmap::fromImage(image.copy(0, 0, image.width() / 2, image.height())));
}

QString CardValueOrDash(const QString& value) { return value.isEmpty() ? QStringLiteral("-") : value; }

}  // namespace

// ---- rules ----

QPoint TUserCardPopupForm::CardPosition(const QRect& ownerWindow, const QRect& avatarOnScreen,
                                        const QRect& monitor, const QRect& workArea, const QSize& cardSize) {
  // The card goes left of the owner window, overlapping it, and moves to the right side when that
  // would cross the monitor's left edge. With an overlap of 10, a card 300 wide and an owner from
  // 500 to 899, left is 210; with the owner starting at 100, -190 is refused and 890 is used.
  int left = ownerWindow.left() - cardSize.width() + kOverlap;
  if (left < monitor.left()) left = ownerWindow.right() + 1 - kOverlap;
  int top = avatarOnScreen.top();
  if (top < workArea.top()) top = workArea.top();
  // bottom() is the last pixel inside, so the first one outside is bottom() + 1. With that at
  // 1040, a card 220 high at top 900 would reach 1120 and moves up to 820. This test runs last, so
  // for a card higher than the work area the bottom edge wins over the top.
  if (top + cardSize.height() > workArea.bottom() + 1) top = workArea.bottom() + 1 - cardSize.height();
  return {left, top};
}

QUrl TUserCardPopupForm::HomepageUrl(const QString& homepage) {
  const QString text = homepage.trimmed();
  if (text.isEmpty() || CardHasControlCharacter(text)) return {};
  // A scheme, unless what follows the colon is a port ("host:8080/...").
  static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?!\\d)"));
  // The colon in host:8080/page is followed by a digit, so it ends no scheme and the http prefix
  // is added; a text starting with mailto: has a scheme, stays as it is and is refused below.
  const bool hasScheme = scheme.match(text).hasMatch();
  const QUrl url(hasScheme ? text : QStringLiteral("http://") + text, QUrl::TolerantMode);
  const QString name = url.scheme().toLower();
  // Only http and https with a host pass; callers see a refused text as an empty, invalid QUrl.
  if (!url.isValid() || (name != QLatin1String("http") && name != QLatin1String("https")) ||
      url.host().isEmpty())
    return {};
  return url;
}

QString TUserCardPopupForm::MailAddress(const QString& email) {
  const QString text = email.trimmed();
  // In a mailto link a question mark starts header fields such as subject or body, so an address
  // with one is refused instead of encoded.
  if (text.isEmpty() || text.contains(QLatin1Char('?')) || CardHasControlCharacter(text)) return {};
  // A space becomes %20 and & becomes %26, while @ is kept. The result is plain ASCII, so
  // fromLatin1 loses nothing.
  return QString::fromLatin1(QUrl::toPercentEncoding(text, "@"));
}

// ---- the one card ----

void TUserCardPopupForm::ShowCard(TUser* user, QWidget* owner, QWidget* host, const QRect& avatarRect) {
  if (user == nullptr || owner == nullptr) return;
  // Mouse moves over the same avatar end here, so the open card is neither reloaded nor moved.
  if (s_userCard != nullptr && s_userCard->m_user == user) return;
  if (s_userCard == nullptr) s_userCard = CreateForm<TUserCardPopupForm>(nullptr);
  TUserCardPopupForm* card = s_userCard;
  card->m_host = host;
  card->LoadUser(user);
  // A scrolled list's client area is its viewport.
  const auto* scrollArea = qobject_cast<QAbstractScrollArea*>(owner);
  const QWidget* client = scrollArea != nullptr ? scrollArea->viewport() : owner;
  // Kept in screen coordinates because CheckPointer compares it with the cursor's screen position.
  card->m_hoverRect = QRect(client->mapToGlobal(avatarRect.topLeft()), avatarRect.size());
  QWidget* ownerWindow = owner->window();
  const QRect ownerRect = ownerWindow->frameGeometry();
  QScreen* screen = TQuarvVclfn::MonitorOf(owner);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect monitor = screen != nullptr ? screen->geometry() : ownerRect;
  const QRect workArea = screen != nullptr ? screen->availableGeometry() : ownerRect;
  card->move(CardPosition(ownerRect, card->m_hoverRect, monitor, workArea, card->size()));
  card->ApplyRoundedShape();
  card->show();
  card->PaintAvatar();
  card->PaintNickname();
  card->tmCheck->Start();
}

// Deleting the card clears the QPointer by itself, and deleting null does nothing, so this may be
// called with no card open.
void TUserCardPopupForm::CloseCard() { delete s_userCard.data(); }

QWidget* TUserCardPopupForm::Card() { return s_userCard.data(); }

// ---- the form ----

TUserCardPopupForm::TUserCardPopupForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("UserCardPopupForm"));
  SetBorderStyle(bsNone);
  SetExtraWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(kWidth, kHeight);
  setWindowTitle(QStringLiteral("名片"));

  pnlUserCard = new TMvsPanel(this);
  pnlUserCard->setObjectName(QStringLiteral("pnlUserCard"));
  pnlUserCard->setGeometry(0, 0, kWidth, kHeight);
  skinseam::Attach(pnlUserCard, QStringLiteral("FORM"));

  btnAvatar = new QToolButton(pnlUserCard);
  btnAvatar->setObjectName(QStringLiteral("btnAvatar"));
  btnAvatar->setGeometry(8, 10, 94, 94);
  btnAvatar->setAutoRaise(true);
  btnAvatar->setFocusPolicy(Qt::NoFocus);
  btnAvatar->setIconSize(QSize(94 - 2 * kCardAvatarMargin, 94 - 2 * kCardAvatarMargin));
  skinseam::Attach(btnAvatar, QStringLiteral("CHECKBOX"));
  pbNickname = CardLabel(pnlUserCard, "pbNickname", QRect(5, 121, 100, 88));
  pbNickname->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  lblCompany = CardLabel(pnlUserCard, "lblCompany", QRect(110, 10, 270, 18));
  QFont bold = lblCompany->font();
  bold.setBold(true);
  lblCompany->setFont(bold);
  lblSign = CardLabel(pnlUserCard, "lblSign", QRect(110, 31, 270, 18));
  lblAddress = CardLabel(pnlUserCard, "lblAddress", QRect(110, 52, 270, 18));
  lblHomepage = CardLabel(pnlUserCard, "lblHomepage", QRect(110, 73, 270, 18));
  lblEmail = CardLabel(pnlUserCard, "lblEmail", QRect(110, 94, 270, 18));
  lblJob = CardLabel(pnlUserCard, "lblJob", QRect(110, 119, 162, 18));
  lblTelephone = CardLabel(pnlUserCard, "lblTelephone", QRect(110, 141, 135, 18));
  btnSipCallTelephone = CardButton(pnlUserCard, "btnSipCallTelephone", QRect(248, 138, 24, 24));
  lblMobile = CardLabel(pnlUserCard, "lblMobile", QRect(110, 167, 109, 18));
  btnSMSSendText = CardButton(pnlUserCard, "btnSMSSendText", QRect(222, 164, 24, 24));
  btnSipCallMobile = CardButton(pnlUserCard, "btnSipCallMobile", QRect(248, 164, 24, 24));
  lblFax = CardLabel(pnlUserCard, "lblFax", QRect(110, 190, 160, 18));
  imgBarCode = CardLabel(pnlUserCard, "imgBarCode", QRect(282, 113, 100, 100));
  imgBarCode->setScaledContents(true);

  btnSMSSendText->setIcon(CardButtonIcon(ubeSMS));
  btnSipCallMobile->setIcon(CardButtonIcon(ubePhone));
  btnSipCallTelephone->setIcon(CardButtonIcon(ubePhone));
  connect(btnSMSSendText, &QToolButton::clicked, this, &TUserCardPopupForm::SendSMS);
  connect(btnSipCallMobile, &QToolButton::clicked, this, [this] { Call(true); });
  connect(btnSipCallTelephone, &QToolButton::clicked, this, [this] { Call(false); });
  // A plain text QLabel has no click signal, so eventFilter watches these two for mouse releases.
  lblHomepage->installEventFilter(this);
  lblEmail->installEventFilter(this);

  tmCheck = new TGuiTimer(this);
  tmCheck->SetInterval(kCheckIntervalMs);
  connect(tmCheck, &TGuiTimer::Timeout, this, &TUserCardPopupForm::CheckPointer);

  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TImUserDestroyedMsg>(this, [this](TImUserDestroyedMsg& msg) { OnUserDestroyed(msg); });
  bus.AddListener<TUIIMUserBaseInfoChangedMsg>(
      this, [this](TUIIMUserBaseInfoChangedMsg& msg) { OnUserBaseInfoChanged(msg); });
}

TUserCardPopupForm::~TUserCardPopupForm() = default;

void TUserCardPopupForm::Translate() {
  btnSipCallTelephone->setToolTip(QStringLiteral("打电话"));
  btnSipCallMobile->setToolTip(QStringLiteral("打电话"));
  btnSMSSendText->setToolTip(QStringLiteral("发短信"));
  imgBarCode->setToolTip(QStringLiteral("扫一扫"));
  btnAvatar->setAccessibleName(QStringLiteral("头像"));
  imgBarCode->setAccessibleName(QStringLiteral("二维码"));
  // The base call comes between the tooltips and the accessible names, so the names copy whatever
  // tooltip it leaves.
  TBaseForm::Translate();
  btnSipCallTelephone->setAccessibleName(btnSipCallTelephone->toolTip());
  btnSipCallMobile->setAccessibleName(btnSipCallMobile->toolTip());
  btnSMSSendText->setAccessibleName(btnSMSSendText->toolTip());
  // The labels' texts are built from format strings, so they must be made again after a
  // translation. This also puts the user's name back as the avatar's accessible name.
  if (m_user != nullptr) LoadUser(m_user);
}

// Can be called again for the same or another user, since the labels, the QR code and the buttons
// are set anew. With null it only clears m_user and leaves the controls as they are.
void TUserCardPopupForm::LoadUser(TUser* user) {
  m_user = user;
  if (user == nullptr) return;
  const TUserBaseInfo& info = user->BaseInfo();
  const auto setText = [](QLabel* label, const QString& text) {
    label->setText(text);
    label->setToolTip(text);
  };
  setText(lblCompany, TPalvofn::GetUserPubGroupsText(user));
  setText(lblSign, info.Sign);
  setText(lblAddress, WideFormat(ResAddressFmt.Text(), CardValueOrDash(info.Address)));
  setText(lblJob, WideFormat(ResJobFmt.Text(), CardValueOrDash(info.Job)));
  setText(lblTelephone, WideFormat(ResTelephoneFmt.Text(), CardValueOrDash(info.Telephone)));
  setText(lblMobile, WideFormat(ResMobileFmt.Text(), CardValueOrDash(info.Mobile)));
  setText(lblFax, WideFormat(ResFaxFmt.Text(), CardValueOrDash(info.Fax)));
  SetLinkLabel(lblHomepage, ResHomepageFmt.Text(), info.Homepage);
  SetLinkLabel(lblEmail, ResEmailFmt.Text(), info.Email);

  TFadexUser payload;
  user->AssignToFadexUser(payload);
  QImage code;
  const int side = imgBarCode->width();
  // On failure the label is cleared, so that a reused card does not keep the former user's code.
  if (TPalvofn::DrawUserCardQRCode(payload, code, user->GetBigAvatar().GetGPImage(), side))
    imgBarCode->setPixmap(QPixmap::fromImage(code));
  else
    imgBarCode->clear();
  UpdateButtons();
  PaintAvatar();
  PaintNickname();
}

void TUserCardPopupForm::SetLinkLabel(QLabel* label, const QString& format, const QString& value) {
  const QString text = WideFormat(format, CardValueOrDash(value));
  label->setToolTip(text);
  // The skin's style sheet colours labels: the link colour goes there too.
  if (value.isEmpty()) {
    label->unsetCursor();
    label->setStyleSheet(QString());
  } else {
    label->setCursor(Qt::PointingHandCursor);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(kCardLinkColor.name()));
  }
  label->setProperty("linked", !value.isEmpty());
  // Sized to the text, cut 4 pixels before the card's right edge.
  const int room = width() - kCardLabelRightRoom - label->x();
  const QFontMetrics metrics(label->font());
  // A link label is made only as wide as its text because its whole area reacts to clicks and
  // shows the hand. With a room of 270, a text of 200 gives a label of 202; one of 300 gives 270
  // and is cut with an ellipsis.
  const int wanted = metrics.horizontalAdvance(text) + 2;
  label->resize(std::min(wanted, room), label->height());
  label->setText(wanted > room ? metrics.elidedText(text, Qt::ElideRight, room) : text);
}

void TUserCardPopupForm::UpdateButtons() {
  const TUser* me = WindowCtx().Me();
  // The permissions are those of Me(), not of the user on the card; each button also needs the
  // number it would use.
  const bool canSip = me != nullptr && me->PermissionInfo().CanSip;
  const bool canSMS = me != nullptr && me->PermissionInfo().CanSMS;
  const TUserBaseInfo* info = m_user != nullptr ? &m_user->BaseInfo() : nullptr;
  btnSipCallTelephone->setVisible(canSip && info != nullptr && !info->Telephone.isEmpty());
  btnSipCallMobile->setVisible(canSip && info != nullptr && !info->Mobile.isEmpty());
  btnSMSSendText->setVisible(canSMS && info != nullptr && !info->Mobile.isEmpty());
}

void TUserCardPopupForm::PaintAvatar() {
  if (m_user == nullptr) return;
  // The choice between the normal and the gray picture follows this program's own connection, not
  // the shown user's status.
  const QImage& picture =
      WindowCtx().IsOnline() ? m_user->GetBigAvatar().GetGPImage() : m_user->GetBigGrayAvatar().GetGPImage();
  QImage bitmap(btnAvatar->size(), QImage::Format_ARGB32_Premultiplied);
  bitmap.fill(Qt::transparent);
  TPalvofn::DrawAvatarOnBitmap(
      picture, bitmap, QMargins(kCardAvatarMargin, kCardAvatarMargin, kCardAvatarMargin, kCardAvatarMargin));
  // The bitmap already includes the margin: a 94 pixel button gets a picture area of 84 in the
  // middle. The icon size must grow to the full bitmap, or Qt would scale it down to the 84 set in
  // the constructor.
  btnAvatar->setIconSize(bitmap.size());
  btnAvatar->setIcon(QIcon(QPixmap::fromImage(bitmap)));
}

void TUserCardPopupForm::PaintNickname() {
  if (m_user == nullptr) return;
  QFont bold = font();
  bold.setBold(true);
  pbNickname->setFont(bold);
  const QString name = m_user->GetDisplayName();
  const QFontMetrics metrics(bold);
  const int width = pbNickname->width();
  const bool fits = metrics.horizontalAdvance(name) <= width;
  // A name that has to be cut starts at the left instead of being centred.
  pbNickname->setAlignment((fits ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
  pbNickname->setText(metrics.elidedText(name, Qt::ElideRight, width));
  pbNickname->setToolTip(name);
  btnAvatar->setAccessibleName(name);
}

void TUserCardPopupForm::CheckPointer() {
  if (SkinBusy()) return;
  const QPoint pointer = QCursor::pos();
  const bool onCard = frameGeometry().contains(pointer);
  bool onAvatar = m_hoverRect.contains(pointer);
  if (onAvatar && m_host != nullptr) {
    // The avatar counts only while its window is the one under the pointer.
    const QWidget* under = QApplication::widgetAt(pointer);
    // Another window of this program lying over the avatar makes the card close. When widgetAt
    // finds no widget, the avatar still counts.
    onAvatar = under == nullptr || under->window() == m_host->window();
  }
  if (!onCard && !onAvatar) Dismiss();
}

void TUserCardPopupForm::ApplyRoundedShape() {
  // Corners of 5 x 5 pixels.
  constexpr qreal kCornerRadius = 2.5;
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, width() + 1, height() + 1), kCornerRadius, kCornerRadius);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void TUserCardPopupForm::Dismiss() {
  tmCheck->Stop();
  // Cleared at once so that a ShowCard before the deferred deletion makes a new card instead of
  // taking this one. The test keeps a card that is not s_userCard from clearing it.
  if (s_userCard == this) s_userCard = nullptr;
  hide();
  // CheckPointer and OnUserDestroyed run inside this object, called from its timer and the bus, so
  // it must not be deleted until they have returned.
  deleteLater();
}

bool TUserCardPopupForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == lblHomepage) OpenHomepage();
    if (watched == lblEmail) OpenEmail();
  }
  return TBaseForm::eventFilter(watched, event);
}

// ---- commands ----

void TUserCardPopupForm::OpenHomepage() {
  if (m_user == nullptr) return;
  // Taken from the user's data, as the label holds the formatted and perhaps shortened text.
  const QUrl url = HomepageUrl(m_user->BaseInfo().Homepage);
  if (url.isValid()) TQuarvWinfn::OpenUrl(url.toString(QUrl::FullyEncoded));
}

void TUserCardPopupForm::OpenEmail() {
  if (m_user == nullptr) return;
  const QString address = MailAddress(m_user->BaseInfo().Email);
  if (!address.isEmpty()) TPalvofn::OpenMailTo(address);
}

void TUserCardPopupForm::SendSMS() {
  // The openers are looked up on each click; if they are absent or ShowSMS is not set, the click
  // does nothing.
  TFormOpeners* openers = GuiServices().Get<TFormOpeners>();
  if (m_user == nullptr || openers == nullptr || !openers->ShowSMS) return;
  openers->ShowSMS(TQuarvVclfn::MonitorOf(this), 0, m_user->BaseInfo().Mobile, true);
}

void TUserCardPopupForm::Call(bool mobile) {
  TFormOpeners* openers = GuiServices().Get<TFormOpeners>();
  if (m_user == nullptr || openers == nullptr || !openers->ShowPhone) return;
  openers->ShowPhone(m_user, mobile ? m_user->BaseInfo().Mobile : m_user->BaseInfo().Telephone);
}

// ---- bus ----

void TUserCardPopupForm::OnUserDestroyed(TImUserDestroyedMsg& msg) {
  // Compares IDs through m_user, so the user object must still be alive when this message arrives.
  if (m_user != nullptr && m_user->GetUserID() == msg.UserID) Dismiss();
}

void TUserCardPopupForm::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  // LoadUser includes UpdateButtons, so the test below matters when the permissions of Me() change
  // while another user is shown.
  if (m_user != nullptr && m_user->GetUserID() == msg.UserID) LoadUser(m_user);
  const TUser* me = WindowCtx().Me();
  if (me != nullptr && me->GetUserID() == msg.UserID && msg.InfoTypes.Contains(ubiPermission))
    UpdateButtons();
}

// A form made through this registration is separate from s_userCard, so ShowCard and CloseCard do
// not reach it.
QUARV_REGISTER_FORM_CLASS(TUserCardPopupForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TUserCardPopupForm>(owner); });

}  // namespace quarv
