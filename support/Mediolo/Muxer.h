#pragma once

// The output side of a recording: the container, its streams and the file or
// network connection. Every packet write is serialised by the muxer lock,
// because video packets come from the pushing thread and audio packets from
// the encoder thread.

#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace mediolo {

class Muxer {
 public:
  Muxer() = default;
  ~Muxer();
  Muxer(const Muxer&) = delete;
  Muxer& operator=(const Muxer&) = delete;

  // Controlling thread, before Start. The container comes from the name; an
  // rtmp URL is always FLV; a name that tells nothing gives FLV when live, MP4
  // otherwise.
  bool Create(const std::string& name, bool live, std::string& error);
  const char* FormatName() const;
  bool NeedsGlobalHeader() const;
  bool CanCarry(AVCodecID codec) const;
  // A stream with the parameters of an opened encoder; null on failure.
  AVStream* AddStream(const AVCodecContext* encoder, std::string& error);
  // Opens the output and writes the header. On failure a file created here is
  // removed again.
  bool Start(std::string& error);

  // Any thread, after Start. Takes the packet's data; timestamps are rescaled
  // from the encoder's time base to the stream's. Returns false once the
  // output failed; every later write is refused.
  bool Write(AVPacket* packet, AVRational encoderTimeBase, const AVStream* stream);
  bool Failed() const;

  // Controlling thread, after the last write: writes the trailer and closes.
  bool Finish(std::string& error);

 private:
  void CloseOutput();
  void RemoveFile();

  mutable std::mutex m_mutex;
  AVFormatContext* m_context = nullptr;
  std::string m_name;
  bool m_isFile = false;
  bool m_started = false;
  bool m_failed = false;
};

}  // namespace mediolo
