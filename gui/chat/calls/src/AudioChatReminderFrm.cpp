#include "quarv/AudioChatReminderFrm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include "quarv/AudioMsgs.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMAudioChatFram.h"
#include "quarv/IconsForm.h"
#include "quarv/ImMsgs.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoPictures.h"
#include "quarv/PerformanceTest.h"
#include "quarv/QuarvSystem.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"
#include "quarv/WindowMessage.h"

namespace quarv {

namespace {

constexpr int kAudioToastPadding = 10;
constexpr int kAudioToastTextLeft = kAudioToastPadding * 2 + TAudioChatReminderForm::kLogoSize;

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

TAudioChatReminderForm::TAudioChatReminderForm(QWidget* owner) : TBaseReminderForm(owner) {
  setObjectName(QStringLiteral("AudioChatReminderForm"));
  imgAudioChatLogo = new QLabel(this);
  imgAudioChatLogo->setObjectName(QStringLiteral("imgAudioChatLogo"));
  imgAudioChatLogo->setGeometry(kAudioToastPadding, kAudioToastPadding, kLogoSize, kLogoSize);
  lblUser = new TMvsLabel(this);
  lblUser->setObjectName(QStringLiteral("lblUser"));
  lblUser->setWordWrap(true);
  lblUser->setGeometry(kAudioToastTextLeft, kAudioToastPadding,
                       kClientWidth - kAudioToastTextLeft - kAudioToastPadding, 40);
  lblAccept = NewCallLink(this, "lblAccept", this);
  lblRefuse = NewCallLink(this, "lblRefuse", this);
  connect(&lblAccept->Events, &TControlSignals::Click, this, &TAudioChatReminderForm::lblAcceptClick);
  connect(&lblRefuse->Events, &TControlSignals::Click, this, &TAudioChatReminderForm::lblRefuseClick);
  setTabOrder(lblAccept, lblRefuse);
  resize(kClientWidth, kClientHeight);
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TAudioChatReminderForm::OnClosed);
  bus.AddListener(this, &TAudioChatReminderForm::OnChating);
  bus.AddListener(this, &TAudioChatReminderForm::OnUserDestroyed);
}

TAudioChatReminderForm::~TAudioChatReminderForm() { WindowCtx().Bus().RemoveListener(this); }

void TAudioChatReminderForm::Translate() {
  setWindowTitle(QStringLiteral("收到语音会话邀请"));
  lblAccept->setText(QStringLiteral("接受"));
  lblRefuse->setText(QStringLiteral("拒绝"));
  lblUser->setText(QStringLiteral("向您发起语音会话邀请"));
  TBaseReminderForm::Translate();
  for (TMvsLabel* link : {lblAccept, lblRefuse}) {
    link->setAccessibleName(link->text());
    link->adjustSize();
  }
  if (m_user != nullptr) SetUser(m_user);
  PlaceLinks();
}

QString TAudioChatReminderForm::UserName() const {
  return m_user != nullptr ? m_user->GetDisplayName() : QString();
}

TAudioChatReminderForm* TAudioChatReminderForm::FindReminder(const TUser* user) {
  if (user == nullptr) return nullptr;
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
    auto* form = qobject_cast<TAudioChatReminderForm*>(*it);
    if (form != nullptr && form->m_user == user && !form->isHidden()) return form;
  }
  return nullptr;
}

TAudioChatReminderForm* TAudioChatReminderForm::ShowReminder(TUser* user) {
  if (user == nullptr || user == WindowCtx().Me() || FindReminder(user) != nullptr) return nullptr;
  auto* form = CreateForm<TAudioChatReminderForm>(nullptr);
  form->SetUser(user);
  form->PlaceAtCorner();
  form->show();
  return form;
}

TIMAudioChatFrame* TAudioChatReminderForm::AudioPanelOf(TUser* user) {
  QWidget* form = TPalvoFormfn::FindPrivateChatForm(user);
  return form != nullptr ? form->findChild<TIMAudioChatFrame*>() : nullptr;
}

