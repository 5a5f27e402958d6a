// The send path from the transport to the sockets: the video packet header
// as golden bytes, each connection's own sequence byte, and the flow control
// of each connection against listeners of the test on loopback (the
// connections opened through the module's media controller): on TCP one
// packet in flight, on UDX as much as the connection takes up to its send
// limit, and a viewer that stops reading kept to a bounded queue while the
// others get every packet.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FakeCore.h"
#include "LoadedBus.h"
#include "Optrel.h"
#include "OptrelTestLog.h"
#include "TestMedia.h"
#include "TestSupport.h"
#include "VideoNetSupport.h"
#include "netio/Frame.h"

namespace sendflowtest {

using optrel::ManualReportClock;
using optrel::VideoPacelo;
using optrel::test::FrameListener;
using optrel::test::HeaderOf;
using optrel::test::PacketLength;
using optrel::test::TestPacket;

const std::string kDevice = "1001:A";
// A capture channel of the test's own: the send path reads only its device.
constexpr int kChannel = 77;

std::string Hex(const void* data, std::size_t length) {
  static const char* const kDigits = "0123456789abcdef";
  std::string text;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < length; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

TEST(OptrelVideoHeader, IsWrittenFieldByFieldLittleEndian) {
  struct Case {
    const char* what;
    bool dr, sync, preroll, discontinuity;
    std::string typ;    // a sync point is a frame of type 0
    std::string flags;  // bytes 9 to 12: dis, syn, pre, dr
  };
  const Case cases[] = {
      // dr crosses inverted: the raw answer of IsDr, 0 when the flag is set.
      {"dr set, a discontinuity", true, false, true, true, "01", "01000100"},
      {"dr clear, a sync point", false, true, false, false, "00", "00010001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* sample = new LumoMediaSample(4);
    std::uint8_t* data = nullptr;
    sample->GetPointer(&data);
    std::memcpy(data, "ABCD", 4);
    sample->SetActualDataLength(4);
    REFERENCE_TIME start = 0x1122334455667788;
    REFERENCE_TIME stop = 0x1122334455667799;
    sample->SetTime(&start, &stop);
    std::int64_t mediaStart = 1000;
    std::int64_t mediaStop = 1001;
    sample->SetMediaTime(&mediaStart, &mediaStop);
    sample->SetFrameType(1);
    sample->SetGop(0x0102);
    sample->SetPs(0x0304);
    sample->SetPn(0x0506);
    sample->SetSiz(0x0708090A);
    sample->SetFir(0x1FF);
    sample->SetDr(c.dr);
    sample->SetSyncPoint(c.sync);
    sample->SetPreroll(c.preroll);
    sample->SetDiscontinuity(c.discontinuity);
    VideoPacket* packet = optrel::BuildVideoPacket(*sample, LumoFormatWord(640, 480, kLumoCodecH264));
    sample->Release();
    ASSERT_NE(packet, nullptr);
    const std::string golden = "04000000"  // dl
                               + c.typ +
                               "0201"  // gop
                               "00"    // seq
                               "ff"    // fir, its low byte
                               + c.flags +
                               "0403"              // ps
                               "0605"              // pn
                               "0a090807"          // siz
                               "05e00128"          // fmt: 640 << 20 | 480 << 8 | 5
                               "8877665544332211"  // tstart
                               "9977665544332211"  // tend
                               "e803000000000000"  // mtstart
                               "e903000000000000"  // mtend
                               "41424344";         // the payload
    EXPECT_EQ(Hex(packet, static_cast<std::size_t>(PacketLength(packet))), golden);
    FreeVideoPacket(packet);
  }
}

// The module on the core's recording fake, whose write reports can be held
// in front of its own handling of them.
class HeldWritesOptrel : public COptrel {
 public:
  ~HeldWritesOptrel() override { Uninitialize(); }
  // Holding starts counting the reports from 1.
  void HoldWrites(bool hold) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_hold = hold;
      if (hold) m_held = m_passed = 0;
    }
    m_changed.notify_all();
  }
  // Waits until the count-th report since the hold began waits.
  bool WaitHeld(int count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, fundara_test::kPatience, [&] { return m_held >= count; });
  }
  // Waits until the count-th write report waits, then lets it pass.
  bool PassWrite(int count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_changed.wait_for(lock, fundara_test::kPatience, [&] { return m_held >= count; })) return false;
    ++m_passed;
    m_changed.notify_all();
    return true;
  }
  void vOnWriteDataOK(CMediaProxy* proxy, const char* data, int length) override {
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      if (m_hold) {
        const int mine = ++m_held;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_hold || m_passed >= mine; });
      }
    }
    COptrel::vOnWriteDataOK(proxy, data, length);
    ++m_reports;
  }
  // The write reports handled so far.
  int Reports() const { return m_reports.load(); }

 private:
  std::atomic<int> m_reports{0};
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_hold = false;
  int m_held = 0;
  int m_passed = 0;
};

