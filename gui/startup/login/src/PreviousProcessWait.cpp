/*
 * Waits for a process to end by polling, then emits Finished: true when it is gone, false when it
 * still runs after kLimitMs. Start is ignored while a wait is under way.
 */
#include "quarv/PreviousProcessWait.h"

#include <QFileInfo>
#include <QTimer>

#include "quarv/GuiTimer.h"

namespace quarv {

TPreviousProcessWait::TPreviousProcessWait(QObject* parent) : QObject(parent), m_timer(new TGuiTimer(this)) {
  m_timer->SetInterval(kPollMs);
  connect(m_timer, &TGuiTimer::Timeout, this, &TPreviousProcessWait::Poll);
}

TPreviousProcessWait::~TPreviousProcessWait() = default;

void TPreviousProcessWait::Start(int64_t pid, const QString& programFile) {
  if (m_waiting) return;
  m_waiting = true;
  m_pid = pid;
  m_programFile = programFile;
  m_polls = 0;
  if (!RunsProgram(pid, programFile)) {
    // Never from inside Start: the caller connects and continues first.
    QTimer::singleShot(0, this, [this] { Finish(true); });
    return;
  }
  m_timer->Start();
}

bool TPreviousProcessWait::RunsProgram(int64_t pid, const QString& programFile) {
  if (pid <= 0 || programFile.isEmpty()) return false;
  // The link names the program the process runs, so a process id that now belongs to another
  // program counts as ended. An unreadable link gives an empty target and counts as ended too.
  const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
  if (exe.isEmpty()) return false;
  return QFileInfo(exe).canonicalFilePath() == QFileInfo(programFile).canonicalFilePath();
}

void TPreviousProcessWait::Poll() {
  ++m_polls;
  if (!RunsProgram(m_pid, m_programFile)) {
    Finish(true);
  } else if (m_polls * kPollMs >= kLimitMs) {
    Finish(false);
  }
}

void TPreviousProcessWait::Finish(bool ended) {
  if (!m_waiting) return;
  m_timer->Stop();
  // Cleared before the signal, so a receiver may call Start again at once.
  m_waiting = false;
  Q_EMIT Finished(ended);
}

}  // namespace quarv
