/*
 * Ties FFmpeg objects to std::unique_ptr: each deleter calls the release function belonging to its
 * type, and the aliases pair the two, so an object is released when its owner goes out of scope or
 * is reset. unique_ptr skips the deleter for null. ErrorText stands apart and turns an FFmpeg
 * error code into text.
 */
#pragma once

// Owning pointers for the FFmpeg objects that Palvo's media code holds, and
// FFmpeg's error texts.

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace palvo::ffmpeg {

// The FFmpeg call takes the pointer's address and nulls it; here that is the operator's own copy.
struct CodecContextFree {
  void operator()(AVCodecContext* ctx) const { avcodec_free_context(&ctx); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct SwsFree {
  void operator()(SwsContext* sws) const { sws_freeContext(sws); }
};
struct SwrFree {
  void operator()(SwrContext* swr) const { swr_free(&swr); }
};
struct AudioFifoFree {
  void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
// An opened input (a file or a device); closing it frees it.
struct InputFormatClose {
  void operator()(AVFormatContext* input) const { avformat_close_input(&input); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoFree>;
using InputFormatPtr = std::unique_ptr<AVFormatContext, InputFormatClose>;

inline std::string ErrorText(int err) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  // For an unknown code av_strerror still writes a generic text, so its result is not needed.
  av_strerror(err, text, sizeof text);
  return text;
}

}  // namespace palvo::ffmpeg
