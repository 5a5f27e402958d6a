#pragma once

// Render surfaces: the process-wide registry into which the video engine
// draws pictures and from which a video view shows them.
//
// A surface is a non-zero 32-bit id with a target rectangle (the size the
// engine draws at; an empty rectangle means the picture's own size), a
// visible flag, the id of the view it is attached to, the latest frame with
// a frame counter, and a "frame ready" callback. An id comes back only after
// four billion more surfaces were made.
//
// Frames are 32-bit pixels 0xffRRGGBB, rows top-down, stride width x 4: the
// form that QImage::Format_RGB32 wraps without a copy. A published frame is
// immutable and shared: a reader holds it as long as it likes and never sees
// it half written; the writer draws the next frame into another buffer.
//
// Hosts (the GUI's video views, the headless driver's test views) register
// their view ids, so that the video module can ask whether a view is live.
//
// Threads: every function may be called from any thread. The frame-ready
// callback runs on the thread that published the frame (an engine thread),
// without any lock of the registry held; a receiver forwards it (the GUI with
// a queued call) and never paints from it. After SetFrameReady or
// DestroySurface returns, the callback it replaced runs no more (unless the
// call came from inside that callback, which then finishes on its own).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#define VIDSURFACE_EXPORT __attribute__((visibility("default")))

namespace vidsurface {

using SurfaceId = std::uint32_t;
using ViewId = std::uint64_t;

// The largest frame drawn into a surface, in each direction.
inline constexpr int kMaxFrameSide = 4096;

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return Width() <= 0 || Height() <= 0; }
  bool operator==(const Rect&) const = default;
};

// FFmpeg's scaler writes whole vector blocks and runs up to 15 pixels past
// the end of the last row (measured with AVX2, for 4:2:2 and 10-bit sources
// among others); a frame's buffer holds this many pixels more, never shown,
// so that those writes stay inside it.
inline constexpr int kScalerSlackPixels = 64;

// One picture of width x height pixels 0xffRRGGBB, rows top-down, followed
// by kScalerSlackPixels of slack.
class VIDSURFACE_EXPORT FrameBuffer {
 public:
  FrameBuffer(int width, int height);
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // Bytes from one row to the next.
  int Stride() const { return m_width * 4; }
  const std::uint32_t* Pixels() const { return m_pixels.data(); }
  std::uint32_t* Pixels() { return m_pixels.data(); }
  std::uint32_t Pixel(int x, int y) const {
    return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                    static_cast<std::size_t>(x)];
  }

 private:
  int m_width;
  int m_height;
  std::vector<std::uint32_t> m_pixels;
};

using FramePtr = std::shared_ptr<const FrameBuffer>;

// Buffers for one writer: a published frame goes back to its pool once the
// last reader lets it go, so that drawing frame after frame allocates
// nothing. Any thread.
class VIDSURFACE_EXPORT FramePool : public std::enable_shared_from_this<FramePool> {
 public:
  static std::shared_ptr<FramePool> Create();
  // A buffer to draw into, nobody else's; null for a size outside
  // 1..kMaxFrameSide.
  std::unique_ptr<FrameBuffer> Take(int width, int height);
  // The drawn buffer as an immutable frame that comes back here when its
  // last holder drops it.
  FramePtr Share(std::unique_ptr<FrameBuffer> buffer);
  // Buffers waiting to be taken again (for tests).
  std::size_t Idle() const;

 private:
  FramePool() = default;
  void GiveBack(FrameBuffer* buffer);

  mutable std::mutex m_mutex;
  std::vector<std::unique_ptr<FrameBuffer>> m_idle;
};

struct Frame {
  FramePtr buffer;            // null before the first frame
  std::uint64_t counter = 0;  // frames published so far
};

using FrameReady = std::function<void(SurfaceId surface, std::uint64_t counter)>;

// A new surface attached to a view (0: none yet), invisible, with an empty
// rectangle.
VIDSURFACE_EXPORT SurfaceId CreateSurface(ViewId view = 0);
// False for an unknown surface. Its last frame stays with whoever holds it.
VIDSURFACE_EXPORT bool DestroySurface(SurfaceId surface);
VIDSURFACE_EXPORT bool SurfaceExists(SurfaceId surface);

// Each false (or empty) for an unknown surface.
VIDSURFACE_EXPORT bool SetRect(SurfaceId surface, const Rect& rect);
VIDSURFACE_EXPORT std::optional<Rect> GetRect(SurfaceId surface);
VIDSURFACE_EXPORT bool SetVisible(SurfaceId surface, bool visible);
VIDSURFACE_EXPORT bool IsVisible(SurfaceId surface);
VIDSURFACE_EXPORT bool AttachView(SurfaceId surface, ViewId view);
// 0 for an unknown surface or one attached to no view.
VIDSURFACE_EXPORT ViewId ViewOf(SurfaceId surface);

// The latest frame; an empty one for an unknown surface.
VIDSURFACE_EXPORT Frame LatestFrame(SurfaceId surface);
// Replaces the callback (null: none).
VIDSURFACE_EXPORT bool SetFrameReady(SurfaceId surface, FrameReady ready);
// Makes frame the latest, counts it and calls the frame-ready callback with
// the new count. False for an unknown surface or a null frame.
VIDSURFACE_EXPORT bool Publish(SurfaceId surface, FramePtr frame);

// Hosts of video views. RegisterHost is false for view 0 or a view already
// registered; UnregisterHost false for a view not registered.
VIDSURFACE_EXPORT bool RegisterHost(ViewId view);
VIDSURFACE_EXPORT bool UnregisterHost(ViewId view);
VIDSURFACE_EXPORT bool IsHostLive(ViewId view);

}  // namespace vidsurface
