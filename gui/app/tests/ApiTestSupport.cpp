/*
 * Starts one real facade per process with a recorder behind it, captures its log lines, and drives
 * its callback slots with made-up events. For a slot, MakeSample builds the event parameters from
 * the item letters and remembers each value as text and bytes; the event is injected, the message
 * it causes is caught by a listener, and Fill turns the expected patterns into texts from the same
 * sample. The log capture and the recorder log are shared by all tests, so they are cleared or
 * counted before each use. The start has a fixed order: application, recorder, log hook, facade,
 * then the registrations.
 */
#include "ApiTestSupport.h"

#include <QThread>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>

#include "quarv/AppShareApi.h"
#include "quarv/AudioApi.h"
#include "quarv/ConfApi.h"
#include "quarv/EmailApi.h"
#include "quarv/FileBoxApi.h"
#include "quarv/FileTransApi.h"
#include "quarv/ImMsgs.h"
#include "quarv/QMsgClassRegistry.h"
#include "quarv/RecordApi.h"
#include "quarv/SipApi.h"
#include "quarv/SmsApi.h"
#include "quarv/UpdateApi.h"
#include "quarv/VideoApi.h"
#include "quarv/VideoMixerApi.h"
#include "quarv/VoteApi.h"
#include "quarv/WBoardApi.h"

