#pragma once

// The video module's tables of local capture and of the views that show
// video, each with its own lock (or owned by the video thread alone), held
// for one lookup or change only, never while the engine or the bus is
// called:
// - CaptureChannelMap: local capture channel -> the device it captures,
//   the views that show its preview and the receivers that take its
//   encoded video, and its send state;
// - RenderTable: view -> what the view shows (a capture channel or a
//   remote channel) and its render surface;
// - OpenUpCounts: device -> the open requests outstanding for it (video
//   thread only);
// - KeyFramePending: capture channels whose next sent packet asks for a
//   key frame;
// - LiveViews: the views registered as remote render targets;
// - DeviceRenderTable: device -> render type and the stream's format word
//   (video thread only);
// - PendingViews: device -> the remote views waiting for the device's
//   connection to open, each for at most kMaxAge.
//
// Views are the GUI's 32-bit view ids (custom data); 0 is no view. Ids:
// a device id is "<owner>:<name>", optionally followed by "[to_mobile]"
// when the video is meant for mobile receivers; a media id is a device id,
// "#" and a user id.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/StateMoves.h"
#include "lumora/Lumora.h"

namespace optrel {

// The suffix of a device id meant for mobile receivers.
inline constexpr const char* kToMobileSuffix = "[to_mobile]";

// The id up to its last "#" (the whole id without one).
std::string StripMediaSuffix(const std::string& id);
// The id up to "[to_mobile]" (the whole id without it).
std::string StripToMobile(const std::string& id);

using ViewId = std::int32_t;

// A view or a render surface as a pointer item of an event or a log line:
// the 32-bit id unchanged, never sign-extended.
inline const void* IdPointer(std::uint32_t id) {
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(id));
}
inline const void* ViewPointer(ViewId view) { return IdPointer(static_cast<std::uint32_t>(view)); }

// A channel's sending, changed only through CaptureChannelMap::SetSending.
enum SendState : int { kSendOff, kSending };
inline constexpr Fundara::StateMoves<2> kSendMoves{"video send",
                                                   {{kSendOff, kSending}, {kSending, kSendOff}}};

struct CaptureEntry {
  std::string deviceId;
  int playoutRefs = 0;  // views that show the channel's local preview
  int sendRefs = 0;     // receivers that take its encoded video
  int width = 0;        // of the capture
  int height = 0;
  int send = kSendOff;
};

// Any thread.
class CaptureChannelMap {
 public:
  // The first channel that captures deviceId, or -1.
  int Find(const std::string& deviceId) const;
  std::optional<CaptureEntry> Get(int channel) const;
  std::optional<std::string> DeviceOf(int channel) const;
  // Sets the channel's entry (a new capture: no references, not sending);
  // false when the channel had one already (which it replaces).
  bool Add(int channel, const std::string& deviceId, int width, int height);
  // Removes the first channel that captures deviceId; that channel, or -1.
  int Remove(const std::string& deviceId);
  std::vector<int> Channels() const;

  // Each gives the new count, or -1 for a channel without an entry.
  int IncPlayoutRef(int channel);
  int DecPlayoutRef(int channel);
  int GetSendRef(int channel) const;
  int IncSendRef(int channel);
  int DecSendRef(int channel);
  // Sets the channel's receivers (a capture that takes over another's).
  int SetSendRef(int channel, int refs);
  // False for a channel without an entry, or a move the send machine refuses.
  bool SetSending(int channel, bool sending);

 private:
  mutable std::mutex m_mutex;  // guards m_entries
  std::map<int, CaptureEntry> m_entries;
};

struct RenderEntry {
  int captureChannel = -1;  // -1 when the view shows remote video
  int remoteChannel = -1;   // -1 when it shows a local capture
  std::string deviceId;     // as the request named it
  int shown = 0;            // non-zero: the view shows the capture's preview
  LumoWindow renderWindow = 0;
};

// Any thread.
class RenderTable {
 public:
  std::optional<RenderEntry> Get(ViewId view) const;
  // Adds the view's entry or replaces these four fields (the render window
  // stays).
  void Set(ViewId view, int captureChannel, int remoteChannel, const std::string& deviceId, int shown);
  // The view's render window, 0 when it has none (or no entry).
  LumoWindow Window(ViewId view) const;
  // Sets the view's render window, adding an entry when needed.
  void SetWindow(ViewId view, LumoWindow window);
  // The view's remote channel, -1 when it has none.
  int RemoteChannel(ViewId view) const;
  // Removes the view's entry and gives it.
  std::optional<RenderEntry> Take(ViewId view);
  // The view's capture channel, when it has an entry.
  void SetCaptureChannel(ViewId view, int captureChannel);
  // The views that show the channel's capture (in view order).
  std::vector<ViewId> ViewsOfCapture(int channel) const;
  // Every entry of the device id (exactly as named) gets the capture
  // channel; the views among them that show the preview (in view order).
  std::vector<ViewId> SetCaptureOfDevice(const std::string& deviceId, int captureChannel);
  std::vector<ViewId> Views() const;

 private:
  mutable std::mutex m_mutex;  // guards m_entries
  std::map<ViewId, RenderEntry> m_entries;
};

// The video thread's.
class OpenUpCounts {
 public:
  struct Counts {
    int opens = 0;
    int sends = 0;  // of the opens, the send requests (no view)
    bool operator==(const Counts&) const = default;
  };
  // The device's new open count.
  int Add(const std::string& deviceId, bool forSending);
  // -1 for an unknown device; else the open count left, the entry going
  // at 0.
  int Del(const std::string& deviceId, bool forSending);
  Counts Of(const std::string& deviceId) const;

 private:
  std::map<std::string, Counts> m_counts;
};

// Any thread.
class KeyFramePending {
 public:
  void Set(int channel, bool pending);
  // Whether the channel's flag was set; clears it.
  bool Take(int channel);

 private:
  std::mutex m_mutex;  // guards m_pending
  std::set<int> m_pending;
};

// Any thread.
class LiveViews {
 public:
  void Add(ViewId view);
  void Remove(ViewId view);
  bool Contains(ViewId view) const;

 private:
  mutable std::mutex m_mutex;  // guards m_views
  std::set<ViewId> m_views;
};

// The video thread's.
class DeviceRenderTable {
 public:
  struct Entry {
    int renderType = 0;
    std::uint32_t format = 0;
  };
  // The device's entry, made with the default render type and format word
  // 0 on first use.
  Entry& Take(const std::string& deviceId, int defaultRenderType);

 private:
  std::map<std::string, Entry> m_entries;
};

// Any thread.
class PendingViews {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // A view waits this long for its connection; then a later request
  // attaches it.
  static constexpr std::chrono::seconds kMaxAge{120};

  // The steady clock unless a test gives one.
  explicit PendingViews(Clock clock = {});
  void SetClock(Clock clock);
  // One more view of the device, waiting from now on (again from now
  // when it already waits).
  void Put(const std::string& deviceId, ViewId view);
  // That view only: the device's other views keep waiting.
  void Remove(const std::string& deviceId, ViewId view);
  // The device's waiting views, in id order.
  std::vector<ViewId> Find(const std::string& deviceId) const;
  // Removes the views older than kMaxAge.
  void Expire();

 private:
  std::chrono::steady_clock::time_point Now() const;

  mutable std::mutex m_mutex;  // guards both below
  Clock m_clock;
  std::map<std::string, std::map<ViewId, std::chrono::steady_clock::time_point>> m_views;
};

}  // namespace optrel
