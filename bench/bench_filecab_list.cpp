// The file cabinet's list: a folder of 20,000 entries (1,000 folders, the
// rest files) loaded from one content report, then sorted by each of the
// four columns in turn, each sort followed by 100 screens of scrolling, each
// screen painted. The peer is a QTableView on a QSortFilterProxyModel over a
// QStandardItemModel filled from the same payload (the same columns, the
// name checkable), sorted and scrolled the same way. Interleaved pairs; the
// ratio is our rate over the peer's, and the goal is at most 1.5 times the
// peer's time (a ratio of at least 0.67). Offscreen.
//
// The second row: the conference file manager with 5,000 conference files
// from one files report, sorted by each of the four columns in turn, and
// after each sort one second of 10 downloads reporting their progress 100
// times a second each (100 ticks of 10 progress events, the list painted
// after each tick). The peer is the same kind of table with a progress
// column, its cell set on every progress event. Same goal.

#include <QApplication>
#include <QDateTime>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <memory>

#include "PairedBench.h"
#include "quarv/Conf.h"
#include "quarv/ConfFileClasses.h"
#include "quarv/ConfFileMgrFrm.h"
#include "quarv/ConfObject.h"
#include "quarv/FadexFile.h"
#include "quarv/FileBoxMsgs.h"
#include "quarv/FileCabFileListFram.h"
#include "quarv/FileCabFolder.h"
#include "quarv/FileCabObject.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/TntOrderListView.h"

