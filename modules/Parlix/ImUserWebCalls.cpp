// ImUser's three web-management SOAP requests (10015-10017). Each runs on
// pool 0 and holds it for one HTTP exchange, bounded by the client's connect
// (5 s) and send/receive (15 s) time-outs; the answer is one event each.
#include <charconv>
#include <string>

#include "FriendEvents.h"
#include "ImUser.h"
#include "MediaStrategySupport.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

constexpr int kUnforcedPool = 1;  // not read: posts are not forced

}  // namespace

std::string ImUser::QueryConfigValue(const char* key) {
  return parlix::media::ReadConfig(m_pCore, key, "value");
}

parlix::soap::WebManagementSoapClient& ImUser::SoapClient() {
  // The port may be moved by configuration (a test's stub); anything that is
  // not a port keeps the service's own.
  std::uint16_t port = parlix::soap::kDefaultPort;
  const std::string text = QueryConfigValue(parlix::kSoapPortKey);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (!text.empty() && ec == std::errc() && end == text.data() + text.size() && value > 0 && value <= 65535)
    port = static_cast<std::uint16_t>(value);
  if (!m_pSoapProxy || port != m_nSoapPort) {
    m_pSoapProxy = std::make_unique<parlix::soap::WebManagementSoapClient>(port);
    m_nSoapPort = port;
  }
  return *m_pSoapProxy;
}

int ImUser::CreateValidateCode(const char* szPhoneNumber) {
  parlix::soap::WebManagementSoapClient& client = SoapClient();
  const int result =
      client.CreateValidateCode(QueryConfigValue("C2SProxy/ipv4"), szPhoneNumber ? szPhoneNumber : "");
  ParamXml report;
  report.AddInt(result);
  m_pCore->Post(hubrix::msg::kOnImUserCreateValidateCode, report.ToString(), false, kUnforcedPool);
  return 0;
}

int ImUser::RegisterPhoneUser(const char* szPhoneNumber, std::int32_t nValidateCode) {
  parlix::soap::WebManagementSoapClient& client = SoapClient();
  const int result = client.RegisterPhoneUser(QueryConfigValue("C2SProxy/ipv4"),
                                              szPhoneNumber ? szPhoneNumber : "", nValidateCode);
  ParamXml report;
  report.AddInt(result);
  m_pCore->Post(hubrix::msg::kOnImRegisterPhoneUser, report.ToString(), false, kUnforcedPool);
  return 0;
}

int ImUser::UpdatePhoneUserPwd(const char* szOldPassword, const char* szNewPassword) {
  parlix::soap::WebManagementSoapClient& client = SoapClient();
  const int result =
      client.UpdateUserPwd(QueryConfigValue("C2SProxy/ipv4"), GetUserID(), szOldPassword ? szOldPassword : "",
                           szNewPassword ? szNewPassword : "");
  ParamXml report;
  report.AddInt(result);
  m_pCore->Post(hubrix::msg::kOnImUpdateUserPwd, report.ToString(), false, kUnforcedPool);
  return 0;
}
