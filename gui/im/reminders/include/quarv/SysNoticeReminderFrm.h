#pragma once

// TSysNoticeReminderForm: a server notice, a page of the server shown in
// the foundation's browser host. The page address gets a fresh session id
// as the query item "SessionID"; only http and https pages load. The
// notice shows once its first page has loaded; a page that fails shows
// nothing and is logged. Links in the page open in the system browser,
// only http and https ones. Server notices do not close by themselves.
//
// GUI thread only.

#include <QUrl>

#include "quarv/BaseReminderFrm.h"
#include "quarv/WebBrowserWithUI.h"

namespace quarv {

class TSysNoticeReminderForm : public TBaseReminderForm {
  Q_OBJECT

 public:
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 220;
  // Notice type 0: a large page centred on its screen.
  static constexpr int kLargeWidth = 585;
  static constexpr int kLargeHeight = 424;

  explicit TSysNoticeReminderForm(QWidget* owner = nullptr);

  static void ShowNotice(int noticeType, const QString& title, const QString& url);
  // With a page loader of the test's own (empty: the network); answers the
  // notice, which shows once its page arrives; null when the address is refused.
  static TSysNoticeReminderForm* Open(int noticeType, const QString& title, const QString& url,
                                      TWebBrowserWithUI::PageLoader loader = {});
  // The address with the session id as a query item; empty when the
  // address is not an http or https one.
  static QUrl SessionUrl(const QString& url, const QString& sessionId);
  static bool IsWebUrl(const QUrl& url);

  bool AutoClose() const override { return false; }
  int NoticeType() const { return m_noticeType; }
  bool NavigatedOnce() const { return m_navigatedOnce; }

  TWebBrowserWithUI* wbNotice = nullptr;

 private:
  void BeforeNavigate(const QUrl& url, bool& cancel);
  void FirstPageLoaded();
  void PageFailed(const QUrl& url, const QString& error);

  int m_noticeType = 0;
  bool m_navigatedOnce = false;
  bool m_shown = false;
};

}  // namespace quarv
