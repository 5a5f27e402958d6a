// Fuzz target for what the DB relay module (modules/Storvik) reads from the
// database service's channel: any bytes as one channel record, on a real bus
// where a tap stands in for the modules that take what it hands on.
//
// Besides "no crash, no leak", it checks the split: a record that does not
// parse, or a heartbeat, reaches nobody; any other goes to 190 with its own
// bytes; an offline file (type 8) also to 149 as its MOffLineFileMessage,
// offline chat (type 9) also to 160 as the whole record; nothing else is
// handed on. The look at the type alone, which the modules that take only
// some types make first, agrees with the parse.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "BusTap.h"
#include "FuzzCheck.h"
#include "FuzzLog.h"
#include "HubrixImpl.h"
#include "PoolDrain.h"
#include "ProtoPeek.h"
#include "ProtoUtil.h"
#include "Storvik.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"

namespace {

using palvo::fuzz::Check;
namespace msg = hubrix::msg;

constexpr char kTapped[] = "RecvDBMediaMsg=b;NotifyOfflineFile=b;RecvOffLineMessage=b";

class Client {
 public:
  Client() {
    m_bus.CreateThreadPool(hubrix::pool::kCore, 1);
    m_tap = std::make_unique<testrec::BusTap>(m_bus, kTapped);
    m_storvik.Initialize(&m_bus);
  }
  ~Client() {
    m_storvik.Uninitialize();
    m_tap.reset();
    m_bus.Uninit();
  }

  void Run(std::string_view bytes) {
    m_storvik.vOnRecvNetData(nullptr, bytes.data(), static_cast<int>(bytes.size()));
    testbus::Drain(m_bus, hubrix::pool::kCore);
    testbus::Drain(m_bus, hubrix::pool::kCore);
    MDBMediaMessage record;
    const bool parsed = static_cast<bool>(palvo::proto::Parse(bytes, record));
    const std::optional<std::uint64_t> peeked =
        palvo::proto::PeekVarint(bytes.data(), bytes.size(), {MDBMediaMessage::kEDBMessageTypeFieldNumber});
    const bool listed = peeked && *peeked <= 0x7fffffffu && EDBMESSAGETYPE_IsValid(static_cast<int>(*peeked));
    Check(!parsed || !listed || *peeked == static_cast<std::uint64_t>(record.edbmessagetype()),
          "the type read from the wire is not the parsed one");
    const std::vector<testrec::Line> lines = m_tap->Lines();
    if (!parsed || record.edbmessagetype() == EDBMSGTYPE_HEARTBEAT) {
      Check(lines.empty(), "a record that is no message was handed on");
      return;
    }
    const bool file = record.edbmessagetype() == EDBMSGTYPE_OFFLINEFILE;
    const bool chat = record.edbmessagetype() == EDBMSGTYPE_OFFLINECHAT;
    Check(lines.size() == (file || chat ? 2u : 1u), "a record handed on a wrong number of times");
    if (lines.empty()) return;
    Check(lines[0].id == msg::kRecvDBMediaMsg && lines[0].Str(0) == bytes, "190 is not the record itself");
    if (lines.size() < 2) return;
    if (file) {
      MOffLineFileMessage offline;
      Check(lines[1].id == msg::kNotifyOfflineFile && offline.ParsePartialFromString(lines[1].Str(0)) &&
                offline.SerializePartialAsString() == record.mofflinefilemsg().SerializePartialAsString(),
            "149 is not the record's offline file");
    } else {
      Check(lines[1].id == msg::kRecvOffLineMessage && lines[1].Str(0) == bytes,
            "160 is not the record itself");
    }
  }

 private:
  // Declared first, gone last: everything below is registered on it.
  hubrix::HubrixImpl m_bus;
  std::unique_ptr<testrec::BusTap> m_tap;
  CStorvik m_storvik;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = palvo::fuzz::QuietLog();
  (void)quiet;
  Client client;
  client.Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
