#pragma once

// The client of the web-management SOAP service (port 5555 of the signalling
// server, plain HTTP, SOAP 1.1 RPC/encoded): validation codes, phone-user
// registration and password change. Each call turns the service's answer into
// the result code of the GUI event (0 done, 1000 to 1007 failures).
//
// Pool 0: one object, one caller thread at a time. A call blocks that thread
// for the whole HTTP exchange, bounded by the connect and receive time-outs.
// Passwords and the validation code leave this class only as upper-case
// hexadecimal MD5 digests and never reach a log line.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class WebManagementProxy;
struct soap;

namespace parlix::soap {

// The service's port on the signalling server.
inline constexpr uint16_t kDefaultPort = 5555;

// Result codes of the events 20019, 20020 and 20021.
enum WebManagerResult : int {
  kResultDone = 0,
  kResultCreateCodeFailed = 1000,
  kResultSendCodeFailed = 1001,
  kResultWrongPhoneNumber = 1003,
  kResultServiceUnreachable = 1004,
  kResultWrongValidationCode = 1005,
  kResultRegisterFailed = 1006,
  kResultPasswordChangeFailed = 1007,
};

struct SoapTimeouts {
  // A server that does not take the connection is given up quickly.
  std::chrono::milliseconds connect{5000};
  // Bounds each send and receive, so a silent server cannot hold pool 0.
  std::chrono::milliseconds io{15000};
};

// The 11-digit form of a phone number: 11 digits as they stand, or "+86"
// followed by 11 digits without the prefix; empty when refused.
std::string NormalizePhoneNumber(std::string_view phoneNumber);

// The service's codes of CreateValidationCode and PhoneUserRegister as result
// codes. Only 0 is success; a code the service does not document is a failure.
int MapCreateValidationCode(int serviceCode);
int MapPhoneUserRegister(int serviceCode);

class WebManagementSoapClient {
 public:
  explicit WebManagementSoapClient(uint16_t port = kDefaultPort, SoapTimeouts timeouts = {});
  ~WebManagementSoapClient();
  WebManagementSoapClient(const WebManagementSoapClient&) = delete;
  WebManagementSoapClient& operator=(const WebManagementSoapClient&) = delete;

  // Each call first applies serverAddress (the configured signalling server
  // address, "C2SProxy/ipv4"): a non-empty one becomes the endpoint
  // "<address>:<port>", an empty one keeps the previous endpoint. Without any
  // endpoint the call fails with kResultServiceUnreachable and sends nothing.
  int CreateValidateCode(std::string_view serverAddress, std::string_view phoneNumber);
  int RegisterPhoneUser(std::string_view serverAddress, std::string_view phoneNumber, int validateCode);
  int UpdateUserPwd(std::string_view serverAddress, int64_t ownUserId, std::string_view oldPassword,
                    std::string_view newPassword);

  // "<address>:<port>", empty until an address was given.
  const std::string& Endpoint() const { return m_endpoint; }
  // Fuzzing: the gSOAP context, to hand it a transport of its own.
  struct soap* Context();

 private:
  void ApplyServerAddress(std::string_view serverAddress);
  // Fault string and detail of the last failed call, never null.
  std::string FaultString() const;
  std::string FaultDetail() const;

  uint16_t m_port;
  std::string m_endpoint;
  // The proxy points at m_url's characters: declared before it, dies after it.
  std::string m_url;
  std::unique_ptr<WebManagementProxy> m_proxy;
};

}  // namespace parlix::soap
