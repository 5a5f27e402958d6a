/*
 * Makes three blocking SOAP calls to the web-management service and turns each outcome into one of
 * the kResult codes. Each call first points the shared gSOAP proxy at the given server, then
 * prepares its arguments, runs the request, logs any fault and frees the call's data. The endpoint
 * outlives a call, so a later call with an empty address goes to the last server used. The proxy,
 * its context and the endpoint strings are shared without a lock, so calls on one object must not
 * overlap.
 */
#include "WebManagementSoapClient.h"

#include <algorithm>

#include "palvo/Log.h"
#include "soapH.h"
#include "soapWebManagementProxy.h"
#include "util/Md5.h"

namespace parlix::soap {
namespace {

// Service answers are a few hundred bytes; don't take more than this.
constexpr size_t kMaxAnswerLength = 64 * 1024;
// A fault text from the server is cut to this before it reaches a log line.
constexpr size_t kMaxFaultLogLength = 256;

// gSOAP takes a positive time-out in seconds and a negative one in
// microseconds; the latter only while it fits an int.
int ToSoapTimeout(std::chrono::milliseconds timeout) {
  constexpr long long kMaxMicrosecondsMs = 2'000'000;
  // Zero would mean "no time-out" to gSOAP, so the clamp raises zero and negative values to 1 ms;
  // the upper end is one day.
  const long long ms = std::clamp<long long>(timeout.count(), 1, 24LL * 3600 * 1000);
  // Whole seconds pass as they are and long values round up: 3000 ms gives 3, 2000001 ms gives
  // 2001. 1500 ms goes on to the next line and gives -1500000; the largest value there, 1999999
  // ms, still fits an int.
  if (ms % 1000 == 0 || ms > kMaxMicrosecondsMs) return static_cast<int>((ms + 999) / 1000);
  return static_cast<int>(-ms * 1000);
}

// Outside text for a log line: printable, one line, bounded.
std::string ForLog(const char* text) {
  std::string out = text ? text : "";
  if (out.size() > kMaxFaultLogLength) out.resize(kMaxFaultLogLength);
  for (char& c : out) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
    // would be blanked.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return out;
}

// Codes 0, -3 and -4 mean the same for both callers; the caller supplies the rest. For example, -2
// becomes kResultSendCodeFailed when creating a code but kResultWrongValidationCode when
// registering. Unknown codes, positive ones included, count as otherFailure.
int MapServiceCode(int serviceCode, int invalidCode, int secondCode, int otherFailure) {
  switch (serviceCode) {
    case 0:
      return kResultDone;
    case -1:
    case -5:
      return invalidCode;
    case -2:
      return secondCode;
    case -3:
      return kResultWrongPhoneNumber;
    case -4:
      return kResultServiceUnreachable;
    default:
      return otherFailure;
  }
}

// True for empty text, so callers check the length first.
bool IsDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Returns exactly 11 digits, or an empty string for anything else. "+86" followed by 11 digits
// loses its prefix; spaces, dashes or a bare "86" are refused.
std::string NormalizePhoneNumber(std::string_view phoneNumber) {
  if (phoneNumber.size() == 11 && IsDigits(phoneNumber)) return std::string(phoneNumber);
  if (phoneNumber.size() == 14 && phoneNumber.substr(0, 3) == "+86" && IsDigits(phoneNumber.substr(3))) {
    return std::string(phoneNumber.substr(3));
  }
  return {};
}

int MapCreateValidationCode(int serviceCode) {
  return MapServiceCode(serviceCode, kResultCreateCodeFailed, kResultSendCodeFailed, kResultCreateCodeFailed);
}

int MapPhoneUserRegister(int serviceCode) {
  return MapServiceCode(serviceCode, kResultRegisterFailed, kResultWrongValidationCode,
                        kResultRegisterFailed);
}

WebManagementSoapClient::WebManagementSoapClient(uint16_t port, SoapTimeouts timeouts)
    // Texts are UTF-8 on both sides; the service expects no xsi:type attributes.
    : m_port(port),
      m_proxy(std::make_unique<WebManagementProxy>(SOAP_C_UTFSTRING, SOAP_C_UTFSTRING | SOAP_XML_NOTYPE)) {
  struct soap* soap = m_proxy->soap;
  soap->connect_timeout = ToSoapTimeout(timeouts.connect);
  soap->send_timeout = ToSoapTimeout(timeouts.io);
  soap->recv_timeout = ToSoapTimeout(timeouts.io);
  soap->recv_maxlength = kMaxAnswerLength;
  // A peer that closes early must not raise SIGPIPE in the client process.
  soap->socket_flags = MSG_NOSIGNAL;
  // The global table also pulls in the unit that defines it for the runtime.
  soap_set_namespaces(soap, namespaces);
  m_proxy->soap_endpoint = nullptr;
}

// Defined here because unique_ptr needs the complete proxy type to delete it.
WebManagementSoapClient::~WebManagementSoapClient() = default;

// The context still belongs to the proxy and dies with this object.
struct soap* WebManagementSoapClient::Context() {
  return m_proxy->soap;
}

// With port 8080, "host" becomes the endpoint "host:8080". An empty address changes nothing, so
// m_endpoint is empty only until the first real address arrives.
void WebManagementSoapClient::ApplyServerAddress(std::string_view serverAddress) {
  if (serverAddress.empty()) return;
  m_endpoint = std::string(serverAddress) + ":" + std::to_string(m_port);
  // gSOAP speaks HTTP only to an endpoint with the scheme; without it the
  // envelope would go out as bare XML over TCP.
  m_url = "http://" + m_endpoint + "/";
  // The proxy keeps only this pointer, so it must be set again whenever m_url is assigned, as the
  // string may have moved its buffer.
  m_proxy->soap_endpoint = m_url.c_str();
  PALVO_LOG_DETAIL("SOAP_ADDR=%s", m_endpoint.c_str());
}

std::string WebManagementSoapClient::FaultString() const {
  return ForLog(::soap_fault_string(m_proxy->soap));
}

std::string WebManagementSoapClient::FaultDetail() const {
  return ForLog(::soap_fault_detail(m_proxy->soap));
}

int WebManagementSoapClient::CreateValidateCode(std::string_view serverAddress,
                                                std::string_view phoneNumber) {
  const std::string shown(phoneNumber);
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_IM_CREATE_VALIDATECODE_REQUEST  phonenumber = %s",
                   ForLog(shown.c_str()).c_str());
  ApplyServerAddress(serverAddress);
  const std::string number = NormalizePhoneNumber(phoneNumber);
  if (number.empty()) {
    PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_IM_CREATE_VALIDATECODE_RESONSE ERR_IM_WRONG_PHONENUMBER");
    return kResultWrongPhoneNumber;
  }
  // Starting from -4 makes a missing address or a failed call end as kResultServiceUnreachable,
  // just like the service's own -4.
  int code = -4;
  if (m_endpoint.empty()) {
    PALVO_LOG_DETAIL("ImUser::CreateValidateCode error=%s", "no server address");
  } else if (m_proxy->CreateValidationCode(number, code) != SOAP_OK) {
    PALVO_LOG_DETAIL("ImUser::CreateValidateCode error=%s", FaultString().c_str());
    code = -4;
  }
  // Fault texts live in the gSOAP context, so this must come after they are logged. The code is a
  // plain int and outlives the clean-up.
  m_proxy->destroy();
  const int result = MapCreateValidationCode(code);
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_IM_CREATE_VALIDATECODE_RESONSE code = %d", result);
  return result;
}

int WebManagementSoapClient::RegisterPhoneUser(std::string_view serverAddress, std::string_view phoneNumber,
                                               int validateCode) {
  const std::string shown(phoneNumber);
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_IM_REGISTER_PHONEUSER_REQUEST  phonenumber = %s code = %s",
                   ForLog(shown.c_str()).c_str(), "****");
  ApplyServerAddress(serverAddress);
  // The service gets the MD5 text of the code's decimal digits, not the number itself.
  const std::string codeHash = GetMD5String(std::to_string(validateCode));
  const std::string number = NormalizePhoneNumber(phoneNumber);
  if (number.empty()) {
    PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_IM_REGISTER_PHONEUSER_RESPONSE ERR_IM_WRONG_PHONENUMBER");
    return kResultWrongPhoneNumber;
  }
  int ret = -4;
  if (m_endpoint.empty()) {
    PALVO_LOG_DETAIL("ImUser::RegisterPhoneUser error=%s", "no server address");
  } else if (m_proxy->PhoneUserRegister(number, codeHash, ret) != SOAP_OK) {
    PALVO_LOG_DETAIL("ImUser::RegisterPhoneUser error=%s", FaultString().c_str());
    ret = -4;
  }
  m_proxy->destroy();
  const int result = MapPhoneUserRegister(ret);
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_IM_REGISTER_PHONEUSER_RESPONSE code = %d", result);
  return result;
}

