/*
 * Lists the stored system announcements by time and title and hands an activated one to the
 * ShowNotice callback. The constructor builds the list and reads the records once, so rows stored
 * later appear only in a new frame. LoadNotices adds the rows in the order of m_notices, and
 * ShowNoticeAt relies on that to use a row number as a record index. While there are no rows, the
 * event filter paints the empty text.
 */
#include "quarv/SysNoticeMsgsFram.h"

#include <QHeaderView>
#include <QPainter>
#include <QVBoxLayout>

#include "quarv/PalvoLog.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/SysNoticeReminderFrm.h"
#include "quarv/UserDB.h"
#include "quarv/UserDBClasses.h"
#include "quarv/WindowContext.h"

namespace quarv {

TSysNoticeMsgsFrame::TSysNoticeMsgsFrame(QWidget* owner)
    : TBaseFrame(owner), m_notices(std::make_unique<TSysNoticeRecordList>()) {
  ShowNotice = [](int noticeType, const QString& title, const QString& url) {
    TSysNoticeReminderForm::ShowNotice(noticeType, title, url);
  };
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  lvNotices = new QTreeWidget(pnlFrameClient);
  lvNotices->setObjectName(QStringLiteral("lvNotices"));
  lvNotices->setColumnCount(2);
  lvNotices->setRootIsDecorated(false);
  lvNotices->setItemsExpandable(false);
  lvNotices->setUniformRowHeights(true);
  lvNotices->setSelectionMode(QAbstractItemView::SingleSelection);
  lvNotices->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvNotices->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvNotices->setFrameShape(QFrame::NoFrame);
  lvNotices->setColumnWidth(0, kTimeColumnWidth);
  lvNotices->header()->setStretchLastSection(true);
  layout->addWidget(lvNotices);
  // A scroll area paints its content on the viewport, so the filter has to sit there to see the
  // Paint events.
  lvNotices->viewport()->installEventFilter(this);
  connect(lvNotices, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item, int) { ShowNoticeAt(lvNotices->indexOfTopLevelItem(item)); });
  LoadNotices();
}

TSysNoticeMsgsFrame::~TSysNoticeMsgsFrame() = default;

void TSysNoticeMsgsFrame::Translate() {
  lvNotices->setHeaderLabels({QStringLiteral("时间"), QStringLiteral("标题")});
  lvNotices->setAccessibleName(QStringLiteral("公告"));
  ResNoNotices.SetText(QStringLiteral("暂时没有系统公告"));
  TBaseFrame::Translate();
}

bool TSysNoticeMsgsFrame::eventFilter(QObject* watched, QEvent* event) {
  // An empty list draws nothing itself: the text goes under its rows.
  if (watched == lvNotices->viewport() && event->type() == QEvent::Paint &&
      lvNotices->topLevelItemCount() == 0) {
    QPainter g(lvNotices->viewport());
    g.setPen(palette().color(QPalette::PlaceholderText));
    g.drawText(lvNotices->viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, ResNoNotices.Text());
  }
  return TBaseFrame::eventFilter(watched, event);
}

void TSysNoticeMsgsFrame::LoadNotices() {
  TUserDB* db = WindowCtx().MyUserDB();
  if (db != nullptr) {
    // A failed read must not stop the frame from being built: it is logged as a warning, and the
    // loop below then runs over an empty list. Without a user database the list stays empty too.
    try {
      m_notices->LoadAll(&db->Connection());
    } catch (const std::exception& error) {
      // A broken table shows an empty list; the rows stay for a later opening.
      m_notices->Clear();
      PalvoLog().Log(this, QStringLiteral("LoadNotices"), lmtWarning, QString::fromUtf8(error.what()));
    }
  }
  for (int i = 0; i < m_notices->GetCount(); ++i) {
    const TSysNoticeRecord& notice = *m_notices->GetItem(i);
    auto* item = new QTreeWidgetItem(lvNotices);
    // SaveDate counts days with the time of day as the fraction: 46010.5 is shown as 2025-12-19
    // 12:00:00.
    item->setText(0, DateTimeToQDateTime(notice.SaveDate).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    item->setText(1, notice.NoticeTitle);
    item->setToolTip(1, notice.NoticeTitle);
  }
}

void TSysNoticeMsgsFrame::ShowNoticeAt(int row) {
  // Refuses a row without a record, including the -1 that indexOfTopLevelItem gives for an item it
  // does not find, and a callback that is not set.
  if (row < 0 || row >= m_notices->GetCount() || !ShowNotice) return;
  const TSysNoticeRecord& notice = *m_notices->GetItem(row);
  ShowNotice(static_cast<int>(notice.NoticeType), notice.NoticeTitle, notice.NoticeURL);
}

}  // namespace quarv
