/*
 * A modal prompt that asks whether to agree to a remote control request in a chat partner's screen
 * share. Execute builds the form, hands it the request through SetRequest, blocks in ShowModal and
 * turns the result into a bool. The sentence depends on the partner and the host id, so SetRequest
 * and Translate both end in UpdatePrompt. FindFor lets a caller see whether a prompt for that
 * partner exists.
 */
#include "quarv/IMAppShareControlYesNoFrm.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "quarv/FormClassRegistry.h"
#include "quarv/QuarvSystem.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

TIMAppShareControlYesNoForm::TIMAppShareControlYesNoForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("IMAppShareControlYesNoForm"));
  SetButtons(kButtonsOkCancel);
  resize(kClientWidth, kClientHeight + kBarHeight);
  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(12, 12, 12, 8);
  lblPrompt = new QLabel(pnlBkClient);
  lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
  lblPrompt->setWordWrap(true);
  lblPrompt->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  layout->addWidget(lblPrompt);
}

void TIMAppShareControlYesNoForm::Translate() {
  setWindowTitle(QStringLiteral("远程控制"));
  btnOk->setText(QStringLiteral("同意"));
  btnCancel->setText(QStringLiteral("拒绝"));
  TBaseDialogForm::Translate();
  UpdatePrompt();
}

QString TIMAppShareControlYesNoForm::Prompt() const { return lblPrompt->text(); }

void TIMAppShareControlYesNoForm::UpdatePrompt() {
  // Translate can run before SetRequest. There is no name to insert then, so the label keeps its
  // text.
  if (m_partner == nullptr) return;
  // The whole 64-bit id decides who hosts.
  const QString& format =
      m_hostUserId == WindowCtx().MyUserID() ? ResApplyControlFmt.Text() : ResApplyBeControledFmt.Text();
  lblPrompt->setText(WideFormat(format, m_partner->GetDisplayName()));
  lblPrompt->setAccessibleName(lblPrompt->text());
}

void TIMAppShareControlYesNoForm::SetRequest(TUser* partner, const QString& sessionId, int64_t hostUserId) {
  m_partner = partner;
  m_sessionId = sessionId;
  m_hostUserId = hostUserId;
  UpdatePrompt();
}

TIMAppShareControlYesNoForm* TIMAppShareControlYesNoForm::FindFor(const TUser* partner) {
  if (partner == nullptr) return nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* form = qobject_cast<TIMAppShareControlYesNoForm*>(widget);
    // Compares the pointer, not the user id, so the caller must pass the same TUser object.
    if (form != nullptr && form->m_partner == partner) return form;
  }
  return nullptr;
}

bool TIMAppShareControlYesNoForm::Execute(QWidget* frame, const QString& sessionId, TUser* partner,
                                          int64_t hostUserId) {
  if (frame == nullptr || partner == nullptr) return false;
  auto* form = CreateForm<TIMAppShareControlYesNoForm>(nullptr);
  form->SetRequest(partner, sessionId, hostUserId);
  // Anything but mrOk counts as a refusal. The form has no owner, so it is deleted here.
  const bool agreed = form->ShowModal() == mrOk;
  delete form;
  return agreed;
}

QUARV_REGISTER_FORM_CLASS(TIMAppShareControlYesNoForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TIMAppShareControlYesNoForm>(owner);
});

}  // namespace quarv
