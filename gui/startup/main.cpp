// The program Palvo: loads the language, runs the command-line mode of its
// arguments (each mode ends the process), then starts the application
// object, creates the hidden main form and runs the event loop. The end of
// the desktop session and SIGTERM stop the application (exit code 0), the
// loss of the X display too (exit code 1).

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include "quarv/AppShareWindows.h"
#include "quarv/ChatWindows.h"
#include "quarv/ConfToolWindows.h"
#include "quarv/ConfWindows.h"
#include "quarv/DisplayLoss.h"
#include "quarv/GuiProbe.h"
#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"
#include "quarv/MainForm.h"
#include "quarv/MediaWindows.h"
#include "quarv/MyConfig.h"
#include "quarv/OptionsWindows.h"
#include "quarv/PalvoApp.h"
#include "quarv/PalvoConsts.h"
#include "quarv/ParseParams.h"
#include "quarv/ServiceWindows.h"

namespace {

// The signal handler only writes a byte; the event loop does the rest.
int g_signalPipe[2] = {-1, -1};

void OnTerminate(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

void WatchTermination(QApplication& app) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
    notifier->setEnabled(false);
    char byte = 0;
    [[maybe_unused]] const ssize_t read = ::read(g_signalPipe[0], &byte, 1);
    quarv::PalvoApp().Stop();
  });
  struct sigaction action {};
  action.sa_handler = &OnTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  quarv::probe::StartIfAsked();

  quarv::TParseParams::SetArguments(app.arguments().mid(1));
  quarv::TParseParams::LoadStartLanguage();
  // Captions and message boxes name the application by its title, the
  // modes' windows too; "Palvo" stays the program's and its folders' name.
  quarv::GuiServices().ApplicationTitle = [] { return quarv::AppStr().AppTitle; };
  if (quarv::TParseParams::Run()) return 0;

  quarv::InstallMyConfigFactory(quarv::GuiServices());
  quarv::RegisterIMWindows(quarv::GuiServices());
  quarv::RegisterChatWindows(quarv::GuiServices());
  quarv::RegisterOptionsWindows(quarv::GuiServices());
  quarv::RegisterMediaWindows(quarv::GuiServices());
  quarv::RegisterServiceWindows(quarv::GuiServices());
  quarv::RegisterConfWindows(quarv::GuiServices());
  quarv::RegisterConfToolWindows(quarv::GuiServices());
  quarv::RegisterAppShareWindows(quarv::GuiServices());
  quarv::TPalvoApp& palvo = quarv::PalvoApp();
  if (!palvo.Start()) return 0;
  quarv::probe::RecordMissingOpeners(quarv::GuiServices());

  WatchTermination(app);
  // A lost X display stops the application too (exit code 1).
  quarv::TDisplayLoss::Install([](int exitCode) { quarv::PalvoApp().Stop(exitCode); });
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                   [](QSessionManager&) { quarv::PalvoApp().Stop(); });

  // Owned by itself: it frees itself when the application closes it.
  auto* mainForm = quarv::CreateForm<quarv::TMainForm>(nullptr);
  Q_UNUSED(mainForm);
  return app.exec();
}
