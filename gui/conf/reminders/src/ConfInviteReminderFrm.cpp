/*
 * Shows one toast for each pair of inviter and conference and carries out its two links. No list
 * of toasts is kept: FindFor and CloseInvites search Qt's top-level windows and compare the pair
 * that SetInvite stored. ShowInvite fills a toast before showing it, and bus messages later raise
 * it or close it. Closing is posted as kWmClose rather than done in place, so the handler or loop
 * that asks for it finishes while the form still exists.
 */
#include "quarv/ConfInviteReminderFrm.h"

#include <QApplication>
#include <QKeyEvent>

#include "quarv/FormClassRegistry.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/ImMsgs.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/ReminderAvatarButton.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/ReminderSound.h"
#include "quarv/UIType.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

constexpr int kInviteAvatarSize = 40;
constexpr int kInvitePadding = 8;
constexpr int kInviteInfoLeft = 56;
constexpr int kInviteInfoWidth = 201;
constexpr int kInviteInfoHeight = 81;

// The label gets StrongFocus so that Tab can reach it, and the filter object receives its key
// presses, which eventFilter turns into the link's action.
TMvsLabel* NewLink(QWidget* parent, const char* name, QObject* filter) {
  auto* link = new TMvsLabel(parent);
  link->setObjectName(QLatin1String(name));
  link->setStyleSheet(reminder::LinkStyle());
  link->setCursor(Qt::PointingHandCursor);
  link->setFocusPolicy(Qt::StrongFocus);
  link->installEventFilter(filter);
  return link;
}

}  // namespace

TConfInviteReminderForm::TConfInviteReminderForm(QWidget* owner) : TBaseReminderForm(owner) {
  setObjectName(QStringLiteral("ConfInviteReminderForm"));
  pbAvatar = new TReminderAvatarButton(this);
  pbAvatar->setObjectName(QStringLiteral("pbAvatar"));
  pbAvatar->setFocusPolicy(Qt::NoFocus);
  pbAvatar->setGeometry(kInvitePadding, kInvitePadding, kInviteAvatarSize, kInviteAvatarSize);
  lblInfo = new TMvsLabel(this);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  lblInfo->setWordWrap(true);
  lblInfo->setTextFormat(Qt::PlainText);
  lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblInfo->setGeometry(kInviteInfoLeft, kInvitePadding, kInviteInfoWidth, kInviteInfoHeight);
  lblAccept = NewLink(this, "lblAccept", this);
  lblRefuse = NewLink(this, "lblRefuse", this);
  connect(&lblAccept->Events, &TControlSignals::Click, this, &TConfInviteReminderForm::lblAcceptClick);
  connect(&lblRefuse->Events, &TControlSignals::Click, this, &TConfInviteReminderForm::lblRefuseClick);
  resize(kClientWidth, kClientHeight);
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TImUserDestroyedMsg>(this, &TConfInviteReminderForm::OnUserDestroyed);
  bus.AddListener<TConfInviteReminderMsg>(this, &TConfInviteReminderForm::OnInviteReminder);
  bus.AddListener<TGroupDestroyedMsg>(this, &TConfInviteReminderForm::OnGroupDestroyed);
}

TConfInviteReminderForm::~TConfInviteReminderForm() { WindowCtx().Bus().RemoveListener(this); }

void TConfInviteReminderForm::Translate() {
  setWindowTitle(QStringLiteral("收到会议邀请"));
  lblAccept->setText(QStringLiteral("进入"));
  lblRefuse->setText(QStringLiteral("忽略"));
  TBaseReminderForm::Translate();
  lblAccept->setAccessibleName(lblAccept->text());
  lblRefuse->setAccessibleName(lblRefuse->text());
  // The widths follow the translated texts, so both links are sized after setText and before
  // PlaceLinks measures them.
  lblAccept->adjustSize();
  lblRefuse->adjustSize();
  // Refills the title and the information line from the stored invitation. A form that has not
  // been given one yet has no inviter and is skipped, as SetInvite reads the inviter. Passing
  // m_subject assigns the string to itself, which QString allows.
  if (m_inviter != nullptr) SetInvite(m_inviter, m_subject, m_confId);
  PlaceLinks();
}

TConfInviteReminderForm* TConfInviteReminderForm::FindFor(const TUser* inviter, int64_t confId) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* form = qobject_cast<TConfInviteReminderForm*>(widget);
    if (form != nullptr && form->m_inviter == inviter && form->m_confId == confId) return form;
  }
  return nullptr;
}

