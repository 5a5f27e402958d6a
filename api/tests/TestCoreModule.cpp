// A test module loaded by the core in place of the configuration module, for
// the facade's tests and palvo-driver's:
//   - answers the configuration queries: no controller modules, modules of
//     types 3 and 4 present, a signalling address and port that 11207 and
//     11209 change, the two password web addresses;
//   - message 5900 (int event id, string parameter text, bool send) posts the
//     event as a module does (or sends it with send true): the event injector;
//   - answers a few requests the way the modules would:
//       ImLogin (10002)            20012 (0), then 20003 (1001, status, 1700000000,
//                                  the account, 0 for the password "secret" else 1)
//       ImLogout (10004)           20004 (6)
//       ChatSendTextMessage (10601) 20603 (result 0), then 20601 with the same
//                                  text coming back from the addressee

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "BaseController.h"
#include "EventInjector.h"
#include "ModuleEntry.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

constexpr long long kOwnUserId = 1001;
constexpr long long kServerTime = 1700000000;

class TestCoreModule : public BaseController {
 public:
  bool RegisterMessages() override {
    Add<&TestCoreModule::PropertyCount>(hubrix::msg::kGetPropertyCount, "PropertyCount");
    Add<&TestCoreModule::Property>(hubrix::msg::kGetProperty, "Property");
    Add<&TestCoreModule::HasModule>(hubrix::msg::kHasController, "HasModule");
    Add<&TestCoreModule::GetAddress>(hubrix::msg::kGetServerAddress, "GetAddress");
    Add<&TestCoreModule::SetAddress>(hubrix::msg::kSetServerAddress, "SetAddress");
    Add<&TestCoreModule::GetPort>(hubrix::msg::kGetServerPort, "GetPort");
    Add<&TestCoreModule::SetPort>(hubrix::msg::kSetServerPort, "SetPort");
    Add<&TestCoreModule::ChangePasswordUrl>(hubrix::msg::kGetModifyPasswordUrl, "ChangePasswordUrl");
    Add<&TestCoreModule::ForgetPasswordUrl>(hubrix::msg::kGetForgetPasswordUrl, "ForgetPasswordUrl");
    testinject::RegisterEventInjector(m_core);
    Add<&TestCoreModule::Login>(hubrix::msg::kImLogin, "Login");
    Add<&TestCoreModule::Logout>(hubrix::msg::kImLogout, "Logout");
    Add<&TestCoreModule::SendText>(hubrix::msg::kChatSendTextMessage, "SendText");
    return true;
  }

 private:
  template <auto Method>
  void Add(int msgId, const char* name) {
    m_core->Register(msgId, hubrix::MakeHandler<Method>(), this, name, 0);
  }

  static int Fill(hubrix::Bytes buffer, const std::string& value) {
    if (buffer.data == nullptr || buffer.size <= 0) return 0;
    auto* out = const_cast<std::uint8_t*>(buffer.data);
    const std::size_t n = std::min<std::size_t>(value.size(), static_cast<std::size_t>(buffer.size) - 1);
    std::memcpy(out, value.data(), n);
    out[n] = 0;
    return static_cast<int>(value.size());
  }

  int PropertyCount(const char*) { return 0; }
  int Property(const char*, const char*, hubrix::Bytes) { return 0; }
  int HasModule(int type) { return type == 3 || type == 4 ? 1 : 0; }

  int GetAddress(hubrix::Bytes buffer) {
    std::lock_guard lock(m_mutex);
    return Fill(buffer, m_address);
  }
  int SetAddress(const char* address) {
    std::lock_guard lock(m_mutex);
    m_address = address ? address : "";
    return 0;
  }
  int GetPort() {
    std::lock_guard lock(m_mutex);
    return m_port;
  }
  int SetPort(int port) {
    std::lock_guard lock(m_mutex);
    m_port = port;
    return 0;
  }
  int ChangePasswordUrl(hubrix::Bytes buffer) { return Fill(buffer, "http://127.0.0.1/modifypwd"); }
  int ForgetPasswordUrl(hubrix::Bytes buffer) { return Fill(buffer, "http://127.0.0.1/forgetpass"); }

  void Login(const char* user, const char* password, int status, int, const char*, bool) {
    ParamXml connected;
    connected.AddInt(0);
    m_core->Post(hubrix::msg::kOnImConnectResult, connected.ToString(), false, 0);
    ParamXml login;
    login.AddLongLong(kOwnUserId).AddInt(status).AddLongLong(kServerTime).AddCString(user);
    login.AddInt(password && std::strcmp(password, "secret") == 0 ? 0 : 1);
    m_core->Post(hubrix::msg::kOnImLogin, login.ToString(), false, 0);
  }

  void Logout() {
    ParamXml logout;
    logout.AddInt(6);
    m_core->Post(hubrix::msg::kOnImLogout, logout.ToString(), false, 0);
  }

  void SendText(int groupType, long long groupId, long long toUser, const char* textId, hubrix::Bytes text) {
    ParamXml result;
    result.AddInt(groupType).AddLongLong(groupId).AddLongLong(kOwnUserId).AddLongLong(toUser);
    result.AddCString(textId).AddInt(0);
    m_core->Post(hubrix::msg::kOnChatSendTextMesasgeResult, result.ToString(), false, 0);
    ParamXml received;
    received.AddInt(groupType).AddLongLong(groupId).AddLongLong(toUser).AddLongLong(kOwnUserId);
    received.AddLongLong(kServerTime).AddCString(textId).AddBytes(text.data, text.size);
    m_core->Post(hubrix::msg::kOnChatRecvTextMessage, received.ToString(), false, 0);
  }

  std::mutex m_mutex;
  std::string m_address = "127.0.0.1";
  int m_port = 8900;
};

}  // namespace

PALVO_MODULE_ENTRY(TestCoreModule)
