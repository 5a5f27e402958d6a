/*
 * Connects SDL's audio devices to the engine through two sample queues and one worker thread.
 * Captured samples go from OnCapture to Run, which resamples them to 16 kHz and hands whole blocks
 * to the engine; mixed blocks return through m_playout to OnPlayback. Opening or closing devices
 * raises m_generation, which tells the worker to rebuild its resamplers and drop sound of the
 * earlier devices. Volume questions are posted to the same worker, so their answers reach the
 * agent on the thread that also delivers sound and hot-plug events.
 */
#include "AudioTerm.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "Resampler.h"
#include "palvo/Log.h"
#include "utf/Utf.h"

namespace audioterm {

namespace {

// Set once SDL's audio, and with it its event queue, is up. A worker may
// have started before (on any thread): it polls only once it has read the
// flag, which makes SDL's set-up visible to it.
std::atomic<bool> g_sdlAudioUp{false};

// The worker looks for hot-plug events at least this often.
constexpr auto kIdlePoll = std::chrono::milliseconds(100);
// Mixed sound kept ready ahead of the playback device: rides out a late
// worker on a busy machine without adding much delay.
constexpr int kPlayoutAheadMs = 80;
// Captured sound kept for a late worker; older sound goes.
constexpr int kMaxCapturedMs = 500;
// The stage modes that switch a speexdsp stage on.
constexpr int kAgcMode = 1;
constexpr int kAecMode = 2;
constexpr int kNsMode = 2;

// For example, 80 ms at 48000 Hz is 3840 samples.
int SamplesOf(int rate, int ms) { return rate * ms / 1000; }

// A negative index or an unknown device gives an empty name, which OpenNamed takes as leaving that
// side closed.
std::string DeviceNameByIndex(int index, bool capture) {
  if (index < 0) return {};
  const char* name = SDL_GetAudioDeviceName(index, capture ? 1 : 0);
  return name ? name : "";
}

}  // namespace

bool StartSdlAudio() {
  // The static runs the set-up once, even with several threads calling. A failure is remembered
  // too: later calls return false without trying again.
  static const bool started = [] {
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Palvo");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      PALVO_LOG_ERROR("audioterm: no audio driver works: %s", SDL_GetError());
      return false;
    }
    // The devices present at start are known from the first enumeration.
    SDL_FlushEvents(SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED);
    PALVO_LOG(3, "audioterm: audio driver %s", SDL_GetCurrentAudioDriver());
    // Raised only after the flush, so the worker cannot report the devices present at start as
    // newly plugged in.
    g_sdlAudioUp.store(true, std::memory_order_release);
    return true;
  }();
  return started;
}

// One mutex for the whole process, so that opens and closes by several terms do not overlap inside
// SDL.
std::mutex& SdlDeviceMutex() {
  static std::mutex mutex;
  return mutex;
}

AudioTerm::AudioTerm(IAudioTermNetAgent* agent) : m_agent(agent), m_engine(agent) {
  // Started in the body, when every member Run uses has been built.
  m_worker = std::thread([this] { Run(); });
}

AudioTerm::~AudioTerm() {
  // Closing comes first: afterwards no SDL callback can still use this object. Tasks still queued
  // when the worker sees m_stop are dropped, not run.
  CloseDevice();
  {
    std::lock_guard<std::mutex> lock(m_ioMutex);
    m_stop = true;
  }
  m_wake.notify_all();
  m_worker.join();
}

// Closes whatever is open before trying the new names, so a failed open leaves no device. A null
// or empty name skips that side; with both skipped the result is still 1.
int AudioTerm::OpenDevice(const char16_t* micName, const char16_t* speakerName) {
  const std::string mic = micName ? utf::Utf16ToUtf8(micName) : std::string();
  const std::string speaker = speakerName ? utf::Utf16ToUtf8(speakerName) : std::string();
  std::lock_guard<std::mutex> lock(m_deviceMutex);
  CloseAll();
  m_testOpened = false;
  return OpenNamed(mic, speaker) ? 1 : 0;
}

void AudioTerm::CloseDevice() {
  std::lock_guard<std::mutex> lock(m_deviceMutex);
  CloseAll();
  m_testOpened = false;
}

// Only sets a flag, so it returns 1 even with no microphone open; packets start once captured
// blocks arrive.
int AudioTerm::StartSend() {
  m_engine.SetSending(true);
  return 1;
}

void AudioTerm::StopSend() { m_engine.SetSending(false); }

