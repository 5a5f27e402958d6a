#pragma once

// Draws a channel's pictures into its playout's surfaces, each at the size
// of its rectangle (the picture's own size for an empty one). Used by one
// thread at a time: the thread that has the picture.

#include <map>
#include <memory>
#include <vector>

#include "Picture.h"

namespace lumora {

class Renderer {
 public:
  // The number of surfaces drawn into; surfaces that are gone are skipped.
  int Draw(const AVFrame& picture, const std::vector<vidsurface::SurfaceId>& surfaces);

 private:
  struct Target {
    palvo::ffmpeg::SwsPtr scaler;
    std::shared_ptr<vidsurface::FramePool> pool = vidsurface::FramePool::Create();
  };
  std::map<vidsurface::SurfaceId, Target> m_targets;
};

}  // namespace lumora