void TAudioChatReminderForm::SetUser(TUser* user) {
  m_user = user;
  setWindowTitle(WideFormat(QStringLiteral("%s"), user->GetDisplayName()));
  setAccessibleName(windowTitle());
  lblUser->setText(ImStr().RecvAudioChatInvite);
  QImage logo = IconsForm().pil30x30.GetImage(1);
  // An icon set without that picture: the audio logo, scaled.
  if (logo.isNull() || logo.pixel(kLogoSize / 2, kLogoSize / 2) == 0)
    logo = Pictures().Audio().ChatLogo().GetBitmap().GetGPImage().scaled(
        kLogoSize, kLogoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  imgAudioChatLogo->setPixmap(QPixmap::fromImage(logo));
}

void TAudioChatReminderForm::PlaceLinks() {
  const int gap = (width() - lblAccept->width() - lblRefuse->width()) / 3;
  lblAccept->move(gap, kLinksTop);
  lblRefuse->move(lblAccept->x() + lblAccept->width() + gap, kLinksTop);
}

void TAudioChatReminderForm::resizeEvent(QResizeEvent* event) {
  TBaseReminderForm::resizeEvent(event);
  PlaceLinks();
}

bool TAudioChatReminderForm::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == lblAccept || watched == lblRefuse) && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == lblAccept) {
        lblAcceptClick();
      } else {
        lblRefuseClick();
      }
      return true;
    }
  }
  return TBaseReminderForm::eventFilter(watched, event);
}

void TAudioChatReminderForm::DoShow() {
  TBaseReminderForm::DoShow();
  if (IsPerformanceTest() && !m_accepted) AcceptInHost();
}

void TAudioChatReminderForm::WndMessage(TWindowMessageEvent& message) {
  const bool firstShow = message.Message() == kWmRestoreActive;
  TBaseReminderForm::WndMessage(message);
  if (firstShow && IsPerformanceTest()) lblAcceptClick();
}

void TAudioChatReminderForm::CloseSoon() { PostWindowMessage(this, kWmClose, 100, 100); }

bool TAudioChatReminderForm::MayAnswer() {
  const auto& settingsOpen = FormOpenersIn(GuiServices()).IsMediaSettingsOpen;
  if (!settingsOpen || !settingsOpen()) return true;
  SkinObject().ShowInfo(this, AppStr().CannotAudioChatWhenMediaSettings);
  return false;
}

void TAudioChatReminderForm::ClearReminders() {
  MsgReminderMgr().RemoveReminders(m_user, TAudioImChatInviteMsg::StaticClassInfo());
  MsgReminderMgr().PopReminder(m_user, TUIPrivateChatReminderMsg::StaticClassInfo(), true);
}

void TAudioChatReminderForm::AcceptInHost() {
  m_accepted = true;
  TIMAudioChatFrame* panel = AudioPanelOf(m_user);
  if (panel == nullptr) return;
  panel->btnAcceptClick();
  QWidget* form = TPalvoFormfn::FindPrivateChatForm(m_user);
  const auto& show = FormOpenersIn(GuiServices()).ShowPrivateChatForm;
  if (form != nullptr && show) show(form);
}

void TAudioChatReminderForm::lblAcceptClick() {
  if (m_user == nullptr || !MayAnswer()) return;
  ClearReminders();
  AcceptInHost();
  CloseSoon();
}

void TAudioChatReminderForm::lblRefuseClick() {
  if (m_user == nullptr) return;
  ClearReminders();
  if (TIMAudioChatFrame* panel = AudioPanelOf(m_user)) panel->btnRefuseClick();
  CloseSoon();
}

void TAudioChatReminderForm::OnClosed(TAudioImChatClosedMsg& msg) {
  if (m_user != nullptr && msg.FromUserID == m_user->GetUserID()) CloseSoon();
}

void TAudioChatReminderForm::OnChating(TAudioImChatingMsg& msg) {
  if (m_user != nullptr && msg.FromUserID == m_user->GetUserID()) CloseSoon();
}

void TAudioChatReminderForm::OnUserDestroyed(TImUserDestroyedMsg& msg) {
  if (m_user != nullptr && m_user->GetUserID() == msg.UserID) CloseSoon();
}

QUARV_REGISTER_FORM_CLASS(TAudioChatReminderForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TAudioChatReminderForm>(owner);
});

}  // namespace quarv
