/*
 * Checks the browser widget in two settings: with a page loader that the test controls, and
 * against a real nginx on the loopback address. The base fixture creates the widget and records
 * its completion and error signals in two lists, which the tests read to learn how a navigation
 * ended. After HoldRequests, a navigation only queues a request, and the test finishes it by
 * calling the stored callback. The nginx fixture installs no loader, so its pages travel over HTTP
 * and the tests must wait for the answer.
 */
#include "quarv/WebBrowserWithUI.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>
#include <functional>
#include <vector>

#include "FormsTestSupport.h"

namespace quarv::test {
namespace {

constexpr char kNginx[] = "/usr/sbin/nginx";

// Waits, handling events, until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
  QElapsedTimer timer;
  timer.start();
  // The condition is tested before the clock, so one that already holds returns at once.
  while (!condition()) {
    if (timer.elapsed() > milliseconds) return false;
    // Runs the event loop while waiting. A plain sleep would hold back the network replies and
    // signals the condition depends on.
    QTest::qWait(5);
  }
  return true;
}

// A picture as the document keeps it: bytes, an image or a pixmap.
bool IsPicture(const QVariant& resource) {
  switch (resource.typeId()) {
    case QMetaType::QByteArray:
      // Bytes count only if they decode as an image, so an error page stored under an image name
      // is not a picture.
      return !QImage::fromData(resource.toByteArray()).isNull();
    case QMetaType::QImage:
      return !resource.value<QImage>().isNull();
    case QMetaType::QPixmap:
      return !resource.value<QPixmap>().isNull();
    // A resource that was not found is an invalid variant and ends here.
    default:
      return false;
  }
}

// nginx serving a folder on a free loopback port, started and stopped by the test.
class Nginx {
 public:
  // Asks nginx to stop and kills it if it is still there after three seconds. The body runs before
  // the members are destroyed, so the process is dealt with while its folder still exists.
  ~Nginx() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.terminate();
      if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
      }
    }
  }

  QString Www() const { return m_dir.filePath(QStringLiteral("www")); }
  QString Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
  }

  ::testing::AssertionResult Start() {
    QDir().mkpath(Www());
    // Another program can take the port between the probe's closing and nginx's binding, so each
    // attempt picks a new one.
    for (int attempt = 0; attempt < 3; ++attempt) {
      {
        // Port 0 lets the system choose a free port. The inner block closes the probe again,
        // otherwise nginx could not bind to the same port.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
      }
      // Written anew for each attempt because it contains the port.
      WriteConfig();
      m_process.start(QString::fromLatin1(kNginx),
                      {QStringLiteral("-c"), m_dir.filePath(QStringLiteral("nginx.conf")),
                       QStringLiteral("-p"), m_dir.path() + QLatin1Char('/'), QStringLiteral("-e"),
                       m_dir.filePath(QStringLiteral("error.log"))});
      if (!m_process.waitForStarted(5000)) continue;
      // A started process is not listening yet, so this polls until a connection is accepted. The
      // pauses alone add up to 250 times 20 ms, five seconds.
      for (int i = 0; i < 250 && m_process.state() == QProcess::Running; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_port));
        if (socket.waitForConnected(100)) return ::testing::AssertionSuccess();
        QThread::msleep(20);
      }
      // The same QProcess object is used for the next attempt and cannot start again while it is
      // running.
      m_process.kill();
      m_process.waitForFinished(3000);
    }
    // The log's text goes into the failure message because the folder is deleted with the object.
    QFile log(m_dir.filePath(QStringLiteral("error.log")));
    log.open(QIODevice::ReadOnly);
    return ::testing::AssertionFailure() << "nginx did not start: " << log.readAll().toStdString();
  }

 private:
  void WriteConfig() {
    const QString dir = m_dir.path();
    QFile conf(m_dir.filePath(QStringLiteral("nginx.conf")));
    conf.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Without the daemon and master modes the started child is the server itself, so stopping the
    // child stops nginx. The pid, log and temporary paths lie in the test's own folder, so no
    // system folder has to be writable. The two exact locations supply the redirect and the GBK
    // charset that the failure and charset test needs.
    conf.write(
        QStringLiteral(
            "daemon off;\nmaster_process off;\nworker_processes 1;\npid %1/nginx.pid;\n"
            "error_log %1/error.log info;\nevents { worker_connections 32; }\n"
            "http {\n  access_log off;\n  client_body_temp_path %1/body;\n  proxy_temp_path %1/proxy;\n"
            "  fastcgi_temp_path %1/fastcgi;\n  uwsgi_temp_path %1/uwsgi;\n  scgi_temp_path %1/scgi;\n"
            "  types { text/html html; text/plain txt; }\n  default_type application/octet-stream;\n"
            "  server {\n    listen 127.0.0.1:%2;\n    root %1/www;\n"
            "    location = /moved { return 302 /notice.html; }\n"
            "    location = /gbk.html { charset gbk; }\n"
            "  }\n}\n")
            .arg(dir)
            .arg(m_port)
            .toUtf8());
  }

  // Declared before the process, so it is destroyed after it.
  QTemporaryDir m_dir;
  QProcess m_process;
  int m_port = 0;
};

