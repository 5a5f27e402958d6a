#pragma once

// IConfStrategy: one feature of a conference (audio, video, the video mixer,
// the whiteboard, chat, permissions, SIP/H.323 calls, votes, server
// recording, files, screen capture), as the conference module object drives
// it. CMoterra creates the eleven strategies once, in creation order, each
// initialised before the next is made; it hands each the envelopes and
// channel notices of its feature, tells it when a conference is entered
// (SetConfInfo) and left (onExitConf), and deletes it with itself.
//
// A strategy registers its own bus handlers in Initialize, from one handler
// table, and removes exactly that table in Uninitialize. A strategy that is
// not built yet is a ConfStrategyPlaceholder: the interface's defaults, no
// handlers.
//
// Threads: CMoterra calls every operation on core pool 0; a strategy's own
// handlers run on the pools its table declares.

#include <array>
#include <cstddef>
#include <cstdint>

#include "mediamessage.pb.h"
#include "message.pb.h"

class CoreInterface;

namespace moterra {

// The strategies in the order of CMoterra's slots.
enum class ConfStrategyKind : int {
  kAudio,
  kVideo,
  kVideoMixer,
  kWBoard,
  kChat,
  kPermission,
  kSip,
  kVote,
  kServerRecord,
  kFile,
  kScreenCap,
};
inline constexpr std::size_t kConfStrategyCount = 11;

constexpr std::size_t SlotOf(ConfStrategyKind kind) { return static_cast<std::size_t>(kind); }

// The order in which CMoterra creates and initialises them: the file
// strategy before the server-recording one, although its slot comes after.
inline constexpr std::array<ConfStrategyKind, kConfStrategyCount> kCreationOrder = {
    ConfStrategyKind::kAudio,        ConfStrategyKind::kVideo,     ConfStrategyKind::kVideoMixer,
    ConfStrategyKind::kWBoard,       ConfStrategyKind::kChat,      ConfStrategyKind::kPermission,
    ConfStrategyKind::kSip,          ConfStrategyKind::kVote,      ConfStrategyKind::kFile,
    ConfStrategyKind::kServerRecord, ConfStrategyKind::kScreenCap,
};

// The order in which they hear that a conference was entered (SetConfInfo)
// and that it was left (onExitConf; the SIP/H.323 strategy has nothing to
// do then and is not told).
inline constexpr std::array<ConfStrategyKind, kConfStrategyCount> kEnterOrder = {
    ConfStrategyKind::kAudio,  ConfStrategyKind::kVideo,        ConfStrategyKind::kVideoMixer,
    ConfStrategyKind::kWBoard, ConfStrategyKind::kPermission,   ConfStrategyKind::kVote,
    ConfStrategyKind::kSip,    ConfStrategyKind::kServerRecord, ConfStrategyKind::kFile,
    ConfStrategyKind::kChat,   ConfStrategyKind::kScreenCap,
};
inline constexpr std::array<ConfStrategyKind, kConfStrategyCount - 1> kExitOrder = {
    ConfStrategyKind::kAudio,     ConfStrategyKind::kVideo,        ConfStrategyKind::kVideoMixer,
    ConfStrategyKind::kWBoard,    ConfStrategyKind::kChat,         ConfStrategyKind::kPermission,
    ConfStrategyKind::kVote,      ConfStrategyKind::kServerRecord, ConfStrategyKind::kFile,
    ConfStrategyKind::kScreenCap,
};

// The class that implements a kind, for log lines.
const char* StrategyClassName(ConfStrategyKind kind);

}  // namespace moterra

class IConfStrategy {
 public:
  IConfStrategy() = default;
  virtual ~IConfStrategy() = default;
  IConfStrategy(const IConfStrategy&) = delete;
  IConfStrategy& operator=(const IConfStrategy&) = delete;

  // Start-up thread, once, right after construction: registers the
  // strategy's handlers.
  virtual void Initialize(CoreInterface* core) = 0;
  // Shut-down thread: removes what Initialize registered.
  virtual void Uninitialize() = 0;

  // A conference envelope of the strategy's feature (permissions, data
  // operations by media type). Does nothing by default.
  virtual void OnRecvMessage(const QuarvMessage& envelope);
  // A channel notice of the strategy's feature.
  virtual void OnRecvConfMediaMsg(const MConfTransMessage& message) = 0;
  // The conference entered and its server: stores both, then onEnterConf.
  virtual void SetConfInfo(std::int64_t nConfGroupID, std::int32_t nConfServerID);
  // Does nothing by default.
  virtual void onEnterConf();
  // The conference was left. Does nothing by default.
  virtual void onExitConf(std::int64_t nConfGroupID);

  // The values of the last SetConfInfo; kept after the conference is left.
  std::int64_t ConfGroupID() const { return m_nConfGroupID; }
  std::int32_t ConfServerID() const { return m_nConfServerID; }

 protected:
  std::int64_t m_nConfGroupID = 0;
  std::int32_t m_nConfServerID = 0;
};
