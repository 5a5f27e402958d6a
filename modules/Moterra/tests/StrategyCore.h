#pragma once

// The strategies' tests on a recording core that stands for the
// configuration module (the server's IP is 127.0.0.1), the audio module (it
// takes the connect record of 161 and keeps "<ip>:<port>/<io type>") and the
// permission strategy (120 gives the control users); and a media
// configuration with one TCP address (port kMediaPort + the type) per type.

#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "AudioConfStrategy.h"
#include "BytesCore.h"
#include "P2PNetController.h"
#include "ProtoUtil.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace moterra::test {

inline constexpr int kMediaPort = 6100;
// The conference the strategies enter.
inline constexpr std::int64_t kConf = 3000000042LL;

class StrategyCore : public BytesCore {
 public:
  int Invoke(int msgId, const char* params) override {
    const int result = BytesCore::Invoke(msgId, params);
    palvo::ParamXmlResult list = palvo::ParseParamXml(params, false);
    const auto& items = list.args.items();
    if (msgId == hubrix::msg::kGetProperty && items.size() >= 3) {
      auto* out = static_cast<char*>(items[2].address);
      std::memset(out, 0, static_cast<std::size_t>(items[2].number));
      std::strncpy(out, "127.0.0.1", static_cast<std::size_t>(items[2].number) - 1);
      return 9;
    }
    if (msgId == hubrix::msg::kCreateAudioChannel && items.size() >= 2) {
      auto* info = static_cast<CONNECTIONINFO*>(items[1].address);
      channel = info->sRelayIP + ":" + std::to_string(info->nRelayport) + "/" +
                std::to_string(info->nIOServiceType);
      delete info;  // the audio module owns the record once it took it
    }
    if (msgId == hubrix::msg::kGetControlUser && !items.empty()) {
      auto* users = static_cast<moterra::ControlUserList*>(items[0].address);
      users->assign(control.begin(), control.end());
    }
    return result;
  }
  std::set<std::int64_t> control;
  std::string channel;
};

inline QuarvMessage MediaConfig(std::initializer_list<EMEDIATYPE> types) {
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_GETMEDIACONFIG, BT_IM);
  for (const EMEDIATYPE type : types) {
    MMediaConfigMessage* entry = envelope.mutable_mgetmediaconfigmsg()->add_mmediaconfigmsglist();
    entry->set_emediatype(type);
    MIpAddrMessage* ip = entry->add_mipaddrmsglist();
    ip->set_sip("203.0.113.99");  // the server's IP is the signalling server's
    ip->set_nport(kMediaPort + type);
    ip->set_eiptype(EIPTYPE_TCP);
  }
  return envelope;
}

// A bytes item over the text.
inline hubrix::Bytes View(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::int32_t>(bytes.size())};
}

// "<S|P><id> <item> ..." of the calls of these ids.
inline std::vector<std::string> Calls(StrategyCore& core, std::initializer_list<int> ids) {
  std::vector<std::string> out;
  for (const BytesCore::Call& call : core.CallsOf(ids)) {
    std::string line = (call.posted ? "P" : "S") + std::to_string(call.msgId);
    for (const std::string& item : call.items) line += " " + item;
    out.push_back(line);
  }
  return out;
}

// A strategy logged in as user 9 on core with a media configuration of these
// types, the calls so far forgotten.
template <typename Strategy>
void Start(Strategy& strategy, StrategyCore& core, std::initializer_list<EMEDIATYPE> types) {
  strategy.Initialize(&core);
  const QuarvMessage login = LoginAnswer();
  strategy.OnRecvMessageLogin(&login);
  const QuarvMessage config = MediaConfig(types);
  strategy.OnRecvMessageGetMediaConfig(&config);
  core.Forget();
}

}  // namespace moterra::test
