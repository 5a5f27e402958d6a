// The core loading the real Duplet.so, as a product start does, and the
// module finding its NAT address through real coturn on loopback.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "DupletTestSupport.h"
#include "HubrixImpl.h"
#include "hubrix/MessageIds.h"
#include "message.pb.h"
#include "util/ParamXml.h"

namespace duplet::test {
namespace {

namespace msg = hubrix::msg;

// Answers a single property, C2SProxy/ipv4 with a non-null attribute; another key gets 0 and a
// zeroed buffer.
struct Config {
  int GetProperty(const char* key, const char* attribute, hubrix::Bytes buffer) {
    if (key == nullptr || buffer.data == nullptr || buffer.size <= 0) return 0;
    auto* out = const_cast<std::uint8_t*>(buffer.data);
    std::memset(out, 0, static_cast<std::size_t>(buffer.size));
    if (std::strcmp(key, "C2SProxy/ipv4") != 0 || attribute == nullptr) return 0;
    std::memcpy(out, "127.0.0.1", 9);
    // The length of the text without a terminating zero.
    return 9;
  }
};

// OnGetAddress fills line on a bus thread while the test thread waits for it, so both sides hold
// the mutex.
struct Video {
  std::mutex mutex;
  std::condition_variable changed;
  std::string line;
  int OnGetAddress(const char* ip, std::int32_t port, const char* localIp, std::int32_t localPort) {
    std::lock_guard lock(mutex);
    line = std::string(ip) + ":" + std::to_string(port) + " " + localIp + ":" + std::to_string(localPort);
    changed.notify_all();
    return 0;
  }
};

TEST(DupletLoad, TheShippedModuleAnswersFromRealCoturn) {
  if (!Coturn::Available()) GTEST_SKIP() << "coturn is not installed";
  Coturn coturn;
  ASSERT_TRUE(coturn.Ready());

  hubrix::HubrixImpl bus;
  ASSERT_TRUE(bus.CreateThreadPool(hubrix::pool::kCore, 1));
  ASSERT_TRUE(bus.CreateThreadPool(hubrix::pool::kGui, 1));
  Config config;
  Video video;
  // Both handlers are registered before LoadModule, so they are in place for whatever the module
  // asks while it starts.
  bus.Register(msg::kGetProperty, hubrix::MakeHandler<&Config::GetProperty>(), &config, "Test::GetProperty",
               hubrix::pool::kCore);
  bus.RegisterFiltered(msg::kNatAddrResult, EMEDIATYPE_VIDEO, hubrix::MakeHandler<&Video::OnGetAddress>(),
                       &video, "COptrel::OnGetAddress", hubrix::pool::kCore);
  bus.SetModuleDir(std::getenv("PALVO_BIN_DIR"));
  ASSERT_TRUE(bus.LoadModule("Duplet"));

  QuarvMessage envelope;
  envelope.set_etype(EMESSAGETYPE_GETMEDIACONFIG);
  envelope.set_ebusinesstype(BT_IM);
  MMediaConfigMessage* stun = envelope.mutable_mgetmediaconfigmsg()->add_mmediaconfigmsglist();
  stun->set_emediatype(EMEDIATYPE_STUN);
  stun->add_mipaddrmsglist()->set_nport(coturn.Port());
  // Serialized protobuf may contain zero bytes, so the length is passed along with the pointer.
  const std::string bytes = envelope.SerializeAsString();
  ParamXml media;
  media.AddQuarvMessage(bytes.data(), static_cast<int>(bytes.size()));
  // This is posted with pool 0 and the question with the NAT pool, so either may be handled first.
  // A question that comes early is kept until the configuration arrives.
  bus.Post(msg::kRecvQuarvMessage, media.ToString(), false, 0);
  ParamXml ask;
  ask.AddInt(EMEDIATYPE_VIDEO);
  bus.Post(msg::kGetNatAddr, ask.ToString(), true, hubrix::pool::kNat);

  {
    std::unique_lock lock(video.mutex);
    // The predicate is checked before sleeping, so an answer that came earlier is not missed. The
    // lock stays held for the reads below.
    ASSERT_TRUE(video.changed.wait_for(lock, kAnswerLimit, [&] { return !video.line.empty(); }));
    // No NAT on loopback: what the server saw is the query's own end.
    const std::size_t space = video.line.find(' ');
    EXPECT_EQ(video.line.substr(0, space), video.line.substr(space + 1));
    EXPECT_EQ(video.line.rfind("127.0.0.1:", 0), 0u) << video.line;
  }
  // config and video are destroyed before bus, which was given pointers to them, so it is shut
  // down while they still exist.
  bus.UninitModules();
  bus.Uninit();
}

}  // namespace
}  // namespace duplet::test