class OptrelSendFlow : public optrel::test::LoggedSuite {
 protected:
  void SetUp() override {
    optrel->SetReportClockForTest(&clock);
    optrel->SetDocumentsFolderForTest(s_dir->File("documents"));
    ASSERT_TRUE(optrel->Initialize(&core));
    optrel->Captures().Add(kChannel, kDevice, 320, 240);
  }
  void TearDown() override {
    optrel->HoldWrites(false);
    optrel->Uninitialize();
  }

  // Opens a connection for media id kDevice + suffix and records it for the
  // device; false when it does not connect.
  bool Open(const std::string& suffix, int port, int type = IO_SERVICE_TCP) {
    const std::string mediaId = kDevice + suffix;
    const int reports = optrel->Reports();
    if (!optrel->createMediaChannelLocked(mediaId, "127.0.0.1", port, false, true, type)) return false;
    optrel->Connections().AddMediaID(kDevice, mediaId);
    // Its connect data went out first and were reported written.
    return fundara_test::Eventually([&] { return Connected(mediaId) && optrel->Reports() > reports; });
  }
  bool Connected(const std::string& mediaId) {
    CMediaProxy* proxy = nullptr;
    std::unique_ptr<CMutexProxy> hold(optrel->LockMediaProxy(mediaId, proxy));
    return proxy && proxy->IsConnected();
  }
  VideoPacelo::Counters Counters(const std::string& suffix) {
    return optrel->PaceloCounters(kDevice + suffix).value_or(VideoPacelo::Counters{});
  }
  void Send(VideoPacket* packet) {
    optrel->SendToConnections(kChannel, *packet, PacketLength(packet));
    FreeVideoPacket(packet);
  }

  ManualReportClock clock;
  fundara_test::FakeCore core;
  std::unique_ptr<HeldWritesOptrel> optrel = std::make_unique<HeldWritesOptrel>();
};

