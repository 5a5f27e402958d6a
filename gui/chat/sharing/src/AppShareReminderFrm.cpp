#include "quarv/AppShareReminderFrm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include "quarv/AppShareMsgs.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMAppShareChatFram.h"
#include "quarv/IconsForm.h"
#include "quarv/ImMsgs.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/PalvoConsts.h"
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

constexpr int kShareToastPadding = 10;
constexpr int kShareToastTextLeft = kShareToastPadding * 2 + TAppShareReminderForm::kLogoSize;

TMvsLabel* NewShareLink(QWidget* parent, const char* name, QObject* filter) {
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

TAppShareReminderForm::TAppShareReminderForm(QWidget* owner) : TBaseReminderForm(owner) {
  setObjectName(QStringLiteral("AppShareReminderForm"));
  imgVideoChatLogo = new QLabel(this);
  imgVideoChatLogo->setObjectName(QStringLiteral("imgVideoChatLogo"));
  imgVideoChatLogo->setGeometry(kShareToastPadding, kShareToastPadding, kLogoSize, kLogoSize);
  lblUser = new TMvsLabel(this);
  lblUser->setObjectName(QStringLiteral("lblUser"));
  lblUser->setWordWrap(true);
  lblUser->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblUser->setGeometry(kShareToastTextLeft, kShareToastPadding,
                       kClientWidth - kShareToastTextLeft - kShareToastPadding,
                       kLinksTop - kShareToastPadding - 4);
  lblAccept = NewShareLink(this, "lblAccept", this);
  lblRefuse = NewShareLink(this, "lblRefuse", this);
  connect(&lblAccept->Events, &TControlSignals::Click, this, &TAppShareReminderForm::lblAcceptClick);
  connect(&lblRefuse->Events, &TControlSignals::Click, this, &TAppShareReminderForm::lblRefuseClick);
  setTabOrder(lblAccept, lblRefuse);
  resize(kClientWidth, kClientHeight);
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TAppShareReminderForm::OnGroupCreated);
  bus.AddListener(this, &TAppShareReminderForm::OnClosed);
  bus.AddListener(this, &TAppShareReminderForm::OnUserDestroyed);
}

TAppShareReminderForm::~TAppShareReminderForm() { WindowCtx().Bus().RemoveListener(this); }

void TAppShareReminderForm::Translate() {
  setWindowTitle(QStringLiteral("远程协助"));
  lblAccept->setText(QStringLiteral("接受"));
  lblRefuse->setText(QStringLiteral("拒绝"));
  lblUser->setText(QString());
  TBaseReminderForm::Translate();
  for (TMvsLabel* link : {lblAccept, lblRefuse}) {
    link->setAccessibleName(link->text());
    link->adjustSize();
  }
  if (m_user != nullptr) SetInvitation(m_user, m_sessionId, m_hostUserId);
  PlaceLinks();
}

QString TAppShareReminderForm::UserName() const {
  return m_user != nullptr ? m_user->GetDisplayName() : QString();
}

QString TAppShareReminderForm::Text() const { return lblUser->text(); }

TAppShareReminderForm* TAppShareReminderForm::FindFor(const TUser* user) {
  if (user == nullptr) return nullptr;
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
    auto* form = qobject_cast<TAppShareReminderForm*>(*it);
    if (form != nullptr && form->m_user == user && !form->isHidden()) return form;
  }
  return nullptr;
}

TAppShareReminderForm* TAppShareReminderForm::ShowFor(TUser* user, const QString& sessionId,
                                                      int64_t hostUserId) {
  if (user == nullptr || user == WindowCtx().Me() || FindFor(user) != nullptr) return nullptr;
  auto* form = CreateForm<TAppShareReminderForm>(nullptr);
  form->SetInvitation(user, sessionId, hostUserId);
  form->PlaceAtCorner();
  form->show();
  return form;
}

