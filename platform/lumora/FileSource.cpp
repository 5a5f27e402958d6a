/*
 * Plays a media file at its caller's pace. Open picks a picture and a sound stream and opens their
 * decoders; Advance then pulls packets through ReadOne and Decode, which fill a queue of pictures
 * and a buffer of resampled sound. From these Advance scales the picture that is due and hands out
 * sound in blocks. Seek empties both stores and moves the reader, and the same path goes on from
 * the new place. Open must succeed before Advance or Seek, which use the input without a check.
 */
#include "FileSource.h"

#include <algorithm>
#include <limits>

#include "Picture.h"
#include "TestClock.h"
#include "lumora/MediaFile.h"
#include "palvo/Log.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

namespace lumora {

using palvo::ffmpeg::ErrorText;

namespace {

// A timestamp before m_origin gives a negative file time, so the mark for a missing one is the
// lowest value there is.
constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();
// Reading ahead stops at this many decoded pictures, or this much decoded
// sound, beyond the time asked for: enough for the streams' interleaving in
// common files, little memory for a large picture.
constexpr std::size_t kMaxPicturesAhead = 8;
constexpr std::size_t kMaxSoundAhead = audioterm::kSampleRate;  // one second
// One sample of the audio format in 100-ns units: 625 at 16 kHz.
constexpr std::int64_t kTicksPerSample = kTicksPerSecond / audioterm::kSampleRate;
static_assert(kTicksPerSecond % audioterm::kSampleRate == 0, "a sample lasts a whole number of ticks");
// The step between pictures of a stream that tells no frame rate.
constexpr std::int64_t kDefaultPictureTicks = kTicksPerSecond / 25;

constexpr AVRational kTickBase{1, static_cast<int>(kTicksPerSecond)};

// The opened input with its streams read, or null with the reason.
palvo::ffmpeg::InputFormatPtr OpenInput(const std::string& path, std::string& error) {
  AVFormatContext* input = nullptr;
  int err = avformat_open_input(&input, path.c_str(), nullptr, nullptr);
  if (err < 0) {
    error = "cannot open " + path + ": " + ErrorText(err);
    return nullptr;
  }
  // From here the input is freed on every return; a failed avformat_open_input leaves nothing to
  // free.
  palvo::ffmpeg::InputFormatPtr owned(input);
  err = avformat_find_stream_info(input, nullptr);
  if (err < 0) {
    error = "cannot read the streams of " + path + ": " + ErrorText(err);
    return nullptr;
  }
  return owned;
}

}  // namespace

bool FileSource::Open(const std::string& path, int width, int height, std::string& error) {
  m_input = OpenInput(path, error);
  if (!m_input) return false;
  m_packet.reset(av_packet_alloc());
  m_decoded.reset(av_frame_alloc());
  if (!m_packet || !m_decoded) {
    error = "out of memory";
    return false;
  }
  OpenDecoder(m_video, AVMEDIA_TYPE_VIDEO);
  OpenDecoder(m_audio, AVMEDIA_TYPE_AUDIO);
  if (!HasVideo() && !HasAudio()) {
    error = "no picture or sound that FFmpeg decodes in " + path;
    return false;
  }
  const AVFormatContext* input = m_input.get();
  if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
    m_duration = av_rescale(input->duration, kTicksPerSecond, AV_TIME_BASE);
  if (input->start_time != AV_NOPTS_VALUE) m_origin = input->start_time;
  m_width = width;
  m_height = height;
  return true;
}

// The stream index is stored last, once the decoder is open, so HasVideo and HasAudio mean a
// stream that can be decoded, not just one that is present. On failure the index stays -1 and Open
// goes on with the other stream.
bool FileSource::OpenDecoder(Stream& stream, AVMediaType type) {
  const int index = av_find_best_stream(m_input.get(), type, -1, -1, nullptr, 0);
  if (index < 0) return false;
  const AVCodecParameters* parameters = m_input->streams[index]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  if (!codec) return false;
  palvo::ffmpeg::CodecContextPtr decoder(avcodec_alloc_context3(codec));
  if (!decoder) return false;
  // One thread: the capture thread decodes at the pace it plays.
  decoder->thread_count = 1;
  if (avcodec_parameters_to_context(decoder.get(), parameters) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0)
    return false;
  stream.stream = index;
  stream.decoder = std::move(decoder);
  return true;
}

// Both terms are brought to 100-ns units before subtracting, as the stream and m_origin count in
// different units. With a time base of 1/90000 and an origin of 1400000 (1.4 s), timestamp 129600
// is 14400000 - 14000000 = 400000, or 40 ms into the file.
std::int64_t FileSource::FileTime(int stream, std::int64_t timestamp) const {
  if (timestamp == AV_NOPTS_VALUE) return kNoTime;
  return av_rescale_q(timestamp, m_input->streams[stream]->time_base, kTickBase) -
         av_rescale(m_origin, kTicksPerSecond, AV_TIME_BASE);
}

void FileSource::ReadOne() {
  const int err = av_read_frame(m_input.get(), m_packet.get());
  if (err == AVERROR(EAGAIN)) return;
  if (err < 0) {
    // The end (or a file that stopped reading): what the decoders hold comes out.
    Decode(m_video, nullptr);
    Decode(m_audio, nullptr);
    m_ended = true;
    return;
  }
  if (m_packet->stream_index == m_video.stream)
    Decode(m_video, m_packet.get());
  else if (m_packet->stream_index == m_audio.stream)
    Decode(m_audio, m_packet.get());
  av_packet_unref(m_packet.get());
}

// A null packet starts draining, after which the decoder takes no more input until Seek flushes
// it. Frames are fetched until none is left, so the decoder has room for the next packet.
void FileSource::Decode(Stream& stream, const AVPacket* packet) {
  if (!stream.decoder) return;
  // A packet the decoder refuses is skipped: the next key frame mends the picture.
  if (avcodec_send_packet(stream.decoder.get(), packet) < 0 && packet) return;
  while (avcodec_receive_frame(stream.decoder.get(), m_decoded.get()) == 0) {
    if (&stream == &m_video)
      TakePicture(*m_decoded);
    else
      TakeSound(*m_decoded);
    av_frame_unref(m_decoded.get());
  }
}

void FileSource::TakePicture(AVFrame& frame) {
  std::int64_t time = FileTime(m_video.stream, frame.best_effort_timestamp);
  if (time == kNoTime) time = m_nextPictureTime;
  const AVRational rate = m_input->streams[m_video.stream]->avg_frame_rate;
  // At 30000/1001 pictures a second the step is 10000000 * 1001 / 30000, rounded to 333667.
  const std::int64_t step =
      rate.num > 0 && rate.den > 0 ? av_rescale(kTicksPerSecond, rate.den, rate.num) : kDefaultPictureTicks;
  m_nextPictureTime = time + step;
  palvo::ffmpeg::FramePtr picture(av_frame_alloc());
  if (!picture) return;
  // Moves the buffers out of m_decoded without copying them and leaves it blank for the next
  // frame.
  av_frame_move_ref(picture.get(), &frame);
  m_pictures.emplace_back(time, std::move(picture));
}

void FileSource::TakeSound(const AVFrame& frame) {
  if (!m_resampler) {
    AVChannelLayout in{};
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame.ch_layout.nb_channels == 0)
      av_channel_layout_default(&in, std::max(frame.ch_layout.nb_channels, 1));
    else
      av_channel_layout_copy(&in, &frame.ch_layout);
    AVChannelLayout out = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* resampler = nullptr;
    const int err =
        swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, audioterm::kSampleRate, &in,
                            static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    m_resampler.reset(resampler);
    if (err < 0 || swr_init(resampler) < 0) {
      PALVO_LOG_ERROR("Lumora: the sound of a media file cannot be resampled (%d Hz, format %d)",
                      frame.sample_rate, frame.format);
      m_resampler.reset();
      return;
    }
  }
  // An upper bound that includes samples the resampler still holds: the buffer grows by it and is
  // cut back to what swr_convert really gave.
  const int room = swr_get_out_samples(m_resampler.get(), frame.nb_samples);
  if (room <= 0) return;
  const std::size_t held = m_sound.size();
  m_sound.resize(held + static_cast<std::size_t>(room));
  std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(m_sound.data() + held)};
  const int got = swr_convert(m_resampler.get(), out, room,
                              const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
  m_sound.resize(held + static_cast<std::size_t>(std::max(got, 0)));
  // The first frame after Open or Seek sets the time of the buffer's start; from then on time is
  // counted by samples.
  if (m_soundTime == -1) {
    const std::int64_t time = FileTime(m_audio.stream, frame.best_effort_timestamp);
    m_soundTime = time == kNoTime ? m_soundFloor : time;
  }
  // The number of samples to drop is rounded up, so that what remains starts at or after the
  // floor. With the floor at 10000 and sound from 9000, (1000 + 624) / 625 = 2 samples go and the
  // rest starts at 10250.
  if (m_soundTime < m_soundFloor) {
    const std::size_t early = std::min(
        m_sound.size(),
        static_cast<std::size_t>((m_soundFloor - m_soundTime + kTicksPerSample - 1) / kTicksPerSample));
    m_sound.erase(m_sound.begin(), m_sound.begin() + static_cast<std::ptrdiff_t>(early));
    m_soundTime += static_cast<std::int64_t>(early) * kTicksPerSample;
  }
}

