#include "quarv/CallReminderFrm.h"

#include <QKeyEvent>
#include <QLabel>

#include "quarv/BaseCallFram.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IconsForm.h"
#include "quarv/ImMsgs.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PerformanceTest.h"
#include "quarv/QuarvSystem.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"
#include "quarv/WindowMessage.h"

namespace quarv {

namespace {

constexpr int kCallToastPadding = 10;
constexpr int kCallToastTextLeft = kCallToastPadding * 2 + TCallReminderForm::kLogoSize;

TMvsLabel* NewCallLink(QWidget* parent, const char* name, QObject* filter) {
  auto* link = new TMvsLabel(parent);
  link->setObjectName(QLatin1String(name));
  // The notices' link colour (RGB 1, 146, 215).
  link->setStyleSheet(QStringLiteral("color: #0192D7;"));
  link->setCursor(Qt::PointingHandCursor);
  link->setFocusPolicy(Qt::StrongFocus);
  link->installEventFilter(filter);
  return link;
}

}  // namespace

TCallReminderForm::TCallReminderForm(QWidget* owner, const QString& logoName) : TBaseReminderForm(owner) {
  imgLogo = new QLabel(this);
  imgLogo->setObjectName(logoName);
  imgLogo->setGeometry(kCallToastPadding, kCallToastPadding, kLogoSize, kLogoSize);
  lblUser = new TMvsLabel(this);
  lblUser->setObjectName(QStringLiteral("lblUser"));
  lblUser->setWordWrap(true);
  lblUser->setGeometry(kCallToastTextLeft, kCallToastPadding,
                       kClientWidth - kCallToastTextLeft - kCallToastPadding, 40);
  lblAccept = NewCallLink(this, "lblAccept", this);
  lblRefuse = NewCallLink(this, "lblRefuse", this);
  connect(&lblAccept->Events, &TControlSignals::Click, this, &TCallReminderForm::lblAcceptClick);
  connect(&lblRefuse->Events, &TControlSignals::Click, this, &TCallReminderForm::lblRefuseClick);
  setTabOrder(lblAccept, lblRefuse);
  resize(kClientWidth, kClientHeight);
  WindowCtx().Bus().AddListener(this, &TCallReminderForm::OnUserDestroyed);
}

TCallReminderForm::~TCallReminderForm() { WindowCtx().Bus().RemoveListener(this); }

void TCallReminderForm::Translate() {
  lblAccept->setText(QStringLiteral("接受"));
  lblRefuse->setText(QStringLiteral("拒绝"));
  TBaseReminderForm::Translate();
  for (TMvsLabel* link : {lblAccept, lblRefuse}) {
    link->setAccessibleName(link->text());
    link->adjustSize();
  }
  if (m_user != nullptr) SetUser(m_user);
  PlaceLinks();
}

QString TCallReminderForm::UserName() const {
  return m_user != nullptr ? m_user->GetDisplayName() : QString();
}

bool TCallReminderForm::MayShowFor(const TUser* user, const TCallReminderForm* open) {
  return user != nullptr && user != WindowCtx().Me() && open == nullptr;
}

void TCallReminderForm::Present(TUser* user) {
  SetUser(user);
  PlaceAtCorner();
  show();
}

void TCallReminderForm::SetUser(TUser* user) {
  m_user = user;
  setWindowTitle(WideFormat(QStringLiteral("%s"), user->GetDisplayName()));
  setAccessibleName(windowTitle());
  lblUser->setText(InviteText());
  imgLogo->setPixmap(QPixmap::fromImage(Logo()));
}

QImage TCallReminderForm::IconOr(int iconIndex, const QImage& picture) {
  const QImage icon = IconsForm().pil30x30.GetImage(iconIndex);
  if (!icon.isNull() && icon.pixel(kLogoSize / 2, kLogoSize / 2) != 0) return icon;
  return picture.scaled(kLogoSize, kLogoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void TCallReminderForm::PlaceLinks() { SpreadLinks({lblAccept, lblRefuse}, kLinksTop); }

void TCallReminderForm::resizeEvent(QResizeEvent* event) {
  TBaseReminderForm::resizeEvent(event);
  PlaceLinks();
}

bool TCallReminderForm::eventFilter(QObject* watched, QEvent* event) {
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

void TCallReminderForm::DoShow() {
  TBaseReminderForm::DoShow();
  if (IsPerformanceTest() && !m_accepted) AcceptInHost();
}

void TCallReminderForm::WndMessage(TWindowMessageEvent& message) {
  const bool firstShow = message.Message() == kWmRestoreActive;
  TBaseReminderForm::WndMessage(message);
  if (firstShow && IsPerformanceTest()) lblAcceptClick();
}

void TCallReminderForm::CloseSoon() { PostWindowMessage(this, kWmClose, 100, 100); }

bool TCallReminderForm::MayAnswer() {
  const auto& settingsOpen = FormOpenersIn(GuiServices()).IsMediaSettingsOpen;
  if (!settingsOpen || !settingsOpen()) return true;
  SkinObject().ShowInfo(this, CannotAnswerText());
  return false;
}

void TCallReminderForm::ClearReminders() {
  MsgReminderMgr().RemoveReminders(m_user, InviteClass());
  MsgReminderMgr().PopReminder(m_user, TUIPrivateChatReminderMsg::StaticClassInfo(), true);
}

void TCallReminderForm::AcceptInHost() {
  m_accepted = true;
  TBaseCallFrame* panel = PanelOf(m_user);
  if (panel == nullptr) return;
  panel->btnAcceptClick();
  QWidget* form = TPalvoFormfn::FindPrivateChatForm(m_user);
  const auto& show = FormOpenersIn(GuiServices()).ShowPrivateChatForm;
  if (form != nullptr && show) show(form);
}

void TCallReminderForm::lblAcceptClick() {
  if (m_user == nullptr || !MayAnswer()) return;
  ClearReminders();
  AcceptInHost();
  CloseSoon();
}

void TCallReminderForm::lblRefuseClick() {
  if (m_user == nullptr) return;
  ClearReminders();
  if (TBaseCallFrame* panel = PanelOf(m_user)) panel->btnRefuseClick();
  CloseSoon();
}

void TCallReminderForm::CloseForUser(int64_t userId) {
  if (m_user != nullptr && m_user->GetUserID() == userId) CloseSoon();
}

void TCallReminderForm::OnUserDestroyed(TImUserDestroyedMsg& msg) { CloseForUser(msg.UserID); }

}  // namespace quarv
