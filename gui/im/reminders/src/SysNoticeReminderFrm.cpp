/*
 * Shows a server notice as a web page inside a reminder window. Open checks the address, adds a
 * fresh session id, creates a hidden form and starts the navigation; the form appears when its
 * first page completes and deletes itself if that page fails. BeforeNavigate lets the first real
 * page through and sends later web links to OpenUrl. Two flags carry this state: m_navigatedOnce
 * for the links and m_shown for the window.
 */
#include "quarv/SysNoticeReminderFrm.h"

#include <QScreen>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "quarv/FormClassRegistry.h"
#include "quarv/PalvoLog.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/QuarvWinfn.h"

namespace quarv {

TSysNoticeReminderForm::TSysNoticeReminderForm(QWidget* owner) : TBaseReminderForm(owner) {
  setObjectName(QStringLiteral("SysNoticeReminderForm"));
  setWindowTitle(QStringLiteral("系统公告"));
  wbNotice = new TWebBrowserWithUI(this);
  wbNotice->setObjectName(QStringLiteral("wbNotice"));
  wbNotice->setFocusPolicy(Qt::NoFocus);
  TEnhancedWebBrowserUI* ui = wbNotice->UISettings();
  ui->SetEnable3DBorder(false);
  ui->SetEnableContextMenu(false);
  ui->SetEnableFlatScrollBars(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(wbNotice);
  wbNotice->OnBeforeNavigate.Set(this,
                                 [this](const QUrl& url, bool& cancel) { BeforeNavigate(url, cancel); });
  connect(wbNotice, &TWebBrowserWithUI::NavigateComplete, this, &TSysNoticeReminderForm::FirstPageLoaded);
  connect(wbNotice, &TWebBrowserWithUI::NavigateError, this, &TSysNoticeReminderForm::PageFailed);
  setAccessibleName(windowTitle());
  resize(kWidth, kHeight);
}

bool TSysNoticeReminderForm::IsWebUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() &&
         (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QUrl TSysNoticeReminderForm::SessionUrl(const QString& url, const QString& sessionId) {
  QUrl address(url.trimmed(), QUrl::StrictMode);
  if (!IsWebUrl(address)) return {};
  QUrlQuery query(address);
  query.addQueryItem(QStringLiteral("SessionID"), sessionId);
  address.setQuery(query);
  return address;
}

void TSysNoticeReminderForm::ShowNotice(int noticeType, const QString& title, const QString& url) {
  Open(noticeType, title, url);
}

TSysNoticeReminderForm* TSysNoticeReminderForm::Open(int noticeType, const QString& title, const QString& url,
                                                     TWebBrowserWithUI::PageLoader loader) {
  const QUrl address = SessionUrl(url, TQuarvStrfn::NewGuidNoBraces());
  if (address.isEmpty()) {
    PalvoLog().Log(QStringLiteral("TSysNoticeReminderForm"), QStringLiteral("ShowNotice"), lmtWarning,
                   QStringLiteral("a notice address that is no http or https page is not shown"));
    return nullptr;
  }
  auto* form = CreateForm<TSysNoticeReminderForm>(nullptr);
  form->m_noticeType = noticeType;
  form->setWindowTitle(title);
  form->setAccessibleName(title);
  // Type 0 is the large notice, centred on its screen; other types go to the corner like the rest
  // of the reminders.
  if (noticeType == 0) {
    form->resize(kLargeWidth, kLargeHeight);
    if (QScreen* monitor = form->screen()) {
      const QRect area = monitor->availableGeometry();
      form->move(area.x() + (area.width() - kLargeWidth) / 2, area.y() + (area.height() - kLargeHeight) / 2);
    }
  } else {
    form->PlaceAtCorner();
  }
  // The loader has to be in place before Navigate, which starts the first request.
  if (loader) form->wbNotice->SetPageLoader(std::move(loader));
  form->wbNotice->Navigate(address.toString(QUrl::FullyEncoded));
  return form;
}

void TSysNoticeReminderForm::BeforeNavigate(const QUrl& url, bool& cancel) {
  // The blank page must not use up the one navigation that is allowed inside the notice.
  if (url.toString() == QLatin1String("about:blank")) return;
  if (!m_navigatedOnce) {
    m_navigatedOnce = true;
    return;
  }
  // Later links leave the notice on its page and open outside, web pages only.
  cancel = true;
  if (IsWebUrl(url)) {
    TQuarvWinfn::OpenUrl(url.toString(QUrl::FullyEncoded));
  } else {
    PalvoLog().Log(this, QStringLiteral("BeforeNavigate"), lmtWarning,
                   QStringLiteral("a link that is no http or https page is not opened"));
  }
}

void TSysNoticeReminderForm::FirstPageLoaded() {
  // Later completions must not call show again, for instance on a notice that has been hidden
  // since.
  if (m_shown) return;
  m_shown = true;
  show();
}

void TSysNoticeReminderForm::PageFailed(const QUrl&, const QString& error) {
  // Once the notice is visible, a late error leaves it as it is.
  if (m_shown) return;
  PalvoLog().Log(this, QStringLiteral("PageFailed"), lmtWarning,
                 QStringLiteral("the notice page failed: ") + error);
  // The form was never shown, so no user can close it. Deletion is deferred because this runs
  // inside a signal of its own child browser.
  deleteLater();
}

QUARV_REGISTER_FORM_CLASS(TSysNoticeReminderForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TSysNoticeReminderForm>(owner);
});

}  // namespace quarv