// A picture beyond time must be in the queue before the latest due one is known, hence needPicture
// while the queue is empty. Pictures passed over on the way are dropped unscaled. The returned
// frame belongs to this object and may be overwritten by the next Advance.
const AVFrame* FileSource::Advance(std::int64_t time, const SoundBlock& sound) {
  for (;;) {
    while (!m_pictures.empty() && m_pictures.front().first <= time) {
      m_due = std::move(m_pictures.front().second);
      m_pictures.pop_front();
    }
    const std::int64_t soundEnd =
        m_soundTime == -1 ? -1 : m_soundTime + static_cast<std::int64_t>(m_sound.size()) * kTicksPerSample;
    const bool needPicture = HasVideo() && m_pictures.empty();
    const bool needSound = HasAudio() && soundEnd <= time;
    if (m_ended || !(needPicture || needSound)) break;
    if (m_pictures.size() >= kMaxPicturesAhead || m_sound.size() >= kMaxSoundAhead) break;
    ReadOne();
  }
  if (m_due) {
    if (!m_shown) m_shown.reset(av_frame_alloc());
    if (m_shown) {
      m_shown->format = AV_PIX_FMT_YUV420P;
      m_shown->width = m_width;
      m_shown->height = m_height;
      // A failed scaling blanks the frame, so data[0] is null and the caller gets no picture.
      // Blanking also clears the format and size, which is why they are set before each scaling.
      if (!ScalePicture(m_scaler, *m_due, *m_shown)) av_frame_unref(m_shown.get());
    }
    m_due.reset();
  }

  constexpr std::size_t kBlock = audioterm::kBlockSamples;
  std::size_t used = 0;
  // With 700 samples from time 0 and time at 400000, the blocks at 0 and 200000 go out and 60
  // samples stay. The pointer handed to sound is good during the call only, as the samples are
  // erased below.
  while (m_sound.size() - used >= kBlock && m_soundTime < time) {
    sound(m_sound.data() + used, audioterm::kBlockBytes, m_soundTime);
    used += kBlock;
    m_soundTime += static_cast<std::int64_t>(kBlock) * kTicksPerSample;
  }
  if (m_ended && m_sound.size() > used && m_soundTime < time) {
    std::vector<std::int16_t> last(m_sound.begin() + static_cast<std::ptrdiff_t>(used), m_sound.end());
    last.resize(kBlock, 0);
    sound(last.data(), audioterm::kBlockBytes, m_soundTime);
    used = m_sound.size();
    m_soundTime += static_cast<std::int64_t>(kBlock) * kTicksPerSample;
  }
  m_sound.erase(m_sound.begin(), m_sound.begin() + static_cast<std::ptrdiff_t>(used));

  return m_shown && m_shown->data[0] ? m_shown.get() : nullptr;
}