namespace {

using palvo::bench::Options;
using palvo::bench::Seconds;

// Both sides use this size, so each repaint covers a window of the same area.
constexpr int kViewWidth = 760;
constexpr int kViewHeight = 480;
constexpr int64_t kCabID = 77;

// The folders and files are two separate UTF-8 XML documents. Their elements add up to entries,
// which both sides compare with their row count at the end.
struct Payload {
  QByteArray folders;
  QByteArray files;
  int entries = 0;
};

Payload MakePayload(int entries) {
  Payload p;
  p.entries = entries;
  // One entry in twenty is a folder, and at least one: 20,000 entries give 1,000 folders and
  // 19,000 files, 200 give 10 and 190.
  const int folders = std::max(1, entries / 20);
  QString xml = QStringLiteral("<xml>");
  // Multiplying by a prime and taking the remainder scatters the names without repeating them:
  // with 1,000 folders, i = 1 gives 919 and i = 2 gives 838. The name sort therefore has real work
  // to do.
  for (int i = 0; i < folders; ++i)
    xml += QStringLiteral("<folder id=\"%1\" name=\"Folder %2\" creator=\"%3\" createtime=\"%4\"/>")
               .arg(i + 1)
               .arg(i * 7919 % folders)
               .arg(9101 + i % 3)
               .arg(1700000000 + i * 37);
  p.folders = (xml + QStringLiteral("</xml>")).toUtf8();
  xml = QStringLiteral("<xml>");
  // Names and times are scattered in the same way: of 20,000 entries, file 1 is report 4729 and
  // file 2 is report 9458. The product i * 104729 is an int and fits up to i = 20505, so a much
  // larger list needs a wider type. Sizes run from 1 to 5,000 KiB and repeat after 5,000 files,
  // which gives the size sort equal keys.
  for (int i = 0; i < entries - folders; ++i)
    xml += QStringLiteral(
               "<file id=\"f%1\" name=\"report %2.docx\" encrypttype=\"%3\" uploader=\"%4\" time=\"%5\" "
               "size=\"%6\" url=\"http://127.0.0.1/f/%1\"/>")
               .arg(i)
               .arg(i * 104729 % entries)
               .arg(i % 7 == 0 ? 2 : 1)
               .arg(9101 + i % 5)
               .arg(1700000000 + (i * 7919 % entries) * 60)
               .arg(int64_t{1024} * (i * 31 % 5000 + 1));
  p.files = (xml + QStringLiteral("</xml>")).toUtf8();
  return p;
}

// Sorts by each column, each time scrolling screen by screen from the top.
template <class View>
void SortAndScroll(View& view, int screens, const std::function<void(int)>& sort) {
  for (int column = 0; column < 4; ++column) {
    sort(column);
    QScrollBar* bar = view.verticalScrollBar();
    // Each column starts from the top, so the distance scrolled does not depend on where the
    // previous column stopped.
    bar->setValue(0);
    // repaint() paints before it returns. update() would only queue a paint event, and no event
    // loop runs inside the timed part.
    view.viewport()->repaint();
    // Scrolling stops at the bottom even when screens are left, so a short list paints fewer of
    // them. The scroll bar clamps its value, so the last step may be less than a page.
    for (int s = 0; s < screens && bar->value() < bar->maximum(); ++s) {
      bar->setValue(bar->value() + bar->pageStep());
      view.viewport()->repaint();
    }
  }
}

// Times the load, the four sorts and the scrolling as one figure: 20,000 entries in 4 seconds are
// 5,000 entries per second. Building and showing the frame stays outside the clock.
double Ours(const Payload& payload, int screens) {
  // Declared before the frame, which is given its address, so that it is destroyed after it.
  quarv::TFileCabObject cab;
  cab.FileCabID = kCabID;
  std::unique_ptr<quarv::TFileCabFileListFrame> frame(
      quarv::CreateFrame<quarv::TFileCabFileListFrame>(nullptr, false, QStringLiteral("企业文件柜"), &cab));
  frame->resize(kViewWidth, kViewHeight);
  frame->show();
  // Handles the events of showing the window now, so they do not fall into the measured time.
  QCoreApplication::processEvents();
  int rows = -1;
  const double seconds = Seconds([&] {
    quarv::TFileCabFolderContentReportMsg report;
    report.FileCabID = kCabID;
    report.FolderID = 0;
    report.SetFoldersXml(payload.folders.constData(), payload.folders.size());
    report.SetFilesXml(payload.files.constData(), payload.files.size());
    // The report reaches the frame over the bus, not by a direct call. The repaint and sorts that
    // follow rely on the list being filled when Send returns.
    quarv::WindowCtx().Bus().Send(report);
    frame->lvFiles->viewport()->repaint();
    // Sorting goes through the frame's own column click handler, so its cost is part of the
    // figure.
    SortAndScroll(*frame->lvFiles, screens, [&](int column) { frame->lvFilesColumnClick(column); });
    rows = frame->lvFiles->model()->rowCount();
  });
  return rows == payload.entries ? payload.entries / seconds : -1;
}

// Does the same steps as Ours with stock Qt classes: parse, fill, paint, then sort and scroll
// through the shared SortAndScroll.
double Peer(const Payload& payload, int screens) {
  // Model, proxy and view are declared in this order so that they are destroyed in reverse, each
  // before the one it reads from.
  QStandardItemModel model(0, 4);
  QSortFilterProxyModel proxy;
  proxy.setSourceModel(&model);
  QTableView view;
  view.setModel(&proxy);
  view.resize(kViewWidth, kViewHeight);
  view.show();
  QCoreApplication::processEvents();
  int rows = -1;
  const double seconds = Seconds([&] {
    // Parsing is inside the clock, so the peer also pays for turning the XML into records.
    quarv::TFadexFolderList folders;
    quarv::TFadexFileList files;
    folders.LoadFromXmlBuffer(payload.folders.constData(), payload.folders.size());
    files.LoadFromXmlBuffer(payload.files.constData(), payload.files.size());
    // The text runs from year down to second with fixed widths, so sorting it as text is also
    // sorting by time.
    auto time = [](int64_t utc) {
      return quarv::DateTimeToQDateTime(quarv::TQuarvSysfn::UtcUnixToLocal(utc))
          .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    };
    for (int i = 0; i < folders.GetCount(); ++i) {
      const quarv::TFadexFolder* f = folders.GetItem(i);
      QList<QStandardItem*> row{new QStandardItem(f->name), new QStandardItem(QString::number(f->creator)),
                                new QStandardItem(time(f->createtime)), new QStandardItem(QString())};
      row.first()->setCheckable(true);
      // The model takes ownership of the items, so nothing here deletes them.
      model.appendRow(row);
    }
    for (int i = 0; i < files.GetCount(); ++i) {
      const quarv::TFadexFile* f = files.GetItem(i);
      auto* size = new QStandardItem(quarv::TQuarvFilefn::FormatFileSize(f->size));
      // The byte count is kept beside the text for sorting, because as text a size beginning with
      // 10 would come before one beginning with 9.
      size->setData(static_cast<qlonglong>(f->size), Qt::UserRole);
      QList<QStandardItem*> row{new QStandardItem(f->name), new QStandardItem(QString::number(f->uploader)),
                                new QStandardItem(time(f->time)), size};
      row.first()->setCheckable(true);
      model.appendRow(row);
    }
    view.viewport()->repaint();
    bool descending = false;
    SortAndScroll(view, screens, [&](int column) {
      // The direction flips before each sort: columns 0 and 2 are sorted descending, 1 and 3
      // ascending.
      descending = !descending;
      proxy.setSortRole(column == 3 ? Qt::UserRole : Qt::DisplayRole);
      proxy.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
    // The proxy has no filter, so its rows are all the folders and files appended.
    rows = proxy.rowCount();
  });
  return rows == payload.entries ? payload.entries / seconds : -1;
}

// ---- the conference file manager ----

constexpr int64_t kConfID = 880101;
// Every file list here needs at least this many files: with fewer, the step in TransferID is 0 and
// all transfers get the id c0.
constexpr int kTransfers = 10;
// Ticks of one second at 100 progress reports a second.
constexpr int kTicksPerSecond = 100;

// Like the files of MakePayload, but with ids from c0 upwards, which TransferID relies on to name
// existing files.
QByteArray MakeConfFiles(int count) {
  QString xml = QStringLiteral("<xml>");
  for (int i = 0; i < count; ++i)
    xml += QStringLiteral(
               "<file id=\"c%1\" name=\"minutes %2.docx\" encrypttype=\"%3\" uploader=\"%4\" time=\"%5\" "
               "size=\"%6\" url=\"http://127.0.0.1/f/c%1\"/>")
               .arg(i)
               .arg(i * 104729 % count)
               .arg(i % 7 == 0 ? 2 : 1)
               .arg(9101 + i % 5)
               .arg(1700000000 + (i * 7919 % count) * 60)
               .arg(int64_t{1024} * (i * 31 % 5000 + 1));
  return (xml + QStringLiteral("</xml>")).toUtf8();
}

// The transfers are the files every count / kTransfers apart.
QString TransferID(int count, int transfer) {
  // With 5,000 files the step is 500, giving c0, c500 and so on to c4500; with 100 files it is 10,
  // giving c0 to c90.
  return QStringLiteral("c%1").arg(transfer * (count / kTransfers));
}

template <class View>
void SortAndReport(View& view, int count, int ticks, const std::function<void(int)>& sort,
                   const std::function<void(const QString&, int64_t)>& progress) {
  // The count carries on across the columns, so each tick reports a new value: 10, 20, 30, up to
  // 4,000 after four columns of 100 ticks.
  int64_t bytes = 0;
  for (int column = 0; column < 4; ++column) {
    sort(column);
    view.viewport()->repaint();
    // The ticks follow one another without waiting. What is timed is the work of one second of
    // reports, not a second of real time.
    for (int tick = 0; tick < ticks; ++tick) {
      bytes += 10;
      for (int t = 0; t < kTransfers; ++t) progress(TransferID(count, t), bytes);
      view.viewport()->repaint();
    }
  }
}

// Each run builds a new form but works on the application's shared conference, which main has to
// set beforehand.
double OursConf(const QByteArray& files, int count, int ticks) {
  quarv::TConfObject& conf = quarv::WindowCtx().Conf();
  std::unique_ptr<quarv::TConfFileMgrForm> form(quarv::CreateForm<quarv::TConfFileMgrForm>(nullptr));
  form->resize(kViewWidth, kViewHeight);
  form->show();
  QCoreApplication::processEvents();
  int rows = -1;
  const double seconds = Seconds([&] {
    quarv::TFileTransGroupFilesReportMsg report;
    report.GroupType = quarv::gtConf;
    report.GroupID = kConfID;
    report.SetData(files.constData(), files.size());
    quarv::WindowCtx().Bus().Send(report);
    // The records exist only once the report has been handled, so the status is set after Send and
    // before the first progress message. The result of the lookup is used unchecked, so each id
    // must be in the list.
    for (int t = 0; t < kTransfers; ++t)
      conf.FileList().FindByFileID(TransferID(count, t))->Status = quarv::ftsDownloading;
    SortAndReport(
        *form->lvFiles, count, ticks, [&](int column) { form->lvFilesColumnClick(column); },
        [&](const QString& id, int64_t bytes) {
          quarv::TFileTransProgressMsg msg;
          msg.FileID = id;
          msg.BytesTransed = bytes;
          quarv::WindowCtx().Bus().Send(msg);
        });
    rows = form->lvFiles->topLevelItemCount();
  });
  // The file list belongs to the conference and outlives the form, so it is emptied for the next
  // run, after the clock has stopped and the rows were counted.
  conf.FileList().Clear();
  return rows == count ? count / seconds : -1;
}

double PeerConf(const QByteArray& files, int count, int ticks) {
  QStandardItemModel model(0, 5);
  QSortFilterProxyModel proxy;
  proxy.setSourceModel(&model);
  QTableView view;
  view.setModel(&proxy);
  view.resize(kViewWidth, kViewHeight);
  view.show();
  QCoreApplication::processEvents();
  int rows = -1;
  const double seconds = Seconds([&] {
    quarv::TFadexFileList list;
    list.LoadFromXmlBuffer(files.constData(), files.size());
    // Finds the progress cell by file id without searching the rows. The pointers stay valid
    // through the sorts, because the proxy reorders only its own mapping and the items stay in the
    // model.
    QHash<QString, QStandardItem*> progressOf;
    for (int i = 0; i < list.GetCount(); ++i) {
      const quarv::TFadexFile* f = list.GetItem(i);
      auto* size = new QStandardItem(quarv::TQuarvFilefn::FormatFileSize(f->size));
      size->setData(static_cast<qlonglong>(f->size), Qt::UserRole);
      auto* progress = new QStandardItem(QString());
      progressOf.insert(f->id, progress);
      QList<QStandardItem*> row{
          new QStandardItem(f->name), new QStandardItem(QString::number(f->uploader)),
          new QStandardItem(quarv::DateTimeToQDateTime(quarv::TQuarvSysfn::UtcUnixToLocal(f->time))
                                .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
          size, progress};
      row.first()->setCheckable(true);
      model.appendRow(row);
    }
    bool descending = false;
    SortAndReport(
        view, count, ticks,
        [&](int column) {
          descending = !descending;
          proxy.setSortRole(column == 3 ? Qt::UserRole : Qt::DisplayRole);
          proxy.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        },
        [&](const QString& id, int64_t bytes) {
          // Integer division rounds down: 10 bytes give 0%, 20 give 1% and 30 give 2%. An unknown
          // id would yield a null item, so the ids must be those loaded above.
          progressOf.value(id)->setText(QStringLiteral("%1%").arg(bytes * 100 / 1024));
        });
    rows = proxy.rowCount();
  });
  return rows == count ? count / seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = palvo::bench::ParseOptions(argc, argv);
  // Qt reads this variable while QApplication is constructed, so it has to be set first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // One font for the whole application gives both sides the same text metrics.
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
  quarv::paths::SetShippedDataDir(QStringLiteral(PALVO_BENCH_BIN_DIR));
  // Created after QApplication and so destroyed before it. It lives until the end of main, as the
  // runs reach the bus and the conference through the shared context.
  quarv::TPalvoApp app;
  // Built once and passed to both sides, so they load identical bytes and making the XML is not
  // timed.
  const Payload payload = MakePayload(static_cast<int>(palvo::bench::Count(options, 20000, 200)));
  const int screens = static_cast<int>(palvo::bench::Count(options, 100, 3));
  palvo::bench::Table table(options);
  table.Compare(
      "file list: 20,000 entries loaded, sorted by each column, scrolled screen by screen",
      "QTableView on QSortFilterProxyModel over QStandardItemModel", "entries/s",
      [&] { return Ours(payload, screens); }, [&] { return Peer(payload, screens); }, 1 / 1.5);
  // The conference the file manager shows.
  app.Conf().SetConf(
      app.AllConfs().GetOrCreateFromXml(QStringLiteral("<conf id='%1' subject='Review'/>").arg(kConfID)));
  // The small run's 100 files still leave room for ten different transfers.
  const int confFiles = static_cast<int>(palvo::bench::Count(options, 5000, 100));
  const QByteArray files = MakeConfFiles(confFiles);
  // Ticks per column, not in total: 100 make 400 ticks and 4,000 progress reports a run, 3 make 12
  // and 120.
  const int ticks = static_cast<int>(palvo::bench::Count(options, kTicksPerSecond, 3));
  table.Compare(
      "conference files: 5,000 sorted by each column, painted while 10 transfers report 100 times a second",
      "QTableView on QSortFilterProxyModel over QStandardItemModel, a progress cell set per event", "files/s",
      [&] { return OursConf(files, confFiles, ticks); }, [&] { return PeerConf(files, confFiles, ticks); },
      1 / 1.5);
  return table.Finish("bench_filecab_list");
}