class Browser : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be asked for here.
    // The widget then stays null, and deleting null in TearDown does nothing.
    if (IsSkipped()) return;
    m_browser = new TWebBrowserWithUI();
    m_browser->resize(300, 200);
    QObject::connect(m_browser, &TWebBrowserWithUI::NavigateComplete,
                     [this](const QUrl& url) { m_completed.push_back(url); });
    QObject::connect(m_browser, &TWebBrowserWithUI::NavigateError,
                     [this](const QUrl&, const QString& error) { m_errors.push_back(error); });
  }
  void TearDown() override {
    delete m_browser;
    FormsTest::TearDown();
  }

  // A loader that keeps the requests so that the test answers them.
  void HoldRequests() {
    // Call this before navigating. A held request stays open until the test calls its done, which
    // lets a test choose the order of the answers.
    m_browser->SetPageLoader([this](const QUrl& url, TWebBrowserWithUI::PageCallback done) {
      m_requests.push_back({url, std::move(done)});
    });
  }
  static TWebBrowserWithUI::TPage Html(const QString& html) {
    TWebBrowserWithUI::TPage page;
    page.Ok = true;
    page.Body = html.toUtf8();
    // The charset must match the toUtf8 above, or the Chinese text in the tests would be read
    // wrongly.
    page.ContentType = QStringLiteral("text/html; charset=utf-8");
    return page;
  }

  struct Request {
    QUrl url;
    TWebBrowserWithUI::PageCallback done;
  };
  TWebBrowserWithUI* m_browser = nullptr;
  std::vector<Request> m_requests;
  std::vector<QUrl> m_completed;
  std::vector<QString> m_errors;
};

