// The shipped libPalvoQuillet.so, loaded as the e-mail module loads it,
// against one real dovecot on loopback for the whole suite: IMAP and POP3,
// plain, STARTTLS and implicit TLS, wrong passwords, a foreign CA, no
// session left behind, and a disconnect that cuts a call waiting on a
// stopped server.
#include "quillet/Quillet.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Dovecot.h"
#include "MailConnection.h"
#include "MailText.h"
#include "utf/Utf.h"

namespace quillet {
namespace {

using standin::DovecotProcess;

const char16_t kUser[] = u"alice";
const char16_t kPassword[] = u"alice-mail-pw";
// dovecot answers in milliseconds; the bound only stops a test that hangs.
constexpr auto kEventLimit = std::chrono::seconds(30);

struct Library {
  void* handle = nullptr;
  TestConnectFn testConnect = nullptr;
  ConnectFn connect = nullptr;
  DisconnectFn disconnect = nullptr;
  GetMsgHeaderByIndexFn header = nullptr;
  FreeMsgHeaderStringFn free = nullptr;
  SetCAFileFn setCaFile = nullptr;

  bool Load() {
    const char* bin = std::getenv("PALVO_BIN_DIR");
    const std::string path = std::string(bin ? bin : ".") + "/" + kLibraryFileName;
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    testConnect = reinterpret_cast<TestConnectFn>(dlsym(handle, kTestConnectName));
    connect = reinterpret_cast<ConnectFn>(dlsym(handle, kConnectName));
    disconnect = reinterpret_cast<DisconnectFn>(dlsym(handle, kDisconnectName));
    header = reinterpret_cast<GetMsgHeaderByIndexFn>(dlsym(handle, kGetMsgHeaderByIndexName));
    free = reinterpret_cast<FreeMsgHeaderStringFn>(dlsym(handle, kFreeMsgHeaderStringName));
    setCaFile = reinterpret_cast<SetCAFileFn>(dlsym(handle, kSetCAFileName));
    return testConnect && connect && disconnect && header && free && setCaFile;
  }
};

struct Header {
  long long date;
  std::string fromEmail;
  std::string fromName;
  std::string subject;
};

// Bytes a peer sent to 127.0.0.1:port that its server has not read yet.
bool BytesWaitAtServer(int port) {
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", static_cast<unsigned>(port));
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state, queues;
    fields >> slot >> address >> remote >> state >> queues;
    const std::size_t colon = queues.find(':');
    if (address == local && state == "01" && colon != std::string::npos &&
        std::strtoul(queues.c_str() + colon + 1, nullptr, 16) > 0)
      return true;
  }
  return false;
}

template <typename Condition>
bool WaitUntil(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + kEventLimit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class QuilletServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!DovecotProcess::Available()) return;
    s_dovecot = new DovecotProcess({"alice", "alice-mail-pw", DovecotProcess::DemoMessages()});
    s_library = new Library;
    s_library->Load();
  }
  static void TearDownTestSuite() {
    delete s_dovecot;
    s_dovecot = nullptr;
    delete s_library;
    s_library = nullptr;
  }
  void SetUp() override {
    if (!DovecotProcess::Available()) GTEST_SKIP() << "dovecot is not installed (scripts/install-deps.sh)";
    ASSERT_TRUE(s_dovecot->Ready()) << s_dovecot->Log();
    ASSERT_TRUE(s_library->setCaFile != nullptr) << dlerror();
    ASSERT_TRUE(Q().setCaFile(Wide(s_dovecot->CaFile()).c_str()));
  }

  static const Library& Q() { return *s_library; }
  static DovecotProcess& Dovecot() { return *s_dovecot; }
  static std::u16string Wide(const std::string& text) { return utf::Utf8ToUtf16(text); }
  static int PortOf(int type, bool tls) {
    if (type == kServerPop3) return tls ? Dovecot().Pop3sPort() : Dovecot().Pop3Port();
    return tls ? Dovecot().ImapsPort() : Dovecot().ImapPort();
  }

  // Every header of a connection through the exports, in index order.
  static std::vector<Header> ReadAll(int handle) {
    std::vector<Header> headers;
    for (int index = 0;; ++index) {
      std::int64_t date = -1;
      char16_t* email = nullptr;
      char16_t* name = nullptr;
      char16_t* subject = nullptr;
      if (!Q().header(handle, index, &date, &email, &name, &subject)) break;
      EXPECT_TRUE(IsValidUtf16(email) && IsValidUtf16(name) && IsValidUtf16(subject));
      headers.push_back({date, utf::Utf16ToUtf8(email), utf::Utf16ToUtf8(name), utf::Utf16ToUtf8(subject)});
      EXPECT_TRUE(Q().free(handle, email, name, subject));
    }
    return headers;
  }

  static void ExpectDemoHeaders(const std::vector<Header>& headers, const std::string& what) {
    ASSERT_EQ(headers.size(), 2u) << what;
    EXPECT_EQ(headers[0].subject, DovecotProcess::DemoSubjects()[0]) << what;
    EXPECT_EQ(headers[0].fromName, "张伟") << what;
    EXPECT_EQ(headers[0].fromEmail, "wei@example.cn") << what;
    EXPECT_EQ(headers[0].date, DovecotProcess::DemoDates()[0]) << what;
    EXPECT_EQ(headers[1].subject, DovecotProcess::DemoSubjects()[1]) << what;
    EXPECT_EQ(headers[1].fromName, "Bob Müller") << what;
    EXPECT_EQ(headers[1].fromEmail, "bob@example.com") << what;
    EXPECT_EQ(headers[1].date, DovecotProcess::DemoDates()[1]) << what;
  }

  static inline DovecotProcess* s_dovecot = nullptr;
  static inline Library* s_library = nullptr;
};

