/*
 * Builds a modeless dialog whose client area is filled by a contact picker, with a repeating timer
 * that keeps me in the list and OK up to date. Show either embeds the picker with me and the
 * preset users or adds the presets to the picker already open. OK goes through CanApply to the
 * discussion sender, and both use ChosenOthers, so what is checked is also what is sent.
 */
#include "quarv/NewDiscussionFrm.h"

#include <QVBoxLayout>

#include "quarv/CmdSenders.h"
#include "quarv/DiscussionSender.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/GuiTimer.h"
#include "quarv/NormalUserListBox.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/SelUsersFram.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

TNewDiscussionForm::TNewDiscussionForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("NewDiscussionForm"));
  resize(kWidth, kHeight);
  setMinimumSize(kMinWidth, kMinHeight);
  // Stays disabled until the first timer tick finds enough users, even when presets already fill
  // the list.
  btnOk->setEnabled(false);

  disconnect(btnOk, nullptr, this, nullptr);
  connect(btnOk, &QPushButton::clicked, this, &TNewDiscussionForm::OkClick);

  tmCheck = new TGuiTimer(this);
  tmCheck->SetInterval(kCheckIntervalMs);
  connect(tmCheck, &TGuiTimer::Timeout, this, &TNewDiscussionForm::CheckMe);
  tmCheck->Start();
}

TNewDiscussionForm* TNewDiscussionForm::Show(QScreen* monitor, const QList<TUser*>& presetUsers) {
  auto* form = ShowModeless<TNewDiscussionForm>(true, false);
  if (form->m_selUsers == nullptr) {
    form->EmbedPicker(presetUsers);
    form->SetBorderStyle(bsSizeable);
    form->SetBorderIcons(true, false, true);
  } else {
    // Asked again for other people (another chat's user): they join the
    // open dialog rather than being dropped.
    for (TUser* user : presetUsers) form->m_selUsers->ListBox()->AddUser(user);
  }
  TPalvoFormfn::CenterForm(form, monitor);
  TPalvoFormfn::ShowAndActivate(form);
  return form;
}

void TNewDiscussionForm::EmbedPicker(const QList<TUser*>& presetUsers) {
  QList<TListUser*> initial;
  TUser* me = WindowCtx().Me();
  if (me != nullptr && !presetUsers.contains(me)) initial.append(me);
  for (TUser* user : presetUsers) {
    if (user != nullptr && !initial.contains(user)) initial.append(user);
  }
  m_selUsers = CreateFrame<TSelUsersFrame>(pnlBkClient, &initial, false, kPickerAccountTypes, true);
  m_selUsers->SetUserFilter(TSelUsersFrame::kFilterAnyUser);
  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_selUsers);
}

void TNewDiscussionForm::Translate() {
  setWindowTitle(QStringLiteral("创建讨论组"));
  TBaseDialogForm::Translate();
}

void TNewDiscussionForm::CheckMe() {
  // The timer starts in the constructor, before Show has embedded the picker, so a tick may find
  // none.
  if (m_selUsers == nullptr) return;
  if (TUser* me = WindowCtx().Me()) m_selUsers->AddFixedUser(me);
  btnOk->setEnabled(m_selUsers->GetSelCount() > 1);
}

QList<TUser*> TNewDiscussionForm::ChosenOthers() const {
  QList<TUser*> users;
  if (m_selUsers == nullptr) return users;
  const TUser* me = WindowCtx().Me();
  QList<TListUser*> chosen;
  m_selUsers->GetSelUsers(chosen);
  for (TListUser* user : chosen) {
    auto* known = dynamic_cast<TUser*>(user);
    if (known != nullptr && known != me) users.append(known);
  }
  return users;
}

bool TNewDiscussionForm::CanApply() {
  // OK may still look enabled for up to one check after a removal.
  return TPalvoFormfn::CheckOnline(this) && !ChosenOthers().isEmpty();
}

void TNewDiscussionForm::OkClick() {
  if (!CanApply()) return;
  // The name is left empty, and the users go without me.
  WindowCtx().CmdSenders().Discussion().CreateDiscussion(QString(), ChosenOthers());
  close();
}

QUARV_REGISTER_FORM_CLASS(TNewDiscussionForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TNewDiscussionForm>(owner); });

}  // namespace quarv