TEST_F(Browser, HostAnswersFollowTheSettings) {
  struct Case {
    bool scrollBars, flat, border3D, contextMenu;
    int flags;
    int menuAnswer;
  };
  // Rows two to four change one setting each, the later ones combine them. The last row gives its
  // flags as plain numbers, 8 | 128 | 4 = 140, so a change to the constants' values is caught as
  // well.
  const Case cases[] = {
      {true, false, true, true, 0, kHostAnswerFalse},
      {false, false, true, true, kDocHostFlagScrollNo, kHostAnswerFalse},
      {true, true, true, true, kDocHostFlagFlatScrollBar, kHostAnswerFalse},
      {true, false, false, true, kDocHostFlagNo3DBorder, kHostAnswerFalse},
      {true, true, false, false, kDocHostFlagFlatScrollBar | kDocHostFlagNo3DBorder, kHostAnswerOk},
      {false, true, false, false, 8 | 128 | 4, kHostAnswerOk},
  };
  TEnhancedWebBrowserUI* ui = m_browser->UISettings();
  // The defaults are read first, because the loop overwrites them.
  EXPECT_TRUE(ui->EnableScrollBars());
  EXPECT_FALSE(ui->EnableFlatScrollBars());
  EXPECT_TRUE(ui->Enable3DBorder());
  EXPECT_TRUE(ui->EnableContextMenu());
  for (const Case& c : cases) {
    ui->SetEnableScrollBars(c.scrollBars);
    ui->SetEnableFlatScrollBars(c.flat);
    ui->SetEnable3DBorder(c.border3D);
    ui->SetEnableContextMenu(c.contextMenu);
    const TDocHostUIInfo info = m_browser->GetHostInfo();
    EXPECT_EQ(info.Size, 20);
    EXPECT_EQ(info.Flags, c.flags);
    // The answer depends on the context menu setting alone: kHostAnswerOk goes with the menu
    // switched off.
    EXPECT_EQ(m_browser->ShowContextMenu(), c.menuAnswer);
    EXPECT_EQ(m_browser->frameShape(), c.border3D ? QFrame::StyledPanel : QFrame::NoFrame);
    EXPECT_EQ(m_browser->verticalScrollBarPolicy(),
              c.scrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Flat bars are made with a style sheet, which is set even when the bars are hidden, as in the
    // last row.
    EXPECT_EQ(m_browser->verticalScrollBar()->styleSheet().isEmpty(), !c.flat);
  }
  // The settings persist as an object.
  EXPECT_EQ(ui->SaveToXmlText(false),
            QStringLiteral("<TEnhancedWebBrowserUI EnableScrollBars=\"False\" EnableFlatScrollBars=\"True\" "
                           "Enable3DBorder=\"False\" EnableContextMenu=\"False\"/>\r\n"));
}

TEST_F(Browser, LongPageShowsScrollBarsOnlyWhenEnabled) {
  QString html;
  // 200 paragraphs cannot fit in a widget 200 pixels high, so the page must scroll.
  for (int i = 0; i < 200; ++i) html += QStringLiteral("<p>通知 %1</p>").arg(i);
  m_browser->setHtml(html);
  // A child widget counts as visible only when its parents are shown, so the checks below need
  // this.
  m_browser->show();
  QCoreApplication::processEvents();
  // Stops here if the page does not overflow, since a missing bar would then prove nothing.
  ASSERT_GT(m_browser->verticalScrollBar()->maximum(), 0);
  EXPECT_TRUE(m_browser->verticalScrollBar()->isVisible());
  m_browser->UISettings()->SetEnableScrollBars(false);
  QCoreApplication::processEvents();
  EXPECT_FALSE(m_browser->verticalScrollBar()->isVisible());
}

TEST_F(Browser, ContextMenuOnlyWhenEnabled) {
  m_browser->setHtml(QStringLiteral("<p>text</p>"));
  m_browser->show();
  for (const bool enabled : {false, true}) {
    m_browser->UISettings()->SetEnableContextMenu(enabled);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), m_browser->mapToGlobal(QPoint(10, 10)));
    // A scroll area gets its mouse and menu events through the viewport. The call has to return
    // with the menu still open, so a menu that blocked in its own loop would hang here.
    QCoreApplication::sendEvent(m_browser->viewport(), &event);
    QWidget* menu = QApplication::activePopupWidget();
    EXPECT_EQ(menu != nullptr, enabled);
    // Closed so that no popup is left over for later checks.
    if (menu) menu->close();
    QCoreApplication::processEvents();
  }
}

TEST_F(Browser, NavigationIsOfferedFirstAndCompletesLater) {
  HoldRequests();
  std::vector<QUrl> offered;
  bool cancelNext = false;
  // Captures by reference, so changing cancelNext below alters the answer to the next offer.
  m_browser->OnBeforeNavigate.Set(m_browser, [&](const QUrl& url, bool& cancel) {
    offered.push_back(url);
    cancel = cancelNext;
  });
  m_browser->Navigate(QStringLiteral("http://notice.example/a.html?SessionID=1"));
  // The request is there as soon as Navigate returns, without any event handling.
  ASSERT_EQ(m_requests.size(), 1u);
  EXPECT_EQ(offered.back(), QUrl(QStringLiteral("http://notice.example/a.html?SessionID=1")));
  // Completes inside this call, which is why the checks below need no waiting.
  m_requests[0].done(Html(QStringLiteral("<p>第一条 <a href=\"b.html\">下一条</a></p>")));
  ASSERT_EQ(m_completed.size(), 1u);
  EXPECT_TRUE(m_browser->toPlainText().contains(QStringLiteral("第一条")));
  EXPECT_EQ(m_browser->LocationURL(), QUrl(QStringLiteral("http://notice.example/a.html?SessionID=1")));

  // A cancelled navigation fetches nothing and leaves the page.
  cancelNext = true;
  m_browser->Navigate(QStringLiteral("http://notice.example/c.html"));
  EXPECT_EQ(m_requests.size(), 1u);
  EXPECT_TRUE(m_browser->toPlainText().contains(QStringLiteral("第一条")));

  // A clicked link is offered with its full address.
  emit m_browser->anchorClicked(QUrl(QStringLiteral("b.html")));
  EXPECT_EQ(offered.back(), QUrl(QStringLiteral("http://notice.example/b.html")));
  // cancelNext is still true, so the link was offered but not fetched.
  EXPECT_EQ(m_requests.size(), 1u);
}