TEST_F(OptrelSendFlow, EachConnectedConnectionCarriesItsOwnSequence) {
  FrameListener first, second, third;
  ASSERT_TRUE(Open("#1", first.Port()));
  // Two packets of 1000 payload bytes to the first connection alone.
  for (std::uint16_t frame = 0; frame < 2; ++frame) Send(TestPacket(1000, frame));
  ASSERT_TRUE(first.WaitFrames(2));
  ASSERT_TRUE(Open("#2", second.Port()));
  ASSERT_TRUE(Open("#3", third.Port()));
  // A fourth that never connects: its tunnel's HTTP proxy never answers.
  optrel::test::StalledPeer silentProxy;
  optrel->OnUseProxy(1, "127.0.0.1", silentProxy.Port(), "", "", "");
  ASSERT_TRUE(optrel->createMediaChannelLocked(kDevice + "#4", "127.0.0.1", 9, false, true));
  optrel->OnUseProxy(0, "", 0, "", "", "");
  optrel->Connections().AddMediaID(kDevice, kDevice + "#4");
  ASSERT_FALSE(Connected(kDevice + "#4"));

  Send(TestPacket(1000, 2));
  ASSERT_TRUE(first.WaitFrames(3));
  ASSERT_TRUE(second.WaitFrames(1));
  ASSERT_TRUE(third.WaitFrames(1));
  for (FrameListener* listener : {&first, &second, &third}) {
    for (const std::string& frame : listener->Frames()) EXPECT_EQ(frame.size(), 1057u);
  }
  std::vector<int> sequences;
  for (const std::string& frame : first.Frames()) sequences.push_back(HeaderOf(frame).seq);
  EXPECT_EQ(sequences, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(HeaderOf(second.Frames()[0]).seq, 1);
  EXPECT_EQ(HeaderOf(third.Frames()[0]).seq, 1);
  EXPECT_EQ(Counters("#4").sequence, 0u) << "an unconnected connection's sequence stays";
  EXPECT_EQ(Counters("#4").sent, 0);

  // After 256 packets the first connection's sequence byte is back where it
  // began. Small packets of one GOP: far below what Pacelo would drop.
  for (std::uint16_t frame = 3; frame < 257; ++frame) Send(TestPacket(1, frame));
  ASSERT_TRUE(first.WaitFrames(257));
  const std::vector<std::string> frames = first.Frames();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(HeaderOf(frames[i]).seq, (i + 1) % 256);
    EXPECT_EQ(static_cast<std::size_t>(HeaderOf(frames[i]).gop), i) << "in the order sent";
  }
  EXPECT_EQ(HeaderOf(frames[256]).seq, HeaderOf(frames[0]).seq);
}

// Three packets queued at once while the connection's write reports are
// held: TCP hands over the next one only after the last one's report, UDX
// all three at once; UDX stops taking more once the connection holds its
// send limit waiting to be written.
TEST_F(OptrelSendFlow, TcpWaitsForEachWriteUdxForRoomInTheConnection) {
  struct Case {
    const char* what;
    int type;
    // Handed to the connection before the first report, and once each
    // report was handled.
    std::int64_t sentBefore;
    std::vector<std::int64_t> sentAfter;
  };
  const Case cases[] = {
      {"TCP: one packet at a time", IO_SERVICE_TCP, 1, {2, 3, 3}},
      {"UDX: as the connection can take them", IO_SERVICE_UDX, 3, {3, 3, 3}},
  };
  int suffix = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameListener listener;
    const std::string id = "#" + std::to_string(++suffix);
    ASSERT_TRUE(Open(id, listener.Port(), c.type));
    optrel->HoldWrites(true);
    for (std::uint16_t frame = 0; frame < 3; ++frame) Send(TestPacket(100, frame));
    ASSERT_TRUE(optrel->WaitHeld(1));
    EXPECT_EQ(Counters(id).sent, c.sentBefore);
    for (int report = 1; report <= 3; ++report) {
      ASSERT_TRUE(optrel->PassWrite(report));
      ASSERT_TRUE(fundara_test::Eventually([&] { return Counters(id).writes >= report; }));
      EXPECT_EQ(Counters(id).sent, c.sentAfter[static_cast<std::size_t>(report) - 1]);
    }
    optrel->HoldWrites(false);
    ASSERT_TRUE(listener.WaitFrames(3));
    optrel->Connections().RemoveMediaID(kDevice, kDevice + id);
    optrel->closeMediaChannel(kDevice + id);
  }
}

// Another sender's frame on the connection (a mixer message, 123) is
// reported written in its turn; its report lets no packet go early.
TEST_F(OptrelSendFlow, OnlyThePacketsOwnWriteReportsPaceTheConnection) {
  FrameListener listener;
  ASSERT_TRUE(Open("#1", listener.Port()));
  optrel->HoldWrites(true);
  for (std::uint16_t frame = 0; frame < 3; ++frame) Send(TestPacket(100, frame));
  ASSERT_TRUE(optrel->WaitHeld(1));
  const std::string mixer = "mixer message";
  optrel->SendVideoMixerCtrlMsg((kDevice + "#1").c_str(),
                                hubrix::Bytes{reinterpret_cast<const std::uint8_t*>(mixer.data()),
                                              static_cast<std::int32_t>(mixer.size())});
  // Reports: the first packet's, the mixer message's, the second packet's.
  const std::int64_t sentAfter[] = {2, 2, 3};
  for (int report = 1; report <= 3; ++report) {
    ASSERT_TRUE(optrel->PassWrite(report));
    ASSERT_TRUE(fundara_test::Eventually([&] { return optrel->Reports() >= report + 1; }));
    EXPECT_EQ(Counters("#1").sent, sentAfter[report - 1]) << report;
  }
  optrel->HoldWrites(false);
  ASSERT_TRUE(listener.WaitFrames(4));
}

