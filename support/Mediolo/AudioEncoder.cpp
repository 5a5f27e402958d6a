/*
 * Turns interleaved 16-bit PCM into AAC packets and hands them to a Muxer. Open builds the chain
 * of encoder, reusable frame, sample converter and FIFO, and must succeed before Feed or Finish is
 * called. Feed converts a block, stores it in the FIFO and cuts full encoder frames from it;
 * Finish encodes the remainder and flushes the encoder. Both rely on EncodeFromFifo, which stamps
 * frames from the running m_nextPts, and on Drain, which needs the stream given to SetStream.
 */
#include "AudioEncoder.h"

#include <algorithm>

#include "Muxer.h"
#include "palvo/Log.h"

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

namespace mediolo {

using palvo::ffmpeg::ErrorText;

namespace {

// Stereo and the usual surround layouts; the AAC encoder has default layouts
// for up to 8 channels.
constexpr int kMaxChannels = 8;
// 512 kbit/s covers AAC at any sample rate and channel count above.
constexpr int kMaxBitRate = 512000;
// Encoder frame used when the encoder takes any frame size.
constexpr int kVariableFrameSamples = 10000;

const AVCodec* FindAac() { return avcodec_find_encoder(AV_CODEC_ID_AAC); }

}  // namespace

// Returns the text of the first check that fails. Without an AAC encoder, or with one that lists
// no rates, a positive sample rate passes; the absent encoder is then reported by Open.
std::string CheckAudioParams(const AudioParams& params) {
  if (params.channels < 1 || params.channels > kMaxChannels) {
    return "audio channel count " + std::to_string(params.channels) + " is out of range";
  }
  if (params.bitRate <= 0 || params.bitRate > kMaxBitRate) {
    return "audio bit rate " + std::to_string(params.bitRate) + " bit/s is out of range";
  }
  bool rateKnown = params.sampleRate > 0;
  if (const AVCodec* codec = FindAac(); codec && codec->supported_samplerates) {
    rateKnown = false;
    // The list of supported rates ends with a zero entry.
    for (const int* rate = codec->supported_samplerates; *rate; ++rate) {
      if (*rate == params.sampleRate) rateKnown = true;
    }
  }
  if (!rateKnown) return "audio sample rate " + std::to_string(params.sampleRate) + " Hz is not supported";
  return {};
}

AudioEncoder::AudioEncoder() = default;

AudioEncoder::~AudioEncoder() {
  // The sample planes share one block that starts at m_converted[0], apart from the pointer array,
  // so the block has to be freed before the array that leads to it.
  if (m_converted) av_freep(&m_converted[0]);
  av_freep(&m_converted);
}

bool AudioEncoder::Open(const AudioParams& params, bool globalHeader, std::string& error, bool& missing) {
  missing = false;
  const AVCodec* codec = FindAac();
  if (!codec) {
    // Lets the caller tell an absent encoder, which it may choose to live without, from refused
    // parameters.
    missing = true;
    error = "no AAC encoder";
    return false;
  }
  m_context.reset(avcodec_alloc_context3(codec));
  m_frame.reset(av_frame_alloc());
  m_packet.reset(av_packet_alloc());
  if (!m_context || !m_frame || !m_packet) {
    error = "out of memory";
    return false;
  }
  AVCodecContext* ctx = m_context.get();
  ctx->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  ctx->sample_rate = params.sampleRate;
  ctx->bit_rate = params.bitRate;
  av_channel_layout_default(&ctx->ch_layout, params.channels);
  // One tick is one sample, so timestamps can be advanced by plain sample counts.
  ctx->time_base = AVRational{1, params.sampleRate};
  // Has to be set before avcodec_open2, which then puts the codec configuration into the context's
  // extradata for the container header.
  if (globalHeader) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int err = avcodec_open2(ctx, codec, nullptr);
  if (err < 0) {
    error = "cannot open the AAC encoder: " + ErrorText(err);
    return false;
  }
  // frame_size is known only once the encoder is open.
  m_samplesPerFrame = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || ctx->frame_size <= 0
                          ? kVariableFrameSamples
                          : ctx->frame_size;
  // Two bytes per sample and channel: 4 for stereo.
  m_bytesPerSampleFrame = 2 * params.channels;

  m_frame->format = ctx->sample_fmt;
  m_frame->sample_rate = ctx->sample_rate;
  m_frame->nb_samples = m_samplesPerFrame;
  err = av_channel_layout_copy(&m_frame->ch_layout, &ctx->ch_layout);
  if (err >= 0) err = av_frame_get_buffer(m_frame.get(), 0);
  if (err < 0) {
    error = "cannot allocate the audio frame: " + ErrorText(err);
    return false;
  }

  SwrContext* swr = nullptr;
  // Layout and rate are equal on both sides and only the sample format changes, so a block yields
  // as many samples as went in. Feed sizes its output buffer on that basis.
  err = swr_alloc_set_opts2(&swr, &ctx->ch_layout, ctx->sample_fmt, ctx->sample_rate, &ctx->ch_layout,
                            AV_SAMPLE_FMT_S16, ctx->sample_rate, 0, nullptr);
  m_converter.reset(swr);
  if (err >= 0) err = swr_init(m_converter.get());
  if (err < 0) {
    error = "cannot make the sample converter: " + ErrorText(err);
    return false;
  }
  m_fifo.reset(av_audio_fifo_alloc(ctx->sample_fmt, params.channels, m_samplesPerFrame * 2));
  if (!m_fifo) {
    error = "out of memory";
    return false;
  }
  return true;
}

bool AudioEncoder::Feed(const uint8_t* pcm, int size, int64_t elapsedMs, Muxer& muxer) {
  AVCodecContext* ctx = m_context.get();
  // At 48000 Hz a first block at 250 ms starts at pts 12000; a negative time counts as 0.
  if (!m_anchored) {
    // Audio and video count from the engine's start, so they stay in step
    // even when the sound starts after the picture.
    m_nextPts = av_rescale(std::max<int64_t>(elapsedMs, 0), ctx->sample_rate, 1000);
    m_anchored = true;
  }
  const int samples = size / m_bytesPerSampleFrame;
  if (samples <= 0) return true;
  // The buffer only grows. The capacity drops to 0 before the allocation, so after a failure the
  // next call allocates again instead of writing through a null pointer.
  if (samples > m_convertedCapacity) {
    if (m_converted) av_freep(&m_converted[0]);
    av_freep(&m_converted);
    m_convertedCapacity = 0;
    if (av_samples_alloc_array_and_samples(&m_converted, nullptr, ctx->ch_layout.nb_channels, samples,
                                           ctx->sample_fmt, 0) < 0) {
      return false;
    }
    m_convertedCapacity = samples;
  }
  const uint8_t* input[1] = {pcm};
  const int converted = swr_convert(m_converter.get(), m_converted, samples, input, samples);
  if (converted < 0) return false;
  if (av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(m_converted), converted) < converted) {
    return false;
  }
  // With 1024-sample frames, 2500 stored samples give two frames, and 452 wait for the next Feed
  // or for Finish.
  while (av_audio_fifo_size(m_fifo.get()) >= m_samplesPerFrame) {
    if (!EncodeFromFifo(m_samplesPerFrame, muxer)) return false;
  }
  return true;
}