TEST_F(Browser, OnlyTheNewestNavigationCompletes) {
  HoldRequests();
  m_browser->Navigate(QStringLiteral("http://notice.example/old.html"));
  m_browser->Navigate(QStringLiteral("http://notice.example/new.html"));
  ASSERT_EQ(m_requests.size(), 2u);
  // Answered in reverse order: the late answer for the old page must neither change the text nor
  // report completion.
  m_requests[1].done(Html(QStringLiteral("new")));
  m_requests[0].done(Html(QStringLiteral("old")));
  ASSERT_EQ(m_completed.size(), 1u);
  EXPECT_EQ(m_completed[0], QUrl(QStringLiteral("http://notice.example/new.html")));
  EXPECT_EQ(m_browser->toPlainText(), QStringLiteral("new"));
}

TEST_F(Browser, OtherSchemesAreNeverFetched) {
  HoldRequests();
  // The last address shares its scheme with about:blank but is refused, so the check covers more
  // than the scheme.
  for (const char* address :
       {"javascript:alert(1)", "ftp://127.0.0.1/x", "mailto:a@example.com", "about:config"}) {
    m_browser->Navigate(QString::fromLatin1(address));
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(m_requests.empty());
  // One error for each of the four addresses.
  EXPECT_EQ(m_errors.size(), 4u);
  EXPECT_TRUE(m_completed.empty());

  m_browser->Navigate(QStringLiteral("about:blank"));
  EXPECT_TRUE(m_completed.empty()) << "never inside the call";
  QCoreApplication::processEvents();
  ASSERT_EQ(m_completed.size(), 1u);
  EXPECT_TRUE(m_browser->toPlainText().isEmpty());
}

TEST_F(Browser, LocalPagesShowTheirPicturesNetworkPagesDoNotReadTheDisk) {
  QTemporaryDir dir;
  QImage picture(4, 4, QImage::Format_ARGB32);
  picture.fill(Qt::green);
  ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("dot.png"))));
  QFile page(dir.filePath(QStringLiteral("page.html")));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write("<p>local <img src=\"dot.png\"></p>");
  // Closing flushes the text to the disk before the browser reads the file.
  page.close();

  // A plain file path is passed here, not a URL.
  m_browser->Navigate(page.fileName());
  ASSERT_TRUE(WaitFor([&] { return !m_completed.empty(); }));
  const QUrl dot = QUrl::fromLocalFile(dir.filePath(QStringLiteral("dot.png")));
  // Asks by the relative name the page uses, so the widget has to resolve it against the page's
  // folder.
  EXPECT_TRUE(IsPicture(
      m_browser->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("dot.png")))));

  // This loader answers inside the call, so the second navigation is complete when Navigate
  // returns.
  m_browser->SetPageLoader(
      [](const QUrl&, TWebBrowserWithUI::PageCallback done) { done(Html(QStringLiteral("x"))); });
  m_browser->Navigate(QStringLiteral("http://notice.example/n.html"));
  ASSERT_EQ(m_completed.size(), 2u);
  // Asks for the same picture by its full file address, as an img tag on a network page could. The
  // file still exists, so only the page's origin can be the reason for getting none.
  EXPECT_FALSE(IsPicture(m_browser->document()->resource(QTextDocument::ImageResource, dot)));
}

