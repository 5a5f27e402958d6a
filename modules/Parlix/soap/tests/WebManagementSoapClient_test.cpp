#include "WebManagementSoapClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "palvo/Log.h"
#include "soapH.h"
#include "soapWebManagementService.h"
#include "util/Md5.h"

namespace parlix::soap {
namespace {

using namespace std::chrono_literals;

// What the stub saw of one request, raw bytes included.
struct SeenRequest {
  std::string method;
  std::vector<std::string> params;
  std::string raw;
};

// The service side generated from the same definition, on a loopback thread.
class StubService : public WebManagementService {
 public:
  StubService() : WebManagementService(SOAP_C_UTFSTRING, SOAP_C_UTFSTRING) {}

  // What the next answers carry; a fault when m_fault is set.
  int m_code = 0;
  bool m_ret = true;
  bool m_fault = false;

  int CreateValidationCode(const std::string& phonenumber, int& code) override {
    Record("CreateValidationCode", {phonenumber});
    code = m_code;
    return Answer();
  }
  int PhoneUserRegister(const std::string& phonenumber, const std::string& code, int& Ret) override {
    Record("PhoneUserRegister", {phonenumber, code});
    Ret = m_code;
    return Answer();
  }
  int UpdateUserPwdWithOldPwd(LONG64 param_1, const std::string& oldpwd, const std::string& newpwd,
                              bool& ret) override {
    Record("UpdateUserPwdWithOldPwd", {std::to_string(param_1), oldpwd, newpwd});
    ret = m_ret;
    return Answer();
  }

  std::string m_raw;
  std::mutex m_mutex;
  std::vector<SeenRequest> m_seen;

 private:
  void Record(std::string method, std::vector<std::string> params) {
    std::lock_guard lock(m_mutex);
    m_seen.push_back({std::move(method), std::move(params), m_raw});
  }
  int Answer() { return m_fault ? soap_receiverfault("database down", "<why>maintenance</why>") : SOAP_OK; }
};

class StubServer {
 public:
  StubServer() {
    m_service.soap->bind_flags = SO_REUSEADDR;
    // Short accept waits so the thread notices the stop flag.
    m_service.soap->accept_timeout = -20000;
    m_service.soap->recv_timeout = 2;
    m_service.soap->send_timeout = 2;
    m_service.soap->user = &m_service;
    s_frecv = m_service.soap->frecv;
    m_service.soap->frecv = &StubServer::RecordingRecv;
    if (!soap_valid_socket(m_service.bind("127.0.0.1", 0, 8))) throw std::runtime_error("bind failed");
    sockaddr_in addr{};
    socklen_t len = sizeof(addr);
    getsockname(m_service.soap->master, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] {
      while (!m_stop) {
        if (!soap_valid_socket(m_service.accept())) continue;
        m_service.m_raw.clear();
        m_service.serve();
        m_service.destroy();
      }
    });
  }
  ~StubServer() {
    m_stop = true;
    m_thread.join();
  }

  uint16_t Port() const { return m_port; }
  StubService& Service() { return m_service; }
  std::vector<SeenRequest> Seen() {
    std::lock_guard lock(m_service.m_mutex);
    return m_service.m_seen;
  }

 private:
  static size_t RecordingRecv(struct soap* soap, char* buf, size_t len) {
    const size_t n = s_frecv(soap, buf, len);
    static_cast<StubService*>(soap->user)->m_raw.append(buf, n);
    return n;
  }
  static inline size_t (*s_frecv)(struct soap*, char*, size_t) = nullptr;

  StubService m_service;
  uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// A listener that takes connections into its backlog and never answers.
class SilentListener {
 public:
  SilentListener() {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    listen(m_fd, 4);
    socklen_t len = sizeof(addr);
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
  }
  ~SilentListener() { close(m_fd); }
  uint16_t Port() const { return m_port; }

 private:
  int m_fd = -1;
  uint16_t m_port = 0;
};

constexpr SoapTimeouts kTestTimeouts{1000ms, 2000ms};

TEST(WebManagementSoapClient, EachCallGoesOnTheWireAsTheServiceSpeaksIt) {
  StubServer server;
  WebManagementSoapClient client(server.Port(), kTestTimeouts);

  EXPECT_EQ(client.CreateValidateCode("127.0.0.1", "+8613800138000"), kResultDone);
  EXPECT_EQ(client.Endpoint(), "127.0.0.1:" + std::to_string(server.Port()));
  EXPECT_EQ(client.RegisterPhoneUser("127.0.0.1", "13800138000", 1234), kResultDone);
  EXPECT_EQ(client.UpdateUserPwd("127.0.0.1", 8589934593LL, "secret", "n\xC3\xA9w pass"), kResultDone);

  const auto seen = server.Seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "CreateValidationCode");
  EXPECT_EQ(seen[0].params, (std::vector<std::string>{"13800138000"}));
  EXPECT_EQ(seen[1].method, "PhoneUserRegister");
  EXPECT_EQ(seen[1].params, (std::vector<std::string>{"13800138000", "81DC9BDB52D04DC20036DBD8313ED055"}));
  EXPECT_EQ(seen[2].method, "UpdateUserPwdWithOldPwd");
  EXPECT_EQ(seen[2].params, (std::vector<std::string>{"8589934593", "5EBE2294ECD0E0F08EAB7690D2A6EE69",
                                                      GetMD5String("n\xC3\xA9w pass")}));

