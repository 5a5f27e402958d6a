/*
 * Runs the SOAP client against servers on loopback and compares the result code the caller gets
 * with the request that arrived. The stub's fields decide what the next answers carry; calls block
 * until the exchange ends, so a test can change the fields between calls and read the recorded
 * requests without waiting. Inputs that must be refused locally are proved by an empty record. Two
 * further cases replace the stub with a peer that stays silent and with a port nobody listens on.
 * Secrets are followed into the raw request bytes and into the log file.
 */
#include "WebManagementSoapClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SoapStub.h"
#include "palvo/Log.h"
#include "util/Md5.h"

namespace parlix::soap {
namespace {

using namespace std::chrono_literals;

using stub::SeenRequest;
using stub::SilentListener;
using stub::StubServer;

// One second to connect and two for each send or receive, well below the defaults of 5 and 15
// seconds, so a hanging call fails the test soon.
constexpr SoapTimeouts kTestTimeouts{1000ms, 2000ms};

// The three calls run one after another, so index i means the same call in seen and in bodies.
TEST(WebManagementSoapClient, EachCallGoesOnTheWireAsTheServiceSpeaksIt) {
  StubServer server;
  WebManagementSoapClient client(server.Port(), kTestTimeouts);

  EXPECT_EQ(client.CreateValidateCode("127.0.0.1", "+8613800138000"), kResultDone);
  EXPECT_EQ(client.Endpoint(), "127.0.0.1:" + std::to_string(server.Port()));
  EXPECT_EQ(client.RegisterPhoneUser("127.0.0.1", "13800138000", 1234), kResultDone);
  // The id is 2^33 + 1, which would arrive as 1 if it were cut to 32 bits. The new password holds
  // a two-byte UTF-8 character, so its digest must be taken over the UTF-8 bytes.
  EXPECT_EQ(client.UpdateUserPwd("127.0.0.1", 8589934593LL, "secret", "n\xC3\xA9w pass"), kResultDone);

  const auto seen = server.Seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "CreateValidationCode");
  EXPECT_EQ(seen[0].params, (std::vector<std::string>{"13800138000"}));
  EXPECT_EQ(seen[1].method, "PhoneUserRegister");
  // The digest of "1234" is written out rather than computed, which pins the algorithm and the
  // upper-case form independently of GetMD5String.
  EXPECT_EQ(seen[1].params, (std::vector<std::string>{"13800138000", "81DC9BDB52D04DC20036DBD8313ED055"}));
  EXPECT_EQ(seen[2].method, "UpdateUserPwdWithOldPwd");
  EXPECT_EQ(seen[2].params, (std::vector<std::string>{"8589934593", "5EBE2294ECD0E0F08EAB7690D2A6EE69",
                                                      GetMD5String("n\xC3\xA9w pass")}));

