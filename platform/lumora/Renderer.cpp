/*
 * Scales one picture into each listed surface and publishes it, with a scaler and a frame pool
 * kept per surface between calls. A surface that fails at any step is skipped, and the others
 * still get the picture.
 */
#include "Renderer.h"

#include <algorithm>

namespace lumora {

int Renderer::Draw(const AVFrame& picture, const std::vector<vidsurface::SurfaceId>& surfaces) {
  // Surfaces no longer drawn into let their scaler and buffers go.
  std::erase_if(m_targets, [&](const auto& entry) {
    return std::find(surfaces.begin(), surfaces.end(), entry.first) == surfaces.end();
  });
  int drawn = 0;
  for (const vidsurface::SurfaceId surface : surfaces) {
    const std::optional<vidsurface::Rect> rect = vidsurface::GetRect(surface);
    if (!rect) continue;
    const int width = std::min(rect->Empty() ? picture.width : rect->Width(), vidsurface::kMaxFrameSide);
    const int height = std::min(rect->Empty() ? picture.height : rect->Height(), vidsurface::kMaxFrameSide);
    // Made, with a new pool, at the surface's first picture.
    Target& target = m_targets[surface];
    std::unique_ptr<vidsurface::FrameBuffer> frame = target.pool->Take(width, height);
    if (!frame || !ScaleToFrame(target.scaler, picture, *frame)) continue;
    if (vidsurface::Publish(surface, target.pool->Share(std::move(frame)))) ++drawn;
  }
  return drawn;
}

}  // namespace lumora
