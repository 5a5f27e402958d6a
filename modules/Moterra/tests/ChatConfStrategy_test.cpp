// The conference's chat strategy on a recording core: the channel opened on
// entry and closed on exit for exactly that conference, the GUI's texts of a
// conference handed to the chat module on the conference's channel, the
// media id rule; and, for the chat and audio strategies, entering without a
// server for their feature.
#include "ChatConfStrategy.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AudioConfStrategy.h"
#include "StrategyCore.h"
#include "hubrix/MessageIds.h"

namespace {

using moterra::test::BytesCore;
using moterra::test::Calls;
using moterra::test::MediaConfig;
using moterra::test::Start;
using moterra::test::StrategyCore;
namespace msg = hubrix::msg;

using moterra::test::kConf;

class ChatConfStrategyTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(m_strategy, m_core, {EMEDIATYPE_CHAT}); }
  void TearDown() override { m_strategy.Uninitialize(); }

  void Text(int groupType, std::int64_t group, std::int64_t to, const char* id, const std::string& text) {
    m_strategy.SendTextMessage(groupType, group, to, id,
                               hubrix::Bytes{reinterpret_cast<const std::uint8_t*>(text.data()),
                                             static_cast<std::int32_t>(text.size())});
  }

  StrategyCore m_core;
  CChatConfStrategy m_strategy;
};

TEST_F(ChatConfStrategyTest, EntryAndExitOpenAndCloseThatConferencesChannel) {
  m_strategy.SetConfInfo(kConf, 3);
  m_strategy.onExitConf(800);  // the clean-up names the conference it left
  EXPECT_EQ(Calls(m_core, {msg::kCreateChatChannel, msg::kCloseChatChannel}),
            (std::vector<std::string>{"S157 3000000042 127.0.0.1 6106", "S158 800"}));
}

TEST_F(ChatConfStrategyTest, ConferenceTextsGoOnTheConferencesChannel) {
  Text(4, kConf, 0, "t-1", "hello all");
  Text(4, kConf, 21, "t-2", "to one");  // still the conference's channel
  Text(4, kConf, 0, nullptr, "no id");
  EXPECT_EQ(Calls(m_core, {msg::kSendChatData}),
            (std::vector<std::string>{"P159 4 3000000042 1 3000000042 9 0 t-1 hello all",
                                      "P159 4 3000000042 1 3000000042 9 21 t-2 to one",
                                      "P159 4 3000000042 1 3000000042 9 0 0 no id"}));
  // Other group types are the IM and group modules' business.
  m_core.Forget();
  for (const int type : {0, 1, 2, 3, 5}) Text(type, kConf, 21, "t-3", "not mine");
  EXPECT_TRUE(m_core.Calls().empty());
}

TEST(ChatConfStrategy, ChatMediaIDs) {
  struct Case {
    std::int64_t group, a, b;
    const char* id;
  };
  const Case cases[] = {
      {800, 9, 7, "800"}, {0, 7, 9, "9_7"}, {0, 9, 7, "9_7"},
      {0, 9, 9, "9_9"},   {0, 9, 0, ""},    {0, -5, 3, "3_-5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CChatConfStrategy::GetChatMediaID(c.group, c.a, c.b), c.id)
        << c.group << " " << c.a << " " << c.b;
}

// Without a server of their feature the audio and chat strategies open no
// channel, also on a second entry; the audio one still asks for the volumes.
TEST(ConfStrategiesWithoutServer, OpenNoChannel) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<IConfStrategy>(StrategyCore&)> make;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"audio",
       [](StrategyCore& core) {
         auto strategy = std::make_unique<CAudioConfStrategy>();
         Start(*strategy, core, {EMEDIATYPE_CHAT});
         return std::unique_ptr<IConfStrategy>(std::move(strategy));
       },
       {"S173 0 3000000042", "S174", "S173 0 3000000042", "S174"}},
      {"chat",
       [](StrategyCore& core) {
         auto strategy = std::make_unique<CChatConfStrategy>();
         Start(*strategy, core, {EMEDIATYPE_AUDIO});
         return std::unique_ptr<IConfStrategy>(std::move(strategy));
       },
       {}},
  };
  for (const Case& c : cases) {
    StrategyCore core;
    auto strategy = c.make(core);
    for (int entry = 0; entry < 2; ++entry) {
      strategy->SetConfInfo(kConf, 3);
      strategy->onExitConf(kConf);
    }
    EXPECT_EQ(Calls(core, {msg::kCreateAudioChannel, msg::kGetSpeakerMaxVolume, msg::kGetMicMaxVolume,
                           msg::kCreateChatChannel}),
              c.calls)
        << c.name;
    EXPECT_TRUE(core.channel.empty()) << c.name;
    strategy->Uninitialize();
  }
}

}  // namespace
