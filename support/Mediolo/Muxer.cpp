#include "Muxer.h"

#include <unistd.h>

#include <cstring>

#include "palvo/FfmpegPtr.h"
#include "palvo/Log.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace mediolo {

using palvo::ffmpeg::ErrorText;

namespace {

// A stalled network peer makes a write give up after this long instead of
// holding the muxer lock, and so Close, for ever.
constexpr const char* kIoTimeoutMicroseconds = "10000000";

bool StartsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

Muxer::~Muxer() {
  if (m_context) {
    CloseOutput();
    avformat_free_context(m_context);
  }
}

bool Muxer::Create(const std::string& name, bool live, std::string& error) {
  m_name = name;
  const char* protocol = avio_find_protocol_name(name.c_str());
  m_isFile = protocol && std::strcmp(protocol, "file") == 0;
  // RTMP carries FLV only, whatever the URL's last component looks like.
  const char* format = StartsWith(protocol, "rtmp") ? "flv" : nullptr;
  int err = avformat_alloc_output_context2(&m_context, nullptr, format, name.c_str());
  if (err < 0 && !format) {
    err = avformat_alloc_output_context2(&m_context, nullptr, live ? "flv" : "mp4", name.c_str());
  }
  if (err < 0 || !m_context) {
    error = "no container for the output: " + ErrorText(err);
    return false;
  }
  return true;
}

const char* Muxer::FormatName() const { return m_context->oformat->name; }

bool Muxer::NeedsGlobalHeader() const { return m_context->oformat->flags & AVFMT_GLOBALHEADER; }

bool Muxer::CanCarry(AVCodecID codec) const {
  // A negative answer means the container does not know; let the header decide.
  return avformat_query_codec(m_context->oformat, codec, FF_COMPLIANCE_NORMAL) != 0;
}

AVStream* Muxer::AddStream(const AVCodecContext* encoder, std::string& error) {
  AVStream* stream = avformat_new_stream(m_context, nullptr);
  if (!stream) {
    error = "cannot add a stream";
    return nullptr;
  }
  stream->id = stream->index;
  stream->time_base = encoder->time_base;
  const int err = avcodec_parameters_from_context(stream->codecpar, encoder);
  if (err < 0) {
    error = "cannot copy the encoder parameters: " + ErrorText(err);
    return nullptr;
  }
  return stream;
}

bool Muxer::Start(std::string& error) {
  if (!(m_context->oformat->flags & AVFMT_NOFILE)) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "rw_timeout", kIoTimeoutMicroseconds, 0);
    const int err = avio_open2(&m_context->pb, m_name.c_str(), AVIO_FLAG_WRITE, nullptr, &options);
    av_dict_free(&options);
    if (err < 0) {
      error = "cannot open the output: " + ErrorText(err);
      return false;
    }
  }
  const int err = avformat_write_header(m_context, nullptr);
  if (err < 0) {
    error = "cannot write the header: " + ErrorText(err);
    CloseOutput();
    RemoveFile();
    return false;
  }
  m_started = true;
  return true;
}

bool Muxer::Write(AVPacket* packet, AVRational encoderTimeBase, const AVStream* stream) {
  packet->stream_index = stream->index;
  av_packet_rescale_ts(packet, encoderTimeBase, stream->time_base);
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_failed) {
    av_packet_unref(packet);
    return false;
  }
  const int err = av_interleaved_write_frame(m_context, packet);
  if (err < 0) {
    m_failed = true;
    PALVO_LOG_ERROR("Mediolo: writing to the output failed: %s", ErrorText(err).c_str());
    return false;
  }
  return true;
}

bool Muxer::Failed() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_failed;
}

bool Muxer::Finish(std::string& error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_started) {
    error = "the output was never started";
    return false;
  }
  const int err = av_write_trailer(m_context);
  CloseOutput();
  if (err < 0) {
    error = "cannot write the trailer: " + ErrorText(err);
    return false;
  }
  return !m_failed;
}

void Muxer::CloseOutput() {
  if (!(m_context->oformat->flags & AVFMT_NOFILE)) avio_closep(&m_context->pb);
}

void Muxer::RemoveFile() {
  if (!m_isFile) return;
  const char* path = m_name.c_str();
  if (StartsWith(path, "file:")) path += 5;
  unlink(path);
}

}  // namespace mediolo
