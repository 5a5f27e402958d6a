// Moterra.so in a real core: it loads, registers its table, and gets the
// server's conference envelopes but never those of the IM business type.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LoadedBus.h"
#include "PoolDrain.h"
#include "palvo/LogController.h"

namespace {

// A data operation of the audio medium while no conference is current: the
// module drops it with its log line when it gets it.
QuarvMessage AudioDataOper(EBUSINESSTYPE business) {
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_DATAOPER, business);
  envelope.mutable_mdataopermsg()->set_emediaopertype(EMEDIAOPER_OPEN);
  envelope.mutable_mdataopermsg()->set_emediatype(EMEDIATYPE_AUDIO);
  return envelope;
}

std::size_t ClosedLines() {
  std::ifstream in(CLogController::getInstance()->GetLogFilePath());
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  std::size_t n = 0;
  for (std::size_t at = log.find("m_nGroupID == 0 conf is closed"); at != std::string::npos;
       at = log.find("m_nGroupID == 0 conf is closed", at + 1))
    ++n;
  return n;
}

TEST(MoterraBus, LoadsRegistersAndGetsOnlyConferenceEnvelopes) {
  testbus::LoadedBus bus({"Moterra"}, "<C2SProxy><ipv4 value=\"127.0.0.1\"/></C2SProxy>\n");
  ASSERT_TRUE(bus.Start({}));
  const std::vector<std::string> handlers = bus.Bus().RegisteredHandlers();
  for (const char* handler :
       {"102 CMoterra::OnRecvMessage", "10101 CMoterra::EnterConf", "183 CMoterra::NotifyOverTime",
        "102 CGlobalController::OnRecvMessageLogin", "107 CMediaController::OnUseProxy"})
    EXPECT_NE(std::find(handlers.begin(), handlers.end(), handler), handlers.end()) << handler;

  testbus::PostReceivedEnvelope(bus.Bus(), AudioDataOper(BT_IM));
  testbus::Drain(bus.Bus(), hubrix::pool::kCore);
  EXPECT_EQ(ClosedLines(), 0u);
  testbus::PostReceivedEnvelope(bus.Bus(), AudioDataOper(BT_CONF));
  testbus::Drain(bus.Bus(), hubrix::pool::kCore);
  EXPECT_EQ(ClosedLines(), 1u);

  bus.Bus().UninitModules();
  EXPECT_EQ(bus.Bus().RegisteredHandlers(), std::vector<std::string>{});
}

}  // namespace
