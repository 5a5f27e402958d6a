#include "VideoFlow.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SendRateCalc.h"
#include "VideoFlowBuf.h"

namespace {

using pacelo::CGop;
using pacelo::CSendRateCalc;
using pacelo::VideoFlowBuf;

VideoPacket* MakePacket(std::uint8_t typ, std::uint16_t frame, std::uint16_t ps, std::int32_t dl,
                        std::int32_t tag = 0) {
  VideoPacket* packet = AllocVideoPacket(dl);
  packet->typ = typ;
  packet->gop = frame;
  packet->ps = ps;
  packet->siz = tag;
  return packet;
}

// A queue and an estimator driven by a hand-set clock.
struct Harness {
  VideoFlowBuf buf;
  CSendRateCalc rate;
  std::uint32_t now = 1000;

  // Pushes and frees what the queue refuses, as the video module does.
  bool Push(std::uint8_t typ, std::uint16_t frame, std::uint16_t ps, std::int32_t dl, std::int32_t tag = 0) {
    VideoPacket* packet = MakePacket(typ, frame, ps, dl, tag);
    const bool accepted = buf.Push(packet);
    if (!accepted) FreeVideoPacket(packet);
    return accepted;
  }
  // Pops one packet and gives its (tag, frame, ps); false when none.
  bool Pop(std::int32_t* tag = nullptr, std::uint16_t* frame = nullptr) {
    VideoPacket* packet = buf.Pop();
    if (packet == nullptr) return false;
    if (tag != nullptr) *tag = packet->siz;
    if (frame != nullptr) *frame = packet->gop;
    FreeVideoPacket(packet);
    return true;
  }
  // One sample 100 ms after the previous one.
  void Sample() {
    now += VideoFlowBuf::kSampleIntervalMs;
    buf.OnSendStart(now);
  }
  const CGop& Newest() const { return buf.GopsUnlocked().back(); }
};

// 1193 payload bytes make a packet of exactly 1250 queued bytes.
constexpr std::int32_t kDl1250 = 1250 - kVideoPacketHeaderSize;

// Pushes `count` one-packet frames of 1250 bytes, numbering on from *nextFrame
// and starting a new GOP whenever the number reaches gopLength.
void PushFrames(Harness& h, int count, int* nextFrame, int gopLength) {
  for (int i = 0; i < count; ++i) {
    if (*nextFrame == gopLength) *nextFrame = 0;
    const auto frame = static_cast<std::uint16_t>(*nextFrame);
    ASSERT_TRUE(h.Push(frame == 0 ? 0 : 1, frame, 0, kDl1250));
    ++*nextFrame;
  }
}

struct FlowCase {
  const char* name;
  std::function<void(Harness&)> run;
};

const FlowCase kFlowCases[] = {
    {"twelve GOPs without popping keep ten, the two oldest freed",
     [](Harness& h) {
       // Three frames of two packets: 6 x (57 + 100) bytes per GOP.
       constexpr int kGopBytes = 6 * (kVideoPacketHeaderSize + 100);
       for (int gop = 0; gop < 12; ++gop) {
         for (std::uint16_t frame = 0; frame < 3; ++frame) {
           for (std::uint16_t ps = 0; ps < 2; ++ps)
             ASSERT_TRUE(h.Push(frame == 0 ? 0 : 1, frame, ps, 100, gop));
         }
       }
       EXPECT_EQ(h.buf.GopCount(), 10u);
       EXPECT_EQ(h.buf.BufLen(), 10 * kGopBytes);
       std::int32_t tag = -1;
       ASSERT_TRUE(h.Pop(&tag));
       EXPECT_EQ(tag, 2) << "GOPs 0 and 1 are gone unsent";
     }},
    {"frame type 3 is refused, 0, 1 and 2 are taken",
     [](Harness& h) {
       EXPECT_TRUE(h.Push(0, 0, 0, 10));
       EXPECT_TRUE(h.Push(1, 1, 0, 10));
       EXPECT_TRUE(h.Push(2, 2, 0, 10));
       EXPECT_FALSE(h.Push(3, 3, 0, 10));
       EXPECT_EQ(h.buf.BufLen(), 3 * (kVideoPacketHeaderSize + 10));
     }},
    {"the same ps twice in one frame: the second is refused",
     [](Harness& h) {
       EXPECT_TRUE(h.Push(0, 0, 0, 10));
       EXPECT_TRUE(h.Push(1, 1, 4, 10));
       EXPECT_FALSE(h.Push(1, 1, 4, 20));
       EXPECT_TRUE(h.Push(1, 1, 5, 10));
       EXPECT_EQ(h.buf.BufLen(), 3 * (kVideoPacketHeaderSize + 10));
     }},
    {"packets leave by frame number, type 2 first on a tie, then by ps",
     [](Harness& h) {
       h.Push(0, 0, 1, 10);
       h.Push(0, 0, 0, 10);  // the GOP starts only with frame 0, ps 0
       h.Push(1, 1, 0, 10);
       h.Push(2, 1, 0, 10);
       h.Push(2, 0, 3, 10);
       std::vector<std::pair<int, int>> order;  // (frame, typ class)
       for (VideoPacket* p = h.buf.Pop(); p != nullptr; p = h.buf.Pop()) {
         order.emplace_back(int{p->gop}, int{p->typ});
         FreeVideoPacket(p);
       }
       // The first packet (frame 0, ps 1) went to a GOP of its own, ahead of the new one.
       EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0, 0}, {0, 2}, {0, 0}, {1, 2}, {1, 1}}));
       EXPECT_TRUE(h.buf.IsEmpty());
     }},
    {"a level-2 drop stops at the partly sent frame and refuses late packets",
     [](Harness& h) {
       for (std::uint16_t frame = 0; frame < 10; ++frame) {
         for (std::uint16_t ps = 0; ps < 2; ++ps) ASSERT_TRUE(h.Push(frame == 0 ? 0 : 1, frame, ps, 100));
       }
       for (int i = 0; i < 5; ++i) ASSERT_TRUE(h.Pop());  // frames 0 and 1, half of frame 2
       auto& gop = const_cast<CGop&>(h.Newest());
       for (const int level : {4, 3, 1}) EXPECT_EQ(gop.Drop(level, 1 << 30), 0);
       const int before = gop.Size();
       const int dropped = gop.Drop(CGop::kDropTail, 1 << 30);
       EXPECT_EQ(dropped, 7 * 2 * (kVideoPacketHeaderSize + 100)) << "frames 9 down to 3";
       EXPECT_EQ(gop.Size(), before - dropped);
       EXPECT_EQ(gop.KeepFloor(), 2u);
       EXPECT_EQ(gop.FirstLimit(), 3u);
       EXPECT_EQ(gop.SecondLimit(), 2u);
       EXPECT_EQ(gop.FirstFrames().rbegin()->first, 2u);
       EXPECT_FALSE(h.Push(1, 5, 2, 100)) << "a dropped frame";
       EXPECT_FALSE(h.Push(1, 11, 0, 100)) << "a newer frame";
       EXPECT_TRUE(h.Push(1, 2, 7, 100)) << "the partly sent frame still completes";
       EXPECT_FALSE(h.Push(2, 2, 0, 100));
       EXPECT_TRUE(h.Push(2, 1, 0, 100));
       // The floor holds: a second drop takes nothing more.
       EXPECT_EQ(gop.Drop(CGop::kDropTail, 1 << 30), 0);
       EXPECT_EQ(gop.Drop(5, 1 << 30), 0) << "unknown level";
     }},
    {"a queue growing by 100000 bytes over two GOPs drops the growth, leaving about 20480",
     [](Harness& h) {
       int frame = 0;
       h.buf.OnSendStart(h.now);  // first call: only the baseline
       for (int sample = 1; sample <= 8; ++sample) {
         PushFrames(h, 10, &frame, 40);
         h.Sample();
         if (sample < 8) {
           EXPECT_EQ(h.buf.BufLen(), sample * 12500) << "no drop before the 8th sample";
         }
       }
       // Target 100000 capped to 100000 - 20480 = 79520; whole frames of 1250
       // go until the sum reaches it: 64 frames, 39 from the first GOP (its
       // frame 0 stays) and 25 from the tail of the second.
       EXPECT_EQ(h.buf.BufLen(), 100000 - 64 * 1250);
       const auto& gops = h.buf.GopsUnlocked();
       ASSERT_EQ(gops.size(), 2u);
       EXPECT_EQ(gops.front().FirstFrames().size(), 1u);
       EXPECT_EQ(gops.back().FirstFrames().rbegin()->first, 14u);
     }},
    {"one GOP growing faster than half the queue drops half the window's growth",
     [](Harness& h) {
       int frame = 0;
       h.buf.OnSendStart(h.now);
       for (int sample = 1; sample <= 8; ++sample) {
         PushFrames(h, 10, &frame, 1000);
         h.Sample();
       }
       EXPECT_EQ(h.buf.BufLen(), 50000);
       EXPECT_EQ(h.Newest().FirstLimit(), 40u);
     }},
    {"a queue below 20480 bytes never drops",
     [](Harness& h) {
       int frame = 0;
       h.buf.OnSendStart(h.now);
       for (int sample = 1; sample <= 16; ++sample) {
         if (sample <= 8) PushFrames(h, 2, &frame, 1000);
         h.Sample();
       }
       EXPECT_EQ(h.buf.BufLen(), 16 * 1250);
     }},
    {"calls closer than 100 ms apart are not samples",
     [](Harness& h) {
       int frame = 0;
       h.buf.OnSendStart(h.now);
       for (int call = 1; call <= 16; ++call) {
         PushFrames(h, 10, &frame, 1000);
         h.now += 50;
         h.buf.OnSendStart(h.now);
         if (call < 16) {
           EXPECT_EQ(h.buf.BufLen(), call * 12500) << "only every second call samples";
         }
       }
       // The 8th sample: one GOP, half of the 200000-byte window growth goes.
       EXPECT_EQ(h.buf.BufLen(), 100000);
     }},
    {"completions 6 seconds apart restart the rate window",
     [](Harness& h) {
       h.rate.OnSendDone(1000, 1000);
       h.rate.OnSendDone(1000, 7000);
       EXPECT_EQ(h.rate.WindowBytes(), 1000);
       EXPECT_EQ(h.rate.WindowStart(), 7000u);
       EXPECT_FLOAT_EQ(h.rate.Average(), CSendRateCalc::kInitialRate);
     }},
    {"completions 1 second apart give a rate, floored at 8000 and raised by a tenth",
     [](Harness& h) {
       h.rate.OnSendDone(1000, 1000);
       h.rate.OnSendDone(1000, 2000);
       EXPECT_FLOAT_EQ(h.rate.LastRate(), 2000.0f);
       EXPECT_FLOAT_EQ(h.rate.Average(), 8800.0f);
       EXPECT_EQ(h.rate.WindowBytes(), 0);
     }},
    {"time with nothing to send is left out of the rate, later rates are averaged",
     [](Harness& h) {
       h.rate.OnSendDone(100000, 1000);
       h.rate.OnSendStart(1500);  // idle from 1000 to 1500
       h.rate.OnSendDone(100000, 2000);
       EXPECT_FLOAT_EQ(h.rate.LastRate(), 400000.0f);  // 200000 bytes in 500 busy ms
       EXPECT_FLOAT_EQ(h.rate.Average(), 440000.0f);
       h.rate.OnSendStart(2000);
       h.rate.OnSendDone(200000, 3000);
       EXPECT_FLOAT_EQ(h.rate.LastRate(), 200000.0f);
       EXPECT_FLOAT_EQ(h.rate.Average(), (400000.0f + 200000.0f) / 2.0f * 1.1f);
     }},
};

