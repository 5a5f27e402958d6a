// The unread-reminder queue under a burst of chat and presence: 10,000
// events posted on the GUI bus as the facade's callbacks post them, texts
// of 500 contacts mixed with their status reports, through the application
// object and the reminder manager (and the per-user database behind them).
// The figures are the time per event and the entries kept, which must stay
// one per contact however many texts arrive: absolute figures, since no
// other program does this work. The goal: at most 100 us an event (a burst
// of 10,000 through within a second).

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "PairedBench.h"
#include "quarv/ChatMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/ImMsgs.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/PalvoApp.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"

using namespace palvo::bench;
using namespace quarv;

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  const Options options = ParseOptions(argc, argv);
  const long events = Count(options, 10000, 200);
  const long contacts = Count(options, 500, 20);
  const long rounds = Count(options, 7, 1);
  constexpr double kGoalUs = 100;
  Table table(options);

  QTemporaryDir home;
  ::setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
  TGuiServicesScope services;
  auto manager = std::make_shared<TMsgReminderMgr>();
  services->Provide<IReminderManager>(manager);
  TPalvoApp app;
  // A guest: the per-user database lives in memory, nothing is written.
  app.SetGuestMode(1);
  TImMeLoginResultMsg login;
  login.UserID = 5999999999;
  login.Status = 1;
  login.DBID = QStringLiteral("bench");
  app.Bus().Send(login);
  if (!app.IsOnline() || !manager->Subscribed()) return 1;
  for (long i = 0; i < contacts; ++i)
    app.AllUsers().GetOrCreateFromXml(
        QStringLiteral("<user id='%1' nickname='user %1'/>").arg(6000000000 + i));

  const QByteArray content =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TChatData IsAutoReply=\"False\" MessageID=\"M\">"
      "<FontList/><ItemList><TTextChatItem NewLine=\"False\" FontIndex=\"0\" "
      "Text=\"Hi\"/></ItemList></TChatData>";
  long delivered = 0;
  QObject window;
  app.Bus().AddListener<TChatRecvTextMessageMsg>(&window, [&](TChatRecvTextMessageMsg&) { ++delivered; });
  app.Bus().AddListener<TUIIMUserBaseInfoChangedMsg>(&window,
                                                     [&](TUIIMUserBaseInfoChangedMsg&) { ++delivered; });

  std::vector<double> perEventUs;
  int most = 0;
  bool wrong = false;
  for (long round = 0; round < rounds && !wrong; ++round) {
    manager->Clear();
    delivered = 0;
    const double seconds = Seconds([&] {
      for (long i = 0; i < events; ++i) {
        const int64_t user = 6000000000 + (i / 2) % contacts;
        if (i % 2 == 0) {
          auto text = std::make_unique<TChatRecvTextMessageMsg>();
          text->FromUserID = user;
          text->TimeUTC = 1700000000 + i;
          text->SetData(content.constData(), content.size());
          app.Bus().Post(std::move(text));
        } else {
          auto report = std::make_unique<TImUserStatusReportMsg>();
          report->UserID = user;
          report->UEType = 1;
          report->NewStatus = (i / 2) % 2 == 0 ? 1 : 2;
          app.Bus().Post(std::move(report));
        }
      }
      while (delivered < events) QCoreApplication::processEvents(QEventLoop::AllEvents);
    });
    perEventUs.push_back(1e6 * seconds / static_cast<double>(events));
    most = std::max(most, manager->Reminders().Count());
    // One entry per contact, never one per text.
    wrong = manager->Reminders().Count() != contacts;
  }
  std::printf("%d entries kept at most for %ld contacts\n", most, contacts);
  table.Figure(std::to_string(events) + " chat and presence events, per event", "us", perEventUs,
               Goal::AtMost, kGoalUs, wrong);
  return table.Finish("bench_reminders");
}
