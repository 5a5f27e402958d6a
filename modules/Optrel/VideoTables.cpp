/*
 * Holds the video module's lookup tables: capture channels, views and their render state, open
 * counts per device, and views waiting for a device. Most tables lock inside each call and hand
 * out copies, so a result may be out of date once the call returns, and steps that belong together
 * are single methods. OpenUpCounts and DeviceRenderTable take no lock in their methods, so their
 * callers must keep the calls apart.
 */
#include "VideoTables.h"

#include "palvo/Log.h"

namespace optrel {

std::string StripMediaSuffix(const std::string& id) {
  // Cuts at the last "#": "cam#1#2" becomes "cam#1". An id without one comes back unchanged.
  const std::size_t hash = id.rfind('#');
  return hash == std::string::npos ? id : id.substr(0, hash);
}

std::string StripToMobile(const std::string& id) {
  // Cuts at the first place the suffix occurs, and whatever follows it goes too.
  const std::size_t suffix = id.find(kToMobileSuffix);
  return suffix == std::string::npos ? id : id.substr(0, suffix);
}

// ---- CaptureChannelMap ----

int CaptureChannelMap::Find(const std::string& deviceId) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const auto& [channel, entry] : m_entries) {
    if (entry.deviceId == deviceId) return channel;
  }
  return -1;
}

std::optional<CaptureEntry> CaptureChannelMap::Get(int channel) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_entries.find(channel);
  if (it == m_entries.end()) return std::nullopt;
  // A copy, so the caller can use it without the lock; changing it does not change the table.
  return it->second;
}

std::optional<std::string> CaptureChannelMap::DeviceOf(int channel) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_entries.find(channel);
  if (it == m_entries.end()) return std::nullopt;
  return it->second.deviceId;
}

bool CaptureChannelMap::Add(int channel, const std::string& deviceId, int width, int height) {
  std::lock_guard<std::mutex> lock(m_mutex);
  CaptureEntry entry;
  entry.deviceId = deviceId;
  entry.width = width;
  entry.height = height;
  // Checked before the assignment below, which would make the entry. False does not mean failure:
  // the old entry was replaced as a whole, its reference counts and send state included.
  const bool added = m_entries.find(channel) == m_entries.end();
  m_entries[channel] = std::move(entry);
  return added;
}

int CaptureChannelMap::Remove(const std::string& deviceId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->second.deviceId == deviceId) {
      // The channel is read first, because erasing makes the iterator invalid.
      const int channel = it->first;
      m_entries.erase(it);
      return channel;
    }
  }
  return -1;
}

std::vector<int> CaptureChannelMap::Channels() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<int> channels;
  for (const auto& [channel, entry] : m_entries) channels.push_back(channel);
  return channels;
}

namespace {

// The new value of one of an entry's counters, -1 without an entry.
template <typename Entries, typename Change>
int ChangeCount(Entries& entries, int channel, Change change) {
  // Runs under the caller's lock, so each caller gets the value its own change made: two threads
  // raising a count of 1 get 2 and 3, not 3 twice.
  const auto it = entries.find(channel);
  return it == entries.end() ? -1 : change(it->second);
}

}  // namespace

int CaptureChannelMap::IncPlayoutRef(int channel) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return ChangeCount(m_entries, channel, [](CaptureEntry& e) { return ++e.playoutRefs; });
}

int CaptureChannelMap::DecPlayoutRef(int channel) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return ChangeCount(m_entries, channel, [](CaptureEntry& e) { return --e.playoutRefs; });
}

int CaptureChannelMap::GetSendRef(int channel) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_entries.find(channel);
  return it == m_entries.end() ? -1 : it->second.sendRefs;
}

int CaptureChannelMap::IncSendRef(int channel) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return ChangeCount(m_entries, channel, [](CaptureEntry& e) { return ++e.sendRefs; });
}