int AudioTerm::GetDeviceCount(bool input) {
  if (!StartSdlAudio()) return 0;
  // SDL returns -1 when it cannot give a count; callers see 0 instead.
  return std::max(0, SDL_GetNumAudioDevices(input ? 1 : 0));
}

const char16_t* AudioTerm::GetDeviceName(int index, bool input) {
  if (!StartSdlAudio() || index < 0) return nullptr;
  const char* name = SDL_GetAudioDeviceName(index, input ? 1 : 0);
  if (!name) return nullptr;
  const std::u16string wide = utf::Utf8ToUtf16(name);
  std::lock_guard<std::mutex> lock(m_namesMutex);
  // Callers keep the returned pointer, so each distinct name is stored once and stays. Adding at
  // the end of a deque does not move the strings already in it; a vector could move them and break
  // those pointers.
  auto it = std::find(m_names.begin(), m_names.end(), wide);
  if (it == m_names.end()) it = m_names.insert(m_names.end(), wide);
  return it->c_str();
}

int AudioTerm::StartTest(int micIndex, int speakerIndex) {
  m_engine.SetLoopback(true);
  std::lock_guard<std::mutex> lock(m_deviceMutex);
  // Devices already open are borrowed for the test. m_testOpened is not set for them here, so
  // StopTest leaves a call's devices running.
  if (m_capture.id || m_playback.id) return 1;
  if (!StartSdlAudio()) return 0;
  if (!OpenNamed(DeviceNameByIndex(micIndex, true), DeviceNameByIndex(speakerIndex, false))) return 0;
  m_testOpened = true;
  return 1;
}

void AudioTerm::StopTest(int, int) {
  m_engine.SetLoopback(false);
  std::lock_guard<std::mutex> lock(m_deviceMutex);
  if (!m_testOpened) return;
  CloseAll();
  m_testOpened = false;
}

// The volume is read when the task runs on the worker, so a change made just after this call may
// already show in the answer.
void AudioTerm::GetSpeakerMaxVolume(std::int64_t userId, std::int64_t groupId) {
  Post(
      [this, userId, groupId] { m_agent->OnSpeakerMaxVolume(userId, m_engine.UserVolume(userId), groupId); });
}

void AudioTerm::GetMicMaxVolume() {
  Post([this] { m_agent->OnMicMaxVolume(m_engine.MicVolume()); });
}

// Any other mode switches the stage off, even with on set: SetAec(true, 1) leaves echo cancelling
// off, and GetAec then gives false.
void AudioTerm::SetAgc(bool on, int mode) { m_engine.SetAgc(on && mode == kAgcMode); }
void AudioTerm::SetAec(bool on, int mode) { m_engine.SetAec(on && mode == kAecMode); }
void AudioTerm::SetNs(bool on, int mode) { m_engine.SetNs(on && mode == kNsMode); }
void AudioTerm::GetAgc(bool* on) {
  if (on) *on = m_engine.Agc();
}
void AudioTerm::GetAec(bool* on) {
  if (on) *on = m_engine.Aec();
}
void AudioTerm::GetNs(bool* on) {
  if (on) *on = m_engine.Ns();
}

bool AudioTerm::CaptureOpen() {
  std::lock_guard<std::mutex> lock(m_deviceMutex);
  return m_capture.id != 0;
}

bool AudioTerm::PlaybackOpen() {
  std::lock_guard<std::mutex> lock(m_deviceMutex);
  return m_playback.id != 0;
}

// Opens both requested sides or neither: if the microphone fails, the speaker opened before it is
// closed again.
bool AudioTerm::OpenNamed(const std::string& mic, const std::string& speaker) {
  if ((!mic.empty() || !speaker.empty()) && !StartSdlAudio()) return false;
  bool ok = speaker.empty() || OpenOne(speaker, false, m_playback);
  ok = ok && (mic.empty() || OpenOne(mic, true, m_capture));
  if (!ok) {
    CloseAll();
    return false;
  }
  {
    // SDL opens devices paused. The rates are published before the unpause below, so the first
    // callback already finds them set.
    std::lock_guard<std::mutex> lock(m_ioMutex);
    m_captureRate = m_capture.rate;
    m_playbackRate = m_playback.rate;
    ++m_generation;
  }
  m_wake.notify_all();
  if (m_capture.id) SDL_PauseAudioDevice(m_capture.id, 0);
  if (m_playback.id) SDL_PauseAudioDevice(m_playback.id, 0);
  return true;
}

