// Fuzz target for what the file-box module reads: the database service's
// answers (MDBMediaMessage) and the records of a box channel
// (MFileBoxTransMessage), each turned into GUI events. The first byte picks
// the reader.
//
// Besides "no crash, no leak", it checks that every event is a file-box
// event with a parameter list the bus reads back, that only a change the
// server reports done is relayed, and that the relay names its box.

#include <cstdint>
#include <string>
#include <string_view>

#include "FileBoxEvents.h"
#include "FuzzCheck.h"
#include "ProtoUtil.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

using palvo::fuzz::Check;

constexpr std::int64_t kOwnId = 7;

void CheckEvents(const std::vector<kistra::Event>& events) {
  for (const kistra::Event& event : events) {
    Check(event.msgId >= hubrix::msg::kOnFileBoxBaseInfoReport &&
              event.msgId <= hubrix::msg::kOnFileBoxCopyFileResult,
          "not a file-box event");
    Check(palvo::ParseParamXml(event.params.c_str(), true).ok(), "event parameters do not read back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    MDBMediaMessage answer;
    if (!palvo::proto::Parse(rest, answer)) return 0;
    const kistra::AnswerEvents out = kistra::EventsOfAnswer(answer, kOwnId);
    CheckEvents(out.events);
    if (out.relayBox) {
      const MFileBoxMessage& box = answer.mfileboxmsg();
      Check(box.mboxfilemsg().bresult() || box.mfoldermsg().bresult(), "relay of a refused change");
      Check(out.relay.smediaid() == std::to_string(*out.relayBox), "relay without its box");
    }
  } else {
    MFileBoxTransMessage record;
    if (!palvo::proto::Parse(rest, record)) return 0;
    const std::vector<kistra::Event> events = kistra::EventsOfChannelRecord(record, kOwnId);
    if (record.bheartbeat()) Check(events.empty(), "events of a heartbeat");
    CheckEvents(events);
  }
  return 0;
}
