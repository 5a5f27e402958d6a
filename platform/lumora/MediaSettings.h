#pragma once

// How the engine encodes and scales, in one place: the benchmark's peer
// (bench/bench_video.cpp) calls FFmpeg with exactly these settings.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libswscale/swscale.h>
}

namespace lumora {

inline constexpr const char* kEncoderName = "libx264";
// No picture held back: no B-frames and no look-ahead (zero latency); the
// faster presets cost little quality at video-call sizes.
inline constexpr const char* kX264Preset = "veryfast";
inline constexpr const char* kX264Tune = "zerolatency";
// Key frames come only where the engine asks for them (its key-frame
// interval and Lumo_RequestKeyFrame): none from x264's own count or from
// scene cuts, so that typ and gop tell the truth.
inline constexpr const char* kX264Params = "keyint=infinite:scenecut=0";
// One thread and so one slice per frame: a camera's encoder keeps up on one
// core, and every channel has its own.
inline constexpr int kEncoderThreads = 1;
// Drawing into surfaces: bilinear, as fast as needed, smooth enough.
inline constexpr int kScaleFlags = SWS_BILINEAR;

// Sets the encoder's fields and private options for width x height at
// frameRate and bitRateKbps (an average the rate control holds to within a
// one-second buffer).
inline void ConfigureEncoder(AVCodecContext* context, AVDictionary** options, int width, int height,
                             int frameRate, int bitRateKbps) {
  context->width = width;
  context->height = height;
  context->pix_fmt = AV_PIX_FMT_YUV420P;
  context->time_base = AVRational{1, frameRate};
  context->framerate = AVRational{frameRate, 1};
  context->max_b_frames = 0;
  context->thread_count = kEncoderThreads;
  context->bit_rate = static_cast<int64_t>(bitRateKbps) * 1000;
  context->rc_max_rate = context->bit_rate;
  context->rc_buffer_size = static_cast<int>(context->bit_rate);
  av_dict_set(options, "preset", kX264Preset, 0);
  av_dict_set(options, "tune", kX264Tune, 0);
  av_dict_set(options, "x264-params", kX264Params, 0);
  // A forced key frame is an IDR frame, from which a receiver can start.
  av_dict_set(options, "forced-idr", "1", 0);
}

}  // namespace lumora
