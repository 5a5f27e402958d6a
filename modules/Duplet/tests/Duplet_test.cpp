/*
 * Runs CDuplet on a real bus and checks which questions become STUN queries and which answers are
 * passed on. A test posts a question and a media configuration, the module queries the server at
 * the configured port, and each Asker records the result that reaches its filter in the shared
 * Answers. The server is either real coturn or a UdpSocket whose replies the test writes by hand.
 * Handlers run on pool threads, so tests use Drain to order steps across pools and WaitAnswers to
 * wait for results.
 */
#include "Duplet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DupletTestSupport.h"
#include "HubrixImpl.h"
#include "PoolDrain.h"
#include "StunUtil.h"
#include "hubrix/MessageIds.h"
#include "message.pb.h"
#include "util/ParamXml.h"

namespace duplet::test {
namespace {

namespace msg = hubrix::msg;

// The answers of the configuration module, by key.
struct ConfigStandIn {
  // Keyed "key@attribute". A null attribute and an empty one both give a bare "@" at the end, as
  // in "Proxy/http/ip@".
  std::map<std::string, std::string> values;
  int GetProperty(const char* key, const char* attribute, hubrix::Bytes buffer) {
    if (key == nullptr || buffer.data == nullptr || buffer.size <= 0) return 0;
    auto* out = const_cast<std::uint8_t*>(buffer.data);
    std::memset(out, 0, static_cast<std::size_t>(buffer.size));
    auto it = values.find(std::string(key) + "@" + (attribute ? attribute : ""));
    if (it == values.end()) return 0;
    // Leaves at least one byte of the zeroed buffer untouched, so the text is terminated even when
    // it is cut: a buffer of 8 takes 7 characters.
    const std::size_t n = std::min(it->second.size(), static_cast<std::size_t>(buffer.size - 1));
    std::memcpy(out, it->second.data(), n);
    return static_cast<int>(n);
  }
};

// One asking module's 192 handler.
struct Answers {
  // Guards both vectors. They grow together under one lock, so threads[i] is the thread that
  // delivered lines[i].
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> lines;  // "<filter> ip port localIp localPort"
  std::vector<std::thread::id> threads;
};

// The message's arguments don't carry the filter, so each handler object remembers the one it was
// registered with. The answers are shared and not owned.
struct Asker {
  Answers* answers;
  int filter;
  int OnGetAddress(const char* ip, std::int32_t port, const char* localIp, std::int32_t localPort) {
    std::lock_guard lock(answers->mutex);
    answers->lines.push_back(std::to_string(filter) + " " + ip + " " + std::to_string(port) + " " + localIp +
                             " " + std::to_string(localPort));
    answers->threads.push_back(std::this_thread::get_id());
    answers->changed.notify_all();
    return 0;
  }
};

// SetUp prepares the bus, the configuration and the askers but not the module. A test can thus
// change settings or create pools first and then call Start.
class DupletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_bus.CreateThreadPool(hubrix::pool::kCore, 1));
    ASSERT_TRUE(m_bus.CreateThreadPool(hubrix::pool::kGui, 1));
    m_config.values["C2SProxy/ipv4@value"] = "127.0.0.1";
    m_bus.Register(msg::kGetProperty, hubrix::MakeHandler<&ConfigStandIn::GetProperty>(), &m_config,
                   "Test::GetProperty", hubrix::pool::kCore);
    // The tests expect filter 1 for video, 2 for audio and 3 for file. The bus is handed the raw
    // address of each Asker, and unique_ptr keeps it fixed while the vector grows.
    for (int filter : {1, 2, 3}) m_askers.push_back(std::make_unique<Asker>(Asker{&m_answers, filter}));
    for (auto& asker : m_askers) {
      m_bus.RegisterFiltered(msg::kNatAddrResult, asker->filter, hubrix::MakeHandler<&Asker::OnGetAddress>(),
                             asker.get(), "Test::OnGetAddress", hubrix::pool::kCore);
    }
  }

  // Configuration values the module should see at start must be set before this call.
  void Start() {
    m_duplet = std::make_unique<CDuplet>();
    ASSERT_TRUE(m_duplet->Initialize(&m_bus));
  }

  // The module is uninitialized while the bus still runs, then the bus is shut down, and only then
  // is the module object destroyed. m_duplet is null when a test was skipped or failed before
  // Start.
  void TearDown() override {
    if (m_duplet) {
      m_duplet->Uninitialize();
      // Shut-down waits for every query's connection to end.
      EXPECT_EQ(m_duplet->LiveQueries(), 0);
    }
    m_bus.Uninit();
    m_duplet.reset();
  }

  void Ask(int mediaType) {
    ParamXml params;
    params.AddInt(mediaType);
    m_bus.Post(msg::kGetNatAddr, params.ToString(), true, hubrix::pool::kNat);
  }

  // The server's media configuration, with the STUN entry at this port.
  void MediaConfig(int stunPort) {
    QuarvMessage envelope;
    envelope.set_etype(EMESSAGETYPE_GETMEDIACONFIG);
    envelope.set_ebusinesstype(BT_IM);
    MGetMediaConfigMessage* config = envelope.mutable_mgetmediaconfigmsg();
    MMediaConfigMessage* other = config->add_mmediaconfigmsglist();
    // A decoy in front of the STUN entry: a module that took the first entry instead of matching
    // the media type would query port 1.
    other->set_emediatype(EMEDIATYPE_AUDIO);
    other->add_mipaddrmsglist()->set_nport(1);
    MMediaConfigMessage* stun = config->add_mmediaconfigmsglist();
    stun->set_emediatype(EMEDIATYPE_STUN);
    MIpAddrMessage* address = stun->add_mipaddrmsglist();
    address->set_nport(stunPort);
    address->set_eiptype(EIPTYPE_UDP);
    const std::string bytes = envelope.SerializeAsString();
    ParamXml params;
    params.AddQuarvMessage(bytes.data(), static_cast<int>(bytes.size()));
    m_bus.Post(msg::kRecvQuarvMessage, params.ToString(), false, 0);
  }

  void Disconnect() { m_bus.Post(msg::kOnImDisconnected, "", false, 0); }

  // Every handler queued on the pool so far has run; returns its thread.
  std::thread::id Drain(int pool) { return testbus::Drain(m_bus, pool); }

  // True once at least count answers are there, not exactly count. To show that no further answer
  // comes, tests ask for one more with kQuiet and expect false.
  bool WaitAnswers(std::size_t count, std::chrono::milliseconds limit = kAnswerLimit) {
    std::unique_lock lock(m_answers.mutex);
    return m_answers.changed.wait_for(lock, limit, [&] { return m_answers.lines.size() >= count; });
  }
  // Returns a copy, so the caller can read it without the lock while handlers go on adding.
  std::vector<std::string> Lines() {
    std::lock_guard lock(m_answers.mutex);
    return m_answers.lines;
  }
  std::vector<std::thread::id> Threads() {
    std::lock_guard lock(m_answers.mutex);
    return m_answers.threads;
  }

  hubrix::HubrixImpl m_bus;
  ConfigStandIn m_config;
  Answers m_answers;
  std::vector<std::unique_ptr<Asker>> m_askers;
  std::unique_ptr<CDuplet> m_duplet;
};

