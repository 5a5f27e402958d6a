// The user database's two paths that a user waits on (absolute figures: no
// program does the same work).
//  1. LoadLatest of 20 messages from a conversation of 100,000 (the chat
//     window opening), contents inflated.
//  2. 1,000 received chat messages through the recorder and the idle queue
//     until all are stored (a burst after a login).
// Goals of our own: the newest 20 within 10 ms (the window opens at once),
// the burst at 1,000 messages a second or more (a login's offline messages
// stored within a second). Every message must be read back or stored.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include "PairedBench.h"
#include "ScratchModelContext.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/PalvoIdle.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/QuarvPaths.h"
#include "quarv/UserDB.h"
#include "quarv/UserDBClasses.h"
#include "quarv/UserDBUpdater.h"

using namespace palvo::bench;
using namespace quarv;

namespace {

TChatData Message(long i) {
  TChatData data;
  auto text = New<TTextChatItem>();
  text->Text = QStringLiteral("message %1 ").arg(i).repeated(20);
  data.ItemList()->Add(std::move(text));
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const Options options = ParseOptions(argc, argv);
  QTemporaryDir dir;
  // The template the build made beside this program.
  paths::SetShippedDataDir(QCoreApplication::applicationDirPath());
  TGuiServicesScope services;
  services->Provide<ModelContext>(std::make_shared<TScratchModelContext>());
  services->Provide<ModelRequests>(std::make_shared<TNoModelRequests>());
  services->MyUserId = [] { return int64_t{1000}; };
  const QString file = dir.filePath(QStringLiteral("UserDB.db9"));
  if (!TUserDBUpdater::UpdateFile(file)) {
    std::printf("bench_userdb: no template %s\n", qPrintable(TUserDBUpdater::TemplateFileName()));
    return 1;
  }
  auto db = std::make_unique<TUserDB>(file);

  constexpr double kLatestGoalMs = 10;
  constexpr double kBurstGoal = 1000;
  Table table(options);
  bool wrong = false;
  const long rows = Count(options, 100000, 200);
  for (long i = 0; i < rows; ++i) {
    db->HistoriesTable().Insert(gtNone, Message(i), 1700000000 + i, 0, 1000, 42, 42, 0);
    // Queued statements stay prepared: store them in batches.
    if (i % 1000 == 999) db->Flush();
  }
  db->Flush();
  std::vector<double> latestMs;
  const long rounds = Count(options, 51, 3);
  for (long round = 0; round < rounds; ++round) {
    THistoryRecordList list;
    latestMs.push_back(1000 * Seconds([&] { db->HistoriesTable().LoadLatest(gtNone, 20, list, 42, 0); }));
    wrong = wrong || list.GetCount() != 20;
  }
  table.Figure("LoadLatest 20 of " + std::to_string(rows) + " messages", "ms", latestMs, Goal::AtMost,
               kLatestGoalMs, wrong);

  const long burst = Count(options, 1000, 50);
  std::vector<double> burstRates;
  for (long round = 0; round < Count(options, 5, 1); ++round) {
    std::vector<QByteArray> payloads;
    for (long i = 0; i < burst; ++i) payloads.push_back(Message(i).SaveToXmlUtf8(true));
    const int64_t from = 100 + round;
    // Subscribed after the database: a message counted here was recorded.
    QObject counter;
    long delivered = 0;
    MsgMonitor().AddListener<TChatRecvTextMessageMsg>(&counter,
                                                      [&](TChatRecvTextMessageMsg&) { ++delivered; });
    const double seconds = Seconds([&] {
      for (long i = 0; i < burst; ++i) {
        auto msg = std::make_unique<TChatRecvTextMessageMsg>();
        msg->FromUserID = from;
        msg->ToUserID = 1000;
        msg->TimeUTC = 1700000000 + i;
        msg->SetData(payloads[static_cast<size_t>(i)].constData(), payloads[static_cast<size_t>(i)].size());
        MsgMonitor().Post(std::move(msg));
      }
      // The program's loop: blocking when idle, the idle queue storing one
      // message per idle moment.
      QEventLoop loop;
      QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                       [&] {
                         if (delivered == burst && PalvoIdle().QueuedCount() == 0) loop.quit();
                       });
      loop.exec();
    });
    const bool stored = db->HistoriesTable().GetCount(gtNone, from, 0) == burst;
    burstRates.push_back(static_cast<double>(burst) / seconds);
    if (!stored) {
      wrong = true;
      break;
    }
  }
  table.Figure(std::to_string(burst) + " received messages stored", "messages/s", burstRates, Goal::AtLeast,
               kBurstGoal, wrong);
  db.reset();
  return table.Finish("bench_userdb");
}
