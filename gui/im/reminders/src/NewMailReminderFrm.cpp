/*
 * Shows a corner notice for one new mail, with one clickable label that carries the sender and the
 * subject. Show creates the form, fills the label, then places and shows it; a click opens the web
 * mail page named in the current configuration. The configuration is read again at each click and
 * at each options message, so the form holds no copy that could go stale.
 */
#include "quarv/NewMailReminderFrm.h"

#include <QUrl>
#include <QVBoxLayout>

#include "quarv/FormClassRegistry.h"
#include "quarv/MyConfig.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/ReminderSound.h"
#include "quarv/SysNoticeReminderFrm.h"
#include "quarv/UIQMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

TNewMailReminderForm::TNewMailReminderForm(QWidget* owner) : TBaseReminderForm(owner) {
  setObjectName(QStringLiteral("NewMailReminderForm"));
  setWindowTitle(QStringLiteral("收到新邮件"));
  lblEmailInfo = new TMvsLabel(this);
  lblEmailInfo->setObjectName(QStringLiteral("lblEmailInfo"));
  lblEmailInfo->setStyleSheet(reminder::LinkStyle());
  lblEmailInfo->setCursor(Qt::PointingHandCursor);
  lblEmailInfo->setWordWrap(true);
  // Sender and subject are the mail's own words, so markup in them has to appear as typed and not
  // be rendered.
  lblEmailInfo->setTextFormat(Qt::PlainText);
  lblEmailInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(lblEmailInfo);
  connect(&lblEmailInfo->Events, &TControlSignals::Click, this, &TNewMailReminderForm::EmailInfoClick);
  MsgMonitor().AddListener(this, &TNewMailReminderForm::OnSysOptionsChanged);
  setAccessibleName(windowTitle());
  resize(kWidth, kHeight);
}

void TNewMailReminderForm::ShowMail(const QString& fromAddress, const QString& fromName,
                                    const QString& subject) {
  Show(fromAddress, fromName, subject);
}

TNewMailReminderForm* TNewMailReminderForm::Show(const QString& fromAddress, const QString& fromName,
                                                 const QString& subject) {
  auto* form = CreateForm<TNewMailReminderForm>(nullptr);
  const QString sender = fromName.isEmpty() ? fromAddress : fromName;
  // FormatS splits the format alone, so a "%s" inside the subject is not taken for another
  // placeholder.
  QString text = reminder::FormatS(form->ResEmailInfoFmt.Text(), {sender, subject});
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  form->lblEmailInfo->setText(text);
  form->PlaceAtCorner();
  form->show();
  return form;
}

void TNewMailReminderForm::EmailInfoClick() {
  if (const TMyConfig* config = CurrentMyConfig()) {
    // Trimmed first, because strict parsing does not tolerate stray spaces around the address.
    const QUrl url(config->EmailDetectInfo().WebEmailURL.trimmed(), QUrl::StrictMode);
    if (TSysNoticeReminderForm::IsWebUrl(url)) TQuarvWinfn::OpenUrl(url.toString(QUrl::FullyEncoded));
  }
  // Sent on each click, even when there was no configuration or no address fit to open.
  TUIIMNewMailReminderUrlOpenedMsg opened;
  WindowCtx().SendMsg(opened);
}

void TNewMailReminderForm::OnSysOptionsChanged(TUIIMSysOptionsChangedMsg&) {
  const TMyConfig* config = CurrentMyConfig();
  // A missing configuration counts as detection switched off.
  if (config == nullptr || !config->EmailDetectInfo().Enabled) close();
}

QUARV_REGISTER_FORM_CLASS(TNewMailReminderForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TNewMailReminderForm>(owner); });

}  // namespace quarv
