/*
 * Builds and runs the deleted-account notice from the shared notice helpers, with two fixed texts
 * and no link. Execute selects the skin, creates the form and returns its modal result. The
 * overrides fit the buttons after translation, offer keys to the helpers first and swap the
 * buttons after the base has placed them.
 */
#include "quarv/UserDestroyedFrm.h"

#include <QKeyEvent>
#include <QPointer>

#include "NoticeHelpers.h"
#include "quarv/FormClassRegistry.h"

namespace quarv {

TUserDestroyedForm::TUserDestroyedForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("UserDestroyedForm"));
  setWindowTitle(QStringLiteral("帐号被删除"));
  SetBorderStyle(bsDialog);
  notice::SetupButtons(*this);

  imgWarning = notice::CreateWarningImage(pnlBkClient);
  lblPrompt =
      notice::CreatePrompt(*this, "lblPrompt", QStringLiteral("您的帐号已被管理员删除，您被迫下线。"));
  lblPrompt2 =
      notice::CreatePrompt(*this, "lblPrompt2", QStringLiteral("如果您对此有疑问，请和您的管理员联系。"));
  notice::LayOut(*this, imgWarning, {lblPrompt, lblPrompt2});

  setAccessibleName(windowTitle());
  resize(notice::kUserDestroyedWidth, notice::kUserDestroyedHeight);
}

int TUserDestroyedForm::Execute(QWidget* owner, const QString& skinName) {
  notice::SelectSkin(skinName);
  auto* form = CreateForm<TUserDestroyedForm>(owner);
  // Tells whether the form still exists after the modal loop, so it is not deleted twice.
  const QPointer<TBaseDialogForm> guard(form);
  const int result = form->ShowModal();
  // Closing frees the dialog later; one that was not closed goes now.
  delete guard.data();
  return result;
}

void TUserDestroyedForm::Translate() {
  TBaseDialogForm::Translate();
  notice::FitButtons(*this);
}

void TUserDestroyedForm::keyPressEvent(QKeyEvent* event) {
  // Escape and Enter end here; only keys the helper declines reach the base.
  if (notice::HandleKey(*this, event)) return;
  TBaseDialogForm::keyPressEvent(event);
}

bool TUserDestroyedForm::eventFilter(QObject* watched, QEvent* event) {
  const bool handled = TBaseDialogForm::eventFilter(watched, event);
  // Needs the positions the base has just set; swapping earlier would be overwritten by its
  // arrangement.
  notice::SwapButtons(*this, watched, event);
  return handled;
}

QUARV_REGISTER_FORM_CLASS(TUserDestroyedForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TUserDestroyedForm>(owner); });

}  // namespace quarv