  const std::vector<std::string> bodies = {
      "<ns2:CreateValidationCode><phonenumber>13800138000</phonenumber></ns2:CreateValidationCode>",
      "<ns2:PhoneUserRegister><phonenumber>13800138000</phonenumber>"
      "<code>81DC9BDB52D04DC20036DBD8313ED055</code></ns2:PhoneUserRegister>",
      "<ns2:UpdateUserPwdWithOldPwd><param-1>8589934593</param-1>"
      "<oldpwd>5EBE2294ECD0E0F08EAB7690D2A6EE69</oldpwd><newpwd>" + GetMD5String("n\xC3\xA9w pass") +
      "</newpwd></ns2:UpdateUserPwdWithOldPwd>"};
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(seen[i].method);
    const std::string& raw = seen[i].raw;
    EXPECT_EQ(raw.rfind("POST / HTTP/1.1\r\n", 0), 0u) << raw;
    EXPECT_NE(raw.find("\r\nSOAPAction: \"\"\r\n"), std::string::npos) << raw;
    EXPECT_NE(raw.find("xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""), std::string::npos);
    EXPECT_NE(raw.find("SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\""),
              std::string::npos) << raw;
    EXPECT_NE(raw.find("xmlns:ns2=\"urn:WebManagement\""), std::string::npos);
    EXPECT_NE(raw.find(bodies[i]), std::string::npos) << raw;
    EXPECT_EQ(raw.find("xsi:type"), std::string::npos) << raw;
    EXPECT_EQ(raw.find("secret"), std::string::npos);
    EXPECT_EQ(raw.find(">1234<"), std::string::npos);
  }
}

TEST(WebManagementSoapClient, ServiceAnswersMapToResultCodes) {
  enum class Op { kCreate, kRegister, kUpdate };
  struct Case {
    Op op;
    int code;
    bool ret;
    bool fault;
    int expected;
  };
  const Case cases[] = {
      {Op::kCreate, 0, true, false, kResultDone},
      {Op::kCreate, -1, true, false, kResultCreateCodeFailed},
      {Op::kCreate, -5, true, false, kResultCreateCodeFailed},
      {Op::kCreate, -2, true, false, kResultSendCodeFailed},
      {Op::kCreate, -3, true, false, kResultWrongPhoneNumber},
      {Op::kCreate, -4, true, false, kResultServiceUnreachable},
      {Op::kCreate, 1, true, false, kResultCreateCodeFailed},
      {Op::kCreate, -6, true, false, kResultCreateCodeFailed},
      {Op::kCreate, 0, true, true, kResultServiceUnreachable},
      {Op::kRegister, 0, true, false, kResultDone},
      {Op::kRegister, -1, true, false, kResultRegisterFailed},
      {Op::kRegister, -5, true, false, kResultRegisterFailed},
      {Op::kRegister, -2, true, false, kResultWrongValidationCode},
      {Op::kRegister, -3, true, false, kResultWrongPhoneNumber},
      {Op::kRegister, -4, true, false, kResultServiceUnreachable},
      {Op::kRegister, 99, true, false, kResultRegisterFailed},
      {Op::kRegister, 0, true, true, kResultServiceUnreachable},
      {Op::kUpdate, 0, true, false, kResultDone},
      {Op::kUpdate, 0, false, false, kResultPasswordChangeFailed},
      {Op::kUpdate, 0, true, true, kResultServiceUnreachable},
  };
  StubServer server;
  WebManagementSoapClient client(server.Port(), kTestTimeouts);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(c.op) << " code " << c.code << " ret " << c.ret
                                    << " fault " << c.fault);
    server.Service().m_code = c.code;
    server.Service().m_ret = c.ret;
    server.Service().m_fault = c.fault;
    int result = -1;
    switch (c.op) {
      case Op::kCreate: result = client.CreateValidateCode("127.0.0.1", "13800138000"); break;
      case Op::kRegister: result = client.RegisterPhoneUser("127.0.0.1", "13800138000", 42); break;
      case Op::kUpdate: result = client.UpdateUserPwd("127.0.0.1", 7, "old", "new"); break;
    }
    EXPECT_EQ(result, c.expected);
  }
  EXPECT_EQ(server.Seen().size(), std::size(cases));
}