int CaptureChannelMap::SetSendRef(int channel, int refs) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The assignment's value is the result, so success returns refs itself.
  return ChangeCount(m_entries, channel, [refs](CaptureEntry& e) { return e.sendRefs = refs; });
}

int CaptureChannelMap::DecSendRef(int channel) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return ChangeCount(m_entries, channel, [](CaptureEntry& e) { return --e.sendRefs; });
}

bool CaptureChannelMap::SetSending(int channel, bool sending) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_entries.find(channel);
  if (it == m_entries.end()) return false;
  // The state is not assigned directly: kSendMoves makes the move and its answer is returned.
  // False therefore also covers a channel that has no entry.
  return kSendMoves.Move(it->second.send, sending ? kSending : kSendOff, it->second.deviceId);
}

// ---- RenderTable ----

std::optional<RenderEntry> RenderTable::Get(ViewId view) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_entries.find(view);
  if (it == m_entries.end()) return std::nullopt;
  return it->second;
}

void RenderTable::Set(ViewId view, int captureChannel, int remoteChannel, const std::string& deviceId,
                      int shown) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Makes the entry when the view is new. The render window is not touched, so SetWindow may come
  // before or after this call.
  RenderEntry& entry = m_entries[view];
  entry.captureChannel = captureChannel;
  entry.remoteChannel = remoteChannel;
  entry.deviceId = deviceId;
  entry.shown = shown;
}

LumoWindow RenderTable::Window(ViewId view) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_entries.find(view);
  return it == m_entries.end() ? 0 : it->second.renderWindow;
}

void RenderTable::SetWindow(ViewId view, LumoWindow window) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Also makes the entry when the view is new, so a window can be set before the view has any
  // channel.
  m_entries[view].renderWindow = window;
}

int RenderTable::RemoteChannel(ViewId view) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_entries.find(view);
  return it == m_entries.end() ? -1 : it->second.remoteChannel;
}

std::optional<RenderEntry> RenderTable::Take(ViewId view) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_entries.find(view);
  if (it == m_entries.end()) return std::nullopt;
  // Reading and erasing happen under one lock, so when two threads take the same view, only one
  // gets the entry and does the clean-up that goes with it.
  RenderEntry entry = std::move(it->second);
  m_entries.erase(it);
  return entry;
}

void RenderTable::SetCaptureChannel(ViewId view, int captureChannel) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A view that is not listed is left out, so a late call cannot bring back one that Take removed.
  if (const auto it = m_entries.find(view); it != m_entries.end()) it->second.captureChannel = captureChannel;
}

std::vector<ViewId> RenderTable::ViewsOfCapture(int channel) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<ViewId> views;
  for (const auto& [view, entry] : m_entries) {
    if (entry.captureChannel == channel) views.push_back(view);
  }
  return views;
}

std::vector<ViewId> RenderTable::SetCaptureOfDevice(const std::string& deviceId, int captureChannel) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<ViewId> shown;
  for (auto& [view, entry] : m_entries) {
    if (entry.deviceId != deviceId) continue;
    entry.captureChannel = captureChannel;
    // Every view of the device gets the channel, but only those shown are returned. With view 1
    // shown and view 2 hidden, both are changed and the result is just view 1.
    if (entry.shown != 0) shown.push_back(view);
  }
  return shown;
}

std::vector<ViewId> RenderTable::Views() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<ViewId> views;
  for (const auto& [view, entry] : m_entries) views.push_back(view);
  return views;
}

// ---- OpenUpCounts ----

int OpenUpCounts::Add(const std::string& deviceId, bool forSending) {
  // The first open of a device makes its counts, starting from the defaults. The sends are a part
  // of the opens, so an open for sending raises both.
  Counts& counts = m_counts[deviceId];
  ++counts.opens;
  if (forSending) ++counts.sends;
  PALVO_LOG_DETAIL("COptrel::__addOpenUpDevicesVec sDeviceID = %s nCount = %d", deviceId.c_str(),
                   counts.opens);
  return counts.opens;
}