int WebManagementSoapClient::UpdateUserPwd(std::string_view serverAddress, int64_t ownUserId,
                                           std::string_view oldPassword, std::string_view newPassword) {
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_IM_UPDATE_USERPWD_REQUEST oldpwd = %s newpwd = %s", "****", "****");
  ApplyServerAddress(serverAddress);
  const std::string oldHash = GetMD5String(oldPassword);
  const std::string newHash = GetMD5String(newPassword);
  PALVO_LOG_DETAIL("UpdateUserPwdWithOldPwd %lld", static_cast<long long>(ownUserId));
  bool changed = false;
  // Stays in force unless the call succeeds; only then is the service's answer in changed read,
  // where false means the password was refused rather than the server unreachable.
  int result = kResultServiceUnreachable;
  if (m_endpoint.empty()) {
    PALVO_LOG_DETAIL("ImUser::UpdateUserPwd error=%s :%s", "no server address", "");
  } else if (m_proxy->UpdateUserPwdWithOldPwd(ownUserId, oldHash, newHash, changed) != SOAP_OK) {
    PALVO_LOG_DETAIL("ImUser::UpdateUserPwd error=%s :%s", FaultString().c_str(), FaultDetail().c_str());
  } else {
    result = changed ? kResultDone : kResultPasswordChangeFailed;
  }
  m_proxy->destroy();
  return result;
}

}  // namespace parlix::soap