TEST(WebManagementSoapClient, RefusedPhoneNumbersSendNothing) {
  EXPECT_EQ(NormalizePhoneNumber("13800138000"), "13800138000");
  EXPECT_EQ(NormalizePhoneNumber("+8613800138000"), "13800138000");
  StubServer server;
  WebManagementSoapClient client(server.Port(), kTestTimeouts);
  for (const char* number : {"1380013800", "1380013800012", "+8513800138000", "1380013800a", "+86138001380001",
                             "", "+86 3800138000"}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(NormalizePhoneNumber(number), "");
    EXPECT_EQ(client.CreateValidateCode("127.0.0.1", number), kResultWrongPhoneNumber);
    EXPECT_EQ(client.RegisterPhoneUser("127.0.0.1", number, 1), kResultWrongPhoneNumber);
  }
  EXPECT_TRUE(server.Seen().empty());
}

TEST(WebManagementSoapClient, EndpointNeedsAnAddressAndKeepsTheLastOne) {
  StubServer server;
  WebManagementSoapClient client(server.Port(), kTestTimeouts);
  // Never configured: no endpoint, nothing sent.
  EXPECT_EQ(client.CreateValidateCode("", "13800138000"), kResultServiceUnreachable);
  EXPECT_EQ(client.UpdateUserPwd("", 1, "a", "b"), kResultServiceUnreachable);
  EXPECT_TRUE(server.Seen().empty());

  EXPECT_EQ(client.CreateValidateCode("127.0.0.1", "13800138000"), kResultDone);
  // An empty address keeps the previous endpoint.
  EXPECT_EQ(client.RegisterPhoneUser("", "13800138000", 5), kResultDone);
  EXPECT_EQ(client.Endpoint(), "127.0.0.1:" + std::to_string(server.Port()));
  EXPECT_EQ(server.Seen().size(), 2u);
}

TEST(WebManagementSoapClient, SilentServerTimesOutWithinTheLimit) {
  SilentListener silent;
  WebManagementSoapClient client(silent.Port(), SoapTimeouts{200ms, 300ms});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.UpdateUserPwd("127.0.0.1", 1, "old", "new"), kResultServiceUnreachable);
  EXPECT_EQ(client.CreateValidateCode("127.0.0.1", "13800138000"), kResultServiceUnreachable);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST(WebManagementSoapClient, RefusedConnectionFails) {
  uint16_t port = 0;
  {
    // A port that was free a moment ago and has no listener now.
    SilentListener probe;
    port = probe.Port();
  }
  WebManagementSoapClient client(port, kTestTimeouts);
  EXPECT_EQ(client.CreateValidateCode("127.0.0.1", "13800138000"), kResultServiceUnreachable);
  EXPECT_EQ(client.RegisterPhoneUser("127.0.0.1", "13800138000", 1), kResultServiceUnreachable);
  EXPECT_EQ(client.UpdateUserPwd("127.0.0.1", 1, "old", "new"), kResultServiceUnreachable);
}

TEST(WebManagementSoapClient, SecretsNeverReachTheLog) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("parlix-soap-log-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream options(dir / "log_options.xml");
    options << "<log_options><level>9</level><folder>" << dir.string()
            << "</folder><file>soap.log</file></log_options>";
  }
  ASSERT_TRUE(CLogController::getInstance()->Initialize((dir / "log_options.xml").string()));

  StubServer server;
  WebManagementSoapClient client(server.Port(), kTestTimeouts);
  EXPECT_EQ(client.RegisterPhoneUser("127.0.0.1", "13800138000", 7309146), kResultDone);
  EXPECT_EQ(client.UpdateUserPwd("127.0.0.1", 9, "Old-Pa55word", "New-Pa55word"), kResultDone);
  server.Service().m_fault = true;
  EXPECT_EQ(client.RegisterPhoneUser("127.0.0.1", "13800138000", 7309146), kResultServiceUnreachable);
  EXPECT_EQ(client.UpdateUserPwd("127.0.0.1", 9, "Old-Pa55word", "New-Pa55word"), kResultServiceUnreachable);

  std::ifstream in(CLogController::getInstance()->GetLogFilePath());
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The calls were logged, with the server's fault ...
  EXPECT_NE(log.find("SOAP_ADDR=127.0.0.1:"), std::string::npos) << log;
  EXPECT_NE(log.find("database down"), std::string::npos) << log;
  // ... but neither the secrets nor their digests.
  for (const std::string& secret : {std::string("7309146"), GetMD5String("7309146"), std::string("Pa55word"),
                                    GetMD5String("Old-Pa55word"), GetMD5String("New-Pa55word")}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace parlix::soap