TEST_F(QuilletServer, ReadsTheInboxNewestFirstOverEveryProtocolAndSecurity) {
  struct Case {
    int type;
    bool useSsl;  // on the plain port: STARTTLS, required and verified
    const char* what;
  };
  for (const Case& c : {Case{kServerImap, false, "IMAP"}, Case{kServerImap, true, "IMAP STARTTLS"},
                        Case{kServerPop3, false, "POP3"}, Case{kServerPop3, true, "POP3 STARTTLS"}}) {
    int handle = 0;
    ASSERT_TRUE(Q().connect(c.type, u"127.0.0.1", PortOf(c.type, false), kUser, kPassword, c.useSsl, &handle))
        << c.what << "\n"
        << Dovecot().Log();
    EXPECT_GT(handle, 0);
    ExpectDemoHeaders(ReadAll(handle), c.what);
    EXPECT_TRUE(Q().disconnect(handle)) << c.what;
    EXPECT_FALSE(Q().disconnect(handle)) << c.what;
    EXPECT_TRUE(Q().testConnect(c.type, u"127.0.0.1", PortOf(c.type, false), kUser, kPassword, c.useSsl))
        << c.what;
  }
  // Implicit TLS is chosen by the port (993, 995), which a test cannot take:
  // the connection is asked for it directly, on dovecot's TLS listeners.
  for (int type : {kServerImap, kServerPop3}) {
    MailConnection connection;
    std::string error;
    const Account account{type, "127.0.0.1", PortOf(type, true), "alice", "alice-mail-pw", true};
    ASSERT_TRUE(connection.Open(account, Security::kImplicitTls, Dovecot().CaFile(), error)) << error;
    MailHeader newest;
    ASSERT_TRUE(connection.Header(0, newest));
    EXPECT_EQ(utf::Utf16ToUtf8(newest.subject), DovecotProcess::DemoSubjects()[0]);
    EXPECT_FALSE(connection.Header(2, newest));
    connection.Shutdown();
  }
}

TEST_F(QuilletServer, WrongPasswordOrUnverifiedServerIsRefused) {
  for (int type : {kServerImap, kServerPop3}) {
    int handle = 7;
    EXPECT_FALSE(Q().connect(type, u"127.0.0.1", PortOf(type, false), kUser, u"wrong", false, &handle));
    EXPECT_EQ(handle, 0);
    EXPECT_FALSE(Q().testConnect(type, u"127.0.0.1", PortOf(type, false), kUser, u"wrong", true));
  }
  // A CA that did not sign the server's certificate: required TLS refuses
  // the server before the login; opportunistic TLS still works.
  ASSERT_TRUE(Q().setCaFile(Wide(Dovecot().StrangerCaFile()).c_str()));
  for (int type : {kServerImap, kServerPop3}) {
    EXPECT_FALSE(Q().testConnect(type, u"127.0.0.1", PortOf(type, false), kUser, kPassword, true));
    EXPECT_TRUE(Q().testConnect(type, u"127.0.0.1", PortOf(type, false), kUser, kPassword, false));
    MailConnection connection;
    std::string error;
    const Account account{type, "127.0.0.1", PortOf(type, true), "alice", "alice-mail-pw", true};
    EXPECT_FALSE(connection.Open(account, Security::kImplicitTls, Dovecot().StrangerCaFile(), error));
    connection.Shutdown();
  }
  // The host name must match the certificate too ("localhost" is in it,
  // another name for the same address is not).
  ASSERT_TRUE(Q().setCaFile(Wide(Dovecot().CaFile()).c_str()));
  EXPECT_TRUE(Q().testConnect(kServerImap, u"localhost", Dovecot().ImapPort(), kUser, kPassword, true));
  // Nothing failed that would leave the CA unset: a file that is not there
  // is refused and the last one stays.
  EXPECT_FALSE(Q().setCaFile(u"/nonexistent/ca.pem"));
  EXPECT_FALSE(Q().setCaFile(u"relative.pem"));
  EXPECT_TRUE(Q().testConnect(kServerImap, u"127.0.0.1", Dovecot().ImapPort(), kUser, kPassword, true));
}

