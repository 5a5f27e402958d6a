#include "quarv/DisplayLoss.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "quarv/PalvoLog.h"

// Last: its macros (Bool, Status, None ...) would change the headers above.
#include <X11/Xlib.h>

namespace quarv {

namespace {

std::function<void(int)>& StopFunction() {
  static auto* stop = new std::function<void(int)>();
  return *stop;
}

QtMessageHandler g_nextMessageHandler = nullptr;
// Set once the loss is known; the first on the GUI thread runs the stop.
std::atomic<bool> g_lost{false};
std::atomic<bool> g_stopping{false};

// Qt's notices, before its exit(1), that its X connection broke: from the
// check of its event queue ("The X11 connection broke (error N). Did the
// X11 server die?") and from its Xlib I/O error handler ("The X11
// connection broke: ..."), should it run before this one is set.
constexpr char kQtConnectionBroke[] = "The X11 connection broke";

[[noreturn]] void Park() {
  for (;;) pause();
}

[[noreturn]] void RunStop() {
  if (g_stopping.exchange(true)) {
    // The stop itself met the lost display again: it cannot go on, nor may
    // this return into Xlib or Qt, which would exit.
    std::_Exit(TDisplayLoss::kExitCode);
  }
  if (StopFunction()) StopFunction()(TDisplayLoss::kExitCode);
  std::_Exit(TDisplayLoss::kExitCode);
}

int OnXIOError(Display*) { TDisplayLoss::Lost("Xlib's I/O error handler"); }

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (g_nextMessageHandler != nullptr) g_nextMessageHandler(type, context, message);
  if (type == QtWarningMsg && message.startsWith(QLatin1String(kQtConnectionBroke)))
    TDisplayLoss::Lost("Qt's X connection");
}

}  // namespace

void TDisplayLoss::Install(std::function<void(int exitCode)> stop) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  StopFunction() = std::move(stop);
  XSetIOErrorHandler(&OnXIOError);
  g_nextMessageHandler = qInstallMessageHandler(&OnQtMessage);
}

void TDisplayLoss::Lost(const char* why) {
  QCoreApplication* app = QCoreApplication::instance();
  const bool guiThread = app != nullptr && QThread::currentThread() == app->thread();
  if (!g_lost.exchange(true)) {
    std::fprintf(stderr, "Palvo: the X display is gone (%s); the program stops\n", why);
    PalvoLog().Log(QStringLiteral("TDisplayLoss"), QStringLiteral("Lost"), lmtWarning,
                   QStringLiteral("the X display is gone (%1); the program stops").arg(QLatin1String(why)));
    // Whatever the stop meets, the process ends.
    std::thread([] {
      std::this_thread::sleep_for(kEndBound);
      std::_Exit(kExitCode);
    }).detach();
    if (!guiThread && app != nullptr)
      QMetaObject::invokeMethod(
          app, [] { RunStop(); }, Qt::QueuedConnection);
  }
  if (guiThread) RunStop();
  // Another thread: the GUI thread stops the program.
  Park();
}

}  // namespace quarv
