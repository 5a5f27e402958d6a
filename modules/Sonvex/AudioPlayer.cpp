/*
 * Plays one MP3 file at a time, decoding all of it before the output opens. Play hands the request
 * to DoPlay through m_fileName, m_customData and m_status, and DoPlay runs on the playback worker.
 * StopPlay and DoPlay meet on m_changed: one raises kStopAsked, the other answers with kIdle once
 * its last event is posted. OnOutput reports the end of the sound through the same condition
 * variable.
 */
#include "AudioPlayer.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "audioterm/SdlAudio.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"

namespace sonvex {

namespace {

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

CAudioPlayer::CAudioPlayer(CoreInterface* core, CAudioWorkerPool& pool) : m_core(core), m_pool(pool) {}

CAudioPlayer::~CAudioPlayer() = default;

int CAudioPlayer::Play(const std::string& fileName, std::int32_t customData) {
  // Must come before the lock: StopPlay takes the same non-recursive mutex.
  StopPlay();
  std::lock_guard<std::mutex> lock(m_mutex);
  // Another thread's Play may have claimed the player between StopPlay and the lock; this request
  // then ends here without an event.
  if (m_status != kIdle) return 0;
  m_status = kDecoding;
  m_fileName = fileName;
  m_customData = customData;
  m_pool.Post(Fundara::callback::MakeFunctor(this, &CAudioPlayer::DoPlay), kPlayback, true);
  return 0;
}

// Returns at once when idle. Otherwise the notify wakes a DoPlay waiting for the sound to end, and
// the wait lasts until its finish sets kIdle, so calling this on the playback worker would block
// forever.
void CAudioPlayer::StopPlay() {
  std::unique_lock<std::mutex> lock(m_mutex);
  PALVO_LOG(3, "CAudioPlayer::StopPlay %s userdata=%d", m_fileName.c_str(), m_customData);
  if (m_status == kDecoding || m_status == kPlaying) m_status = kStopAsked;
  m_changed.notify_all();
  m_changed.wait(lock, [&] { return m_status == kIdle; });
}

CAudioPlayer::Status CAudioPlayer::CurrentStatus() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_status;
}

void CAudioPlayer::PostEvent(int msgId, int result) {
  ParamXml params;
  params.AddString(m_fileName).AddInt(m_customData).AddInt(result);
  m_core->Post(msgId, params.ToString(), false, hubrix::pool::kCore);
}

bool CAudioPlayer::Decode(const std::string& fileName, CVoiceDecoder& decoder) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
  if (!file) return false;
  m_buffer.Clear();
  std::vector<std::uint8_t> chunk(kReadSize);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // A stop leaves the loop but still returns true, so DoPlay has to check m_status afterwards.
      if (m_status != kDecoding) break;
    }
    const std::size_t read = std::fread(chunk.data(), 1, chunk.size(), file.get());
    if (read == 0) break;
    // Only the bytes read: the rest of the chunk is not the file's.
    if (!decoder.Feed(chunk.data(), read, m_buffer)) break;
  }
  return true;
}

void CAudioPlayer::DoPlay() {
  std::string fileName;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    fileName = m_fileName;
  }
  // Takes m_mutex itself, so callers must have released it. The event is posted before kIdle is
  // set under the same lock; the other way round, a new play could start ahead of this one's last
  // event.
  auto finish = [&](int msgId, int result) {
    // SDL keeps per-thread data (its error text) on this worker.
    ReleaseAudioTermThread();
    std::lock_guard<std::mutex> lock(m_mutex);
    PostEvent(msgId, result);
    m_status = kIdle;
    m_changed.notify_all();
  };

  CVoiceDecoder decoder;
  if (!decoder.Ok() || !audioterm::StartSdlAudio()) {
    PALVO_LOG_ERROR("CAudioPlayer: the MP3 decoder or SDL's audio does not start");
    finish(hubrix::msg::kOnAudioPlayStart, kStartFailed);
    return;
  }
  if (!Decode(fileName, decoder)) {
    PALVO_LOG(2, "CAudioPlayer: cannot open %s", fileName.c_str());
    finish(hubrix::msg::kOnAudioPlayStop, kStopped);
    return;
  }

  SDL_AudioDeviceID device = 0;
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_status != kDecoding || !decoder.HeaderParsed()) {
      // Stopped while decoding, or no MP3 stream in the file.
      const int result = m_status == kStopAsked ? kStopped : 0;
      lock.unlock();
      finish(hubrix::msg::kOnAudioPlayStop, result);
      return;
    }
  }
  SDL_AudioSpec want{};
  want.freq = decoder.Rate();
  want.format = AUDIO_S16LSB;
  want.channels = 1;
  want.samples = 0;  // SDL's own choice
  want.callback = &CAudioPlayer::OnOutput;
  want.userdata = this;
  {
    // Opening and closing the device both take this mutex; m_mutex is not held meanwhile.
    std::lock_guard<std::mutex> sdl(audioterm::SdlDeviceMutex());
    device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  }
  if (device == 0) {
    PALVO_LOG_ERROR("CAudioPlayer: cannot open the audio output: %s", SDL_GetError());
    finish(hubrix::msg::kOnAudioPlayStart, kStartFailed);
    return;
  }
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    // SDL opens a device paused, so the callback does not read the buffer or set m_drained until
    // the unpause below.
    m_buffer.Rewind();
    m_drained = false;
    if (m_status == kDecoding) {
      m_status = kPlaying;
      PostEvent(hubrix::msg::kOnAudioPlayStart, 0);
      // SDL holds its device lock during the callback, and the callback may take m_mutex.
      // Unpausing takes that device lock too, so holding m_mutex here could deadlock.
      lock.unlock();
      SDL_PauseAudioDevice(device, 0);
      lock.lock();
      m_changed.wait(lock, [&] { return m_drained || m_status != kPlaying; });
    }
  }
  SDL_PauseAudioDevice(device, 1);
  {
    std::lock_guard<std::mutex> sdl(audioterm::SdlDeviceMutex());
    SDL_CloseAudioDevice(device);
  }
  std::unique_lock<std::mutex> lock(m_mutex);
  // The device is closed, so the callback no longer changes the buffer. Bytes left over mean the
  // sound was cut short.
  const bool cut = m_status == kStopAsked || m_buffer.RemainingBytes() > 0;
  lock.unlock();
  finish(hubrix::msg::kOnAudioPlayStop, cut ? kStopped : 0);
}

void CAudioPlayer::OnOutput(void* self, std::uint8_t* stream, int length) {
  auto* player = static_cast<CAudioPlayer*>(self);
  // Checked before Take, so the end is reported one call late: with 1000 bytes left and 400 asked
  // each time, three calls use them up and the fourth sets m_drained. Reporting it on the third
  // would close the device before the last 200 bytes were heard.
  const bool wasEmpty = player->m_buffer.RemainingBytes() == 0;
  player->m_buffer.Take(stream, static_cast<std::size_t>(length > 0 ? length : 0));
  if (!wasEmpty) return;
  // The last sound went to the device with the previous call.
  {
    std::lock_guard<std::mutex> lock(player->m_mutex);
    player->m_drained = true;
  }
  player->m_changed.notify_all();
}

}  // namespace sonvex
