#pragma once

// The wait for the previous process after a logout restart: every 200 ms a
// timer checks whether the process id still runs this program
// (/proc/<pid>/exe against the program file); once it does not, or after
// 10 seconds, Finished is emitted. The GUI thread is never blocked, and the
// timer runs on the services object's clock, so tests move time by hand.
//
// GUI thread only.

#include <QObject>
#include <QString>
#include <cstdint>

namespace quarv {

class TGuiTimer;

class TPreviousProcessWait : public QObject {
  Q_OBJECT

 public:
  // How often the process is looked at.
  static constexpr int kPollMs = 200;
  // A previous process that does not end in this time no longer holds the
  // login up: the login goes on.
  static constexpr int kLimitMs = 10000;

  explicit TPreviousProcessWait(QObject* parent = nullptr);
  ~TPreviousProcessWait() override;

  // Starts waiting for the process; Finished comes later, also when the
  // process is not running this program now. A wait under way goes on.
  void Start(int64_t pid, const QString& programFile);
  bool Waiting() const { return m_waiting; }
  // Polls since Start.
  int Polls() const { return m_polls; }

  // True when the process exists and its program is the file.
  static bool RunsProgram(int64_t pid, const QString& programFile);

 Q_SIGNALS:
  void Finished(bool processEnded);

 private:
  void Poll();
  void Finish(bool ended);

  TGuiTimer* m_timer;
  int64_t m_pid = 0;
  QString m_programFile;
  int m_polls = 0;
  bool m_waiting = false;
};

}  // namespace quarv