bool AudioEncoder::Finish(Muxer& muxer) {
  const int left = av_audio_fifo_size(m_fifo.get());
  if (left > 0 && !EncodeFromFifo(left, muxer)) return false;
  // A null frame tells the encoder that no more input follows, so it releases the packets it still
  // holds. AVERROR_EOF means that it was flushed already.
  const int err = avcodec_send_frame(m_context.get(), nullptr);
  if (err < 0 && err != AVERROR_EOF) return false;
  return Drain(muxer);
}

bool AudioEncoder::EncodeFromFifo(int samples, Muxer& muxer) {
  AVCodecContext* ctx = m_context.get();
  // The encoder may still refer to the last buffer, in which case av_frame_make_writable allocates
  // a new one by nb_samples. The full size is therefore restored first.
  m_frame->nb_samples = m_samplesPerFrame;
  if (av_frame_make_writable(m_frame.get()) < 0) return false;
  const bool smallLastFrame = ctx->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
  // An encoder that needs full frames gets a short tail padded with silence: 452 samples of 1024
  // are followed by 572 silent ones, and nb_samples stays 1024.
  if (samples < m_samplesPerFrame && !smallLastFrame) {
    av_samples_set_silence(m_frame->data, samples, m_samplesPerFrame - samples, ctx->ch_layout.nb_channels,
                           ctx->sample_fmt);
  } else {
    m_frame->nb_samples = samples;
  }
  if (av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(m_frame->data), samples) < samples) {
    return false;
  }
  m_frame->pts = m_nextPts;
  m_nextPts += m_frame->nb_samples;
  const int err = avcodec_send_frame(ctx, m_frame.get());
  if (err < 0) {
    PALVO_LOG_ERROR("Mediolo: the AAC encoder refused a frame: %s", ErrorText(err).c_str());
    return false;
  }
  return Drain(muxer);
}

bool AudioEncoder::Drain(Muxer& muxer) {
  for (;;) {
    const int err = avcodec_receive_packet(m_context.get(), m_packet.get());
    // EAGAIN asks for more input and EOF follows a completed flush; both end the loop as success.
    if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
    if (err < 0) {
      PALVO_LOG_ERROR("Mediolo: the AAC encoder failed: %s", ErrorText(err).c_str());
      return false;
    }
    if (!muxer.Write(m_packet.get(), m_context->time_base, m_stream)) return false;
  }
}

}  // namespace mediolo