TEST_F(QuilletServer, NoSessionOutlivesItsDisconnect) {
  int open = 0;
  ASSERT_TRUE(Q().connect(kServerImap, u"127.0.0.1", Dovecot().ImapPort(), kUser, kPassword, true, &open));
  // The check below is not vacuous: an open connection is a session.
  EXPECT_TRUE(WaitUntil([] { return Dovecot().Sessions().size() == 1; })) << Dovecot().Sessions().size();
  EXPECT_TRUE(Q().disconnect(open));
  for (int round = 0; round < 3; ++round) {
    for (int type : {kServerImap, kServerPop3}) {
      int handle = 0;
      ASSERT_TRUE(
          Q().connect(type, u"127.0.0.1", PortOf(type, false), kUser, kPassword, round % 2 == 0, &handle));
      ReadAll(handle);
      EXPECT_TRUE(Q().disconnect(handle));
      EXPECT_TRUE(Q().testConnect(type, u"127.0.0.1", PortOf(type, false), kUser, kPassword, false));
    }
  }
  EXPECT_TRUE(WaitUntil([] { return Dovecot().Sessions().empty(); }));
  for (const std::string& session : Dovecot().Sessions()) ADD_FAILURE() << "left open: " << session;
}

TEST_F(QuilletServer, DisconnectCutsACallWaitingOnAStoppedServer) {
  int handle = 0;
  ASSERT_TRUE(Q().connect(kServerImap, u"127.0.0.1", Dovecot().ImapPort(), kUser, kPassword, false, &handle));
  Dovecot().Pause();
  auto waiting = std::async(std::launch::async, [handle] {
    std::int64_t date = 0;
    char16_t* email = nullptr;
    char16_t* name = nullptr;
    char16_t* subject = nullptr;
    return Q().header(handle, 0, &date, &email, &name, &subject);
  });
  // The FETCH has reached the stopped server: the call waits for its answer.
  const bool sent = WaitUntil([] { return BytesWaitAtServer(Dovecot().ImapPort()); });
  EXPECT_TRUE(sent);
  EXPECT_TRUE(Q().disconnect(handle));
  // Well within the call's own answer limit.
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(waiting.get());
  Dovecot().Resume();
  EXPECT_TRUE(WaitUntil([] { return Dovecot().Sessions().empty(); }));
}

TEST_F(QuilletServer, RefusesWhatNamesNoServerOrConnection) {
  int handle = 0;
  EXPECT_FALSE(Q().connect(2, u"127.0.0.1", Dovecot().ImapPort(), kUser, kPassword, false, &handle));
  EXPECT_FALSE(
      Q().connect(kServerImap, u"127.0.0.1/x", Dovecot().ImapPort(), kUser, kPassword, false, &handle));
  EXPECT_FALSE(Q().connect(kServerImap, u"", Dovecot().ImapPort(), kUser, kPassword, false, &handle));
  EXPECT_FALSE(Q().connect(kServerImap, u"127.0.0.1", 0, kUser, kPassword, false, &handle));
  EXPECT_FALSE(Q().connect(kServerImap, nullptr, Dovecot().ImapPort(), kUser, kPassword, false, &handle));
  EXPECT_FALSE(
      Q().connect(kServerImap, u"127.0.0.1", Dovecot().ImapPort(), kUser, kPassword, false, nullptr));
  EXPECT_FALSE(
      Q().testConnect(kServerPop3, u"user@127.0.0.1", Dovecot().Pop3Port(), kUser, kPassword, false));
  std::int64_t date = 0;
  char16_t* text = nullptr;
  EXPECT_FALSE(Q().header(12345, 0, &date, &text, &text, &text));
  EXPECT_FALSE(Q().free(12345, nullptr, nullptr, nullptr));
  EXPECT_FALSE(Q().disconnect(0));

  // Texts are freed once, and only those the connection handed out.
  ASSERT_TRUE(Q().connect(kServerPop3, u"127.0.0.1", Dovecot().Pop3Port(), kUser, kPassword, false, &handle));
  char16_t* email = nullptr;
  char16_t* name = nullptr;
  char16_t* subject = nullptr;
  ASSERT_TRUE(Q().header(handle, 1, &date, &email, &name, &subject));
  EXPECT_EQ(utf::Utf16ToUtf8(subject), DovecotProcess::DemoSubjects()[1]);
  EXPECT_FALSE(Q().header(handle, -1, &date, &email, &name, &subject));
  char16_t foreign[] = u"not Quillet's";
  EXPECT_TRUE(Q().free(handle, email, name, foreign));
  EXPECT_TRUE(Q().free(handle, email, name, subject));  // the first two again: left alone
  EXPECT_TRUE(Q().disconnect(handle));
}

}  // namespace
}  // namespace quillet
