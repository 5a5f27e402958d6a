// From the login result to the IM main window shown: the application
// object takes a successful login result on the GUI bus (me, my settings),
// then the hidden main form's opener creates the main window with its
// tabs, frames, menus and bus listeners and shows it, until the shown
// window has painted once (offscreen). An absolute figure: no other
// program does this work. The goal is that the window is there before the
// user looks for it (well under 500 ms).

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "PairedBench.h"
#include "quarv/GuiServices.h"
#include "quarv/IMMainFrm.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoApp.h"
#include "quarv/User.h"

using namespace palvo::bench;
using namespace quarv;

namespace {

// Counts the paints of the window.
class TPaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  const Options options = ParseOptions(argc, argv);
  const long rounds = Count(options, 15, 2);
  constexpr double kGoalMs = 500;
  Table table(options);

  QTemporaryDir home;
  ::setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
  TGuiServicesScope services;
  TQMsgMonitor bus;
  TPalvoApp app(TPalvoApp::TClock{}, &bus);
  // A guest's login: me and the settings, no files written.
  app.SetGuestMode(1);

  std::vector<double> shownMs;
  bool wrong = false;
  for (long round = 0; round < rounds && !wrong; ++round) {
    TPaintCounter counter;
    shownMs.push_back(1000 * Seconds([&] {
                        TImMeLoginResultMsg login;
                        login.UserID = 5999999999;
                        login.Status = 1;
                        bus.Send(login);
                        TIMMainForm* form = TIMMainForm::ShowIMMainForm(1, true);
                        form->installEventFilter(&counter);
                        while (counter.paints == 0) QCoreApplication::processEvents(QEventLoop::AllEvents);
                      }));
    wrong = !app.IsOnline() || TIMMainForm::Instance() == nullptr || !TIMMainForm::Instance()->isVisible();
    delete TIMMainForm::Instance();
  }
  table.Figure("login result to the IM main window painted", "ms", shownMs, Goal::AtMost, kGoalMs, wrong);
  return table.Finish("bench_im_main");
}
