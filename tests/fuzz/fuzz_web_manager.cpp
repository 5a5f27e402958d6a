// Fuzz target for what the IM module reads from the web-management server:
// the notices of its channels (media type 20) and its database messages
// (190) through CWebManagerController, logged in on a real bus, and the
// answers of its SOAP service through WebManagementSoapClient, whose
// connection is replaced by one that hands it the input as the server's
// HTTP answer. The first byte picks the reader; the rest is the input.
//
// Besides "no crash, no leak", it checks that a notice that does not parse
// changes nothing, that announcements waiting for their time stay few
// (one notice adds at most those it carries), and that every SOAP call
// ends with one of its documented result codes.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "BusTap.h"
#include "FuzzCheck.h"
#include "FuzzLog.h"
#include "HubrixImpl.h"
#include "PoolDrain.h"
#include "ProtoUtil.h"
#include "WebManagementSoapClient.h"
#include "WebManagerController.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "message.pb.h"
#include "stdsoap2.h"

namespace {

using palvo::fuzz::Check;
namespace soapns = parlix::soap;

constexpr std::int64_t kMe = 5000000101;

// What the controller hands to the GUI and the other modules.
constexpr char kTapped[] =
    "SendDBMediaMsg=b;TimerStart=isip;TimerStop=s;CloseChatChannel=s;WebManagerOperUser=b;UpdateSMS=li";

void Notices(std::uint8_t reader, std::string_view rest) {
  hubrix::HubrixImpl bus;
  bus.CreateThreadPool(hubrix::pool::kCore, 1);
  bus.CreateThreadPool(hubrix::pool::kGui, 1);
  testrec::BusTap tap(bus, kTapped);
  CWebManagerController controller([](int, std::int64_t) {});
  controller.RegisterMessages(&bus);
  QuarvMessage login = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
  login.set_eresult(QUARV_SUCCESS);
  login.mutable_mloginmsg()->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
  login.mutable_mloginmsg()->mutable_muserbasemsg()->set_nuserid(kMe);
  controller.OnRecvMessageLogin(&login);
  testbus::Drain(bus, hubrix::pool::kCore);
  tap.Clear();
  if (reader == 0) {
    controller.vOnRecvNetData(nullptr, rest.data(), static_cast<int>(rest.size()));
    MWebManagerTransMessage notice;
    const bool parsed = static_cast<bool>(palvo::proto::Parse(rest, notice));
    testbus::Drain(bus, hubrix::pool::kCore);
    if (!parsed) Check(tap.Lines().empty(), "a damaged notice was acted on");
    Check(controller.CountPendingAnnouncements() <= 1, "one notice left more than one announcement waiting");
  } else {
    controller.OnRecvDBMediaMsg(hubrix::Bytes{reinterpret_cast<const std::uint8_t*>(rest.data()),
                                              static_cast<std::int32_t>(rest.size())});
  }
  testbus::Drain(bus, hubrix::pool::kCore);
  controller.UnregisterMessages();
  bus.Uninit();
}

// The server's side of one SOAP exchange: what the client sends goes
// nowhere, what it reads is the input.
struct Answer {
  std::string_view bytes;
  std::size_t at = 0;
};

SOAP_SOCKET Open(struct soap*, const char*, const char*, int) { return 7; }
int Close(struct soap*) { return SOAP_OK; }
int Send(struct soap*, const char*, std::size_t) { return SOAP_OK; }
std::size_t Receive(struct soap* soap, char* buffer, std::size_t size) {
  Answer& answer = *static_cast<Answer*>(soap->user);
  const std::size_t n = std::min(size, answer.bytes.size() - answer.at);
  std::memcpy(buffer, answer.bytes.data() + answer.at, n);
  answer.at += n;
  return n;
}

void SoapAnswer(std::uint8_t reader, std::string_view rest) {
  soapns::WebManagementSoapClient client;
  Answer answer{rest};
  struct soap* soap = client.Context();
  soap->user = &answer;
  soap->fopen = Open;
  soap->fclose = Close;
  soap->fsend = Send;
  soap->frecv = Receive;
  int result = 0;
  std::set<int> documented;
  switch (reader) {
    case 2:
      result = client.CreateValidateCode("127.0.0.1", "13800000000");
      documented = {soapns::kResultDone, soapns::kResultCreateCodeFailed, soapns::kResultSendCodeFailed,
                    soapns::kResultWrongPhoneNumber, soapns::kResultServiceUnreachable};
      break;
    case 3:
      result = client.RegisterPhoneUser("127.0.0.1", "13800000000", 1234);
      documented = {soapns::kResultDone, soapns::kResultRegisterFailed, soapns::kResultWrongValidationCode,
                    soapns::kResultWrongPhoneNumber, soapns::kResultServiceUnreachable};
      break;
    default:
      result = client.UpdateUserPwd("127.0.0.1", kMe, "old", "new");
      documented = {soapns::kResultDone, soapns::kResultPasswordChangeFailed,
                    soapns::kResultServiceUnreachable};
      break;
  }
  Check(documented.count(result) == 1, "a SOAP call ended with an undocumented result");
  soap->user = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = palvo::fuzz::QuietLog();
  (void)quiet;
  if (size == 0) return 0;
  const std::uint8_t reader = data[0] % 5;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (reader < 2)
    Notices(reader, rest);
  else
    SoapAnswer(reader, rest);
  return 0;
}
