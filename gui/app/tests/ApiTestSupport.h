#pragma once

// The bindings' tests on the GUI-core test folder: the facade started once
// per process with all seventeen families registered, what the bus logs, one
// recorder copy (Babbro) that records every request of the catalogue, and the
// table check of a family's callbacks (every slot's event injected through the
// core, its message compared with what the table expects).

#include <gtest/gtest.h>

#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "GuiCoreTest.h"
#include "QStringPrinter.h"
#include "facadex/Facadex.h"
#include "quarv/BaseStreamQMsg.h"
#include "quarv/ChatApi.h"
#include "quarv/GroupApi.h"
#include "quarv/ImApi.h"
#include "quarv/QMsgMonitor.h"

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

// Starts the facade once: recorder ids, data folder, the seventeen
// registrations, the log hook.
class ApiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  static testrec::RecorderLog& Requests();
  static void InstallLogCapture();
};

// What a slot must produce. In the texts, $k stands for the value of the
// event's item k, $pk for an address ("0x?"), $nk for the byte length of item
// k, $tk and $mk for a Boolean item as "True"/"False" and "-1"/"0"; fields
// are "Name=$k" separated by ';'; log is empty for a report that posts
// without a log line; payload is the item that becomes the message's stream
// (-1 for none, -2 for a class checked by a test of its own). A row without
// a class is a slot that reaches no GUI callback.
struct Expected {
  int eventId;
  const char* msgClass;
  const char* log;
  const char* fields;
  int payload;
};

// A slot of the catalogue's callback records and the items of its event.
struct CallbackRow {
  const char* family;
  const char* slot;
  int eventId;
  const char* items;
};

// The rows of the named families, in the catalogue's order.
std::vector<CallbackRow> FamilyRows(const std::vector<std::string>& families);

// The items of an event with values that tell positions and kinds apart:
// negative and 64-bit numbers, texts with markup, "%s" and a character
// beyond the basic multilingual plane, byte blocks with zero bytes, 32-bit
// ids in pointer-sized items.
struct Sample {
  ParamXml params;
  std::vector<QString> values;    // as the GUI shows them
  std::vector<QByteArray> bytes;  // the raw bytes of texts and blocks
};
void MakeSample(const char* items, Sample& sample);
QString Fill(const char* pattern, const Sample& sample);
// A published field as text: strings as they are, numbers and Booleans as
// numbers.
QString FieldText(const TQMsg& msg, const QString& name);

// One delivered message, copied out of its delivery.
struct Delivered {
  std::unique_ptr<TQMsg> msg;
  QByteArray payload;
  bool onGuiThread = false;
};

// Collects the messages of chosen classes as the GUI thread delivers them.
class ApiDeliveryTest : public ApiTest {
 protected:
  void Listen(const TClassInfo& info);
  bool WaitDelivered(std::size_t n);
  // Injects every row's event with sample items and checks its message
  // against the table: class, fields, payload, log line, GUI thread.
  void CheckEverySlot(const std::vector<CallbackRow>& rows, const std::vector<Expected>& table);

  QObject m_listener;
  std::vector<Delivered> m_delivered;
};

}  // namespace quarv::apitest