bool AudioTerm::OpenOne(const std::string& name, bool capture, Device& device) {
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = kChannels;
  want.samples = static_cast<Uint16>(kBlockSamples);
  want.callback = capture ? &AudioTerm::OnCapture : &AudioTerm::OnPlayback;
  want.userdata = this;
  SDL_AudioSpec got{};
  // SDL converts channels and sample format itself; a device that does not
  // offer 16 kHz keeps its own rate and the worker resamples.
  SDL_AudioDeviceID id = 0;
  {
    std::lock_guard<std::mutex> sdl(SdlDeviceMutex());
    // Only the rate is allowed to differ from the request, so the callbacks can read the stream as
    // Sample values. The rate really obtained is kept for the resamplers.
    id = SDL_OpenAudioDevice(name.c_str(), capture ? 1 : 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  }
  if (id == 0) {
    PALVO_LOG(2, "audioterm: cannot open the %s device \"%s\": %s", capture ? "capture" : "playback",
              name.c_str(), SDL_GetError());
    return false;
  }
  device.id = id;
  device.rate = got.freq;
  return true;
}

void AudioTerm::CloseAll() {
  for (Device* device : {&m_capture, &m_playback}) {
    if (device->id) {
      std::lock_guard<std::mutex> sdl(SdlDeviceMutex());
      SDL_CloseAudioDevice(device->id);
    }
    *device = Device{};
  }
  {
    // The queues are cleared after the devices are closed, when no callback can refill them. The
    // worker could still hold a mixed block, but it checks the generation before queuing it.
    std::lock_guard<std::mutex> lock(m_ioMutex);
    m_captureRate = 0;
    m_playbackRate = 0;
    m_captured.clear();
    m_playout.clear();
    ++m_generation;
  }
  m_wake.notify_all();
}

void AudioTerm::OnCapture(void* self, Uint8* stream, int length) {
  auto* term = static_cast<AudioTerm*>(self);
  const auto* samples = reinterpret_cast<const Sample*>(stream);
  const int count = length / static_cast<int>(sizeof(Sample));
  {
    std::lock_guard<std::mutex> lock(term->m_ioMutex);
    term->m_captured.insert(term->m_captured.end(), samples, samples + count);
    // At 48000 Hz the limit is 24000 samples. Rates below 16 kHz are counted as 16 kHz, so it
    // never drops under 8000.
    const auto limit =
        static_cast<std::size_t>(SamplesOf(std::max(term->m_captureRate, kSampleRate), kMaxCapturedMs));
    if (term->m_captured.size() > limit)
      term->m_captured.erase(term->m_captured.begin(),
                             term->m_captured.begin() + static_cast<long>(term->m_captured.size() - limit));
  }
  term->m_wake.notify_all();
}

void AudioTerm::OnPlayback(void* self, Uint8* stream, int length) {
  auto* term = static_cast<AudioTerm*>(self);
  auto* samples = reinterpret_cast<Sample*>(stream);
  const auto count = static_cast<std::size_t>(length) / sizeof(Sample);
  {
    std::lock_guard<std::mutex> lock(term->m_ioMutex);
    // If the device wants 320 samples and 200 are ready, those 200 are played and the other 120
    // become silence.
    const std::size_t ready = std::min(count, term->m_playout.size());
    std::copy_n(term->m_playout.begin(), ready, samples);
    term->m_playout.erase(term->m_playout.begin(), term->m_playout.begin() + static_cast<long>(ready));
    // A late worker leaves a gap of silence rather than a stale block.
    std::fill(samples + ready, samples + count, Sample{0});
  }
  term->m_wake.notify_all();
}

// Tasks run in the order posted, with m_ioMutex released, so a task may call the agent or post
// again.
void AudioTerm::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(m_ioMutex);
    m_tasks.push_back(std::move(task));
  }
  m_wake.notify_all();
}