TConfInviteReminderForm* TConfInviteReminderForm::ShowInvite(TUser* inviter, const QString& subject,
                                                             int64_t confId) {
  // Checked before anything is created, so a missing inviter or my own invitation leaves no empty
  // toast behind.
  if (inviter == nullptr || inviter == WindowCtx().Me()) return nullptr;
  TConfInviteReminderForm* form = FindFor(inviter, confId);
  if (form == nullptr) {
    form = CreateForm<TConfInviteReminderForm>(nullptr);
    // Only a new toast is placed; a reused one stays where it is.
    form->PlaceAtCorner();
  }
  // Must come before show(): in a performance test DoShow follows the accept link at once and
  // needs the conference number.
  form->SetInvite(inviter, subject, confId);
  form->show();
  // Forward, never activated: a notice does not take the focus.
  form->raise();
  return form;
}

void TConfInviteReminderForm::CloseInvites(int64_t confId) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* form = qobject_cast<TConfInviteReminderForm*>(widget);
    // A posted close leaves the windows alive during the loop. Deleting one here could leave a
    // dangling pointer in the list being walked.
    if (form != nullptr && form->m_confId == confId) PostWindowMessage(form, kWmClose, 100, 100);
  }
}

// The inviter must not be null. The pair stored here is what FindFor matches.
void TConfInviteReminderForm::SetInvite(TUser* inviter, const QString& subject, int64_t confId) {
  m_inviter = inviter;
  m_subject = subject;
  m_confId = confId;
  setWindowTitle(inviter->GetDisplayName());
  setAccessibleName(windowTitle());
  lblInfo->setText(WideFormat(ConfStr().RecvJoinConfInviteFmt, subject));
  pbAvatar->SetPicture(inviter->GetNormalAvatar().GetGPImage());
}

void TConfInviteReminderForm::PlaceLinks() {
  // Three equal gaps: left, between and right. With a width of 264 and links of 24 each, the gap
  // is (264 - 48) / 3 = 72, so the links start at 72 and 168. A remainder of the division widens
  // the right side by a pixel or two.
  const int gap = (width() - lblAccept->width() - lblRefuse->width()) / 3;
  lblAccept->move(gap, kLinksTop);
  lblRefuse->move(lblAccept->x() + lblAccept->width() + gap, kLinksTop);
}

void TConfInviteReminderForm::resizeEvent(QResizeEvent* event) {
  TBaseReminderForm::resizeEvent(event);
  // Uses both links, so the constructor creates them before it calls resize.
  PlaceLinks();
}

bool TConfInviteReminderForm::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == lblAccept || watched == lblRefuse) && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter, so both are
    // tested. Returning true below stops the key from being handled a second time.
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == lblAccept)
        lblAcceptClick();
      else
        lblRefuseClick();
      return true;
    }
  }
  return TBaseReminderForm::eventFilter(watched, event);
}

void TConfInviteReminderForm::DoShow() {
  TBaseReminderForm::DoShow();
  // The service is an optional callback, so it is tested for being set before it is called.
  // m_accepted keeps a later show from entering again.
  if (GuiServices().IsPerformanceTest && GuiServices().IsPerformanceTest() && !m_accepted) lblAcceptClick();
}

void TConfInviteReminderForm::lblAcceptClick() {
  // Set before EnterConf so that a DoShow during that call does not enter a second time. A refusal
  // resets it, and the toast stays open for another try.
  m_accepted = true;
  if (!TPalvoFormfn::EnterConf(this, false, m_confId)) {
    m_accepted = false;
    return;
  }
  if (m_inviter != nullptr)
    MsgReminderMgr().PopReminder(m_inviter, TConfInviteReminderMsg::StaticClassInfo(), true);
  PostWindowMessage(this, kWmClose, 100, 100);
}

void TConfInviteReminderForm::lblRefuseClick() {
  // No conference number is passed, so this is about the inviter's conference invitations as a
  // group, not only the one this toast shows.
  if (m_inviter != nullptr)
    MsgReminderMgr().RemoveReminders(m_inviter, TGroupUserInviteMsg::StaticClassInfo(), gtConf);
  PostWindowMessage(this, kWmClose, 100, 100);
}

void TConfInviteReminderForm::OnUserDestroyed(TImUserDestroyedMsg& msg) {
  // The message carries a user number, not a pointer, hence the comparison by ID.
  if (m_inviter != nullptr && m_inviter->GetUserID() == msg.UserID)
    PostWindowMessage(this, kWmClose, 100, 100);
}

void TConfInviteReminderForm::OnInviteReminder(TConfInviteReminderMsg& msg) {
  // Only the inviter is compared, so toasts of the same inviter for different conferences all come
  // forward.
  if (msg.GroupOrUser != nullptr && msg.GroupOrUser == m_inviter) raise();
}

void TConfInviteReminderForm::OnGroupDestroyed(TGroupDestroyedMsg& msg) {
  // The type is compared as well, so another kind of group with the same number does not close the
  // toast.
  if (msg.GroupType == gtConf && msg.GroupID == m_confId) PostWindowMessage(this, kWmClose, 100, 100);
}

QUARV_REGISTER_FORM_CLASS(TConfInviteReminderForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TConfInviteReminderForm>(owner);
});

}  // namespace quarv
