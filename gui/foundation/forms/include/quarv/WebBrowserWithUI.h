#pragma once

// The embedded browser of the notice pages: a rich-text browser (no script,
// no plug-ins) whose host decides about scroll bars, the 3-D border and the
// context menu, as the settings in UISettings say.
//
// Every navigation, a clicked link included, is first offered to
// OnBeforeNavigate, which may cancel it; a page is then fetched (http and
// https through the network, file and qrc addresses from disk, "about:blank"
// as an empty page) and shown, and NavigateComplete follows (NavigateError when it fails). Other schemes
// are never fetched. Only the newest navigation completes; pictures that a
// page links from the network are not fetched.
//
// GUI thread only.

#include <QByteArray>
#include <QTextBrowser>
#include <QUrl>
#include <functional>
#include <memory>

#include "quarv/EnhancedWebBrowserUI.h"
#include "quarv/Hook.h"

class QNetworkAccessManager;

namespace quarv {

// The host's answers, with the values the browser's host interface uses.
constexpr int kHostAnswerOk = 0;     // S_OK: done; the browser does nothing more
constexpr int kHostAnswerFalse = 1;  // S_FALSE: the browser's default behaviour
constexpr int kDocHostFlagNo3DBorder = 4;
constexpr int kDocHostFlagScrollNo = 8;
constexpr int kDocHostFlagFlatScrollBar = 128;
constexpr int kDocHostInfoSize = 20;

struct TDocHostUIInfo {
  int Size = kDocHostInfoSize;
  int Flags = 0;
};

class TWebBrowserWithUI : public QTextBrowser {
  Q_OBJECT

 public:
  // The result of fetching one page: the body, its content type, or an error.
  struct TPage {
    bool Ok = false;
    QByteArray Body;
    QString ContentType;
    QString Error;
  };
  using PageCallback = std::function<void(const TPage& page)>;
  // Fetches a page and calls back once, later, on the GUI thread.
  using PageLoader = std::function<void(const QUrl& url, PageCallback done)>;

  // Pages larger than this are refused: a notice is a short page.
  static constexpr qint64 kMaxPageBytes = 4 * 1024 * 1024;
  // A page that does not arrive within this time fails.
  static constexpr int kPageTimeoutMs = 30000;

  explicit TWebBrowserWithUI(QWidget* parent = nullptr);
  ~TWebBrowserWithUI() override;

  TEnhancedWebBrowserUI* UISettings() const { return m_uiSettings.get(); }

  // S_FALSE (the browser shows its own menu) when the context menu is
  // enabled, else S_OK (no menu at all).
  int ShowContextMenu() const;
  TDocHostUIInfo GetHostInfo() const;

  // Offers the address to OnBeforeNavigate and, unless cancelled, shows it.
  void Navigate(const QString& address);
  QUrl LocationURL() const { return m_location; }

  // Replaces the fetching of pages (tests); empty: the network and disk.
  void SetPageLoader(PageLoader loader) { m_loader = std::move(loader); }

  // May cancel a navigation.
  THook<void(const QUrl& url, bool& cancel)> OnBeforeNavigate;

 Q_SIGNALS:
  void NavigateComplete(const QUrl& url);
  void NavigateError(const QUrl& url, const QString& error);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Pictures of local pages only; nothing is fetched from the network.
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  void ApplyUISettings();
  void LoadPage(const QUrl& url, PageCallback done);
  void FetchFromNetwork(const QUrl& url, PageCallback done);
  void ShowPage(const QUrl& url, const TPage& page);

  std::unique_ptr<TEnhancedWebBrowserUI> m_uiSettings;
  PageLoader m_loader;
  QNetworkAccessManager* m_network = nullptr;
  QUrl m_location;
  // Answers of navigations older than the newest one are dropped.
  quint64 m_navigation = 0;
};

}  // namespace quarv
