#pragma once

// A media file played as a camera: libavformat reads it, libavcodec decodes
// its picture and its sound, libswscale brings each picture to YUV420P at the
// size asked for and libswresample the sound to the audio format of
// audioterm/AudioFormat.h (16 kHz mono 16-bit, 20-ms blocks).
//
// The file is read at the pace its caller asks for: Advance(time) reads on
// until the picture due at that time of the file is known and the sound up
// to it is decoded, never more than a few pictures or a second of sound
// ahead. Times count 100-ns units from the file's start. Used by one thread
// at a time: the channel's capture thread once it runs.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "audioterm/AudioFormat.h"
#include "palvo/FfmpegPtr.h"

namespace lumora {

class FileSource {
 public:
  // One block of sound: kBlockBytes bytes of PCM and the file time of its
  // first sample.
  using SoundBlock = std::function<void(const std::int16_t* samples, int bytes, std::int64_t time)>;

  // False with the reason when the file does not open or holds neither a
  // picture nor a sound stream that FFmpeg decodes.
  bool Open(const std::string& path, int width, int height, std::string& error);
  bool HasVideo() const { return m_video.stream >= 0; }
  bool HasAudio() const { return m_audio.stream >= 0; }
  // 0 when the file does not tell.
  std::int64_t Duration() const { return m_duration; }

  // Reads on up to time: the picture to show then (the latest whose time is
  // not beyond it; null before the first), and every whole block of sound
  // that starts before time, each handed to sound. At the end of the file the
  // last picture stays and the sound's rest goes out, filled with silence to
  // a whole block.
  const AVFrame* Advance(std::int64_t time, const SoundBlock& sound);
  // Goes to time: the next Advance reads from there on.
  void Seek(std::int64_t time);
  bool Ended() const { return m_ended; }

 private:
  struct Stream {
    int stream = -1;
    palvo::ffmpeg::CodecContextPtr decoder;
  };

  bool OpenDecoder(Stream& stream, AVMediaType type);
  // One packet read and decoded; at the end of the file the decoders are
  // drained and m_ended set.
  void ReadOne();
  void Decode(Stream& stream, const AVPacket* packet);
  void TakePicture(AVFrame& frame);
  void TakeSound(const AVFrame& frame);
  // A stream timestamp as file time, or none.
  std::int64_t FileTime(int stream, std::int64_t timestamp) const;

  palvo::ffmpeg::InputFormatPtr m_input;
  Stream m_video;
  Stream m_audio;
  palvo::ffmpeg::PacketPtr m_packet;
  palvo::ffmpeg::FramePtr m_decoded;
  palvo::ffmpeg::SwsPtr m_scaler;
  palvo::ffmpeg::SwrPtr m_resampler;
  int m_width = 0;
  int m_height = 0;
  std::int64_t m_duration = 0;
  // The file's first timestamp, in AV_TIME_BASE units: file time 0.
  std::int64_t m_origin = 0;
  bool m_ended = false;

  // Decoded pictures not yet due, in display order, with their file times.
  std::deque<std::pair<std::int64_t, palvo::ffmpeg::FramePtr>> m_pictures;
  std::int64_t m_nextPictureTime = 0;  // for pictures without a timestamp
  palvo::ffmpeg::FramePtr m_due;       // the latest due picture, not yet converted
  palvo::ffmpeg::FramePtr m_shown;     // m_due at the size asked for

  // Resampled sound not handed out yet, and the file time of its first
  // sample; sound before m_soundFloor (decoded on the way to a seek's
  // target) is dropped.
  std::vector<std::int16_t> m_sound;
  std::int64_t m_soundTime = -1;
  std::int64_t m_soundFloor = 0;
};

}  // namespace lumora