TEST(VideoFlowBuf, EdgeCases) {
  for (const FlowCase& c : kFlowCases) {
    SCOPED_TRACE(c.name);
    Harness harness;
    c.run(harness);
  }
}

TEST(VideoFlow, OwnsQueuedPacketsAndHandsPoppedOnesBack) {
  std::uint32_t now = 5000;
  VideoFlow flow([&now] { return now; });
  EXPECT_TRUE(flow.IsEmpty());
  EXPECT_EQ(flow.Pop(), nullptr);
  EXPECT_FALSE(flow.Push(nullptr));
  VideoPacket* bad = MakePacket(0, 0, 0, 10);
  for (const std::int32_t dl : {-5, VideoFlowBuf::kMaxPayload + 1}) {
    bad->dl = dl;
    EXPECT_FALSE(flow.Push(bad)) << dl;
  }
  FreeVideoPacket(bad);

  ASSERT_TRUE(flow.Push(MakePacket(0, 0, 0, 10)));
  ASSERT_TRUE(flow.Push(MakePacket(1, 1, 0, 20)));
  ASSERT_TRUE(flow.Push(MakePacket(1, 2, 0, 30)));
  EXPECT_FALSE(flow.IsEmpty());
  EXPECT_EQ(flow.BufferedBytes(), 3 * kVideoPacketHeaderSize + 60);
  VideoPacket* first = flow.Pop();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->dl, 10);
  flow.OnSendStart();
  now += 20;
  flow.OnSendDone(kVideoPacketHeaderSize + first->dl);
  FreeVideoPacket(first);
  flow.SetRemoteIP("127.0.0.1");
  flow.SetRemotePort(nullptr);
  // The two packets left are freed with the flow (AddressSanitizer checks).
}

