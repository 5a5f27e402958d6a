/*
 * Asks whether closing the combined chat window should close all its conversations or just the
 * current one, and whether to ask again. Execute runs the form modally and copies the answer out
 * before deleting it. Both buttons end with mrOk, so CloseAll tells them apart, while plain Esc
 * ends with mrCancel.
 */
#include "quarv/ImConfirmCloseCombineChatFrm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

#include "quarv/FormClassRegistry.h"
#include "quarv/PalvoUtils.h"

namespace quarv {

TImConfirmCloseCombineChatForm::TImConfirmCloseCombineChatForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("ImConfirmCloseCombineChatForm"));
  resize(kClientWidth, kClientHeight + kBarHeight);
  auto* layout = new QGridLayout(pnlBkClient);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setHorizontalSpacing(12);
  imgWarning = new QLabel(pnlBkClient);
  imgWarning->setObjectName(QStringLiteral("imgWarning"));
  imgWarning->setPixmap(TPalvofn::LocalizedPictureOrIcon(QStringLiteral("App/MsgWarningYellow.png"),
                                                         QStringLiteral("dialog-warning"), kWarningSize));
  imgWarning->setAlignment(Qt::AlignTop);
  layout->addWidget(imgWarning, 0, 0);
  lblPrompt = new QLabel(pnlBkClient);
  lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
  lblPrompt->setWordWrap(true);
  lblPrompt->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  layout->addWidget(lblPrompt, 0, 1);
  layout->setColumnStretch(1, 1);

  cbNotAlert = new QCheckBox(pnlBkButtons);
  cbNotAlert->setObjectName(QStringLiteral("cbNotAlert"));
  cbNotAlert->move(kRightMargin, kButtonTop + 4);

  // Both buttons answer; neither is the dialog's cancel.
  btnOk->disconnect(this);
  btnCancel->disconnect(this);
  // The form is the context of both new connections, so the disconnect calls must come first: run
  // later, they would drop these too.
  connect(btnOk, &QPushButton::clicked, this, [this] {
    CloseAll = true;
    SetModalResult(mrOk);
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    CloseAll = false;
    SetModalResult(mrOk);
  });
  setTabOrder(cbNotAlert, btnOk);
  setTabOrder(btnOk, btnCancel);
}

// False means no answer. After Esc both outputs are still written, so use them only when this
// returns true; a ticked box gives askAgain false.
bool TImConfirmCloseCombineChatForm::Execute(QWidget* owner, bool& closeAll, bool& askAgain) {
  QPointer<TImConfirmCloseCombineChatForm> form = CreateForm<TImConfirmCloseCombineChatForm>(owner);
  const bool answered = form->ShowModal() == mrOk;
  // Events handled in the modal loop can destroy the form; the outputs then keep the caller's
  // values.
  if (form.isNull()) return false;
  closeAll = form->CloseAll;
  askAgain = !form->cbNotAlert->isChecked();
  delete form.data();
  return answered;
}

void TImConfirmCloseCombineChatForm::Translate() {
  setWindowTitle(QStringLiteral("关闭会话"));
  lblPrompt->setText(QStringLiteral("关闭此窗口所有会话还是仅关闭当前会话？"));
  cbNotAlert->setText(QStringLiteral("不再提醒"));
  btnOk->setText(QStringLiteral("关闭所有"));
  btnCancel->setText(QStringLiteral("关闭当前"));
  TBaseDialogForm::Translate();
  // Sized after the base call, to fit whatever text that leaves in the box.
  cbNotAlert->adjustSize();
}

void TImConfirmCloseCombineChatForm::RepaintButtons() {
  TBaseDialogForm::RepaintButtons();
  // The checkbox shares the button bar, so it repaints along with the buttons.
  cbNotAlert->update();
}

void TImConfirmCloseCombineChatForm::keyPressEvent(QKeyEvent* event) {
  // Esc dismisses without an answer: Cancel here closes the current chat.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    SetModalResult(mrCancel);
    event->accept();
    return;
  }
  TBaseDialogForm::keyPressEvent(event);
}

void TImConfirmCloseCombineChatForm::resizeEvent(QResizeEvent* event) {
  TBaseDialogForm::resizeEvent(event);
  cbNotAlert->adjustSize();
  // Centring needs the height adjustSize has just set: a 20 pixel box in a 40 pixel bar would sit
  // at 10.
  cbNotAlert->move(kRightMargin, (kBarHeight - cbNotAlert->height()) / 2);
}

QUARV_REGISTER_FORM_CLASS(TImConfirmCloseCombineChatForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TImConfirmCloseCombineChatForm>(owner);
});

}  // namespace quarv