TEST_F(DupletTest, RealStunServerGivesOneAnswerPerMediaTypeAndSession) {
  if (!Coturn::Available()) GTEST_SKIP() << "coturn is not installed";
  Coturn coturn;
  ASSERT_TRUE(coturn.Ready());
  Start();

  // Asked before the media configuration: kept until it comes.
  Ask(EMEDIATYPE_AUDIO);
  // Makes sure the question was handled before the configuration is sent; otherwise this could
  // test the ordinary order instead.
  Drain(hubrix::pool::kNat);
  EXPECT_FALSE(WaitAnswers(1, kQuiet));
  MediaConfig(coturn.Port());
  ASSERT_TRUE(WaitAnswers(1));
  EXPECT_EQ(m_duplet->StunIP(), "127.0.0.1");
  EXPECT_EQ(m_duplet->StunPort(), coturn.Port());

  // Loopback has no NAT: the server saw the query's own address and port.
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  char ip[64], localIp[64];
  int filter = 0, port = 0, localPort = 0;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d %63s %d %63s %d", &filter, ip, &port, localIp, &localPort), 5);
  EXPECT_EQ(filter, EMEDIATYPE_AUDIO);
  EXPECT_STREQ(ip, "127.0.0.1");
  EXPECT_STREQ(localIp, "127.0.0.1");
  EXPECT_GT(port, 0);
  EXPECT_EQ(port, localPort);
  // Forced onto the NAT pool, whatever pool the asker registered with.
  EXPECT_EQ(Threads()[0], Drain(hubrix::pool::kNat));

  // Once per media type and session: a second question is not asked again.
  Ask(EMEDIATYPE_AUDIO);
  EXPECT_FALSE(WaitAnswers(2, kQuiet));
  // Another media type is, and only its own asker hears the answer.
  Ask(EMEDIATYPE_VIDEO);
  ASSERT_TRUE(WaitAnswers(2));
  EXPECT_EQ(Lines()[1].rfind("1 127.0.0.1 ", 0), 0u) << Lines()[1];

  // A new session asks again for every media type that asked before.
  Disconnect();
  // The question goes to another pool. If it overtook the disconnect, it would count as a repeat
  // in the old session and be dropped.
  Drain(hubrix::pool::kCore);
  Ask(EMEDIATYPE_AUDIO);  // flag cleared, server known: asked at once
  ASSERT_TRUE(WaitAnswers(3));
  // Audio has already asked in this session, so the configuration triggers only video. That makes
  // the fourth answer video's and the whole sequence 2, 1, 2, 1.
  MediaConfig(coturn.Port());
  ASSERT_TRUE(WaitAnswers(4));
  EXPECT_FALSE(WaitAnswers(5, kQuiet));
  lines = Lines();
  std::vector<int> filters;
  // atoi stops at the first space, which leaves just the filter.
  for (const std::string& line : lines) filters.push_back(std::atoi(line.c_str()));
  EXPECT_EQ(filters, (std::vector<int>{2, 1, 2, 1}));
}

