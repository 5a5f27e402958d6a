// The chat window's messaging, offscreen, on a guest login's user database:
//  - 1,000 received texts of 200 characters into an open one-to-one chat
//    window: each stored by the user database, recorded as the recent row
//    and shown in both views; the GUI thread's time per message, median
//    (goal under 5 ms) and worst (goal under 16 ms);
//  - the history panel paging through a conversation of 100,000 rows: the
//    time to fill one page of 60 (goal under 100 ms).
// Absolute figures: no other program does this work.

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "PairedBench.h"
#include "quarv/BaseFrm.h"
#include "quarv/ChatData.h"
#include "quarv/ChatMsgs.h"
#include "quarv/ChatRecvBalloonView.h"
#include "quarv/ChatRecvView.h"
#include "quarv/ChatSendEditor.h"
#include "quarv/ChatWindows.h"
#include "quarv/GuiServices.h"
#include "quarv/HistoriesTable.h"
#include "quarv/IMChatHistoryFram.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"

using namespace palvo::bench;
using namespace quarv;

namespace {

// Both ids are above 4,294,967,295, so they also exercise user ids that do not fit in 32 bits.
constexpr int64_t kMeId = 5999999999;
constexpr int64_t kBobId = 5000000001;

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The platform has to be in the environment by now. The call above does not overwrite, so a
  // platform set by the caller stays.
  QApplication qt(argc, argv);
  const Options options = ParseOptions(argc, argv);
  const long messages = Count(options, 1000, 50);
  const long historyRows = Count(options, 100000, 1000);
  const long pages = Count(options, 20, 3);
  Table table(options);

  // Files under XDG_DATA_HOME land in this directory. It is declared before the app, so it is
  // removed only after the app is gone.
  QTemporaryDir home;
  ::setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
  paths::SetShippedDataDir(QStringLiteral(PALVO_BENCH_BIN_DIR));
  TGuiServicesScope services;
  // The app keeps company with this bus by address, so the bus is declared first and destroyed
  // later.
  TQMsgMonitor bus;
  TPalvoApp app(TPalvoApp::TClock{}, &bus);
  RegisterChatWindows(GuiServices());
  app.SetGuestMode(1);
  TImMeLoginResultMsg login;
  login.UserID = kMeId;
  login.Status = 1;
  // The database is asked for right after this call, so the login has to be handled within Send;
  // without a database the run ends with 1.
  bus.Send(login);
  TUserDB* db = app.MyUserDB();
  if (db == nullptr) {
    std::printf("bench_chat_messaging: no user database\n");
    return 1;
  }
  auto user = std::make_unique<TUser>();
  user->SetUserID(kBobId);
  user->BaseInfo().Nickname = QStringLiteral("Bob");
  std::unique_ptr<TQuarvBase> base = std::move(user);
  // The user moves into the app's list, so bob is fetched back through the index Insert returns.
  TUser* bob = static_cast<TUser*>(app.AllUsers().GetItem(app.AllUsers().Insert(base)));
  TVclFont font;
  font.Font = QFont(QStringLiteral("DejaVu Sans"), 10);

  // Received texts into the open window.
  auto* form = CreateForm<TIMPrivateChatForm>(bob);
  form->ShowChat();
  QCoreApplication::processEvents();
  // "Message text" is 12 characters and replaces 12, so the length stays 200.
  const QString text = QString(200, QLatin1Char('x')).replace(0, 12, QStringLiteral("Message text"));
  std::vector<double> perMessage;
  for (long i = 0; i < messages; ++i) {
    TChatData data;
    TChatSendEditor::BuildChatData(data, text, font);
    const QByteArray xml = data.SaveToXmlUtf8(true);
    TChatRecvTextMessageMsg msg;
    msg.GroupType = gtNone;
    msg.FromUserID = kBobId;
    msg.ToUserID = kMeId;
    msg.TimeUTC = 1700000000 + i;
    msg.TextID = data.MessageID;
    msg.SetData(xml.constData(), xml.size());
    // Seconds times 1,000 gives milliseconds. Running the event loop inside the measurement counts
    // work the window puts off; building the XML stays outside.
    perMessage.push_back(1000 * Seconds([&] {
                           bus.Send(msg);
                           QCoreApplication::processEvents();
                         }));
  }
  db->Flush();
  // Read before the form is deleted. It catches an empty view only, not a wrong number of
  // balloons.
  const bool shownWrong = form->RecvView()->BalloonView()->Balloons().Count() == 0;
  delete form;
  // Carries out pending deleteLater() calls now, which processEvents() alone may leave waiting, so
  // they do not fall into the paging times.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // A long conversation paged through.
  for (long i = 0; i < historyRows; ++i) {
    TChatData data;
    TChatSendEditor::BuildChatData(data, QStringLiteral("Message %1 about the next release").arg(i), font);
    // Rows go straight into the table, one second apart, since only reading them back is measured.
    db->HistoriesTable().Insert(gtNone, data, 1700000000 + i, 0, kMeId, kBobId, kBobId, 0);
  }
  db->Flush();
  auto* panel = new TIMChatHistoryFrame(nullptr, gtNone, kBobId, 0);
  panel->AfterConstruction();
  panel->resize(400, 500);
  panel->show();
  panel->Reload();
  while (panel->Loading()) QCoreApplication::processEvents();
  std::vector<double> perPage;
  // The page count is read only once the first load has ended.
  const int last = panel->PageCount() - 1;
  for (long i = 0; i < pages; ++i) {
    // Spreads the pages evenly over the conversation: with a last page of 1,666 and 20 pages, they
    // run from 79 to 1,586.
    const int page = static_cast<int>((last * (i + 1)) / (pages + 1));
    // Loading can go on after ShowPage returns, so the time runs until the panel reports it
    // finished.
    perPage.push_back(1000 * Seconds([&] {
                        panel->ShowPage(page);
                        while (panel->Loading()) QCoreApplication::processEvents();
                      }));
  }
  // Rounds up to whole pages: 100,000 rows at 60 a page make 1,667.
  const bool pagesWrong = panel->PageCount() !=
                          (historyRows + TIMChatHistoryFrame::kPageSize - 1) / TIMChatHistoryFrame::kPageSize;
  // Built without a parent, so nothing else deletes it.
  delete panel;

  table.Figure("received text into an open window, median (stored, recent row, views)", "ms", perMessage,
               Goal::AtMost, 5, shownWrong);
  // The worst value is a single number, so the run count is passed beside it. perMessage must not
  // be empty, or max_element has nothing to point at.
  table.Figure("received text into an open window, worst", "ms",
               *std::max_element(perMessage.begin(), perMessage.end()), Goal::AtMost, 16,
               static_cast<int>(perMessage.size()), shownWrong);
  table.Figure("history panel: one page of 60 of 100,000 rows", "ms", perPage, Goal::AtMost, 100, pagesWrong);
  return table.Finish("bench_chat_messaging");
}