TEST(VideoFlow, PushFromOneThreadWhileAnotherPops) {
  VideoFlow flow;
  constexpr int kFrames = 2000;
  std::atomic<bool> done{false};
  int popped = 0;
  std::thread consumer([&] {
    for (;;) {
      const bool finished = done.load();
      VideoPacket* packet = flow.Pop();
      if (packet == nullptr) {
        if (finished) break;
        std::this_thread::yield();
        continue;
      }
      ++popped;
      flow.OnSendStart();
      flow.OnSendDone(kVideoPacketHeaderSize + packet->dl);
      FreeVideoPacket(packet);
    }
  });
  int accepted = 0;
  for (int i = 0; i < kFrames; ++i) {
    // Stay within one GOP or so of the consumer: more than ten queued GOPs
    // would be thrown away by design.
    while (flow.BufferedBytes() > 1500) std::this_thread::yield();
    const auto frame = static_cast<std::uint16_t>(i % 25);
    VideoPacket* packet = MakePacket(frame == 0 ? 0 : 1, frame, 0, 16);
    if (flow.Push(packet)) {
      ++accepted;
    } else {
      FreeVideoPacket(packet);
    }
  }
  done = true;
  consumer.join();
  // Small packets never reach the drop floor: everything goes out.
  EXPECT_EQ(accepted, kFrames);
  EXPECT_EQ(popped, kFrames);
  EXPECT_TRUE(flow.IsEmpty());
}

