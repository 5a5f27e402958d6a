// The application object's handlers under a burst of presence: 1,000 user
// status reports posted on the GUI bus (as the facade's callbacks post
// them) go through the application's status handler, which updates the
// user registry and notifies one subscriber (a window) per report. The
// figure is the time from the first post to the last notification, an
// absolute figure: no other program does this work. The goal: 1,000 reports
// (a login's presence burst) within 50 ms, a few frames. Every report must
// notify once and leave its user with the reported status.

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "PairedBench.h"
#include "quarv/GuiServices.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoApp.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"

using namespace palvo::bench;
using namespace quarv;

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  const Options options = ParseOptions(argc, argv);
  const long reports = Count(options, 1000, 50);
  const long rounds = Count(options, 9, 1);
  constexpr double kGoalMs = 50;
  Table table(options);

  QTemporaryDir home;
  ::setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
  TGuiServicesScope services;
  TQMsgMonitor bus;
  TPalvoApp app(TPalvoApp::TClock{}, &bus);
  // Logged in as a guest: the statuses count, and no file is written.
  app.SetGuestMode(1);
  TImMeLoginResultMsg login;
  login.UserID = 5999999999;
  login.Status = 1;
  bus.Send(login);
  if (!app.IsOnline()) return 1;
  for (long i = 0; i < reports; ++i)
    app.AllUsers().GetOrCreateFromXml(
        QStringLiteral("<user id='%1' nickname='user %1'/>").arg(6000000000 + i));

  long notified = 0;
  QObject window;
  bus.AddListener<TUIIMUserBaseInfoChangedMsg>(&window, [&](TUIIMUserBaseInfoChangedMsg& msg) {
    if (msg.InfoTypes.Contains(ubiStatus)) ++notified;
  });

  std::vector<double> burstMs;
  bool wrong = false;
  for (long round = 0; round < rounds && !wrong; ++round) {
    notified = 0;
    const int status = round % 2 == 0 ? 2 : 1;  // every report changes the status
    burstMs.push_back(1000 * Seconds([&] {
                        for (long i = 0; i < reports; ++i) {
                          auto report = std::make_unique<TImUserStatusReportMsg>();
                          report->UserID = 6000000000 + i;
                          report->UEType = 1;
                          report->NewStatus = status;
                          bus.Post(std::move(report));
                        }
                        while (notified < reports) QCoreApplication::processEvents(QEventLoop::AllEvents);
                      }));
    for (long i = 0; i < reports; ++i)
      wrong = wrong ||
              app.AllUsers().FindUser(6000000000 + i)->IMStatus() != static_cast<TUserStatusEnum>(status);
    wrong = wrong || notified != reports;
  }
  table.Figure(std::to_string(reports) + " status reports to one subscriber", "ms", burstMs, Goal::AtMost,
               kGoalMs * static_cast<double>(reports) / 1000, wrong);
  return table.Finish("bench_appcore");
}
