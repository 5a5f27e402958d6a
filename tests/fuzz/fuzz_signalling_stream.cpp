// Fuzz target for the signalling link as the client reads it: the byte
// stream cut into frames by the network library's framing (netio's
// CutFrame, as its connections use it), the stream arriving in reads cut at
// arbitrary points, and each frame of the first kind handed to the
// signalling module (modules/Uplinx) on a real bus, its handshake sent: the
// first envelope is the handshake reply, then heartbeats and the envelopes
// it posts as 102. The first byte sets how the rest is cut into reads.
//
// Besides "no crash, no leak", it checks that the frames do not depend on
// where the reads were cut, that they and their headers make up the bytes
// read up to a refused header or the end, that no frame is over the limit,
// that one connection result (20012) is reported exactly when a reply
// that parses came, and that every envelope posted on parses.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "BusTap.h"
#include "FuzzCheck.h"
#include "FuzzLog.h"
#include "HubrixImpl.h"
#include "PoolDrain.h"
#include "ProtoUtil.h"
#include "Uplinx.h"
#include "hubrix/MessageIds.h"
#include "message.pb.h"
#include "netio/Frame.h"

namespace {

using palvo::fuzz::Check;
namespace msg = hubrix::msg;

constexpr char kTapped[] = "OnImConnectResult=i;RecvQuarvMessage=q";

struct Frame {
  std::uint8_t kind;
  std::string payload;
};

// The frames of a stream read in pieces, as a connection cuts them; stops at
// a refused header, as the connection closes there.
std::vector<Frame> Cut(std::string_view stream, std::uint8_t step, bool& refused, std::size_t& consumed) {
  std::vector<Frame> frames;
  std::string buffer;
  std::size_t read = 0;
  std::size_t piece = 1 + step % 61;
  refused = false;
  consumed = 0;
  while (read < stream.size() && !refused) {
    const std::size_t n = std::min(piece, stream.size() - read);
    buffer.append(stream.substr(read, n));
    read += n;
    piece = 1 + (piece * 7 + step) % 97;
    std::size_t at = 0;
    while (true) {
      const netio::FrameCut cut = netio::CutFrame(buffer.data() + at, buffer.size() - at);
      if (cut.result == netio::FrameCut::kRefused) {
        refused = true;
        break;
      }
      if (cut.result == netio::FrameCut::kIncomplete) break;
      frames.push_back({cut.header.kind, buffer.substr(at + netio::kFrameHeaderSize, cut.header.length)});
      at += netio::kFrameHeaderSize + cut.header.length;
    }
    buffer.erase(0, at);
    consumed += at;
  }
  return frames;
}

// The signalling module with its channel open and its handshake sent on a
// connection that never carries bytes: what it reads comes from the fuzzer.
class Signalling : public CUplinx {
 public:
  void Open() {
    CMediaProxy* proxy = nullptr;
    {
      CMutexProxy hold(m_MediaProxyMutex);
      proxy = new CMediaProxy(this, false);
      AddMediaProxy(MediaID(), proxy);
      proxy->CloseConnect();
      proxy->ReleaseUnstarted();
    }
    m_proxy = proxy;
    vOnOpenOK(MediaID(), proxy);
  }
  void Read(const std::string& payload) {
    vOnRecvNetData(m_proxy, payload.data(), static_cast<int>(payload.size()));
  }

 private:
  CMediaProxy* m_proxy = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = palvo::fuzz::QuietLog();
  (void)quiet;
  if (size == 0) return 0;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  bool refused = false;
  std::size_t consumed = 0;
  const std::vector<Frame> frames = Cut(stream, data[0], refused, consumed);
  bool wholeRefused = false;
  std::size_t wholeConsumed = 0;
  const std::vector<Frame> whole = Cut(stream, 255, wholeRefused, wholeConsumed);
  Check(frames.size() == whole.size() && refused == wholeRefused && consumed == wholeConsumed,
        "the frames depend on where the reads were cut");
  std::string again;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    Check(frames[i].kind == whole[i].kind && frames[i].payload == whole[i].payload,
          "a frame depends on where the reads were cut");
    Check(frames[i].payload.size() <= netio::kMaxFramePayload, "a frame over the limit");
    unsigned char header[netio::kFrameHeaderSize];
    netio::EncodeFrameHeader(static_cast<std::uint32_t>(frames[i].payload.size()), frames[i].kind, header);
    again.append(reinterpret_cast<const char*>(header), sizeof header);
    again += frames[i].payload;
  }
  Check(again == stream.substr(0, consumed), "the frames are not the bytes read");

  hubrix::HubrixImpl bus;
  bus.CreateThreadPool(hubrix::pool::kCore, 1);
  testrec::BusTap tap(bus, kTapped);
  {
    Signalling signalling;
    signalling.Initialize(&bus);
    signalling.Open();
    for (const Frame& frame : frames)
      if (frame.kind == netio::kFrameKindFirst) signalling.Read(frame.payload);
    testbus::Drain(bus, hubrix::pool::kCore);
    int results = 0;
    for (const testrec::Line& line : tap.Lines()) {
      results += line.id == msg::kOnImConnectResult;
      if (line.id == msg::kRecvQuarvMessage) {
        Check(!line.Has("(damaged)"), "an envelope posted on does not parse");
      }
    }
    // The first envelope that parses and is no heartbeat is the handshake's reply.
    bool replied = false;
    for (const Frame& frame : frames) {
      QuarvMessage envelope;
      replied =
          replied || (frame.kind == netio::kFrameKindFirst && palvo::proto::Parse(frame.payload, envelope) &&
                      envelope.etype() != EMESSAGETYPE_HEARTBEAT);
    }
    Check(results == (replied ? 1 : 0), "a connection result without its one reply");
    signalling.Uninitialize();
  }
  bus.Uninit();
  return 0;
}
