#pragma once

// The video and mixer strategies' tests: a recording core that stands for
// the video module's channel creation (122 takes the connect record, kept
// as "<ip>:<port>/<io type>"), and a transcript of the calls of some ids
// in which each envelope (101), channel message (118) and mixer command
// (123) shows as the schema compiler's text, all decoded in one protoc run.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "GoldenBatch.h"
#include "P2PNetController.h"
#include "StrategyCore.h"

namespace moterra::test {

class VideoStrategyCore : public StrategyCore {
 public:
  int Invoke(int msgId, const char* params) override {
    const int result = StrategyCore::Invoke(msgId, params);
    if (msgId == hubrix::msg::kCreateVideoChannel) {
      palvo::ParamXmlResult list = palvo::ParseParamXml(params, false);
      const auto& items = list.args.items();
      if (items.size() >= 2) {
        auto* info = static_cast<CONNECTIONINFO*>(items[1].address);
        channels.push_back(info->sRelayIP + ":" + std::to_string(info->nRelayport) + "/" +
                           std::to_string(info->nIOServiceType));
        delete info;  // the video module owns the record once it took it
      }
    }
    return result;
  }
  std::vector<std::string> channels;
};

// "<S|P><id> <item> ...", a protobuf item as "{text}"; 122's pointer item
// as "*".
inline std::vector<std::string> Transcript(StrategyCore& core, std::initializer_list<int> ids) {
  namespace msg = hubrix::msg;
  GoldenBatch batch;
  struct Line {
    std::string head;
    std::vector<std::string> items;
    std::vector<int> decoded;  // batch row of each item, -1 for a plain one
  };
  std::vector<Line> lines;
  int rows = 0;
  for (const BytesCore::Call& call : core.CallsOf(ids)) {
    Line line{(call.posted ? "P" : "S") + std::to_string(call.msgId), {}, {}};
    for (std::size_t i = 0; i < call.items.size(); ++i) {
      const char* type = nullptr;
      if (call.msgId == msg::kSendQuarvMessage && i == 0) type = "QuarvMessage";
      if (call.msgId == msg::kSendGroupMediaMsg && i == 1) type = "MConfTransMessage";
      if (call.msgId == msg::kSendVideoMixerCtrlMsg && i == 1) type = "MMediaDataMessage";
      if (type != nullptr) batch.Add(type, call.items[i]);
      line.items.push_back(call.msgId == msg::kCreateVideoChannel && i == 1 ? "*" : call.items[i]);
      line.decoded.push_back(type != nullptr ? rows++ : -1);
    }
    lines.push_back(std::move(line));
  }
  if (rows > 0) {
    EXPECT_TRUE(batch.Decode());
    // The wrapper imports both schemas whatever the rows use.
    std::string stray = batch.Stray();
    for (std::size_t unused; (unused = stray.find(" is unused.\n")) != std::string::npos;) {
      const std::size_t start = stray.rfind('\n', unused);
      stray.erase(start == std::string::npos ? 0 : start + 1,
                  unused + 12 - (start == std::string::npos ? 0 : start + 1));
    }
    EXPECT_EQ(stray, "");
  }
  std::vector<std::string> out;
  for (const Line& line : lines) {
    std::string text = line.head;
    for (std::size_t i = 0; i < line.items.size(); ++i)
      text += " " + (line.decoded[i] < 0 ? line.items[i] : "{" + batch.Text(line.decoded[i]) + "}");
    out.push_back(text);
  }
  return out;
}

}  // namespace moterra::test
