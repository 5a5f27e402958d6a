#pragma once

// Pictures inside the engine are AVFrames, 8-bit 4:2:0 (YUV420P) once
// captured; these are the conversions between them and into surfaces.

#include <cstdint>
#include <vector>

#include "palvo/FfmpegPtr.h"
#include "vidsurface/VidSurface.h"

namespace lumora {

// Gives target (format, width and height set) buffers of its own and fills
// it from source, scaling and converting as needed; scaler is kept for the
// next call of the same sizes. False when FFmpeg refuses.
bool ScalePicture(palvo::ffmpeg::SwsPtr& scaler, const AVFrame& source, AVFrame& target);
// The same into a surface frame of 0xffRRGGBB pixels at the frame's size.
bool ScaleToFrame(palvo::ffmpeg::SwsPtr& scaler, const AVFrame& source, vidsurface::FrameBuffer& target);
// A snapshot as the bytes of a BMP file: the latest frame of surface when it
// has one, else latest (null: none) at its own size. The bytes go into
// store, which data and length then point at; false, store unchanged,
// without either picture.
bool TakeSnapshot(vidsurface::SurfaceId surface, const AVFrame* latest, std::vector<std::uint8_t>& store,
                  const unsigned char*& data, int& length);

}  // namespace lumora