int OpenUpCounts::Del(const std::string& deviceId, bool forSending) {
  const auto it = m_counts.find(deviceId);
  if (it == m_counts.end()) return -1;
  Counts& counts = it->second;
  --counts.opens;
  // forSending must match the value given to Add, or the send count drifts from the opens.
  if (forSending) --counts.sends;
  // After two Adds, the first Del returns 1 and the second 0. At 0 the entry goes, send count
  // included, and one more Del returns -1.
  if (counts.opens > 0) return counts.opens;
  m_counts.erase(it);
  PALVO_LOG_DETAIL("COptrel::__delOpenUpDevicesMap sDeviceID = %s", deviceId.c_str());
  return 0;
}

OpenUpCounts::Counts OpenUpCounts::Of(const std::string& deviceId) const {
  const auto it = m_counts.find(deviceId);
  // Looks up without adding, so asking about an unknown device leaves no empty entry behind.
  return it == m_counts.end() ? Counts{} : it->second;
}

// ---- KeyFramePending ----

void KeyFramePending::Set(int channel, bool pending) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (pending) {
    m_pending.insert(channel);
  } else {
    m_pending.erase(channel);
  }
}

bool KeyFramePending::Take(int channel) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Asking and clearing are one step, so a pending key frame is handed to one caller only, even if
  // two ask at once.
  return m_pending.erase(channel) != 0;
}

// ---- LiveViews ----

void LiveViews::Add(ViewId view) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_views.insert(view);
}

void LiveViews::Remove(ViewId view) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Adds are not counted: one Remove ends the view however often it was added.
  m_views.erase(view);
}

bool LiveViews::Contains(ViewId view) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_views.count(view) != 0;
}

// ---- DeviceRenderTable ----

DeviceRenderTable::Entry& DeviceRenderTable::Take(const std::string& deviceId, int defaultRenderType) {
  const auto [it, added] = m_entries.try_emplace(deviceId);
  // The default type applies only when the entry is made; later calls keep the type it has,
  // whatever default they pass. The caller gets a reference and may change the entry through it.
  if (added) it->second.renderType = defaultRenderType;
  return it->second;
}

PendingViews::PendingViews(Clock clock) : m_clock(std::move(clock)) {}

void PendingViews::SetClock(Clock clock) {
  // Needed because Put and Expire read the clock under this lock, possibly on another thread.
  std::lock_guard<std::mutex> lock(m_mutex);
  m_clock = std::move(clock);
}

std::chrono::steady_clock::time_point PendingViews::Now() const {
  // Called with the lock held, so it must not take it again. An empty clock means the steady
  // clock, which does not jump when the system time is set.
  return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

void PendingViews::Put(const std::string& deviceId, ViewId view) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Putting a view again renews its time, so its age counts from the last call.
  m_views[deviceId][view] = Now();
}

void PendingViews::Remove(const std::string& deviceId, ViewId view) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_views.find(deviceId);
  if (it == m_views.end()) return;
  it->second.erase(view);
  // A device with no views left is dropped, so the map does not grow with devices that are gone.
  if (it->second.empty()) m_views.erase(it);
}

std::vector<ViewId> PendingViews::Find(const std::string& deviceId) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<ViewId> views;
  // Age is not looked at here: a view past its time is still found until Expire runs.
  if (const auto it = m_views.find(deviceId); it != m_views.end())
    for (const auto& [view, since] : it->second) views.push_back(view);
  return views;
}

void PendingViews::Expire() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // One time serves the whole pass, so all views are measured alike. A view exactly kMaxAge old
  // stays; only an older one goes.
  const auto now = Now();
  for (auto it = m_views.begin(); it != m_views.end();) {
    std::erase_if(it->second, [&](const auto& entry) { return now - entry.second > kMaxAge; });
    // erase returns the next element, so the loop goes on without using the iterator that was just
    // removed.
    it = it->second.empty() ? m_views.erase(it) : std::next(it);
  }
}

}  // namespace optrel
