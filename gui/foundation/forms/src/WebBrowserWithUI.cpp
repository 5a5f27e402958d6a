/*
 * Shows web pages and local files in a QTextBrowser whose context menu, scroll bars and border
 * follow a settings object. Navigate numbers each request that OnBeforeNavigate does not cancel
 * and has LoadPage get the page from the installed loader, the network or the disk. The result
 * comes back through a callback to ShowPage, unless a newer navigation has started by then.
 * ShowPage sets m_location, against which links and the page's own resources are resolved.
 */
#include "quarv/WebBrowserWithUI.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextDocument>

#include "Logging.h"

namespace quarv {

namespace {

// Thin scroll bars without arrows or bevels.
const char kFlatScrollBarSheet[] =
    "QScrollBar { background: transparent; border: none; margin: 0; }"
    "QScrollBar:vertical { width: 10px; } QScrollBar:horizontal { height: 10px; }"
    "QScrollBar::handle { background: #c4c4c4; border: none; }"
    "QScrollBar::handle:vertical { min-height: 20px; } QScrollBar::handle:horizontal { min-width: 20px; }"
    "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
    "QScrollBar::add-page, QScrollBar::sub-page { background: none; }";

// Navigate answers other schemes with an error, except for the blank page, and they do not reach
// the loader.
bool IsFetchable(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
         scheme == QLatin1String("file") || scheme == QLatin1String("qrc");
}

bool IsBlank(const QUrl& url) {
  return url.toString().compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0;
}

// A qrc address becomes a resource path: the path /pages/a.html gives :/pages/a.html.
QString LocalPath(const QUrl& url) {
  return url.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0 ? QLatin1Char(':') + url.path()
                                                                              : url.toLocalFile();
}

// A local page or picture, refused when it is larger than a page may be.
TWebBrowserWithUI::TPage ReadLocal(const QUrl& url) {
  TWebBrowserWithUI::TPage page;
  QFile file(LocalPath(url));
  if (!file.open(QIODevice::ReadOnly)) {
    page.Error = file.errorString();
  } else if (file.size() > TWebBrowserWithUI::kMaxPageBytes) {
    page.Error = QStringLiteral("page too large");
  } else {
    page.Body = file.readAll();
    page.Ok = true;
    const QString suffix = QFileInfo(url.path()).suffix().toLower();
    // Every suffix but txt counts as HTML, even a picture's; loadResource uses only Body, so the
    // type does not matter there.
    page.ContentType =
        suffix == QLatin1String("txt") ? QStringLiteral("text/plain") : QStringLiteral("text/html");
  }
  return page;
}

// Tries the charset named in the content type, then what the HTML itself declares, then UTF-8. For
// "text/html; charset=ISO-8859-1; x=1" the 8 characters of "charset=" are skipped and the rest is
// cut at the semicolon, leaving ISO-8859-1. A name the decoder does not know falls through to the
// next step.
QString DecodePage(const TWebBrowserWithUI::TPage& page) {
  const qsizetype charsetAt = page.ContentType.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
  if (charsetAt >= 0) {
    const QString charset = page.ContentType.mid(charsetAt + 8).section(QLatin1Char(';'), 0, 0).trimmed();
    QStringDecoder decoder(charset.toLatin1().constData());
    if (decoder.isValid()) return decoder.decode(page.Body);
  }
  QStringDecoder decoder = QStringDecoder::decoderForHtml(page.Body);
  if (decoder.isValid()) return decoder.decode(page.Body);
  return QString::fromUtf8(page.Body);
}

}  // namespace

TWebBrowserWithUI::TWebBrowserWithUI(QWidget* parent)
    : QTextBrowser(parent), m_uiSettings(New<TEnhancedWebBrowserUI>()) {
  // The browser must not follow links by itself: the anchorClicked handler below sends them
  // through Navigate, where OnBeforeNavigate can stop them.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(&m_uiSettings->OnChange, &TChangeNotifier::Changed, this, &TWebBrowserWithUI::ApplyUISettings);
  // The signal reports only later changes, so the initial settings are applied by hand.
  ApplyUISettings();
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
    const QUrl target = m_location.resolved(link);
    // A link to an anchor in the page already shown only scrolls, without a load or a call of
    // OnBeforeNavigate.
    if (target.matches(m_location, QUrl::RemoveFragment) && link.hasFragment()) {
      scrollToAnchor(link.fragment());
    } else {
      Navigate(target.toString());
    }
  });
}

TWebBrowserWithUI::~TWebBrowserWithUI() = default;

// kHostAnswerOk tells contextMenuEvent to swallow the event, so no menu appears; kHostAnswerFalse
// lets the browser show its own.
int TWebBrowserWithUI::ShowContextMenu() const {
  return m_uiSettings->EnableContextMenu() ? kHostAnswerFalse : kHostAnswerOk;
}

TDocHostUIInfo TWebBrowserWithUI::GetHostInfo() const {
  TDocHostUIInfo info;
  if (!m_uiSettings->EnableScrollBars()) info.Flags |= kDocHostFlagScrollNo;
  if (m_uiSettings->EnableFlatScrollBars()) info.Flags |= kDocHostFlagFlatScrollBar;
  if (!m_uiSettings->Enable3DBorder()) info.Flags |= kDocHostFlagNo3DBorder;
  return info;
}