TIMAppShareChatFrame* TAppShareReminderForm::FrameOf(TUser* user) {
  QWidget* form = TPalvoFormfn::FindPrivateChatForm(user);
  return form != nullptr ? form->findChild<TIMAppShareChatFrame*>() : nullptr;
}

void TAppShareReminderForm::SetInvitation(TUser* user, const QString& sessionId, int64_t hostUserId) {
  m_user = user;
  m_sessionId = sessionId;
  m_hostUserId = hostUserId;
  setWindowTitle(WideFormat(QStringLiteral("%s"), user->GetDisplayName()));
  setAccessibleName(windowTitle());
  const QString& format = hostUserId == WindowCtx().MyUserID() ? ImStr().AppShareMeAsHostReminderMsgFmt
                                                               : ImStr().AppShareMeAsViewReminderMsgFmt;
  lblUser->setText(WideFormat(format, user->GetDisplayName()));
  imgVideoChatLogo->setPixmap(QPixmap::fromImage(IconsForm().pil30x30.GetImage(kLogoImageIndex)));
}

void TAppShareReminderForm::PlaceLinks() { SpreadLinks({lblAccept, lblRefuse}, kLinksTop); }

void TAppShareReminderForm::resizeEvent(QResizeEvent* event) {
  TBaseReminderForm::resizeEvent(event);
  PlaceLinks();
}

bool TAppShareReminderForm::eventFilter(QObject* watched, QEvent* event) {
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

void TAppShareReminderForm::DoShow() {
  TBaseReminderForm::DoShow();
  if (IsPerformanceTest() && !m_accepted) lblAcceptClick();
}

void TAppShareReminderForm::WndMessage(TWindowMessageEvent& message) {
  const bool again = message.Message() == kWmRestoreActive;
  TBaseReminderForm::WndMessage(message);
  if (again && IsPerformanceTest()) lblAcceptClick();
}

void TAppShareReminderForm::CloseSoon() { PostWindowMessage(this, kWmClose, 100, 100); }

void TAppShareReminderForm::ClearReminders() {
  MsgReminderMgr().RemoveReminders(m_user, TAppShareImChatInviteMsg::StaticClassInfo());
  MsgReminderMgr().PopReminder(m_user, TUIPrivateChatReminderMsg::StaticClassInfo(), true);
}

void TAppShareReminderForm::lblAcceptClick() {
  if (m_user == nullptr) return;
  if (TPalvoFormfn::FindConfMainForm() != nullptr) {
    SkinObject().ShowInfo(this, ImStr().CannotNewAppShareWhenInConf);
    return;
  }
  m_accepted = true;
  ClearReminders();
  if (TIMAppShareChatFrame* frame = FrameOf(m_user)) {
    frame->btnAcceptClick();
    QWidget* form = TPalvoFormfn::FindPrivateChatForm(m_user);
    const auto& show = FormOpenersIn(GuiServices()).ShowPrivateChatForm;
    if (form != nullptr && show) show(form);
  }
  CloseSoon();
}

void TAppShareReminderForm::lblRefuseClick() {
  if (m_user == nullptr) return;
  ClearReminders();
  if (TIMAppShareChatFrame* frame = FrameOf(m_user)) frame->btnRefuseClick();
  CloseSoon();
}

void TAppShareReminderForm::OnGroupCreated(TAppShareGroupCreatedMsg& msg) {
  // Any chat session that starts ends the wait; a conference share does not.
  if (msg.GroupType == gtNone && msg.GroupID == 0) CloseSoon();
}

void TAppShareReminderForm::OnClosed(TAppShareImChatClosedMsg& msg) {
  if (msg.SessionID == m_sessionId) CloseSoon();
}

void TAppShareReminderForm::OnUserDestroyed(TImUserDestroyedMsg& msg) {
  if (m_user != nullptr && m_user->GetUserID() == msg.UserID) CloseSoon();
}

QUARV_REGISTER_FORM_CLASS(TAppShareReminderForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TAppShareReminderForm>(owner);
});

}  // namespace quarv
