#pragma once

// Runs palvo-grabkey (another X client that grabs a key combination) on
// the display of $DISPLAY until the object goes; Grabbed() tells whether
// it got the key.
//
// GUI thread of a test.

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <cstdint>

namespace palvotest {

class GrabKeyClient {
 public:
  GrabKeyClient(uint32_t keysym, uint16_t modifiers) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(qEnvironmentVariable("PALVO_BIN_DIR") + QStringLiteral("/palvo-grabkey"),
                    {QString::number(keysym), QString::number(modifiers)});
    if (!m_process.waitForStarted(60000)) return;
    while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
      m_process.waitForReadyRead(100);
    m_answer = QString::fromLatin1(m_process.readLine()).trimmed();
  }
  ~GrabKeyClient() {
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(60000)) m_process.kill();
  }
  GrabKeyClient(const GrabKeyClient&) = delete;
  GrabKeyClient& operator=(const GrabKeyClient&) = delete;

  bool Grabbed() const { return m_answer == QLatin1String("grabbed"); }
  const QString& Answer() const { return m_answer; }

 private:
  QProcess m_process;
  QString m_answer;
};

}  // namespace palvotest
