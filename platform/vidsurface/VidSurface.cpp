#include "vidsurface/VidSurface.h"

#include <iterator>
#include <map>
#include <set>

#include "vidsurface/CallGate.h"

namespace vidsurface {

namespace {

struct Surface {
  Rect rect;
  bool visible = false;
  ViewId view = 0;
  Frame latest;
  std::shared_ptr<const FrameReady> ready;
  // Serialises replacing the callback.
  std::mutex readyMutex;
  CallGate gate;
};

class Registry {
 public:
  static Registry& Instance() {
    // Never destroyed: engine threads may still publish while the process
    // runs its static destructors.
    static Registry* registry = new Registry;
    return *registry;
  }

  SurfaceId Create(ViewId view) {
    std::lock_guard<std::mutex> lock(m_mutex);
    do {
      ++m_last;
    } while (m_last == 0 || m_surfaces.count(m_last) != 0);
    auto surface = std::make_shared<Surface>();
    surface->view = view;
    m_surfaces.emplace(m_last, std::move(surface));
    return m_last;
  }

  std::shared_ptr<Surface> Take(SurfaceId id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_surfaces.find(id);
    if (it == m_surfaces.end()) return nullptr;
    std::shared_ptr<Surface> surface = std::move(it->second);
    m_surfaces.erase(it);
    return surface;
  }

  // Runs f(surface) under the registry's lock and returns the surface; null
  // for an unknown id.
  template <typename F>
  std::shared_ptr<Surface> With(SurfaceId id, F&& f) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_surfaces.find(id);
    if (it == m_surfaces.end()) return nullptr;
    f(*it->second);
    return it->second;
  }

  bool RegisterHost(ViewId view) {
    if (view == 0) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hosts.insert(view).second;
  }
  bool UnregisterHost(ViewId view) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hosts.erase(view) != 0;
  }
  bool IsHostLive(ViewId view) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hosts.count(view) != 0;
  }

 private:
  std::mutex m_mutex;  // guards everything below and the surfaces' fields but their gates
  SurfaceId m_last = 0;
  std::map<SurfaceId, std::shared_ptr<Surface>> m_surfaces;
  std::set<ViewId> m_hosts;
};

}  // namespace

FrameBuffer::FrameBuffer(int width, int height)
    : m_width(width),
      m_height(height),
      m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) + kScalerSlackPixels) {}

std::shared_ptr<FramePool> FramePool::Create() { return std::shared_ptr<FramePool>(new FramePool); }

std::unique_ptr<FrameBuffer> FramePool::Take(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxFrameSide || height > kMaxFrameSide) return nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The buffer given back last is the likeliest still in the caches.
    for (auto it = m_idle.rbegin(); it != m_idle.rend(); ++it) {
      if ((*it)->Width() == width && (*it)->Height() == height) {
        std::unique_ptr<FrameBuffer> buffer = std::move(*it);
        m_idle.erase(std::next(it).base());
        return buffer;
      }
    }
  }
  return std::make_unique<FrameBuffer>(width, height);
}

FramePtr FramePool::Share(std::unique_ptr<FrameBuffer> buffer) {
  if (!buffer) return nullptr;
  std::shared_ptr<FramePool> self = shared_from_this();
  return FramePtr(buffer.release(),
                  [self](const FrameBuffer* frame) { self->GiveBack(const_cast<FrameBuffer*>(frame)); });
}

std::size_t FramePool::Idle() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_idle.size();
}

void FramePool::GiveBack(FrameBuffer* frame) {
  // A writer needs one buffer to draw into while readers hold the latest and
  // perhaps the one before; more would only hold memory after a burst.
  constexpr std::size_t kKeepIdle = 3;
  std::unique_ptr<FrameBuffer> buffer(frame);
  std::lock_guard<std::mutex> lock(m_mutex);
  // Buffers of a size no longer drawn go.
  if (!m_idle.empty() &&
      (m_idle.front()->Width() != frame->Width() || m_idle.front()->Height() != frame->Height()))
    m_idle.clear();
  if (m_idle.size() < kKeepIdle) m_idle.push_back(std::move(buffer));
}

SurfaceId CreateSurface(ViewId view) { return Registry::Instance().Create(view); }

bool DestroySurface(SurfaceId id) {
  std::shared_ptr<Surface> surface = Registry::Instance().Take(id);
  if (!surface) return false;
  surface->gate.Close();
  return true;
}

bool SurfaceExists(SurfaceId id) {
  return Registry::Instance().With(id, [](Surface&) {}) != nullptr;
}

bool SetRect(SurfaceId id, const Rect& rect) {
  return Registry::Instance().With(id, [&](Surface& s) { s.rect = rect; }) != nullptr;
}

std::optional<Rect> GetRect(SurfaceId id) {
  std::optional<Rect> rect;
  Registry::Instance().With(id, [&](Surface& s) { rect = s.rect; });
  return rect;
}

bool SetVisible(SurfaceId id, bool visible) {
  return Registry::Instance().With(id, [&](Surface& s) { s.visible = visible; }) != nullptr;
}

bool IsVisible(SurfaceId id) {
  bool visible = false;
  Registry::Instance().With(id, [&](Surface& s) { visible = s.visible; });
  return visible;
}

bool AttachView(SurfaceId id, ViewId view) {
  return Registry::Instance().With(id, [&](Surface& s) { s.view = view; }) != nullptr;
}

ViewId ViewOf(SurfaceId id) {
  ViewId view = 0;
  Registry::Instance().With(id, [&](Surface& s) { view = s.view; });
  return view;
}

Frame LatestFrame(SurfaceId id) {
  Frame frame;
  Registry::Instance().With(id, [&](Surface& s) { frame = s.latest; });
  return frame;
}

bool SetFrameReady(SurfaceId id, FrameReady ready) {
  const std::shared_ptr<Surface> surface = Registry::Instance().With(id, [](Surface&) {});
  if (!surface) return false;
  std::lock_guard<std::mutex> serial(surface->readyMutex);
  surface->gate.Close();
  auto shared = ready ? std::make_shared<const FrameReady>(std::move(ready)) : nullptr;
  const bool known = Registry::Instance().With(id, [&](Surface& s) { s.ready = shared; }) != nullptr;
  if (known && shared) surface->gate.Open();
  return known;
}

bool Publish(SurfaceId id, FramePtr frame) {
  if (!frame) return false;
  std::shared_ptr<const FrameReady> ready;
  std::uint64_t counter = 0;
  std::uint64_t session = 0;
  const std::shared_ptr<Surface> surface = Registry::Instance().With(id, [&](Surface& s) {
    s.latest.buffer = std::move(frame);
    counter = ++s.latest.counter;
    ready = s.ready;
    if (ready) session = s.gate.Session();
  });
  if (!surface) return false;
  if (ready && session != 0) surface->gate.Call(session, [&] { (*ready)(id, counter); });
  return true;
}

bool RegisterHost(ViewId view) { return Registry::Instance().RegisterHost(view); }
bool UnregisterHost(ViewId view) { return Registry::Instance().UnregisterHost(view); }
bool IsHostLive(ViewId view) { return Registry::Instance().IsHostLive(view); }

}  // namespace vidsurface
