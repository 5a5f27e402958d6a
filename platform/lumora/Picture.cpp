/*
 * Runs FFmpeg's scaler into two kinds of target, an AVFrame and a surface's pixel buffer, and
 * builds BMP snapshots on top of the second. Both scaling functions get their context from one
 * helper, which keeps it in the caller's pointer, so a caller that passes the same pointer for a
 * run of equal pictures pays for the setup once. A snapshot prefers the pixels already in the
 * surface and converts the given picture only without them.
 */
#include "Picture.h"

#include "Bmp.h"
#include "MediaSettings.h"

namespace lumora {

namespace {

// sws_getCachedContext keeps the context while the sizes and formats stay.
SwsContext* Scaler(palvo::ffmpeg::SwsPtr& scaler, const AVFrame& source, int width, int height,
                   AVPixelFormat format) {
  // The call either returns the context it was given or frees it and makes another, so the pointer
  // must give up ownership first. On failure the pointer ends up empty.
  SwsContext* context = sws_getCachedContext(scaler.release(), source.width, source.height,
                                             static_cast<AVPixelFormat>(source.format), width, height, format,
                                             kScaleFlags, nullptr, nullptr, nullptr);
  scaler.reset(context);
  return context;
}

}  // namespace

bool ScalePicture(palvo::ffmpeg::SwsPtr& scaler, const AVFrame& source, AVFrame& target) {
  SwsContext* context =
      Scaler(scaler, source, target.width, target.height, static_cast<AVPixelFormat>(target.format));
  if (!context) return false;
  if (!target.data[0] && av_frame_get_buffer(&target, 0) < 0) return false;
  // If the target's buffers are shared with another reference, it gets its own copy here and the
  // other keeps its pixels.
  if (av_frame_make_writable(&target) < 0) return false;
  return sws_scale(context, source.data, source.linesize, 0, source.height, target.data, target.linesize) > 0;
}

bool ScaleToFrame(palvo::ffmpeg::SwsPtr& scaler, const AVFrame& source, vidsurface::FrameBuffer& target) {
  // 0xffRRGGBB in memory is BGRA on a little-endian machine: FFmpeg's RGB32.
  SwsContext* context = Scaler(scaler, source, target.Width(), target.Height(), AV_PIX_FMT_RGB32);
  if (!context) return false;
  std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(target.Pixels()), nullptr, nullptr, nullptr};
  const int strides[4] = {target.Stride(), 0, 0, 0};
  return sws_scale(context, source.data, source.linesize, 0, source.height, planes, strides) > 0;
}

namespace {

std::vector<std::uint8_t> SnapshotBmp(vidsurface::SurfaceId surface, const AVFrame* latest) {
  if (surface != 0) {
    const vidsurface::Frame frame = vidsurface::LatestFrame(surface);
    if (frame.buffer) {
      return EncodeBmp(frame.buffer->Pixels(), frame.buffer->Width(), frame.buffer->Height(),
                       frame.buffer->Stride());
    }
  }
  // The frame buffer is allocated from these sizes, so they are bounded first; an AVFrame that
  // holds no picture has width 0 and ends here too.
  if (!latest || latest->width <= 0 || latest->height <= 0 || latest->width > vidsurface::kMaxFrameSide ||
      latest->height > vidsurface::kMaxFrameSide)
    return {};
  vidsurface::FrameBuffer frame(latest->width, latest->height);
  palvo::ffmpeg::SwsPtr scaler;
  if (!ScaleToFrame(scaler, *latest, frame)) return {};
  return EncodeBmp(frame.Pixels(), frame.Width(), frame.Height(), frame.Stride());
}

}  // namespace

bool TakeSnapshot(vidsurface::SurfaceId surface, const AVFrame* latest, std::vector<std::uint8_t>& store,
                  const unsigned char*& data, int& length) {
  std::vector<std::uint8_t> bytes = SnapshotBmp(surface, latest);
  if (bytes.empty()) return false;
  store = std::move(bytes);
  // Borrowed from store, so it holds only until store is next changed.
  data = store.data();
  length = static_cast<int>(store.size());
  return true;
}

}  // namespace lumora
