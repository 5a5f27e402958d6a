// The chat area's file windows under a stream of transfer messages:
//  - the file panel's ten rows receiving 10,000 progress messages with a
//    repaint after each, beside a QListWidget of the same ten rows whose
//    QProgressBar item widgets follow the same messages;
//  - the group file window with 2,000 records under 10,000 progress and
//    state changes, beside a QTableView on a QStandardItemModel updated the
//    same way, each followed by a repaint;
//  - the crowd's shared files: a report of 5,000 files merged into a panel
//    holding ten running transfers and painted, beside the same report
//    parsed and put into a QTableView on a QStandardItemModel and painted.
// Goal: each ours at most 1.5 times the peer's time (a rate ratio of at
// least 1 / 1.5). Offscreen; the figures belong to a Release build.

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QTableView>
#include <memory>
#include <vector>

#include "PairedBench.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdFile.h"
#include "quarv/FadexFile.h"
#include "quarv/FileTransListBox.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/IMCrowdShareFram.h"
#include "quarv/IMCrowdShareListBox.h"
#include "quarv/IMFileTransFram.h"
#include "quarv/IMSendGroupFileFrm.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/User.h"
#include "quarv/UserDBClasses.h"
#include "quarv/WindowContext.h"

namespace {

using palvo::bench::Options;
using palvo::bench::Seconds;

// The panel, its peer and the crowd's running transfers share this count, and PanelPeerRate uses
// row numbers below it as indexes into its bars.
constexpr int kPanelRows = 10;
// The 64-bit type matters for the percentages: 104,857,599 * 100 is over ten billion, which a
// 32-bit product could not hold.
constexpr int64_t kFileBytes = 100 * 1024 * 1024;
constexpr int kGroupColumns = 5;

// The id is the only link between a message and its row. PanelPeerRate reads the row back from the
// digits after the last hyphen, so the number has to stay at the end.
QString RowId(int row) { return QStringLiteral("bench-file-%1").arg(row); }

// One message: the row it is for and the bytes done.
struct TStep {
  int row;
  // A running total for the file, not the size of one more piece.
  int64_t bytes;
};

// Deals the messages round robin, and each full round moves every row on by 4,096 bytes. With 10
// rows, message 25 is for row 5 in the third round: (25 / 10 + 1) * 4096 = 12,288 bytes.
std::vector<TStep> Steps(long count, int rows) {
  std::vector<TStep> steps;
  steps.reserve(static_cast<size_t>(count));
  for (long i = 0; i < count; ++i) {
    const int row = static_cast<int>(i % rows);
    // The remainder is taken after the product, so a total stays below kFileBytes: round 25,600
    // would reach exactly 104,857,600 and starts again at 0.
    steps.push_back({row, (i / rows + 1) * 4096 % kFileBytes});
  }
  return steps;
}

// Sets up ten running transfers, then times the same path for each step: a progress message over
// the window context's bus, then one paint. Returns messages per second, or -1 when the panel no
// longer holds its ten rows.
double PanelRate(quarv::TUser& peer, const std::vector<TStep>& steps) {
  QWidget side;
  side.resize(quarv::TFileTransListBox::kContentWidth, 600);
  auto* panel = new quarv::TIMFileTransFrame(&side, &peer);
  panel->resize(side.size());
  for (int row = 0; row < kPanelRows; ++row) {
    quarv::TFileTransIMFileInviteMsg offer;
    offer.FromUserID = peer.GetUserID();
    offer.FileID = RowId(row);
    offer.FileName = QStringLiteral("file %1.bin").arg(row);
    offer.FileBytes = kFileBytes;
    offer.LineType = 1;
    // The offer goes straight to the panel and the begin over the bus, in this order, so that the
    // begin names a file the panel has been given.
    panel->AddIncomingFile(offer);
    quarv::TFileTransBeginMsg begin;
    begin.FileID = offer.FileID;
    quarv::WindowCtx().Bus().Send(begin);
  }
  side.show();
  // Showing and the first layout are dealt with here, outside the timed part.
  QCoreApplication::processEvents();
  quarv::TQMsgMonitor& bus = quarv::WindowCtx().Bus();
  const double seconds = Seconds([&] {
    for (const TStep& step : steps) {
      quarv::TFileTransProgressMsg progress;
      progress.FileID = RowId(step.row);
      progress.BytesTransed = step.bytes;
      bus.Send(progress);
      // repaint() paints at once. update() would only queue a paint, and no event loop runs inside
      // the timed loop to deliver it.
      panel->ListBox()->viewport()->repaint();
    }
  });
  if (panel->ListBox()->RowCount() != kPanelRows) return -1;
  return static_cast<double>(steps.size()) / seconds;
}

// The same steps on stock widgets. It builds the same message object per step and finds the row
// from the id, so neither cost falls on our side alone.
double PanelPeerRate(const std::vector<TStep>& steps) {
  QListWidget list;
  list.resize(quarv::TFileTransListBox::kContentWidth, 600);
  std::vector<QProgressBar*> bars;
  std::vector<QLabel*> labels;
  for (int row = 0; row < kPanelRows; ++row) {
    auto* item = new QListWidgetItem(&list);
    auto* widget = new QWidget();
    auto* layout = new QHBoxLayout(widget);
    auto* label = new QLabel(QStringLiteral("file %1.bin").arg(row), widget);
    auto* bar = new QProgressBar(widget);
    bar->setRange(0, 100);
    layout->addWidget(label);
    layout->addWidget(bar);
    // A QListWidget does not size a row by its item widget, so the height comes from this hint and
    // matches our panel's rows.
    item->setSizeHint(QSize(quarv::TFileTransListBox::kContentWidth, quarv::TFileTransListBox::kRowHeight));
    // The list takes ownership of the widget, and with it the label and the bar; the pointers kept
    // in the vectors own nothing.
    list.setItemWidget(item, widget);
    bars.push_back(bar);
    labels.push_back(label);
  }
  list.show();
  QCoreApplication::processEvents();
  const double seconds = Seconds([&] {
    for (const TStep& step : steps) {
      quarv::TFileTransProgressMsg progress;
      progress.FileID = RowId(step.row);
      progress.BytesTransed = step.bytes;
      // For "bench-file-7" the last hyphen is at position 10, so the text from 11 on is "7" and
      // the row is 7.
      const int row = progress.FileID.mid(progress.FileID.lastIndexOf(QLatin1Char('-')) + 1).toInt();
      // Multiplying before dividing keeps the fraction: 52,428,800 bytes give 50. As totals stay
      // below kFileBytes, the value runs from 0 to 99.
      bars[static_cast<size_t>(row)]->setValue(static_cast<int>(progress.BytesTransed * 100 / kFileBytes));
      list.viewport()->repaint();
    }
  });
  return static_cast<double>(steps.size()) / seconds;
}

// The records of the group window: the session's list, refilled per run.
void FillRecords(int count) {
  // The list belongs to the window context and outlives a run, so the records of the run before
  // have to go first.
  quarv::TGroupFileTransRecordList& records = quarv::WindowCtx().GroupFileTransRecords();
  records.Clear();
  for (int i = 0; i < count; ++i) {
    auto record = quarv::New<quarv::TGroupFileTransRecord>();
    // ID counts from 1 while the file id counts from 0: the first record has ID 1 and
    // "bench-file-0".
    record->ID = i + 1;
    record->FileID = RowId(i);
    // Only 50 different names occur, so many records share one and a file has to be told by its
    // FileID.
    record->FileName = QStringLiteral("/tmp/report %1.pdf").arg(i % 50);
    record->FileBytes = kFileBytes;
    record->ToUserNickName = QStringLiteral("Member %1").arg(i);
    record->GroupName = QStringLiteral("R&D");
    record->TransState = quarv::gftsSending;
    // release() gives up the local hold on the record, leaving the pointer with the list.
    records.Add(record.release());
  }
}

// Every fourth change is a state change (failure, then a new begin), the
// others progress.
double GroupRate(const std::vector<TStep>& steps, int records) {
  // The records are in place before the form is built, so it opens on the full list.
  FillRecords(records);
  quarv::TIMSendGroupFileForm form;
  form.AfterConstruction();
  form.resize(720, 400);
  form.show();
  QCoreApplication::processEvents();
  quarv::TQMsgMonitor& bus = quarv::WindowCtx().Bus();
  long index = 0;
  const double seconds = Seconds([&] {
    for (const TStep& step : steps) {
      const QString id = RowId(step.row);
      // Picks steps 3, 7, 11 and so on, which makes 2,500 of 10,000. With 2,000 records, a
      // multiple of four, the state changes always fall on the same quarter of the rows.
      if (index++ % 4 == 3) {
        quarv::TFileTransFailureMsg failure;
        failure.FileID = id;
        failure.ErrorCode = 409;
        bus.Send(failure);
        // The begin follows the failure on the same file with no paint between, so the pair counts
        // as one step and later progress is again for a started file.
        quarv::TFileTransBeginMsg begin;
        begin.FileID = id;
        bus.Send(begin);
      } else {
        quarv::TFileTransProgressMsg progress;
        progress.FileID = id;
        progress.BytesTransed = step.bytes;
        bus.Send(progress);
      }
      form.lvGroupFileTrans->viewport()->repaint();
    }
  });
  if (form.RowCount() != records) return -1;
  return static_cast<double>(steps.size()) / seconds;
}

// The peer gets the same mix of steps, but reaches its item directly by row number, without a
// message or an id to look up.
double GroupPeerRate(const std::vector<TStep>& steps, int records) {
  // Declared before the view so that it is destroyed after it: setModel() does not take ownership.
  QStandardItemModel model(records, kGroupColumns);
  for (int i = 0; i < records; ++i) {
    model.setItem(i, 0, new QStandardItem(QStringLiteral("report %1.pdf").arg(i % 50)));
    model.setItem(i, 1, new QStandardItem(QStringLiteral("Member %1").arg(i)));
    model.setItem(i, 2, new QStandardItem(QStringLiteral("R&D")));
    model.setItem(i, 3, new QStandardItem(QStringLiteral("-")));
    model.setItem(i, 4, new QStandardItem(QStringLiteral("Sending 0 %")));
  }
  QTableView view;
  view.setModel(&model);
  view.resize(720, 400);
  view.show();
  QCoreApplication::processEvents();
  long index = 0;
  const double seconds = Seconds([&] {
    for (const TStep& step : steps) {
      QStandardItem* state = model.item(step.row, 4);
      // Has to stay the same test as in GroupRate, or the two sides would no longer do the same
      // work.
      if (index++ % 4 == 3) {
        // Both halves are written to the item, text and colour, though only the second is painted,
        // just as the failure and begin in GroupRate share one repaint.
        state->setText(QStringLiteral("Sending failed"));
        state->setForeground(Qt::red);
        state->setText(QStringLiteral("Sending 0 %"));
        state->setForeground(Qt::black);
      } else {
        // Only %1 is replaced; the lone percent sign at the end stays as text.
        state->setText(QStringLiteral("Sending %1 %").arg(step.bytes * 100 / kFileBytes));
      }
      view.viewport()->repaint();
    }
  });
  return static_cast<double>(steps.size()) / seconds;
}

// The server's report of the crowd's files.
QByteArray CrowdReport(int files) {
  // Written with the same list class that CrowdPeerRate parses with, so both sides get a document
  // in that class's own form.
  quarv::TFadexCrowdFileList list;
  for (int i = 0; i < files; ++i) {
    auto file = std::make_unique<quarv::TFadexCrowdFile>();
    // These ids never equal a RowId, so no reported file is one of the ten running transfers.
    file->id = QStringLiteral("crowd-file-%1").arg(i);
    file->name = QStringLiteral("shared %1.docx").arg(i);
    file->encrypttype = 1;
    file->uploader = 7002;
    file->time = 1700000000 + i;
    file->size = 1024 * (i + 1);
    file->url = QStringLiteral("http://127.0.0.1/g/") + file->id;
    list.Add(std::move(file));
  }
  return list.SaveToXmlText(true).toUtf8();
}

// Times whole reports, each a message with the raw XML and one paint. The same bytes are sent
// every time, so from the second report on the panel is told of files it has already been sent.
double CrowdRate(quarv::TCrowd& crowd, const QByteArray& report, long reports) {
  QWidget side;
  side.resize(quarv::TIMCrowdShareFrame::kPreferredWidth, 600);
  auto* panel = new quarv::TIMCrowdShareFrame(&side, &crowd);
  panel->resize(side.size());
  quarv::TIMCrowdShareListBox* list = panel->ListBox();
  for (int i = 0; i < kPanelRows; ++i) {
    auto file = std::make_unique<quarv::TCrowdFile>();
    file->FileID = RowId(i);
    file->FileName = QStringLiteral("running %1.bin").arg(i);
    file->FileSize = kFileBytes;
    // Partly done, a third of the size, so the rows stand for transfers under way when the reports
    // come in.
    file->BytesTransed = kFileBytes / 3;
    file->TransType = quarv::FILETRANSTYPE_DOWN;
    file->Status = quarv::ftsDownloading;
    list->AddFile(std::move(file));
  }
  side.show();
  QCoreApplication::processEvents();
  quarv::TQMsgMonitor& bus = quarv::WindowCtx().Bus();
  const double seconds = Seconds([&] {
    for (long i = 0; i < reports; ++i) {
      quarv::TFileTransGroupFilesReportMsg msg;
      msg.GroupType = quarv::gtCrowd;
      // The id of the crowd the panel was built for; the message carries no other link to it.
      msg.GroupID = crowd.GetCrowdID();
      msg.SetData(report.constData(), report.size());
      bus.Send(msg);
      list->viewport()->repaint();
    }
  });
  return static_cast<double>(reports) / seconds;
}

double CrowdPeerRate(const QByteArray& report, long reports) {
  QStandardItemModel model;
  QTableView view;
  view.setModel(&model);
  view.resize(quarv::TIMCrowdShareFrame::kPreferredWidth, 600);
  view.show();
  QCoreApplication::processEvents();
  const double seconds = Seconds([&] {
    for (long i = 0; i < reports; ++i) {
      quarv::TFadexCrowdFileList parsed;
      // Parsed inside the timed part, because CrowdRate too hands over the raw text.
      parsed.LoadFromXmlBuffer(report.constData(), report.size());
      // clear() removes the running rows and the columns as well, so all of them are set up again
      // for each report.
      model.clear();
      model.setRowCount(parsed.GetCount() + kPanelRows);
      model.setColumnCount(3);
      for (int row = 0; row < kPanelRows; ++row)
        model.setItem(row, 0, new QStandardItem(QStringLiteral("running %1.bin").arg(row)));
      for (int row = 0; row < parsed.GetCount(); ++row) {
        const quarv::TFadexCrowdFile* file = parsed.GetItem(row);
        // Reported files start below the running ones: file 0 goes to row 10, and 5,000 files make
        // 5,010 rows.
        model.setItem(kPanelRows + row, 0, new QStandardItem(file->name));
        model.setItem(kPanelRows + row, 1, new QStandardItem(QString::number(file->uploader)));
        model.setItem(kPanelRows + row, 2, new QStandardItem(QString::number(file->size)));
      }
      view.viewport()->repaint();
    }
  });
  return static_cast<double>(reports) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = palvo::bench::ParseOptions(argc, argv);
  // Has to come before QApplication, which chooses its platform plugin while it is built.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  quarv::paths::SetShippedDataDir(QStringLiteral(PALVO_BENCH_BIN_DIR));
  quarv::TPalvoApp app;
  quarv::TUser peer;
  peer.SetUserID(7002);
  const long messages = palvo::bench::Count(options, 10000, 100);
  const int records = static_cast<int>(palvo::bench::Count(options, 2000, 50));
  // Built once, outside the timing, and given to both sides, so they follow the same sequence.
  const std::vector<TStep> panelSteps = Steps(messages, kPanelRows);
  const std::vector<TStep> groupSteps = Steps(messages, records);
  palvo::bench::Table table(options);
  // The last argument is the least ratio of our rate to the peer's, about 0.667: against a peer at
  // 9,000 a second ours needs 6,000.
  table.Compare(
      "file panel: 10 rows, 10,000 progress messages with a repaint each",
      "QListWidget with QProgressBar items", "messages/s", [&] { return PanelRate(peer, panelSteps); },
      [&] { return PanelPeerRate(panelSteps); }, 1 / 1.5);
  table.Compare(
      "group file window: 2,000 records, 10,000 progress and state changes",
      "QTableView on a QStandardItemModel", "changes/s", [&] { return GroupRate(groupSteps, records); },
      [&] { return GroupPeerRate(groupSteps, records); }, 1 / 1.5);
  quarv::TCrowd crowd;
  crowd.SetCrowdID(9301);
  const QByteArray report = CrowdReport(static_cast<int>(palvo::bench::Count(options, 5000, 100)));
  const long reports = palvo::bench::Count(options, 20, 2);
  table.Compare(
      "crowd shared files: a report of 5,000 files merged beside 10 running transfers, painted",
      "the report parsed into a QTableView on a QStandardItemModel", "reports/s",
      [&] { return CrowdRate(crowd, report, reports); }, [&] { return CrowdPeerRate(report, reports); },
      1 / 1.5);
  // The last GroupRate run leaves its records in the shared list; they go while the app still
  // exists.
  quarv::WindowCtx().GroupFileTransRecords().Clear();
  return table.Finish("bench_chat_files");
}
