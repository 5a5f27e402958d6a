#pragma once

// The announcements page of the message manager: my stored server notices,
// newest issue first, read once when the page is made (time saved and
// title). A double click or Enter on a notice shows it. Without notices
// the list says so.
//
// GUI thread only.

#include <QTreeWidget>
#include <functional>
#include <memory>

#include "quarv/BaseFram.h"
#include "quarv/PublishedText.h"

namespace quarv {

class TSysNoticeRecordList;

class TSysNoticeMsgsFrame : public TBaseFrame {
  Q_OBJECT

 public:
  static constexpr int kTimeColumnWidth = 160;

  explicit TSysNoticeMsgsFrame(QWidget* owner);
  ~TSysNoticeMsgsFrame() override;

  void Translate() override;

  const TSysNoticeRecordList& Notices() const { return *m_notices; }
  // Shows the notice of the row (out of range: nothing).
  void ShowNoticeAt(int row);

  // How a notice shows (type, title, address); the reminder notice window by default.
  std::function<void(int noticeType, const QString& title, const QString& url)> ShowNotice;

  QTreeWidget* lvNotices;

  QUARV_PUBLISHED_TEXT(ResNoNotices, QStringLiteral("暂时没有系统公告"));

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadNotices();

  std::unique_ptr<TSysNoticeRecordList> m_notices;
};

}  // namespace quarv