namespace quarv::apitest {

// One capture for the whole process, created at first use, so the hook and the tests work on the
// same list.
LogCapture& Logs() {
  static LogCapture logs;
  return logs;
}

void ApiTest::SetUpTestSuite() {
  static bool started = false;
  // GoogleTest calls this for each suite built on the fixture, but the facade is started once. The
  // flag is set before the checks below, so a failed start is not tried again by the next suite.
  if (started) return;
  started = true;
  ::testing::AddGlobalTestEnvironment(new guicore::CoreShutdown);
  guicore::EnsureApp();
  // Replaces the empty log that Requests() starts with, and does so before the facade is
  // initialized.
  Requests() = guicore::SetRecorder("Babbro", guicore::RequestIds());
  // Must come before InitializeFacadex, whose own log line is the first one expected below.
  InstallLogCapture();
  ASSERT_TRUE(TImApi::InitializeFacadex(QString::fromStdString(guicore::DataFolder().string())));
  // The registrations can only follow a successful initialization, since they are refused before
  // it. Their order here is the order of the log lines compared below, so the two lists must be
  // changed together.
  ASSERT_TRUE(TImApi::RegisterCallbacks());
  ASSERT_TRUE(TChatApi::RegisterCallbacks());
  ASSERT_TRUE(TGroupApi::RegisterCallbacks());
  ASSERT_TRUE(TConfApi::RegisterCallbacks());
  ASSERT_TRUE(TAudioApi::RegisterCallbacks());
  ASSERT_TRUE(TVideoApi::RegisterCallbacks());
  ASSERT_TRUE(TVideoMixerApi::RegisterCallbacks());
  ASSERT_TRUE(TRecordApi::RegisterCallbacks());
  ASSERT_TRUE(TWBoardApi::RegisterCallbacks());
  ASSERT_TRUE(TFileBoxApi::RegisterCallbacks());
  ASSERT_TRUE(TFileTransApi::RegisterCallbacks());
  ASSERT_TRUE(TAppShareApi::RegisterCallbacks());
  ASSERT_TRUE(TSipApi::RegisterCallbacks());
  ASSERT_TRUE(TSmsApi::RegisterCallbacks());
  ASSERT_TRUE(TEmailApi::RegisterCallbacks());
  ASSERT_TRUE(TUpdateApi::RegisterCallbacks());
  ASSERT_TRUE(TVoteApi::RegisterCallbacks());
  const std::vector<Logged> registrations = Logs().Take();
  std::vector<QString> texts;
  for (const Logged& entry : registrations) texts.push_back(entry.text);
  // Builds the line of one family, such as "Facadex.ImRegisterCallbacks(callbacks.cbSize=N)" with
  // N the size of its callback struct. Taking sizeof keeps the check right when a struct grows.
  auto registered = [](const char* family, std::size_t size) {
    return QStringLiteral("Facadex.%1RegisterCallbacks(callbacks.cbSize=%2)")
        .arg(QLatin1String(family))
        .arg(size);
  };
  EXPECT_EQ(texts, (std::vector<QString>{
                       QStringLiteral("Facadex.InitializeFacadex(szDataPath=") +
                           QString::fromStdString(guicore::DataFolder().string()) + QLatin1Char(')'),
                       registered("Im", sizeof(ImCallbacks)),
                       registered("Chat", sizeof(ChatCallbacks)),
                       registered("Group", sizeof(GroupCallbacks)),
                       registered("Conf", sizeof(ConfCallbacks)),
                       registered("Audio", sizeof(AudioCallbacks)),
                       registered("Video", sizeof(VideoCallbacks)),
                       registered("VideoMixer", sizeof(VideoMixerCallbacks)),
                       registered("Record", sizeof(RecordCallbacks)),
                       registered("WBoard", sizeof(WBoardCallbacks)),
                       registered("FileBox", sizeof(FileBoxCallbacks)),
                       registered("FileTrans", sizeof(FileTransCallbacks)),
                       registered("AppShare", sizeof(AppShareCallbacks)),
                       registered("Sip", sizeof(SipCallbacks)),
                       registered("Sms", sizeof(SmsCallbacks)),
                       registered("Email", sizeof(EmailCallbacks)),
                       registered("Update", sizeof(UpdateCallbacks)),
                       registered("Vote", sizeof(VoteCallbacks)),
                   }));
}

void ApiTest::InstallLogCapture() {
  // Static, so the context given with the hook outlives each single test.
  static QObject logContext;
  MsgMonitor().SetOnLog(
      &logContext, [](TLogTypeEnum type, const QString& text, const void* data, qsizetype size) {
        // The bytes are copied into a QByteArray of their own, so an entry can be read after the
        // logging call has returned. A line without data gets an empty array.
        Logs().Add(
            {type, text, data != nullptr ? QByteArray(static_cast<const char*>(data), size) : QByteArray()});
      });
}

void ApiTest::SetUp() {
  InstallLogCapture();
  // Delivers what an earlier test left in the event queue before the log is cleared. In the
  // reverse order, a late event could put its line into the log of the new test.
  QCoreApplication::sendPostedEvents();
  Logs().Clear();
}

testrec::RecorderLog& ApiTest::Requests() {
  static testrec::RecorderLog log{std::filesystem::path()};
  return log;
}

// Picks the callback slots of the named families. The rows come in the order of the definition
// list, not in that of the argument, and an unknown family adds nothing.
std::vector<CallbackRow> FamilyRows(const std::vector<std::string>& families) {
  // The include expands each FACADEX_CALLBACK entry to one initializer; families expand to nothing
  // and the name argument is dropped. A slot added to the list is therefore tested without a
  // change here.
  static const CallbackRow rows[] = {
#define FACADEX_FAMILY(family)
#define FACADEX_CALLBACK(family, slot, name, id, items) {#family, #slot, id, items},
#include "hubrix/Callbacks.def"
#undef FACADEX_FAMILY
#undef FACADEX_CALLBACK
  };
  std::vector<CallbackRow> out;
  for (const CallbackRow& row : rows)
    if (std::find(families.begin(), families.end(), row.family) != families.end()) out.push_back(row);
  return out;
}

// Each letter is one parameter and '|' is a mere separator. The values depend on the position k,
// so two swapped parameters of the same kind are noticed.
void MakeSample(const char* items, Sample& sample) {
  int k = 0;
  for (const char* item = items; *item != '\0'; ++item) {
    if (*item == '|') continue;
    QByteArray raw;
    QString value;
    switch (*item) {
      case 'I': {
        // Signs alternate and the size grows: 2000 for k = 0, -2041 for k = 1, 2082 for k = 2.
        const int v = (k % 2 ? -1 : 1) * (2000 + 41 * k);
        sample.params.AddInt(v);
        value = QString::number(v);
        break;
      }
      case 'L': {
        // Multiples of 2^33, too big for 32 bits, with signs opposite to those of the ints:
        // -8589934592 for k = 0, 17179869191 for k = 1.
        const long long v = (k % 2 ? 1 : -1) * (8589934592LL * (k + 1) + 7 * k);
        sample.params.AddLongLong(v);
        value = QString::number(v);
        break;
      }
      case 'B':
        sample.params.AddBool(true);
        value = QStringLiteral("1");
        break;
      case 'S': {
        // Markup characters, quotes, "%s" and characters of three and four UTF-8 bytes, to show
        // that the text passes through the XML and the log unchanged.
        raw = QByteArray("e") + QByteArray::number(k) + " <&'\"> %s \xE2\x82\xAC \xF0\x9F\x98\x80";
        sample.params.AddString(raw.toStdString());
        value = QString::fromUtf8(raw);
        break;
      }
      case 'P': {
        // A 32-bit id in a pointer-sized item, as the video module hands back
        // a custom-data or render-surface id.
        const std::uintptr_t v = 0x7E000000u + 16u * static_cast<unsigned>(k);
        sample.params.AddPointer(reinterpret_cast<const void*>(v));
        value = QString::number(v);
        break;
      }
      case 'Y': {
        // Seven bytes with two zeros inside, then the position, so 8 bytes for a one-digit k. The
        // text value stays empty; patterns reach this item through its length or as "0x?".
        raw = QByteArray("y\0da\0ta", 7) + QByteArray::number(k);
        sample.params.AddBytes(raw.constData(), static_cast<int>(raw.size()));
        break;
      }
      default:
        ADD_FAILURE() << "unknown item kind " << *item;
    }
    // Both lists get an entry for each item, even an unknown one, so index k means the same
    // parameter in values and bytes.
    sample.values.push_back(value);
    sample.bytes.push_back(raw);
    ++k;
  }
}

// Replaces "$", an optional mode letter and one digit by data of that item; other characters are
// copied. With the items "IB", the pattern "$0/$t1" becomes "2000/True". One digit limits a
// pattern to items 0 to 9, and the item must exist in the sample, since the index is used
// unchecked.
QString Fill(const char* pattern, const Sample& sample) {
  QString out;
  const QString text = QString::fromLatin1(pattern);
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'$' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const QChar mode = text[i + 1];
    qsizetype j = i + 1;
    if (mode == u'p' || mode == u'n' || mode == u't' || mode == u'm') ++j;
    const int k = text[j].digitValue();
    // Moves to the digit, and the loop's own step then goes past it.
    i = j;
    const auto index = static_cast<std::size_t>(k);
    const bool flag = sample.values[index] == QStringLiteral("1");
    if (mode == u'p')
      out += QStringLiteral("0x?");
    else if (mode == u'n')
      out += QString::number(sample.bytes[index].size());
    else if (mode == u't')
      out += flag ? QStringLiteral("True") : QStringLiteral("False");
    else if (mode == u'm')
      out += flag ? QStringLiteral("-1") : QStringLiteral("0");
    else
      out += sample.values[index];
  }
  return out;
}

