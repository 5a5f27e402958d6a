// ImUser's three SOAP requests (10015-10017) on the real in-process bus
// against the service stub on loopback: what goes on the wire and which
// result event comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "FriendEvents.h"
#include "SoapStub.h"
#include "TestImUser.h"
#include "hubrix/MessageIds.h"
#include "util/Md5.h"

namespace {

using imtest::kOwnId;
using parlix::soap::stub::StubServer;

// The configuration module's answers: the server address and the SOAP port.
struct Config {
  // Guards address and port, since the handler may run on a bus thread while the test thread
  // changes the address.
  std::mutex mutex;
  std::string address = "127.0.0.1";
  std::string port;
  // Returns the length without the terminator. The answer is 0 for a null or unknown path, for an
  // unset value and for a buffer that is too small, so a caller cannot tell these apart by the
  // return value.
  int GetProperty(const char* path, const char*, hubrix::Bytes buffer) {
    std::lock_guard<std::mutex> lock(mutex);
    std::string value;
    if (path != nullptr && std::strcmp(path, "C2SProxy/ipv4") == 0) value = address;
    if (path != nullptr && std::strcmp(path, parlix::kSoapPortKey) == 0) value = port;
    if (buffer.size <= static_cast<int>(value.size())) return 0;
    // Bytes hands out a const pointer, but here it is the caller's output buffer, so the const has
    // to go before the answer can be written.
    auto* out = reinterpret_cast<char*>(const_cast<std::uint8_t*>(buffer.data));
    std::memcpy(out, value.c_str(), value.size() + 1);
    return static_cast<int>(value.size());
  }
};

// A queue of (message id, result) pairs in order of arrival: the bus handlers append, the test
// thread takes from the front.
struct Results {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<int, int>> seen;
  // A handler receives only the result, not the message it belongs to, so each registration
  // instantiates its own Rec with the id built in.
  template <int Id>
  int Rec(std::int32_t result) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      seen.emplace_back(Id, result);
    }
    // Notified after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    changed.notify_all();
    return 0;
  }
  // Gives {0, 0} after ten seconds without an event. That fails the pair comparisons, and also the
  // table test that compares the code alone, because every code expected there is non-zero.
  std::pair<int, int> Next() {
    std::unique_lock<std::mutex> lock(mutex);
    if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return !seen.empty(); })) return {0, 0};
    const auto out = seen.front();
    seen.erase(seen.begin());
    return out;
  }
};

class ImUserWebCalls : public imtest::ImUserTest {
 protected:
  void RegisterReceivers() override {
    using hubrix::MakeHandler;
    const int gui = hubrix::pool::kGui;
    // Filled before the handler is registered, so no reader exists yet and no lock is taken.
    m_config.port = std::to_string(m_server.Port());
    m_bus.Register(hubrix::msg::kGetProperty, MakeHandler<&Config::GetProperty>(), &m_config, "config", gui);
    m_bus.Register(hubrix::msg::kOnImUserCreateValidateCode,
                   MakeHandler<&Results::Rec<hubrix::msg::kOnImUserCreateValidateCode>>(), &m_results, "sink",
                   gui);
    m_bus.Register(hubrix::msg::kOnImRegisterPhoneUser,
                   MakeHandler<&Results::Rec<hubrix::msg::kOnImRegisterPhoneUser>>(), &m_results, "sink",
                   gui);
    m_bus.Register(hubrix::msg::kOnImUpdateUserPwd,
                   MakeHandler<&Results::Rec<hubrix::msg::kOnImUpdateUserPwd>>(), &m_results, "sink", gui);
  }

  // Only posts the request; the outcome arrives later as an event and is fetched with Next.
  void CreateCode(const std::string& number) {
    m_bus.Post(hubrix::msg::kImCreateValidateCode, ParamXml().AddString(number).ToString(), false, 0);
  }
  void Register(const std::string& number, int code) {
    m_bus.Post(hubrix::msg::kImRegisterPhoneUser, ParamXml().AddString(number).AddInt(code).ToString(), false,
               0);
  }
  void ChangePassword(const std::string& oldPassword, const std::string& newPassword) {
    m_bus.Post(hubrix::msg::kImUpdateUserPwd,
               ParamXml().AddString(oldPassword).AddString(newPassword).ToString(), false, 0);
  }

  StubServer m_server;
  Config m_config;
  Results m_results;
};