// Each pass takes what it needs from the shared state under m_ioMutex, then works without the lock
// so the device threads are not held up by encoding, mixing or agent callbacks.
void AudioTerm::Run() {
  unsigned generation = ~0u;
  int captureRate = 0;
  int playbackRate = 0;
  std::unique_ptr<Resampler> captureResampler;
  std::unique_ptr<Resampler> playbackResampler;
  std::vector<Sample> raw;
  std::vector<Sample> pending;  // captured at 16 kHz, not yet a whole block
  std::vector<Sample> deviceSamples;
  std::array<Sample, kBlockSamples> mixed;
  for (;;) {
    std::deque<std::function<void()>> tasks;
    std::size_t playoutNeed = 0;
    {
      std::unique_lock<std::mutex> lock(m_ioMutex);
      // A timeout is not an error: the pass goes on with whatever is there, which is how hot-plug
      // events get polled while no sound flows.
      m_wake.wait_for(lock, kIdlePoll, [&] {
        return m_stop || !m_tasks.empty() || m_generation != generation ||
               (m_captureRate > 0 &&
                m_captured.size() >= static_cast<std::size_t>(SamplesOf(m_captureRate, kBlockMs))) ||
               (m_playbackRate > 0 &&
                m_playout.size() < static_cast<std::size_t>(SamplesOf(m_playbackRate, kPlayoutAheadMs)));
      });
      if (m_stop) break;
      tasks.swap(m_tasks);
      // Rates and generation are copied under one lock, so they match the queues. The starting
      // value ~0u differs from the initial 0 and forces this set-up on the first pass. Leftover
      // samples are dropped so that old sound does not run into a new device's.
      if (m_generation != generation) {
        generation = m_generation;
        captureRate = m_captureRate;
        playbackRate = m_playbackRate;
        captureResampler = captureRate > 0 ? std::make_unique<Resampler>(captureRate, kSampleRate) : nullptr;
        playbackResampler =
            playbackRate > 0 ? std::make_unique<Resampler>(kSampleRate, playbackRate) : nullptr;
        pending.clear();
      }
      raw.assign(m_captured.begin(), m_captured.end());
      m_captured.clear();
      const auto ahead = static_cast<std::size_t>(SamplesOf(playbackRate, kPlayoutAheadMs));
      // The comparison keeps the unsigned subtraction from wrapping. At 48000 Hz the target is
      // 3840 samples; with 2880 queued, 960 are needed, which is one 20 ms block.
      if (playbackRate > 0 && m_playout.size() < ahead) playoutNeed = ahead - m_playout.size();
    }
    for (auto& task : tasks) task();

    if (captureResampler && !raw.empty()) {
      captureResampler->Process(raw.data(), static_cast<int>(raw.size()), pending);
      std::size_t used = 0;
      // With 320-sample blocks, 800 pending samples make two blocks and the last 160 wait for the
      // next pass.
      for (; pending.size() - used >= static_cast<std::size_t>(kBlockSamples); used += kBlockSamples) {
        m_engine.ProcessCaptureBlock(pending.data() + used);
        // Without a speaker the microphone keeps the mix's clock.
        if (!playbackResampler) m_engine.MixBlock(mixed.data());
      }
      pending.erase(pending.begin(), pending.begin() + static_cast<long>(used));
    }
    std::size_t produced = 0;
    // Whole blocks are mixed, so the queue may end slightly above the target. The lock is taken
    // anew for each block, only to append it, and the device can play the first while the next is
    // being mixed.
    while (playbackResampler && produced < playoutNeed) {
      m_engine.MixBlock(mixed.data());
      deviceSamples.clear();
      playbackResampler->Process(mixed.data(), kBlockSamples, deviceSamples);
      produced += deviceSamples.size();
      std::lock_guard<std::mutex> lock(m_ioMutex);
      if (m_generation != generation) break;  // closed meanwhile: the block has no device
      m_playout.insert(m_playout.end(), deviceSamples.begin(), deviceSamples.end());
    }
    PollDeviceEvents();
  }
}

void AudioTerm::PollDeviceEvents() {
  if (!g_sdlAudioUp.load(std::memory_order_acquire)) return;
  SDL_Event event;
  // Takes only the audio device events off SDL's queue and leaves the others for the rest of the
  // program.
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED) > 0) {
    const bool added = event.type == SDL_AUDIODEVICEADDED;
    // An added device's number is its index; a removed one's is an open device's id.
    const int index = added ? static_cast<int>(event.adevice.which) : -1;
    m_agent->OnDeviceChange(event.adevice.iscapture != 0, index, added ? 1 : 0);
  }
}

}  // namespace audioterm

// Returns null for a null agent or a version mismatch. A term is made even when SDL audio fails to
// start; it then counts no devices and cannot open a named one. The caller owns the result and
// frees it with ReleaseAudioTerm.
IAudioTerm* CreateAudioTerm(IAudioTermNetAgent* agent, int version, std::uint8_t /*flags*/) {
  if (!agent || version != kAudioTermVersion) return nullptr;
  audioterm::StartSdlAudio();
  return new audioterm::AudioTerm(agent);
}

// Deleting joins the worker, so this must not be called from an agent callback, which runs on that
// very thread. The pointer is nulled, so a second release through it does nothing.
void ReleaseAudioTerm(IAudioTerm** term) {
  if (!term || !*term) return;
  delete *term;
  *term = nullptr;
}

// Frees SDL's thread-local data for the calling thread only, so it has to be called on the thread
// that is finishing.
void ReleaseAudioTermThread() { SDL_TLSCleanup(); }
