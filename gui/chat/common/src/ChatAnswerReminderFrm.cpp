/*
 * A corner notice that names a user and offers an accept and a refuse link. Present binds the
 * user, then places and shows the form; SetUser fills title, text and logo through InviteText and
 * Logo. Mouse clicks and link keys both end in lblAcceptClick or lblRefuseClick. The form listens
 * on the bus from constructor to destructor and closes when its user is destroyed.
 */
#include "quarv/ChatAnswerReminderFrm.h"

#include <QKeyEvent>
#include <QLabel>

#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/ImMsgs.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PerformanceTest.h"
#include "quarv/QuarvSystem.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"
#include "quarv/WindowMessage.h"

namespace quarv {

namespace {

// The link takes the keyboard focus and passes its events to the filter, which is how a key press
// on it can act as a click.
TMvsLabel* NewAnswerLink(QWidget* parent, const char* name, QObject* filter) {
  auto* link = new TMvsLabel(parent);
  link->setObjectName(QLatin1String(name));
  // The notices' link colour 14127617 (RGB 1, 146, 215).
  link->setStyleSheet(QStringLiteral("color: #0192D7;"));
  link->setCursor(Qt::PointingHandCursor);
  link->setFocusPolicy(Qt::StrongFocus);
  link->installEventFilter(filter);
  return link;
}

}  // namespace

TChatAnswerReminderForm::TChatAnswerReminderForm(QWidget* owner, const QString& logoName)
    : TBaseReminderForm(owner) {
  imgLogo = new QLabel(this);
  imgLogo->setObjectName(logoName);
  imgLogo->setGeometry(kPadding, kPadding, kLogoSize, kLogoSize);
  lblUser = new TMvsLabel(this);
  lblUser->setObjectName(QStringLiteral("lblUser"));
  lblUser->setWordWrap(true);
  lblUser->setGeometry(kTextLeft, kPadding, kClientWidth - kTextLeft - kPadding, 40);
  lblAccept = NewAnswerLink(this, "lblAccept", this);
  lblRefuse = NewAnswerLink(this, "lblRefuse", this);
  connect(&lblAccept->Events, &TControlSignals::Click, this, &TChatAnswerReminderForm::lblAcceptClick);
  connect(&lblRefuse->Events, &TControlSignals::Click, this, &TChatAnswerReminderForm::lblRefuseClick);
  setTabOrder(lblAccept, lblRefuse);
  resize(kClientWidth, kClientHeight);
  WindowCtx().Bus().AddListener(this, &TChatAnswerReminderForm::OnUserDestroyed);
}

TChatAnswerReminderForm::~TChatAnswerReminderForm() { WindowCtx().Bus().RemoveListener(this); }

void TChatAnswerReminderForm::Translate() {
  lblAccept->setText(QStringLiteral("接受"));
  lblRefuse->setText(QStringLiteral("拒绝"));
  TBaseReminderForm::Translate();
  // Name and size are taken from the final text, so this follows the base's Translate, and
  // PlaceLinks runs after the new sizes are known.
  for (TMvsLabel* link : {lblAccept, lblRefuse}) {
    link->setAccessibleName(link->text());
    link->adjustSize();
  }
  // The title and invitation text were built earlier for this user and have to be built again.
  if (m_user != nullptr) SetUser(m_user);
  PlaceLinks();
}

QString TChatAnswerReminderForm::UserName() const {
  return m_user != nullptr ? m_user->GetDisplayName() : QString();
}

// Allows one notice at a time, and none for a missing user or for oneself.
bool TChatAnswerReminderForm::MayShowFor(const TUser* user, const TChatAnswerReminderForm* open) {
  return user != nullptr && user != WindowCtx().Me() && open == nullptr;
}

void TChatAnswerReminderForm::Present(TUser* user) {
  SetUser(user);
  PlaceAtCorner();
  show();
}

void TChatAnswerReminderForm::SetUser(TUser* user) {
  m_user = user;
  setWindowTitle(WideFormat(QStringLiteral("%s"), user->GetDisplayName()));
  setAccessibleName(windowTitle());
  lblUser->setText(InviteText());
  imgLogo->setPixmap(QPixmap::fromImage(Logo()));
}

void TChatAnswerReminderForm::PlaceLinks() { SpreadLinks({lblAccept, lblRefuse}, kLinksTop); }

void TChatAnswerReminderForm::resizeEvent(QResizeEvent* event) {
  TBaseReminderForm::resizeEvent(event);
  PlaceLinks();
}

// A link key that was acted on returns true and goes no further; every other event takes the
// base's way.
bool TChatAnswerReminderForm::eventFilter(QObject* watched, QEvent* event) {
  if (IsLinkKey(event)) {
    if (watched == lblAccept) {
      lblAcceptClick();
      return true;
    }
    if (watched == lblRefuse) {
      lblRefuseClick();
      return true;
    }
  }
  return TBaseReminderForm::eventFilter(watched, event);
}

void TChatAnswerReminderForm::DoShow() {
  TBaseReminderForm::DoShow();
  // m_accepted keeps a notice that is shown again from accepting a second time.
  if (IsPerformanceTest() && !m_accepted) AcceptOnShow();
}

void TChatAnswerReminderForm::WndMessage(TWindowMessageEvent& message) {
  const bool firstShow = message.Message() == kWmRestoreActive;
  TBaseReminderForm::WndMessage(message);
  // In a performance test the restore message accepts the invitation without a click, after the
  // base has handled it.
  if (firstShow && IsPerformanceTest()) lblAcceptClick();
}

// The close is posted, so the link handler or bus dispatch that asked for it can finish first.
void TChatAnswerReminderForm::CloseSoon() { PostWindowMessage(this, kWmClose, 100, 100); }

void TChatAnswerReminderForm::ClearReminders(const TClassInfo& invite) {
  MsgReminderMgr().RemoveReminders(m_user, invite);
  MsgReminderMgr().PopReminder(m_user, TUIPrivateChatReminderMsg::StaticClassInfo(), true);
}

// Does nothing when the user has no private chat form or no opener is installed.
void TChatAnswerReminderForm::ShowChatWindow() {
  QWidget* form = TPalvoFormfn::FindPrivateChatForm(m_user);
  const auto& show = FormOpenersIn(GuiServices()).ShowPrivateChatForm;
  if (form != nullptr && show) show(form);
}

// Notices for other users stay open, as the ids must match.
void TChatAnswerReminderForm::CloseForUser(int64_t userId) {
  if (m_user != nullptr && m_user->GetUserID() == userId) CloseSoon();
}

void TChatAnswerReminderForm::OnUserDestroyed(TImUserDestroyedMsg& msg) { CloseForUser(msg.UserID); }

}  // namespace quarv