  // Whole elements are compared, so parameter order, tag names and the absence of attributes are
  // all fixed. The user id travels as "param-1", although the C++ parameter is param_1.
  const std::vector<std::string> bodies = {
      "<ns2:CreateValidationCode><phonenumber>13800138000</phonenumber></ns2:CreateValidationCode>",
      "<ns2:PhoneUserRegister><phonenumber>13800138000</phonenumber>"
      "<code>81DC9BDB52D04DC20036DBD8313ED055</code></ns2:PhoneUserRegister>",
      "<ns2:UpdateUserPwdWithOldPwd><param-1>8589934593</param-1>"
      "<oldpwd>5EBE2294ECD0E0F08EAB7690D2A6EE69</oldpwd><newpwd>" +
          GetMD5String("n\xC3\xA9w pass") + "</newpwd></ns2:UpdateUserPwdWithOldPwd>"};
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(seen[i].method);
    const std::string& raw = seen[i].raw;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(raw.rfind("POST / HTTP/1.1\r\n", 0), 0u) << raw;
    EXPECT_NE(raw.find("\r\nSOAPAction: \"\"\r\n"), std::string::npos) << raw;
    EXPECT_NE(raw.find("xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""), std::string::npos);
    EXPECT_NE(raw.find("SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\""),
              std::string::npos)
        << raw;
    EXPECT_NE(raw.find("xmlns:ns2=\"urn:WebManagement\""), std::string::npos);
    EXPECT_NE(raw.find(bodies[i]), std::string::npos) << raw;
    // The envelope declares the SOAP encoding, yet the values must go out without type attributes.
    EXPECT_EQ(raw.find("xsi:type"), std::string::npos) << raw;
    EXPECT_EQ(raw.find("secret"), std::string::npos);
    // The brackets matter: a bare 1234 could turn up by chance, for instance in the port number,
    // while ">1234<" can only be a plain element value.
    EXPECT_EQ(raw.find(">1234<"), std::string::npos);
  }
}

// Create and register rows are driven by code, update rows by ret. The fault rows otherwise carry
// a success answer, so their 1004 comes from the fault alone. The undocumented codes 1, -6 and 99
// must count as failures, positive or not.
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
    SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(c.op) << " code " << c.code << " ret "
                                    << c.ret << " fault " << c.fault);
    server.Service().m_code = c.code;
    server.Service().m_ret = c.ret;
    server.Service().m_fault = c.fault;
    // No result code is -1, so a case whose call did not run cannot pass.
    int result = -1;
    switch (c.op) {
      case Op::kCreate:
        result = client.CreateValidateCode("127.0.0.1", "13800138000");
        break;
      case Op::kRegister:
        result = client.RegisterPhoneUser("127.0.0.1", "13800138000", 42);
        break;
      case Op::kUpdate:
        result = client.UpdateUserPwd("127.0.0.1", 7, "old", "new");
        break;
    }
    EXPECT_EQ(result, c.expected);
  }
  // Exactly one request per case, faults included: the results came from the service's answers,
  // and nothing was refused locally or sent twice.
  EXPECT_EQ(server.Seen().size(), std::size(cases));
}

// The refused numbers cover 10 and 13 digits, a wrong prefix, 12 digits after "+86" and empty
// text. "1380013800a" and "+86 3800138000" have the right length, 11 characters without the
// prefix, so only the check for digits can refuse them.
TEST(WebManagementSoapClient, RefusedPhoneNumbersSendNothing) {
  EXPECT_EQ(NormalizePhoneNumber("13800138000"), "13800138000");
  EXPECT_EQ(NormalizePhoneNumber("+8613800138000"), "13800138000");
  StubServer server;
  WebManagementSoapClient client(server.Port(), kTestTimeouts);
  for (const char* number : {"1380013800", "1380013800012", "+8513800138000", "1380013800a",
                             "+86138001380001", "", "+86 3800138000"}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(NormalizePhoneNumber(number), "");
    EXPECT_EQ(client.CreateValidateCode("127.0.0.1", number), kResultWrongPhoneNumber);
    EXPECT_EQ(client.RegisterPhoneUser("127.0.0.1", number, 1), kResultWrongPhoneNumber);
  }
  // Every call had a usable address, so the number alone kept the requests back.
  EXPECT_TRUE(server.Seen().empty());
}

TEST(WebManagementSoapClient, EndpointNeedsAnAddressAndKeepsTheLastOne) {
  StubServer server;
  WebManagementSoapClient client(server.Port(), kTestTimeouts);
  // Never configured: no endpoint, nothing sent.
  EXPECT_EQ(client.CreateValidateCode("", "13800138000"), kResultServiceUnreachable);
  // This call takes no phone number, so the missing endpoint is the only thing that can stop it.
  EXPECT_EQ(client.UpdateUserPwd("", 1, "a", "b"), kResultServiceUnreachable);
  EXPECT_TRUE(server.Seen().empty());

  EXPECT_EQ(client.CreateValidateCode("127.0.0.1", "13800138000"), kResultDone);
  // An empty address keeps the previous endpoint.
  EXPECT_EQ(client.RegisterPhoneUser("", "13800138000", 5), kResultDone);
  EXPECT_EQ(client.Endpoint(), "127.0.0.1:" + std::to_string(server.Port()));
  // Counts only the last two calls; the two made without an endpoint left no trace.
  EXPECT_EQ(server.Seen().size(), 2u);
}