// Each answer is awaited before the next request, which fixes the order of the recorded requests.
// A repeated first or second answer would surface in the following Next and fail there.
TEST_F(ImUserWebCalls, EachRequestCallsTheServiceAndAnswersOnce) {
  CreateCode("+8613800138000");
  EXPECT_EQ(m_results.Next(), std::make_pair(hubrix::msg::kOnImUserCreateValidateCode, 0));
  Register("13800138000", 1234);
  EXPECT_EQ(m_results.Next(), std::make_pair(hubrix::msg::kOnImRegisterPhoneUser, 0));
  ChangePassword("old secret", "new secret");
  EXPECT_EQ(m_results.Next(), std::make_pair(hubrix::msg::kOnImUpdateUserPwd, 0));

  const auto seen = m_server.Seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].params, (std::vector<std::string>{"13800138000"}));
  EXPECT_EQ(seen[1].params, (std::vector<std::string>{"13800138000", GetMD5String("1234")}));
  // The own user id and only the digests of the passwords.
  EXPECT_EQ(seen[2].params, (std::vector<std::string>{std::to_string(kOwnId), GetMD5String("old secret"),
                                                      GetMD5String("new secret")}));
  // Both passwords end in "secret", so either one sent as plain element text would stand directly
  // before a closing tag and be found by this one search.
  EXPECT_EQ(seen[2].raw.find("secret<"), std::string::npos);
}

TEST_F(ImUserWebCalls, ServiceAnswersBecomeResultCodes) {
  struct Case {
    int request;
    int code;
    bool ret;
    bool fault;
    int expected;
  };
  const Case cases[] = {
      {hubrix::msg::kImCreateValidateCode, -1, true, false, 1000},
      {hubrix::msg::kImCreateValidateCode, -2, true, false, 1001},
      {hubrix::msg::kImCreateValidateCode, -3, true, false, 1003},
      {hubrix::msg::kImCreateValidateCode, 7, true, false, 1000},  // undocumented: a failure
      {hubrix::msg::kImCreateValidateCode, 0, true, true, 1004},
      {hubrix::msg::kImRegisterPhoneUser, -2, true, false, 1005},
      {hubrix::msg::kImRegisterPhoneUser, -5, true, false, 1006},
      {hubrix::msg::kImRegisterPhoneUser, 0, true, true, 1004},
      {hubrix::msg::kImUpdateUserPwd, 0, false, false, 1007},
      {hubrix::msg::kImUpdateUserPwd, 0, true, true, 1004},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.request << " code " << c.code << " ret " << c.ret << " fault " << c.fault);
    // No lock is needed: the previous result has arrived, so the stub has finished reading these
    // fields.
    m_server.Service().m_code = c.code;
    m_server.Service().m_ret = c.ret;
    m_server.Service().m_fault = c.fault;
    // The number is valid, so the 1003 row can only come from the service's -3 and not from the
    // client's own check.
    if (c.request == hubrix::msg::kImCreateValidateCode) CreateCode("13800138000");
    if (c.request == hubrix::msg::kImRegisterPhoneUser) Register("13800138000", 42);
    if (c.request == hubrix::msg::kImUpdateUserPwd) ChangePassword("a", "b");
    EXPECT_EQ(m_results.Next().second, c.expected);
  }
}

// The client keeps its last endpoint when the address is empty, so these calls must come before
// any that supplies one.
TEST_F(ImUserWebCalls, RefusedNumbersAndMissingAddressSendNothing) {
  {
    std::lock_guard<std::mutex> lock(m_config.mutex);
    m_config.address.clear();
  }
  // No address was ever configured: the service is not reachable.
  ChangePassword("a", "b");
  EXPECT_EQ(m_results.Next(), std::make_pair(hubrix::msg::kOnImUpdateUserPwd, 1004));
  CreateCode("13800138000");
  EXPECT_EQ(m_results.Next(), std::make_pair(hubrix::msg::kOnImUserCreateValidateCode, 1004));
  // A refused number is answered before any address matters.
  CreateCode("1380013800");
  EXPECT_EQ(m_results.Next(), std::make_pair(hubrix::msg::kOnImUserCreateValidateCode, 1003));
  Register("+8513800138000", 1);
  EXPECT_EQ(m_results.Next(), std::make_pair(hubrix::msg::kOnImRegisterPhoneUser, 1003));
  // Checked last, when all four results are in, so no request can still be on its way.
  EXPECT_TRUE(m_server.Seen().empty());
}

}  // namespace