TEST_F(OptrelSendFlow, UdxHoldsAtMostItsSendLimitWaiting) {
  FrameListener listener;
  ASSERT_TRUE(Open("#1", listener.Port(), IO_SERVICE_UDX));
  // The first packet's write report waits in front of the module, and with
  // it the connection's writing: whatever is sent after it waits in the
  // connection.
  optrel->HoldWrites(true);
  constexpr int kPayload = 1000;
  Send(TestPacket(kPayload, 0));
  ASSERT_TRUE(optrel->WaitHeld(1));
  // What the connection counts as waiting: each frame with its head.
  const int frame = kVideoPacketHeaderSize + kPayload + static_cast<int>(netio::kFrameHeaderSize);
  const int packets = 2 * VideoPacelo::kSendLimit / frame;
  for (int i = 1; i < packets; ++i) Send(TestPacket(kPayload, static_cast<std::uint16_t>(i % 30)));
  const VideoPacelo::Counters counters = Counters("#1");
  const std::int64_t waiting = (counters.sent - 1) * frame;
  EXPECT_GE(waiting, VideoPacelo::kSendLimit);
  EXPECT_LT(waiting, VideoPacelo::kSendLimit + frame) << counters.sent << " packets went out";
  optrel->HoldWrites(false);
  ASSERT_TRUE(listener.WaitFrames(counters.sent));
}

// Two viewers read everything, a third stops reading: packets go out in
// GOPs of ten, each GOP once both readers have the previous one.
TEST_F(OptrelSendFlow, AViewerThatStopsReadingStaysBoundedWhileTheOthersGetEveryPacket) {
  FrameListener first, second;
  optrel::test::StalledPeer stalled;
  ASSERT_TRUE(Open("#1", first.Port()));
  ASSERT_TRUE(Open("#2", second.Port()));
  ASSERT_TRUE(Open("#3", stalled.Port()));
  constexpr int kPerGop = 10;
  // Pacelo keeps at most this many GOPs queued (the newest one besides).
  constexpr int kMostGops = 11;
  // A stalled connection is one whose queue took this many more packets
  // than the connection did; a link that never stalls fails the test here.
  constexpr std::int64_t kStalledBy = 3 * kMostGops * kPerGop;
  constexpr int kMaxGops = 20000;
  std::int64_t pushed = 0;
  int gops = 0;
  while (pushed - Counters("#3").sent < kStalledBy && gops < kMaxGops) {
    for (std::uint16_t frame = 0; frame < kPerGop; ++frame) Send(TestPacket(1000, frame));
    pushed += kPerGop;
    ++gops;
    ASSERT_TRUE(first.WaitFrames(pushed));
    ASSERT_TRUE(second.WaitFrames(pushed));
  }
  ASSERT_LT(gops, kMaxGops) << "the stalled viewer never stalled";
  const auto [queued, bytes] = optrel->DrainPaceloForTest(kDevice + "#3");
  EXPECT_LE(queued, kMostGops * kPerGop) << bytes << " bytes";
  for (FrameListener* reader : {&first, &second}) {
    const std::vector<std::string> frames = reader->Frames();
    ASSERT_EQ(static_cast<std::int64_t>(frames.size()), pushed);
    for (std::size_t i = 0; i < frames.size(); ++i)
      ASSERT_EQ(HeaderOf(frames[i]).seq, (i + 1) % 256) << "packet " << i;
  }
}

}  // namespace sendflowtest
