#pragma once

// The bindings' tests on the GUI-core test folder: the facade started once
// per process with the three families registered, what the bus logs, and
// one recorder copy (Babbro) that records every IM, chat and group request.

#include <gtest/gtest.h>

#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <mutex>
#include <ostream>
#include <vector>

#include "facadex/Facadex.h"

#include "GuiCoreTest.h"
#include "quarv/ChatApi.h"
#include "quarv/GroupApi.h"
#include "quarv/ImApi.h"
#include "quarv/QMsgMonitor.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace quarv::apitest {

struct Logged {
  TLogTypeEnum type;
  QString text;
  QByteArray data;
};

// What the bus logged, from any thread.
class LogCapture {
 public:
  void Add(Logged entry) {
    std::lock_guard lock(m_mutex);
    m_entries.push_back(std::move(entry));
  }
  std::vector<Logged> Take() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_entries, {});
  }
  void Clear() { Take(); }

 private:
  std::mutex m_mutex;
  std::vector<Logged> m_entries;
};

LogCapture& Logs();

// Addresses in log texts become "0x?" for comparison.
inline QString MaskPointers(QString text) {
  static const QRegularExpression pointer(QStringLiteral("0x[0-9A-F]{16}"));
  return text.replace(pointer, QStringLiteral("0x?"));
}

// The ids text of every IM, chat and group request of the catalogue.
std::string RequestIds();

// Starts the facade once: recorder ids, data folder, the three
// registrations, the log hook.
class ApiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  static testrec::RecorderLog& Requests();
  static void InstallLogCapture();
};

}  // namespace quarv::apitest