void TWebBrowserWithUI::ApplyUISettings() {
  const int flags = GetHostInfo().Flags;
  const Qt::ScrollBarPolicy policy =
      (flags & kDocHostFlagScrollNo) ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  setVerticalScrollBarPolicy(policy);
  setHorizontalScrollBarPolicy(policy);
  const QString sheet = (flags & kDocHostFlagFlatScrollBar) ? QLatin1String(kFlatScrollBarSheet) : QString();
  verticalScrollBar()->setStyleSheet(sheet);
  horizontalScrollBar()->setStyleSheet(sheet);
  if (flags & kDocHostFlagNo3DBorder) {
    setFrameShape(QFrame::NoFrame);
  } else {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
  }
}

void TWebBrowserWithUI::contextMenuEvent(QContextMenuEvent* event) {
  if (ShowContextMenu() == kHostAnswerOk) {
    event->accept();
    return;
  }
  QTextBrowser::contextMenuEvent(event);
}

QVariant TWebBrowserWithUI::loadResource(int, const QUrl& name) {
  // An empty answer, never a null one: the document would read the file itself.
  const QVariant refused = QVariant(QByteArray());
  // A page from the network never reads the disk.
  const QString pageScheme = m_location.scheme().toLower();
  if (pageScheme != QLatin1String("file") && pageScheme != QLatin1String("qrc")) return refused;
  // A picture img/a.png on the page /docs/p.html is read from /docs/img/a.png. The scheme is
  // checked again after resolving, since the name may be a full address of its own.
  const QUrl url = m_location.resolved(name);
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("file") && scheme != QLatin1String("qrc")) return refused;
  const TPage resource = ReadLocal(url);
  return resource.Ok ? QVariant(resource.Body) : refused;
}

void TWebBrowserWithUI::Navigate(const QString& address) {
  QUrl url(address);
  // An absolute path such as /tmp/a.html has no scheme and parses as a relative URL, so it is
  // turned into a file address.
  if (url.isRelative() && QFileInfo(address).isAbsolute()) url = QUrl::fromLocalFile(address);
  bool cancel = false;
  if (OnBeforeNavigate) OnBeforeNavigate(url, cancel);
  if (cancel) return;
  // Counted only after the cancel check, so a cancelled request does not discard a load still in
  // progress.
  const quint64 navigation = ++m_navigation;
  const QPointer<TWebBrowserWithUI> self = this;
  // A result may arrive after the browser is gone or after a newer Navigate; the QPointer and the
  // number catch these cases. If navigation 5 starts while 4 is loading, the page of 4 is dropped
  // on arrival.
  PageCallback done = [self, navigation, url](const TPage& page) {
    if (self && self->m_navigation == navigation) self->ShowPage(url, page);
  };
  if (IsBlank(url)) {
    TPage blank;
    blank.Ok = true;
    blank.ContentType = QStringLiteral("text/html");
    // Queued, so the page appears after Navigate has returned, as it does with a network load.
    QMetaObject::invokeMethod(
        this, [done, blank] { done(blank); }, Qt::QueuedConnection);
  } else if (!url.isValid() || !IsFetchable(url)) {
    TPage refused;
    refused.Error = QStringLiteral("address not allowed");
    QMetaObject::invokeMethod(
        this, [done, refused] { done(refused); }, Qt::QueuedConnection);
  } else {
    LoadPage(url, std::move(done));
  }
}

void TWebBrowserWithUI::LoadPage(const QUrl& url, PageCallback done) {
  // An installed loader replaces both network and disk access, and it is then up to the loader to
  // call done.
  if (m_loader) {
    m_loader(url, std::move(done));
    return;
  }
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    FetchFromNetwork(url, std::move(done));
    return;
  }
  const TPage page = ReadLocal(url);
  QMetaObject::invokeMethod(
      this, [done, page] { done(page); }, Qt::QueuedConnection);
}

void TWebBrowserWithUI::FetchFromNetwork(const QUrl& url, PageCallback done) {
  if (!m_network) m_network = new QNetworkAccessManager(this);
  QNetworkRequest request(url);
  // Never from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(kPageTimeoutMs);
  QNetworkReply* reply = m_network->get(request);
  // Shared by both handlers: an abort also ends in finished, and the flag lets that be reported as
  // a size error instead of a cancelled request.
  auto tooLarge = std::make_shared<bool>(false);
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64 total) {
    // The total is -1 when the server states no length, so the bytes received are checked as well.
    if (received > kMaxPageBytes || total > kMaxPageBytes) {
      *tooLarge = true;
      reply->abort();
    }
  });
  // With the browser as context object, the handler is not called once the browser is destroyed.
  connect(reply, &QNetworkReply::finished, this, [reply, tooLarge, done] {
    reply->deleteLater();
    TPage page;
    if (*tooLarge) {
      page.Error = QStringLiteral("page too large");
    } else if (reply->error() != QNetworkReply::NoError) {
      page.Error = reply->errorString();
    } else {
      page.Ok = true;
      page.Body = reply->readAll();
      page.ContentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    }
    done(page);
  });
}

void TWebBrowserWithUI::ShowPage(const QUrl& url, const TPage& page) {
  // On failure the old page stays on view and m_location still belongs to it.
  if (!page.Ok) {
    qCWarning(lcSys) << "cannot show" << url.toDisplayString() << ":" << page.Error;
    Q_EMIT NavigateError(url, page.Error);
    return;
  }
  // Set before the content, because loadResource judges the new page's resource requests by
  // m_location.
  m_location = url;
  // Pictures of the last page must not stay in the document's cache.
  document()->clear();
  document()->setBaseUrl(url);
  if (page.ContentType.startsWith(QLatin1String("text/plain"), Qt::CaseInsensitive)) {
    setPlainText(DecodePage(page));
  } else {
    setHtml(DecodePage(page));
  }
  Q_EMIT NavigateComplete(url);
}

}  // namespace quarv