// Sends three bad datagrams ahead of the good one, each with its own address and port, so a
// wrongly accepted one shows in the recorded line.
TEST_F(DupletTest, OnlyTheServersAnswerWithTheWholeTransactionIdIsTaken) {
  UdpSocket server;
  UdpSocket spoofer;
  Start();
  MediaConfig(server.Port());
  // The server is known before the question is handled, so the query goes out at once.
  Drain(hubrix::pool::kCore);
  Ask(EMEDIATYPE_FILE);

  int clientPort = 0;
  const std::optional<Bytes> request = server.Receive(kAnswerLimit, &clientPort);
  ASSERT_TRUE(request);
  StunMsg parsed;
  ASSERT_TRUE(ParseStunMessage(request->data(), request->size(), parsed).ok());
  EXPECT_EQ(request->size(), kStunHeaderSize);
  EXPECT_EQ(parsed.msgHdr.msgType, kStunBindingRequest);
  // The cookie starts with 0x21, so a first byte of 1 keeps the id from being read as one.
  EXPECT_EQ(parsed.msgHdr.id[0], 1);
  const auto id = parsed.msgHdr.id;

  // The right id from another port: the connected socket never takes it.
  spoofer.SendTo(clientPort, BindingResponse(id, "10.0.0.1", 1111));
  // From the server, but one byte of the id is off (the first byte still 1).
  auto wrong = id;
  // Flips a single bit in the last byte, which a comparison of only part of the id would miss.
  wrong[15] ^= 0x01;
  server.SendTo(clientPort, BindingResponse(wrong, "10.0.0.2", 2222));
  // Damaged: cut in the middle of its attribute.
  Bytes damaged = BindingResponse(id, "10.0.0.3", 3333);
  // The 32-byte answer becomes 30 while its header still announces 12 attribute bytes. 12 + 20 is
  // not 30, so the parser reports LengthMismatch.
  damaged.resize(damaged.size() - 2);
  server.SendTo(clientPort, damaged);
  // The real answer, behind all of them.
  server.SendTo(clientPort, BindingResponse(id, "198.51.100.9", 40000));

  ASSERT_TRUE(WaitAnswers(1));
  EXPECT_FALSE(WaitAnswers(2, kQuiet));
  EXPECT_EQ(Lines(),
            std::vector<std::string>{"3 198.51.100.9 40000 127.0.0.1 " + std::to_string(clientPort)});

  // Each query has its own random id.
  Disconnect();
  Drain(hubrix::pool::kCore);
  Ask(EMEDIATYPE_FILE);
  const std::optional<Bytes> second = server.Receive(kAnswerLimit);
  ASSERT_TRUE(second);
  ASSERT_EQ(second->size(), kStunHeaderSize);
  // Skips the two bytes of type and two of length to reach the id. The size check above ensures
  // that 16 bytes follow. Only the first byte is the same in both.
  EXPECT_FALSE(std::equal(id.begin(), id.end(), second->begin() + 4));
}

