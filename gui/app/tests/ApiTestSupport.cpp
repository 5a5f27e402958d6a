#include "ApiTestSupport.h"

#include <cctype>

namespace quarv::apitest {

LogCapture& Logs() {
  static LogCapture logs;
  return logs;
}

std::string RequestIds() {
  struct Row {
    const char* name;
    const char* kinds;
  };
  static const Row rows[] = {
#define FACADEX_POST(exportName, id, n, ...) {#exportName, #__VA_ARGS__},
#define FACADEX_SEND(...)
#define FACADEX_SEND_EACH(...)
#define FACADEX_SEND_BUFFER(...)
#include "hubrix/Requests.def"
#undef FACADEX_POST
#undef FACADEX_SEND
#undef FACADEX_SEND_EACH
#undef FACADEX_SEND_BUFFER
  };
  std::string ids;
  for (const Row& row : rows) {
    const std::string name = row.name;
    if (name.rfind("Im", 0) != 0 && name.rfind("Chat", 0) != 0 && name.rfind("Group", 0) != 0) continue;
    std::string letters;
    for (const char* k = row.kinds; *k != '\0'; ++k) {
      switch (*k) {
        case 'S': letters += 's'; break;
        case 'I':
        case 'B': letters += 'i'; break;
        case 'L': letters += 'l'; break;
        case 'Y': letters += 'b'; break;
        case 'N': letters += 'n'; break;
        default: break;  // separators
      }
    }
    ids += name + "=" + letters + ";";
  }
  return ids;
}

void ApiTest::SetUpTestSuite() {
  static bool started = false;
  if (started) return;
  started = true;
  guicore::EnsureApp();
  Requests() = guicore::SetRecorder("Babbro", RequestIds());
  InstallLogCapture();
  ASSERT_TRUE(TImApi::InitializeFacadex(QString::fromStdString(guicore::DataFolder().string())));
  ASSERT_TRUE(TImApi::RegisterCallbacks());
  ASSERT_TRUE(TChatApi::RegisterCallbacks());
  ASSERT_TRUE(TGroupApi::RegisterCallbacks());
  const std::vector<Logged> registrations = Logs().Take();
  std::vector<QString> texts;
  for (const Logged& entry : registrations) texts.push_back(entry.text);
  EXPECT_EQ(texts, (std::vector<QString>{
                       QStringLiteral("Facadex.InitializeFacadex(szDataPath=") +
                           QString::fromStdString(guicore::DataFolder().string()) + QLatin1Char(')'),
                       QStringLiteral("Facadex.ImRegisterCallbacks(callbacks.cbSize=%1)").arg(sizeof(ImCallbacks)),
                       QStringLiteral("Facadex.ChatRegisterCallbacks(callbacks.cbSize=%1)").arg(sizeof(ChatCallbacks)),
                       QStringLiteral("Facadex.GroupRegisterCallbacks(callbacks.cbSize=%1)").arg(sizeof(GroupCallbacks)),
                   }));
}

void ApiTest::InstallLogCapture() {
  static QObject logContext;
  MsgMonitor().SetOnLog(&logContext, [](TLogTypeEnum type, const QString& text, const void* data, qsizetype size) {
    Logs().Add({type, text, data != nullptr ? QByteArray(static_cast<const char*>(data), size) : QByteArray()});
  });
}

void ApiTest::SetUp() {
  InstallLogCapture();
  QCoreApplication::sendPostedEvents();
  Logs().Clear();
}

testrec::RecorderLog& ApiTest::Requests() {
  static testrec::RecorderLog log{std::filesystem::path()};
  return log;
}

}  // namespace quarv::apitest