TEST(WebManagementSoapClient, SilentServerTimesOut) {
  // The kernel completes the handshake for the backlog, so connecting succeeds and the 300 ms
  // receive limit is what ends the call.
  SilentListener silent;
  // A server that never answers: only the limits end the calls.
  WebManagementSoapClient client(silent.Port(), SoapTimeouts{200ms, 300ms});
  EXPECT_EQ(client.UpdateUserPwd("127.0.0.1", 1, "old", "new"), kResultServiceUnreachable);
  EXPECT_EQ(client.CreateValidateCode("127.0.0.1", "13800138000"), kResultServiceUnreachable);
}

TEST(WebManagementSoapClient, RefusedConnectionFails) {
  uint16_t port = 0;
  {
    // A port that was free a moment ago and has no listener now.
    SilentListener probe;
    // Copied out before the block ends, because the probe's destructor closes the socket and
    // leaves the port without a listener.
    port = probe.Port();
  }
  WebManagementSoapClient client(port, kTestTimeouts);
  EXPECT_EQ(client.CreateValidateCode("127.0.0.1", "13800138000"), kResultServiceUnreachable);
  EXPECT_EQ(client.RegisterPhoneUser("127.0.0.1", "13800138000", 1), kResultServiceUnreachable);
  EXPECT_EQ(client.UpdateUserPwd("127.0.0.1", 1, "old", "new"), kResultServiceUnreachable);
}

TEST(WebManagementSoapClient, SecretsNeverReachTheLog) {
  // The process id keeps test runs at the same time out of each other's directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("parlix-soap-log-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    // The inner block closes the stream, so the options are fully on disk before the log
    // controller reads them.
    std::ofstream options(dir / "log_options.xml");
    options << "<log_options><level>9</level><folder>" << dir.string()
            << "</folder><file>soap.log</file></log_options>";
  }
  ASSERT_TRUE(CLogController::getInstance()->Initialize((dir / "log_options.xml").string()));

  StubServer server;
  WebManagementSoapClient client(server.Port(), kTestTimeouts);
  EXPECT_EQ(client.RegisterPhoneUser("127.0.0.1", "13800138000", 7309146), kResultDone);
  EXPECT_EQ(client.UpdateUserPwd("127.0.0.1", 9, "Old-Pa55word", "New-Pa55word"), kResultDone);
  // The same calls are repeated with a fault, since the failure path writes log text of its own.
  server.Service().m_fault = true;
  EXPECT_EQ(client.RegisterPhoneUser("127.0.0.1", "13800138000", 7309146), kResultServiceUnreachable);
  EXPECT_EQ(client.UpdateUserPwd("127.0.0.1", 9, "Old-Pa55word", "New-Pa55word"), kResultServiceUnreachable);

  std::ifstream in(CLogController::getInstance()->GetLogFilePath());
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The calls were logged, with the server's fault ...
  EXPECT_NE(log.find("SOAP_ADDR=127.0.0.1:"), std::string::npos) << log;
  EXPECT_NE(log.find("database down"), std::string::npos) << log;
  // ... but neither the secrets nor their digests.
  for (const std::string& secret : {std::string("7309146"), GetMD5String("7309146"), std::string("Pa55word"),
                                    GetMD5String("Old-Pa55word"), GetMD5String("New-Pa55word")}) {
    // "Pa55word" is common to the old and the new password, so one search covers both in plain
    // form; their digests differ and are searched separately.
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace parlix::soap