class BrowserOnNginx : public Browser {
 protected:
  void SetUp() override {
    Browser::SetUp();
    if (IsSkipped()) return;
    if (!QFile::exists(QString::fromLatin1(kNginx))) GTEST_SKIP() << kNginx << " is not installed";
    // The files are in place before the server starts; WriteFile creates the folder itself.
    WriteFile(QStringLiteral("notice.html"), QStringLiteral("<html><body><h1>系统通知</h1>"
                                                            "<a href=\"more.html\">详情</a></body></html>")
                                                 .toUtf8());
    WriteFile(QStringLiteral("gbk.html"), QByteArray("<p>\xcd\xa8\xd6\xaa</p>"));  // "通知" in GBK
    // 1024 bytes over the limit, so the page must be refused.
    WriteFile(QStringLiteral("big.html"), QByteArray(TWebBrowserWithUI::kMaxPageBytes + 1024, 'x'));
    ASSERT_TRUE(m_nginx.Start());
  }
  void WriteFile(const QString& name, const QByteArray& data) {
    QDir().mkpath(m_nginx.Www());
    QFile f(QDir(m_nginx.Www()).filePath(name));
    // A failed assertion leaves only this helper, and the caller carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
  }
  // Navigates and waits for the answer.
  void Load(const QString& path) {
    // Completions and errors are counted together, so either outcome ends the wait. Comparing with
    // the earlier count lets one test load several pages in a row.
    const size_t before = m_completed.size() + m_errors.size();
    m_browser->Navigate(m_nginx.Url(path));
    ASSERT_TRUE(WaitFor([&] { return m_completed.size() + m_errors.size() > before; }));
  }

  // Destroyed after TearDown, so the browser is gone before the server stops.
  Nginx m_nginx;
};

TEST_F(BrowserOnNginx, NoticePageIsFetchedAndItsLinksOffered) {
  std::vector<QUrl> offered;
  // The notice window's rule: the first page passes, every later one is refused.
  m_browser->OnBeforeNavigate.Set(m_browser, [&](const QUrl& url, bool& cancel) {
    offered.push_back(url);
    // The address is added first, so the count is 1 for the first page and 2 for the next, which
    // is cancelled.
    cancel = offered.size() > 1;
  });
  Load(QStringLiteral("/notice.html?SessionID=0A1B2C3D-0000-4000-8000-000000000000"));
  ASSERT_TRUE(m_errors.empty()) << m_errors.front().toStdString();
  EXPECT_TRUE(m_browser->toPlainText().contains(QStringLiteral("系统通知")));
  emit m_browser->anchorClicked(QUrl(QStringLiteral("more.html")));
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[1], QUrl(m_nginx.Url(QStringLiteral("/more.html"))));
  EXPECT_TRUE(m_browser->toPlainText().contains(QStringLiteral("系统通知"))) << "the notice stays";
}

TEST_F(BrowserOnNginx, RedirectsCharsetsAndFailures) {
  // The redirect to /notice.html is followed within a single Load.
  Load(QStringLiteral("/moved"));
  EXPECT_TRUE(m_browser->toPlainText().contains(QStringLiteral("系统通知")));
  Load(QStringLiteral("/gbk.html"));
  // Four bytes become two characters only if the charset from the response header is used.
  EXPECT_EQ(m_browser->toPlainText(), QStringLiteral("通知"));
  EXPECT_TRUE(m_errors.empty());

  Load(QStringLiteral("/missing.html"));
  // A 404 answer counts as an error, not as a page to show.
  EXPECT_EQ(m_errors.size(), 1u);
  Load(QStringLiteral("/big.html"));
  // The count is asserted because back() on an empty list is undefined.
  ASSERT_EQ(m_errors.size(), 2u);
  EXPECT_EQ(m_errors.back(), QStringLiteral("page too large"));
  EXPECT_EQ(m_browser->toPlainText(), QStringLiteral("通知")) << "a failed page leaves the last one";
}

}  // namespace
}  // namespace quarv::test
