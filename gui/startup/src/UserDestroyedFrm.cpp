/*
 * Builds and runs the modal dialog that tells the user the account was deleted and the session is
 * over. Execute chooses the skin before it creates the form, then blocks in ShowModal and returns
 * its result.
 */
#include "quarv/UserDestroyedFrm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "NoticeHelpers.h"

namespace quarv {

TUserDestroyedForm::TUserDestroyedForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("UserDestroyedForm"));
  setWindowTitle(QStringLiteral("帐号被删除"));
  SetBorderStyle(bsDialog);
  notice::SetupButtons(*this);

  imgWarning = notice::CreateWarningImage(pnlBkClient);
  lblPrompt = new QLabel(QStringLiteral("您的帐号已被管理员删除，您被迫下线。"), pnlBkClient);
  lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
  lblPrompt->setWordWrap(true);
  lblPrompt2 = new QLabel(QStringLiteral("如果您对此有疑问，请和您的管理员联系。"), pnlBkClient);
  lblPrompt2->setObjectName(QStringLiteral("lblPrompt2"));
  lblPrompt2->setWordWrap(true);

  auto* texts = new QVBoxLayout;
  texts->addWidget(lblPrompt);
  texts->addWidget(lblPrompt2);
  texts->addStretch();
  auto* row = new QHBoxLayout(pnlBkClient);
  row->addWidget(imgWarning, 0, Qt::AlignTop);
  row->addLayout(texts, 1);

  setAccessibleName(windowTitle());
  resize(notice::kUserDestroyedWidth, notice::kUserDestroyedHeight);
}

int TUserDestroyedForm::Execute(QWidget* owner, const QString& skinName) {
  notice::SelectSkin(skinName);
  auto* form = CreateForm<TUserDestroyedForm>(owner);
  // The guard turns null if the form is destroyed while ShowModal runs, so the delete below never
  // touches a freed form; deleting null does nothing.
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
  if (notice::HandleKey(*this, event)) return;
  TBaseDialogForm::keyPressEvent(event);
}

// The base filter runs first and its answer is what is returned; SwapButtons sees the event even
// when the base has handled it and cannot change that answer.
bool TUserDestroyedForm::eventFilter(QObject* watched, QEvent* event) {
  const bool handled = TBaseDialogForm::eventFilter(watched, event);
  notice::SwapButtons(*this, watched, event);
  return handled;
}

}  // namespace quarv
