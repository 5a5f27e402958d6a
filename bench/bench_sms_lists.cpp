// The SMS window's two lists. The conversation list: 5,000 conversations
// put in the page, sorted newest first and shown, then a filter typed
// keystroke by keystroke, each keystroke filtering and repainting the list;
// the peer is a QTableView on a QSortFilterProxyModel (sorted by the date,
// filtering every column) over a QStandardItemModel of the same rows. The
// bubbles: a conversation of 2,000 SMS appended one by one, each with a
// repaint; the peer is a QListWidget of word-wrapped items scrolled to its
// end after each. Interleaved pairs; each ratio is our rate over the
// peer's, and the goal is at most 1.5 times the peer's time (a ratio of at
// least 0.67). Offscreen.

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <memory>
#include <vector>

#include "PairedBench.h"
#include "quarv/PalvoApp.h"
#include "quarv/PlaceholderEdit.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/SMSHistoryFram.h"
#include "quarv/SMSHistoryListBox.h"

namespace {

using palvo::bench::Options;
using palvo::bench::Seconds;

constexpr int kViewWidth = 500;
constexpr int kViewHeight = 400;
// Typed into the filter one character at a time: a number's first digits.
const QString kFilter = QStringLiteral("1380012");

std::vector<std::unique_ptr<quarv::TSMSHistoryRecord>> MakeRecords(int count, bool conversations) {
  std::vector<std::unique_ptr<quarv::TSMSHistoryRecord>> records;
  for (int i = 0; i < count; ++i) {
    auto record = std::make_unique<quarv::TSMSHistoryRecord>();
    record->ID = i + 1;
    record->Direction = i % 3 == 0 ? 1 : 0;
    record->Numbers = {conversations
                           ? QStringLiteral("138%1").arg(i * 7919 % 100000000, 8, 10, QLatin1Char('0'))
                           : QStringLiteral("13800000003")};
    record->MsgContent = QStringLiteral(
                             "Message %1: the plan for the next release is on the shared drive, "
                             "see you at the meeting at three")
                             .arg(i);
    // Each a minute after the one before, shuffled so that sorting has work.
    record->MsgDate = quarv::TQuarvSysfn::UtcUnixToLocal(1700000000 + (i * 104729 % count) * 60);
    record->SetSendResult(QStringLiteral("%1=1").arg(record->Numbers.first()));
    records.push_back(std::move(record));
  }
  return records;
}

QString DateText(const quarv::TSMSHistoryRecord& record) {
  return quarv::DateTimeToQDateTime(record.MsgDate).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

double OursConversations(const std::vector<std::unique_ptr<quarv::TSMSHistoryRecord>>& records, int& shown) {
  auto* page = quarv::CreateFrame<quarv::TSMSHistoryFrame>(nullptr);
  std::unique_ptr<quarv::TSMSHistoryFrame> owner(page);
  page->resize(kViewWidth, kViewHeight);
  page->show();
  QCoreApplication::processEvents();
  shown = -1;
  const double seconds = Seconds([&] {
    for (const auto& record : records) {
      auto item = std::make_unique<quarv::TSMSRecentItem>();
      item->PhoneNumbers = record->Numbers;
      item->SetHistoryRecord(*record);
      page->Conversations().Add(std::move(item));
    }
    page->Conversations().SortByLastMsgDate();
    page->RefreshList();
    page->lvRecents->viewport()->repaint();
    QString typed;
    for (const QChar c : kFilter) {
      typed += c;
      page->edtFilter->setText(typed);
      page->lvRecents->viewport()->repaint();
    }
    shown = page->lvRecents->model()->rowCount();
  });
  return shown >= 0 ? static_cast<double>(records.size()) / seconds : -1;
}

double PeerConversations(const std::vector<std::unique_ptr<quarv::TSMSHistoryRecord>>& records,
                         int expected) {
  QStandardItemModel model(0, 3);
  QSortFilterProxyModel proxy;
  proxy.setSourceModel(&model);
  proxy.setFilterKeyColumn(-1);
  QTableView view;
  view.setModel(&proxy);
  view.resize(kViewWidth, kViewHeight);
  view.show();
  QCoreApplication::processEvents();
  int shown = -1;
  const double seconds = Seconds([&] {
    for (const auto& record : records) {
      QList<QStandardItem*> row{new QStandardItem(record->GetPhoneNumbers()),
                                new QStandardItem(record->MsgContent), new QStandardItem(DateText(*record))};
      row.first()->setCheckable(true);
      model.appendRow(row);
    }
    proxy.sort(2, Qt::DescendingOrder);
    view.viewport()->repaint();
    QString typed;
    for (const QChar c : kFilter) {
      typed += c;
      proxy.setFilterFixedString(typed);
      view.viewport()->repaint();
    }
    shown = proxy.rowCount();
  });
  // Both filters let the same conversations through (the numbers hold the
  // text); -1: ours has not run yet.
  return expected < 0 || shown == expected ? static_cast<double>(records.size()) / seconds : -1;
}

double OursBubbles(const std::vector<std::unique_ptr<quarv::TSMSHistoryRecord>>& records) {
  quarv::TSMSHistoryListBox list;
  list.resize(kViewWidth, kViewHeight);
  list.show();
  QCoreApplication::processEvents();
  const double seconds = Seconds([&] {
    for (const auto& record : records) {
      auto item = std::make_unique<quarv::TSMSHistoryItem>();
      item->HistoryRecord().Assign(record.get());
      list.AppendItem(std::move(item));
      list.viewport()->repaint();
    }
  });
  if (list.Items().GetCount() != static_cast<int>(records.size())) return -1;
  return static_cast<double>(records.size()) / seconds;
}

double PeerBubbles(const std::vector<std::unique_ptr<quarv::TSMSHistoryRecord>>& records) {
  QListWidget list;
  list.setWordWrap(true);
  list.setTextElideMode(Qt::ElideNone);
  list.resize(kViewWidth, kViewHeight);
  list.show();
  QCoreApplication::processEvents();
  const double seconds = Seconds([&] {
    for (const auto& record : records) {
      auto* item = new QListWidgetItem(record->GetDisplayText(), &list);
      item->setTextAlignment(record->Direction == 1 ? Qt::AlignLeft : Qt::AlignRight);
      list.scrollToBottom();
      list.viewport()->repaint();
    }
  });
  if (list.count() != static_cast<int>(records.size())) return -1;
  return static_cast<double>(records.size()) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = palvo::bench::ParseOptions(argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
  quarv::paths::SetShippedDataDir(QStringLiteral(PALVO_BENCH_BIN_DIR));
  quarv::TPalvoApp app;
  const auto conversations = MakeRecords(static_cast<int>(palvo::bench::Count(options, 5000, 100)), true);
  const auto bubbles = MakeRecords(static_cast<int>(palvo::bench::Count(options, 2000, 50)), false);
  int filtered = -1;
  palvo::bench::Table table(options);
  table.Compare(
      "conversation list: 5,000 loaded, sorted, filtered per keystroke",
      "QTableView on QSortFilterProxyModel over QStandardItemModel", "conversations/s",
      [&] { return OursConversations(conversations, filtered); },
      [&] { return PeerConversations(conversations, filtered); }, 1 / 1.5);
  table.Compare(
      "bubbles: 2,000 appended, each repainted", "QListWidget of word-wrapped items", "bubbles/s",
      [&] { return OursBubbles(bubbles); }, [&] { return PeerBubbles(bubbles); }, 1 / 1.5);
  return table.Finish("bench_sms_lists");
}