QString FieldText(const TQMsg& msg, const QString& name) {
  const TPropInfo* prop = msg.ClassInfo().FindProp(name);
  // A misspelled field name becomes a readable mismatch in the test output instead of a null
  // dereference.
  if (prop == nullptr) return QStringLiteral("<no field ") + name + QLatin1Char('>');
  return prop->IsString() ? prop->GetStr(msg) : QString::number(prop->GetOrd(msg));
}

void ApiDeliveryTest::Listen(const TClassInfo& info) {
  MsgMonitor().AddListener(&m_listener, info, [this](TQMsg& msg) {
    Delivered d;
    // The listener sees the message by reference during delivery, so a clone is kept for the
    // checks that follow later.
    d.msg = msg.CloneMsg();
    if (const auto* stream = dynamic_cast<const TBaseStreamQMsg*>(&msg)) d.payload = stream->Data();
    // Has to be recorded inside the listener; by the time of the checks, the delivering thread can
    // no longer be found out.
    d.onGuiThread = QThread::currentThread() == qApp->thread();
    m_delivered.push_back(std::move(d));
  });
}

bool ApiDeliveryTest::WaitDelivered(std::size_t n) {
  return guicore::ProcessUntil([&] { return m_delivered.size() >= n; });
}

void ApiDeliveryTest::CheckEverySlot(const std::vector<CallbackRow>& rows,
                                     const std::vector<Expected>& table) {
  std::map<int, const Expected*> expected;
  // Indexed by event id. A slot without an entry fails the check below, whereas a table entry
  // without a slot goes unnoticed.
  for (const Expected& e : table) expected[e.eventId] = &e;
  for (const CallbackRow& row : rows) {
    SCOPED_TRACE(std::string(row.family) + "." + row.slot + " " + std::to_string(row.eventId) + " " +
                 row.items);
    ASSERT_EQ(expected.count(row.eventId), 1u);
    const Expected& e = *expected[row.eventId];
    Logs().Clear();
    Sample sample;
    MakeSample(row.items, sample);
    if (e.msgClass == nullptr) {
      // Nothing is registered for the slot: an event after it arrives, its
      // own line is the only one logged.
      Listen(TImUserDestroyedMsg::StaticClassInfo());
      m_delivered.clear();
      guicore::Inject(row.eventId, sample.params.ToString());
      ParamXml marker;
      // The marker carries the event id as its one parameter. It is injected second, so once it is
      // delivered the silent event has had its turn, and any message or line of its own would show
      // in the two checks below.
      marker.AddLongLong(row.eventId);
      guicore::Inject(hubrix::msg::kOnImUserDestroyed, marker.ToString());
      ASSERT_TRUE(WaitDelivered(1));
      MsgMonitor().RemoveListener(&m_listener);
      EXPECT_EQ(m_delivered[0].msg->ClassName(), QStringLiteral("TImUserDestroyedMsg"));
      EXPECT_EQ(Logs().Take().size(), 1u);
      continue;
    }
    const TClassInfo* info = TQMsgClassRegistry::Instance().FindClass(QString::fromLatin1(e.msgClass));
    ASSERT_NE(info, nullptr);
    m_delivered.clear();
    Listen(*info);
    guicore::Inject(row.eventId, sample.params.ToString());
    ASSERT_TRUE(WaitDelivered(1));
    // Detached before the checks, so the next row hears its own class alone and the reference
    // taken below stays valid.
    MsgMonitor().RemoveListener(&m_listener);
    const Delivered& d = m_delivered[0];
    EXPECT_EQ(d.msg->ClassName(), QString::fromLatin1(e.msgClass));
    EXPECT_TRUE(d.onGuiThread);
    // The fields read "name=pattern;name=pattern". Empty parts are skipped, so a final semicolon
    // does no harm; the pattern is all that follows the first '=', and it may contain further ones
    // but no ';'.
    for (const QString& field : QString::fromLatin1(e.fields).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString name = field.section(QLatin1Char('='), 0, 0);
      EXPECT_EQ(FieldText(*d.msg, name),
                Fill(field.section(QLatin1Char('='), 1).toLatin1().constData(), sample))
          << name.toStdString();
    }
    const std::vector<Logged> logged = Logs().Take();
    if (*e.log == '\0') {
      EXPECT_TRUE(logged.empty()) << "a periodic report posts without a log line";
      continue;
    }
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].type, lteRecv);
    EXPECT_EQ(MaskPointers(logged[0].text), QStringLiteral("Facadex.") + Fill(e.log, sample));
    // -2 leaves the payload unchecked. An index from 0 up names the item whose bytes are expected,
    // and other negative values expect an empty payload.
    if (e.payload == -2) continue;
    const QByteArray payload =
        e.payload >= 0 ? sample.bytes[static_cast<std::size_t>(e.payload)] : QByteArray();
    EXPECT_EQ(d.payload, payload);
    EXPECT_EQ(logged[0].data, payload) << "the payload is the log data";
  }
}

}  // namespace quarv::apitest
