/*
 * Builds and runs the forced-logout notice. Execute selects the skin before it creates the form,
 * hands over link and reason, and returns the modal result. Buttons, layout and common keys come
 * from the notice helpers; the form adds the reason text and a label that acts as a link, which
 * mouse and keyboard both lead to OpenChangePassword.
 */
#include "quarv/LoginAgainFrm.h"

#include <QKeyEvent>
#include <QPointer>
#include <QUrl>

#include "NoticeHelpers.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/PalvoUtils.h"

namespace quarv {

namespace {

// The link colour of the GUI ($D79201 as 0x00BBGGRR: RGB 01 92 D7).
constexpr char kLinkColor[] = "#0192D7";

}  // namespace

TLoginAgainForm::TLoginAgainForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("LoginAgainForm"));
  setWindowTitle(QStringLiteral("下线通知"));
  SetBorderStyle(bsDialog);
  notice::SetupButtons(*this);

  imgWarning = notice::CreateWarningImage(pnlBkClient);
  lblPrompt =
      notice::CreatePrompt(*this, "lblPrompt", QStringLiteral("您的帐号在另一地点登录，您被迫下线。"));
  lblPrompt2 = notice::CreatePrompt(
      *this, "lblPrompt2",
      QStringLiteral("如果这不是您本人的操作，那么您的密码很可能已经泄露。建议您修改密码。"));
  lblChangePassword = new QLabel(QStringLiteral("立即修改密码"), pnlBkClient);
  lblChangePassword->setObjectName(QStringLiteral("lblChangePassword"));
  lblChangePassword->setCursor(Qt::PointingHandCursor);
  lblChangePassword->setFocusPolicy(Qt::StrongFocus);
  lblChangePassword->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(kLinkColor)));
  // A QLabel has no clicked signal, so eventFilter catches the mouse release instead.
  lblChangePassword->installEventFilter(this);

  notice::LayOut(*this, imgWarning, {lblPrompt, lblPrompt2, lblChangePassword});

  setAccessibleName(windowTitle());
  lblChangePassword->setAccessibleName(lblChangePassword->text());
  // With the order set in SetupButtons, Tab goes from the link to "log in again" and then to OK.
  QWidget::setTabOrder(lblChangePassword, btnCancel);
  resize(notice::kLoginAgainWidth, notice::kLoginAgainHeight);
}

int TLoginAgainForm::Execute(const QString& skinName, const QString& reason,
                             const QString& changePasswordUrl) {
  notice::SelectSkin(skinName);
  auto* form = CreateForm<TLoginAgainForm>(nullptr);
  form->SetChangePasswordUrl(changePasswordUrl);
  form->SetReason(reason);
  // Turns null if the form is already gone after ShowModal, and deleting null does nothing.
  const QPointer<TBaseDialogForm> guard(form);
  const int result = form->ShowModal();
  // Closing frees the dialog later; one that was not closed goes now.
  delete guard.data();
  return result;
}

void TLoginAgainForm::Translate() {
  TBaseDialogForm::Translate();
  notice::FitButtons(*this);
  // Comes after the base translation, so that the reason has the last word over the built-in
  // prompt.
  if (!m_reason.isEmpty()) lblPrompt->setText(m_reason);
}

void TLoginAgainForm::SetReason(const QString& reason) {
  m_reason = reason;
  if (!m_reason.isEmpty()) lblPrompt->setText(m_reason);
}

bool TLoginAgainForm::OpenChangePassword() {
  const QUrl url(m_changePasswordUrl, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return false;
  TPalvofn::OpenWebPage(this, url.toString(QUrl::FullyEncoded));
  return true;
}

void TLoginAgainForm::keyPressEvent(QKeyEvent* event) {
  // Must come before HandleKey, which would take Enter on the link as OK and close the notice.
  if (focusWidget() == lblChangePassword &&
      (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
    OpenChangePassword();
    return;
  }
  if (notice::HandleKey(*this, event)) return;
  TBaseDialogForm::keyPressEvent(event);
}

bool TLoginAgainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lblChangePassword && event->type() == QEvent::MouseButtonRelease) {
    OpenChangePassword();
    return true;
  }
  // The base goes first because SwapButtons works on the geometry it leaves behind.
  const bool handled = TBaseDialogForm::eventFilter(watched, event);
  notice::SwapButtons(*this, watched, event);
  return handled;
}

QUARV_REGISTER_FORM_CLASS(TLoginAgainForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TLoginAgainForm>(owner); });

}  // namespace quarv