// --- A throttled loopback link -------------------------------------------

struct Received {
  std::int32_t gop;
  std::uint16_t frame;
  std::uint16_t ps;
  std::int64_t pushedAt;
  std::uint32_t receivedAt;
};

class LoopbackLink {
 public:
  // Kernel buffers as small as allowed, so the reader's pace is the link's.
  static constexpr int kSocketBuffer = 4096;

  LoopbackLink() {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    SetBuffer(listener, SO_RCVBUF);
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    EXPECT_EQ(listen(listener, 1), 0);
    socklen_t len = sizeof(addr);
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    m_send = socket(AF_INET, SOCK_STREAM, 0);
    SetBuffer(m_send, SO_SNDBUF);
    EXPECT_EQ(connect(m_send, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    m_recv = accept(listener, nullptr, nullptr);
    close(listener);
    fcntl(m_send, F_SETFL, fcntl(m_send, F_GETFL) | O_NONBLOCK);
    fcntl(m_recv, F_SETFL, fcntl(m_recv, F_GETFL) | O_NONBLOCK);
  }
  ~LoopbackLink() {
    close(m_send);
    close(m_recv);
  }

  // Writes what the socket takes now; gives the bytes written.
  std::size_t Write(const unsigned char* data, std::size_t length) {
    const ssize_t n = send(m_send, data, length, MSG_NOSIGNAL);
    if (n < 0) {
      EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << std::strerror(errno);
      return 0;
    }
    return static_cast<std::size_t>(n);
  }

  // Reads at most budget bytes and splits whole packets off the stream; gives
  // the bytes read.
  std::size_t Read(std::size_t budget, std::uint32_t now, std::vector<Received>* out) {
    unsigned char chunk[4096];
    std::size_t read = 0;
    while (read < budget) {
      const ssize_t n = recv(m_recv, chunk, std::min(budget - read, sizeof(chunk)), 0);
      if (n <= 0) break;
      m_stream.insert(m_stream.end(), chunk, chunk + n);
      read += static_cast<std::size_t>(n);
    }
    std::size_t at = 0;
    while (m_stream.size() - at >= static_cast<std::size_t>(kVideoPacketHeaderSize)) {
      VideoPacket header;
      std::memcpy(&header, m_stream.data() + at, sizeof(header));
      const std::size_t whole =
          static_cast<std::size_t>(kVideoPacketHeaderSize) + static_cast<std::size_t>(header.dl);
      if (m_stream.size() - at < whole) break;
      out->push_back({header.siz, header.gop, header.ps, header.tstart, now});
      at += whole;
    }
    m_stream.erase(m_stream.begin(), m_stream.begin() + static_cast<std::ptrdiff_t>(at));
    return read;
  }

 private:
  static void SetBuffer(int fd, int option) {
    const int size = kSocketBuffer;
    setsockopt(fd, SOL_SOCKET, option, &size, sizeof(size));
  }

  int m_send = -1;
  int m_recv = -1;
  std::vector<unsigned char> m_stream;
};

// A 25 fps source of about 106 KB/s over a link that carries 50 KB/s, sent
// the way the video module sends: one packet in flight, Pop, OnSendStart,
// and OnSendDone when the write is complete. Simulated time in 5 ms steps.
TEST(VideoFlow, ThrottledLoopbackKeepsTheQueueBoundedByDroppingGopTails) {
  constexpr std::uint32_t kStepMs = 5;
  constexpr std::uint32_t kFrameMs = 40;
  constexpr int kGopFrames = 25;
  constexpr int kPacketsPerFrame = 4;
  constexpr std::int32_t kPayload = 1000;
  constexpr std::size_t kLinkBytesPerStep = 250;  // 50 KB/s
  constexpr std::uint32_t kProduceMs = 20000;
  constexpr std::uint32_t kWarmUpMs = 3000;

  std::uint32_t now = 0;
  VideoFlow flow([&now] { return now; });
  LoopbackLink link;
  std::vector<Received> received;

  VideoPacket* inFlight = nullptr;
  std::size_t written = 0;
  int frameIndex = 0;
  std::int64_t pushedBytes = 0;
  int maxQueueAfterWarmUp = 0;
  std::uint32_t nextFrameAt = 0;

  auto sendWhatFits = [&] {
    for (;;) {
      if (inFlight == nullptr) {
        inFlight = flow.Pop();
        if (inFlight == nullptr) return;
        written = 0;
        flow.OnSendStart();
      }
      const std::size_t total = static_cast<std::size_t>(kVideoPacketHeaderSize + inFlight->dl);
      written += link.Write(reinterpret_cast<const unsigned char*>(inFlight) + written, total - written);
      if (written < total) return;
      flow.OnSendDone(static_cast<int>(total));
      FreeVideoPacket(inFlight);
      inFlight = nullptr;
    }
  };

  for (; now < kProduceMs || !flow.IsEmpty() || inFlight != nullptr; now += kStepMs) {
    ASSERT_LT(now, kProduceMs + 60000u) << "the queue never drained";
    if (now < kProduceMs && now >= nextFrameAt) {
      nextFrameAt += kFrameMs;
      const int gop = frameIndex / kGopFrames;
      const auto frame = static_cast<std::uint16_t>(frameIndex % kGopFrames);
      for (std::uint16_t ps = 0; ps < kPacketsPerFrame; ++ps) {
        VideoPacket* packet = MakePacket(frame == 0 ? 0 : 1, frame, ps, kPayload, gop);
        packet->tstart = now;
        pushedBytes += kVideoPacketHeaderSize + kPayload;
        if (!flow.Push(packet)) FreeVideoPacket(packet);
      }
      ++frameIndex;
    }
    sendWhatFits();
    link.Read(kLinkBytesPerStep, now, &received);
    if (now >= kWarmUpMs && now < kProduceMs)
      maxQueueAfterWarmUp = std::max(maxQueueAfterWarmUp, flow.BufferedBytes());
  }
  // Take what still sits in the kernel's buffers.
  for (int quiet = 0; quiet < 3;) {
    if (link.Read(1 << 20, now, &received) == 0) {
      ++quiet;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } else {
      quiet = 0;
    }
  }

  // Without drops the queue would grow by some 56 KB/s until ten GOPs (about
  // 1 MB) were queued; with them it stays near 130 KB.
  EXPECT_LT(maxQueueAfterWarmUp, 200000) << "queue not bounded";
  std::int64_t receivedBytes = 0;
  std::map<std::int32_t, std::map<std::uint16_t, std::set<std::uint16_t>>> frames;  // gop -> frame -> ps
  std::uint32_t worstLag = 0;
  for (const Received& r : received) {
    receivedBytes += kVideoPacketHeaderSize + kPayload;
    EXPECT_TRUE(frames[r.gop][r.frame].insert(r.ps).second) << "sent twice";
    if (r.pushedAt >= kWarmUpMs)
      worstLag = std::max(worstLag, r.receivedAt - static_cast<std::uint32_t>(r.pushedAt));
  }
  EXPECT_LT(receivedBytes, pushedBytes * 2 / 3) << "the link cannot carry everything";
  EXPECT_LT(worstLag, 4000u) << "the link fell behind";

  // Every GOP arrives, as whole frames 0..k: what was lost is a tail.
  const int gops = (frameIndex + kGopFrames - 1) / kGopFrames;
  ASSERT_EQ(static_cast<int>(frames.size()), gops);
  int gopsWithTailDropped = 0;
  for (const auto& [gop, byFrame] : frames) {
    SCOPED_TRACE("GOP " + std::to_string(gop));
    int expected = 0;
    for (const auto& [frame, packets] : byFrame) {
      EXPECT_EQ(frame, expected++) << "a gap inside the GOP";
      EXPECT_EQ(packets.size(), static_cast<std::size_t>(kPacketsPerFrame))
          << "frame " << frame << " incomplete";
    }
    const int sentFrames = std::min(kGopFrames, frameIndex - gop * kGopFrames);
    if (static_cast<int>(byFrame.size()) < sentFrames) ++gopsWithTailDropped;
  }
  EXPECT_GT(gopsWithTailDropped, gops / 2);
}

}  // namespace
