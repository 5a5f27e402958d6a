// The organisation tab with 20,000 users in 1,000 departments (offscreen):
//  - painting the visible rows of the expanded tree, the department counts
//    recomputed as after a presence change (goal: under 10 ms);
//  - a burst of 5,000 status reports posted on the GUI bus (as the facade's
//    callbacks post them) through the application's handler to the
//    my-organisation page, the one re-sort that follows and a repaint
//    (goal: under 2 s; the page's wait of one second after the last change
//    runs on a manual clock and is not counted).
// Absolute figures: no other program does this work.

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "PairedBench.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/IMPubGroupFrm.h"
#include "quarv/IMPubGroupTreeView.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoApp.h"
#include "quarv/PubGroup.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"

using namespace palvo::bench;
using namespace quarv;

namespace {

constexpr int64_t kFirstUser = 6000000000;

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  const Options options = ParseOptions(argc, argv);
  // 20 top-level departments of 49 sub-departments each, 20 users a department.
  const long tops = Count(options, 20, 2);
  const long subs = Count(options, 49, 2);
  const long perGroup = 20;
  const long reports = Count(options, 5000, 50);
  const long rounds = Count(options, 9, 1);
  constexpr double kPaintGoalMs = 10;
  constexpr double kBurstGoalMs = 2000;
  Table table(options);

  QTemporaryDir home;
  ::setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
  TGuiServicesScope services;
  TManualGuiClock clock;
  services->ManualClock = &clock;
  TQMsgMonitor bus;
  TPalvoApp app(TPalvoApp::TClock{}, &bus);
  // Logged in as a guest: the statuses count, and no file is written.
  app.SetGuestMode(1);
  TImMeLoginResultMsg login;
  login.UserID = 5999999999;
  login.Status = 1;
  bus.Send(login);
  if (!app.IsOnline()) return 1;

  long users = 0;
  int64_t groupId = 1000;
  for (long t = 0; t < tops; ++t) {
    TPubGroup* top = app.AllPubGroups().GetOrCreatePubGroup(++groupId);
    top->Name = QStringLiteral("Division %1").arg(t);
    app.MyPubGroups().Add(top);
    for (long s = 0; s < subs + 1; ++s) {
      TPubGroup* group = top;
      if (s > 0) {
        group = app.AllPubGroups().GetOrCreatePubGroup(++groupId);
        group->Name = QStringLiteral("Department %1-%2").arg(t).arg(s);
        top->RefSubGroupList().Add(group);
      }
      for (long u = 0; u < perGroup; ++u, ++users) {
        TUser* user = app.AllUsers().GetOrCreateFromXml(
            QStringLiteral("<user id='%1' nickname='user %1'/>").arg(kFirstUser + users));
        user->IMUserInfo().SetStatus(users % 3 == 0 ? usOnline : usOffline);
        group->RefUserList().Add(user);
      }
    }
  }

  TIMPubGroupFrame* page = CreateFrame<TIMPubGroupFrame>(nullptr);
  page->resize(300, 700);
  page->show();
  TGroupListReportMsg report;
  report.GroupType = gtPubGroup;
  bus.Send(report);
  TIMPubGroupTreeView* tree = page->Tree();
  tree->ExpandAll();
  tree->Relayout();
  QCoreApplication::processEvents();

  std::vector<double> paintMs;
  for (long round = 0; round < rounds * 5; ++round) {
    tree->InvalidateCounts();
    paintMs.push_back(1000 * Seconds([&] { tree->viewport()->repaint(); }));
  }

  long notified = 0;
  QObject counter;
  bus.AddListener<TUIIMUserBaseInfoChangedMsg>(&counter, [&](TUIIMUserBaseInfoChangedMsg&) { ++notified; });
  std::vector<double> burstMs;
  bool wrong = false;
  for (long round = 0; round < rounds && !wrong; ++round) {
    notified = 0;
    const int resortsBefore = page->ResortCount();
    const int status = round % 2 == 0 ? 2 : 1;  // every report changes the status
    burstMs.push_back(1000 * Seconds([&] {
                        for (long i = 0; i < reports; ++i) {
                          auto msg = std::make_unique<TImUserStatusReportMsg>();
                          msg->UserID = kFirstUser + (i * 7) % users;
                          msg->UEType = 1;
                          msg->NewStatus = status;
                          bus.Post(std::move(msg));
                        }
                        while (notified < reports) QCoreApplication::processEvents(QEventLoop::AllEvents);
                        clock.Advance(TIMPubGroupFrame::kResortDelayMs);
                        tree->viewport()->repaint();
                      }));
    // One re-sort for the whole burst, every report notified.
    wrong = page->ResortCount() != resortsBefore + 1 || notified != reports;
  }
  delete page;

  table.Figure("organisation tree of " + std::to_string(users) + ": visible rows painted", "ms", paintMs,
               Goal::AtMost, kPaintGoalMs);
  table.Figure(std::to_string(reports) + " status reports, one re-sort and a repaint", "ms", burstMs,
               Goal::AtMost, kBurstGoalMs, wrong);
  return table.Finish("bench_org");
}