// Leaves the first query hanging, then shows that a new session sends a fresh one that can be
// answered.
TEST_F(DupletTest, AnUnansweredQueryPostsNothingAndGivesWayInTheNextSession) {
  UdpSocket server;
  Start();
  MediaConfig(server.Port());
  Drain(hubrix::pool::kCore);
  Ask(EMEDIATYPE_AUDIO);
  ASSERT_TRUE(server.Receive(kAnswerLimit));  // never answered

  Disconnect();
  // No new question is posted: audio asked in the previous session, and the configuration alone
  // makes the module query again.
  MediaConfig(server.Port());
  int clientPort = 0;
  const std::optional<Bytes> request = server.Receive(kAnswerLimit, &clientPort);
  ASSERT_TRUE(request);
  StunMsg parsed;
  ASSERT_TRUE(ParseStunMessage(request->data(), request->size(), parsed).ok());
  server.SendTo(clientPort, BindingResponse(parsed.msgHdr.id, "192.0.2.7", 5000));
  ASSERT_TRUE(WaitAnswers(1));
  EXPECT_FALSE(WaitAnswers(2, kQuiet));
  EXPECT_EQ(Lines()[0].rfind("2 192.0.2.7 5000 127.0.0.1 ", 0), 0u) << Lines()[0];
}

TEST_F(DupletTest, AnAnswerWithoutMappedAddressReportsZeros) {
  UdpSocket server;
  Start();
  MediaConfig(server.Port());
  Ask(EMEDIATYPE_VIDEO);
  int clientPort = 0;
  const std::optional<Bytes> request = server.Receive(kAnswerLimit, &clientPort);
  ASSERT_TRUE(request);
  StunMsg error;
  // Parsing the request into the record that becomes the reply carries over its transaction id.
  ASSERT_TRUE(ParseStunMessage(request->data(), request->size(), error).ok());
  error.msgHdr.msgType = kStunBindingErrorResponse;
  error.hasErrorCode = true;
  error.errorCode.errorClass = 5;
  server.SendTo(clientPort, Encode(error));
  ASSERT_TRUE(WaitAnswers(1));
  EXPECT_EQ(Lines(), std::vector<std::string>{"1 0.0.0.0 0 127.0.0.1 " + std::to_string(clientPort)});
}

// The proxy values are set before Start, and the server socket is where a query would arrive if
// one were sent.
TEST_F(DupletTest, WithAnHttpProxyConfiguredNothingIsAsked) {
  m_config.values["Proxy/http/ip@"] = "127.0.0.1";
  m_config.values["Proxy/http/port@"] = "3128";
  UdpSocket server;
  Start();
  EXPECT_TRUE(m_duplet->IsProxyOn());
  MediaConfig(server.Port());
  Ask(EMEDIATYPE_VIDEO);
  // The question has been handled by now, so the quiet period below measures a missing query and
  // not a slow pool.
  Drain(hubrix::pool::kNat);
  EXPECT_FALSE(server.Receive(kQuiet));
  EXPECT_TRUE(Lines().empty());
}

TEST_F(DupletTest, PoolElevenTakenAlreadyChangesNothing) {
  // Takes the pool before the module starts. The module must still initialize, and its answer must
  // arrive on this pool.
  ASSERT_TRUE(m_bus.CreateThreadPool(hubrix::pool::kNat, 1));
  UdpSocket server;
  Start();
  MediaConfig(server.Port());
  Ask(EMEDIATYPE_VIDEO);
  int clientPort = 0;
  const std::optional<Bytes> request = server.Receive(kAnswerLimit, &clientPort);
  ASSERT_TRUE(request);
  StunMsg parsed;
  ASSERT_TRUE(ParseStunMessage(request->data(), request->size(), parsed).ok());
  server.SendTo(clientPort, BindingResponse(parsed.msgHdr.id, "192.0.2.8", 6000));
  ASSERT_TRUE(WaitAnswers(1));
  // The pool has one thread, so comparing thread ids is enough to tell that the answer ran there.
  EXPECT_EQ(Threads()[0], Drain(hubrix::pool::kNat));
}

TEST(DupletIds, TransactionIdsAreRandomButNeverTheCookie) {
  const auto a = NewTransactionId();
  const auto b = NewTransactionId();
  // Both results can be empty, so they are checked before being dereferenced.
  ASSERT_TRUE(a && b);
  // The cookie's first byte is 0x21, so an id that starts with 1 cannot match it whatever the
  // other bytes are.
  EXPECT_EQ((*a)[0], 1);
  EXPECT_NE(*a, *b);
}

}  // namespace
}  // namespace duplet::test