// AVSEEK_FLAG_BACKWARD lands at or before the target, where decoding can start. Advance then
// passes over the pictures before time, and TakeSound cuts the sound before m_soundFloor. If the
// seek fails, nothing here has changed and reading goes on from the old place.
void FileSource::Seek(std::int64_t time) {
  time = std::max<std::int64_t>(time, 0);
  if (m_duration > 0) time = std::min(time, m_duration);
  const std::int64_t target = m_origin + av_rescale(time, AV_TIME_BASE, kTicksPerSecond);
  const int err = av_seek_frame(m_input.get(), -1, target, AVSEEK_FLAG_BACKWARD);
  if (err < 0) {
    PALVO_LOG_ERROR("Lumora: a media file does not seek to %lld: %s", static_cast<long long>(time),
                    ErrorText(err).c_str());
    return;
  }
  for (Stream* stream : {&m_video, &m_audio}) {
    if (stream->decoder) avcodec_flush_buffers(stream->decoder.get());
  }
  m_pictures.clear();
  m_nextPictureTime = time;
  m_sound.clear();
  m_soundTime = -1;
  m_soundFloor = time;
  // The resampler holds a few samples of the old place.
  m_resampler.reset();
  // Flushed decoders take packets again, so a file that had ended can be read once more.
  m_ended = false;
}

}  // namespace lumora

// The exported probe (lumora/MediaFile.h).

bool Lumo_ProbeVideoSize(const char* path, int& width, int& height) {
  if (!path) return false;
  std::string error;
  const palvo::ffmpeg::InputFormatPtr input = lumora::OpenInput(path, error);
  if (!input) return false;
  const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return false;
  const AVCodecParameters* parameters = input->streams[index]->codecpar;
  // Width and height are written on success only; the caller's values stay as they were otherwise.
  // No decoder is opened, so a size may be told for a picture that FileSource cannot play.
  if (parameters->width <= 0 || parameters->height <= 0) return false;
  width = parameters->width;
  height = parameters->height;
  return true;
}
