/*
 * Connects the message bus to the audio term, the voice message recorder and the player. Requests
 * from the GUI and other modules arrive through the handler table, update state kept here under
 * separate mutexes, and go on to the proxy, whose queued steps run on worker kTermCalls.
 * RegisterMessages must come first, since it makes these parts and queues the creation of the
 * term; Shutdown takes them down in order of dependency. Channels, mix sampling and microphone
 * sampling share one counted device, so an OpenDevice needs its own CloseDevice.
 */
#include "Sonvex.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "ModuleEntry.h"
#include "base/Functor.h"
#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/Utility.h"
#include "xml/Element.h"

PALVO_MODULE_ENTRY(CSonvex)

namespace {

namespace msg = hubrix::msg;

constexpr char kDevicePath[] = "AudioDeviceInfo/DefAudioDeviceInfo";
constexpr char kInDeviceId[] = "InDeviceId";
constexpr char kOutDeviceId[] = "OutDeviceId";
constexpr char kApmPath[] = "AudioSettings";
// Lies below the device indexes, which start at 0. SetDefaultAudioDevice stores it as the text
// "-1", and LeadingInt reads that back as the same value.
constexpr int kNoDevice = -1;

// The decimal value at the start of a text, 0 without one.
int LeadingInt(const char* text) {
  if (text == nullptr) return 0;
  const char* end = text + std::strlen(text);
  int value = 0;
  // from_chars skips no blanks and leaves value alone on failure: "12ab" gives 12, "-1" gives -1,
  // while " 5", an empty text and a number too large for int give 0.
  std::from_chars(text, end, value);
  return value;
}

// A device id from the GUI: the empty text stands for no device.
int DeviceIdOf(const char* text) { return text == nullptr || *text == '\0' ? kNoDevice : LeadingInt(text); }

// An empty defaultid stands for no device, the same convention DeviceIdOf applies to ids coming
// from the GUI. The map is ordered, so devices are listed by rising index.
void AddDeviceList(judo::Element& root, const char* side, int chosen,
                   const std::map<int, std::u16string>& devices) {
  judo::Element* element = root.AddElement(side);
  element->PutAttrib("defaultid", chosen == kNoDevice ? std::string() : std::to_string(chosen));
  judo::Element* list = element->AddElement("devicelist");
  for (const auto& [index, name] : devices) {
    judo::Element* device = list->AddElement("device");
    device->PutAttrib("id", std::to_string(index));
    device->PutAttrib("desc", WideToUtf8(name));
  }
}

}  // namespace

namespace sonvex {

// In the order they are registered, after the bases' own.
const std::vector<Fundara::HandlerEntry>& SonvexHandlers() {
  using hubrix::MakeHandler;
  using C = CSonvex;
  // GUI requests and posted module requests run on pool 0, the NAT answer on
  // the NAT pool; the requests other modules send run on the sender's thread.
  constexpr int core = hubrix::pool::kCore;
  constexpr int nat = hubrix::pool::kNat;
  // Built once, on the first call, and kept for the life of the process, so the returned reference
  // stays valid. The kNatAddrResult entry also carries kAudioMediaType, the value onGetMediaConfig
  // puts into its address request.
  static const std::vector<Fundara::HandlerEntry> handlers = {
      {msg::kAudioStartRecord, MakeHandler<&C::StartRecord>(core), "CSonvex::StartRecord", core},
      {msg::kAudioStopRecord, MakeHandler<&C::StopRecord>(core), "CSonvex::StopRecord", core},
      {msg::kAudioStartPlay, MakeHandler<&C::PlayFile>(core), "CSonvex::PlayFile", core},
      {msg::kAudioStopPlay, MakeHandler<&C::StopPlay>(core), "CSonvex::StopPlay", core},
      {msg::kAudioEnumDevices, MakeHandler<&C::EnumAudioDevice>(core), "CSonvex::EnumAudioDevice", core},
      {msg::kAudioSetDefaultDevice, MakeHandler<&C::SetDefaultAudioDevice>(core),
       "CSonvex::SetDefaultAudioDevice", core},
      {msg::kAudioSetMicMaxVolume, MakeHandler<&C::SetInputVolume>(core), "CSonvex::SetInputVolume", core},
      {msg::kAudioTestDevice, MakeHandler<&C::TestAudioDevice>(core), "CSonvex::TestAudioDevice", core},
      {msg::kAudioSetProperties, MakeHandler<&C::SetAPM>(core), "CSonvex::SetAPM", core},
      {msg::kAudioGetProperties, MakeHandler<&C::GetAPM>(core), "CSonvex::GetAPM", core},
      {msg::kPausePlayout, MakeHandler<&C::PausePlayout>(), "CSonvex::PausePlayout", core},
      {msg::kResumePlayout, MakeHandler<&C::ResumePlayout>(), "CSonvex::ResumePlayout", core},
      {msg::kLocalSpeaker, MakeHandler<&C::LocalSpeaker>(), "CSonvex::LocalSpeaker", core},
      {msg::kCreateAudioChannel, MakeHandler<&C::CreateAudioChannel>(), "CSonvex::CreateAudioChannel", core},
      {msg::kCloseAudioChannel, MakeHandler<&C::CloseAudioChannel>(), "CSonvex::CloseAudioChannel", core},
      {msg::kUpdateSpeakerStatus, MakeHandler<&C::UpdateSpeakerStatus>(), "CSonvex::UpdateSpeakerStatus",
       core},
      {msg::kMuteSpeaker, MakeHandler<&C::MuteSpeaker>(), "CSonvex::MuteSpeaker", core},
      {msg::kAudioGetAddress, MakeHandler<&C::GetAddress>(), "CSonvex::GetAddress", core},
      {msg::kNatAddrResult,
       MakeHandler<&C::OnGetAddress>(nat),
       "CSonvex::OnGetAddress",
       nat,
       {CSonvex::kAudioMediaType}},
      {msg::kMuteMic, MakeHandler<&C::MuteMic>(), "CSonvex::MuteMic", core},
      {msg::kGetAudioTerm, MakeHandler<&C::GetAudioTerm>(), "CSonvex::GetAudioTerm", core},
      {msg::kSetOutputVolume, MakeHandler<&C::SetOutputVolume>(), "CSonvex::SetOutputVolume", core},
      {msg::kEnableVad, MakeHandler<&C::EnableVad>(), "CSonvex::EnableVad", core},
      {msg::kStartSampleMixAudio, MakeHandler<&C::StartSmapleMixAudio>(), "CSonvex::StartSmapleMixAudio",
       core},
      {msg::kStopSampleMixAudio, MakeHandler<&C::StopSampleMixAudio>(), "CSonvex::StopSampleMixAudio", core},
      {msg::kStartSampleMic, MakeHandler<&C::StartSampleMic>(), "CSonvex::StartSampleMic", core},
      {msg::kStopSampleMic, MakeHandler<&C::StopSampleMic>(), "CSonvex::StopSampleMic", core},
      {msg::kGetSpeakerMaxVolume, MakeHandler<&C::GetSpeakerMaxVolume>(), "CSonvex::GetSpeakerMaxVolume",
       core},
      {msg::kGetMicMaxVolume, MakeHandler<&C::GetMicMaxVolume>(), "CSonvex::GetMicMaxVolume", core},
  };
  return handlers;
}

}  // namespace sonvex

// The pool exists from construction because Shutdown posts to it without a test, and the
// destructor runs Shutdown even if RegisterMessages never did.
CSonvex::CSonvex() : m_pool(std::make_unique<sonvex::CAudioWorkerPool>()) {}

CSonvex::~CSonvex() { Shutdown(); }

bool CSonvex::RegisterMessages() {
  // The term holder and the agent are ready before any handler can run; the
  // term comes with InitAudioTerm, ahead of every queued term call.
  m_agent = std::make_unique<sonvex::CAudioAgent>(m_core, this);
  // The proxy, recorder and player keep references to the pool, and the recorder also one to this
  // module for its sampling steps, so they must be gone before either of those is.
  m_term = std::make_unique<sonvex::CAudioTermProxy>(*m_pool, m_termLibrary);
  m_recorder = std::make_unique<sonvex::CAudioRecorder>(m_core, *this, *m_pool);
  m_player = std::make_unique<sonvex::CAudioPlayer>(m_core, *m_pool);
  CGlobalController::Initialize(m_core);
  CMediaController::Initialize(m_core);
  m_handlers.Register(m_core, this, sonvex::SonvexHandlers());
  m_bRegistered = true;
  m_pool->Post(Fundara::callback::MakeFunctor(this, &CSonvex::InitAudioTerm), sonvex::kTermCalls, true);
  return true;
}

// Does nothing unless RegisterMessages has run. The handlers are unregistered before the parts
// they use are taken down.
void CSonvex::OnUninitialize() {
  if (!m_bRegistered) return;
  m_handlers.Unregister();
  CMediaController::Uninitialize();
  CGlobalController::Uninitialize();
  m_bRegistered = false;
  Shutdown();
}

void CSonvex::Shutdown() {
  // Only the first call gets past this, so the destructor may follow OnUninitialize without harm.
  if (m_bShutDown.exchange(true)) return;
  // A message that plays or records ends first: the recorder gives its
  // sampling use back through the term.
  if (m_player) {
    m_player->StopPlay();
    m_pool->Drain(sonvex::kPlayback);
  }
  if (m_recorder) {
    m_recorder->Stop(std::string(), std::string());
    m_pool->Drain(sonvex::kRecording);
  }
  // No packet reaches the term after this: the receive path ends with the
  // connections.
  CloseAllP2PLinks();
  StopListen();
  CloseAllConnections();
  if (m_term) {
    m_term->StopSend();
    m_term->CloseDevice();
    // Queued steps point at the proxy, so they must all have run before it is destroyed. StopSend
    // and CloseDevice give back one use each; if the device is still open after that, the proxy's
    // destructor closes it.
    m_pool->Drain(sonvex::kTermCalls);
    // Releases the term: no agent callback starts afterwards.
    m_term.reset();
  }
  // The term was made and asked for its devices on this worker.
  m_pool->Post(Fundara::callback::MakeFunctor(&ReleaseAudioTermThread), sonvex::kTermCalls, true);
  m_pool->Drain(sonvex::kTermCalls);
  // These go after the term: OnMicSamples hands blocks to the recorder, and the term was created
  // with a pointer to the agent.
  m_recorder.reset();
  m_player.reset();
  m_agent.reset();
}

// Runs on worker kTermCalls. If the term cannot be created, it returns at once, leaving the device
// lists and ids as they were and the voice processing settings unapplied.
void CSonvex::InitAudioTerm() {
  if (!m_term->CreateTerm(m_agent.get())) return;
  std::map<int, std::u16string> inputs;
  std::map<int, std::u16string> outputs;
  for (bool input : {true, false}) {
    auto& devices = input ? inputs : outputs;
    for (int index = m_term->GetDeviceCount(input) - 1; index >= 0; --index) {
      const char16_t* name = m_term->GetDeviceName(index, input);
      // Assigning a null pointer to a string is undefined, so a device without a name is kept
      // under an empty one and its index stays listed.
      devices[index] = name ? name : u"";
    }
  }
  // Read before the lock is taken, because ReadConfig calls into another module and m_deviceMutex
  // should not be held meanwhile. Lists and ids are then replaced together, so readers never see
  // new lists with old ids.
  const int inputId = ReadDeviceId(kInDeviceId);
  const int outputId = ReadDeviceId(kOutDeviceId);
  {
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    m_inputDevices = std::move(inputs);
    m_outputDevices = std::move(outputs);
    m_nInputDevice = inputId;
    m_nOutputDevice = outputId;
  }
  m_term->SetAgc(ReadFlag("agc"), kAgcMode);
  m_term->SetAec(ReadFlag("aec"), kAecMode);
  m_term->SetNs(ReadFlag("ns"), kNsMode);
  PALVO_LOG(3, "CSonvex::InitAudioTerm in=%d out=%d", inputId, outputId);
}

// The address of a local buffer travels in the parameters and is filled during the call, so this
// has to be Invoke, which has finished on return, and not Post. The zeroed buffer makes a missing
// setting read as empty.
std::string CSonvex::ReadConfig(const char* path, const char* attribute, int bufferSize) {
  // The configuration module copies at most bufferSize - 1 characters.
  std::vector<char> buffer(static_cast<std::size_t>(bufferSize), '\0');
  ParamXml params;
  params.AddString(path).AddString(attribute).AddBytes(buffer.data(), bufferSize);
  m_core->Invoke(msg::kGetProperty, params.ToString());
  // The length is capped at bufferSize - 1 even if no terminator was written: a buffer of 8 yields
  // at most 7 characters.
  return std::string(buffer.data(), strnlen(buffer.data(), static_cast<std::size_t>(bufferSize - 1)));
}

// Posted, not invoked: the caller does not wait, and a ReadConfig straight afterwards may still
// see the old value.
void CSonvex::WriteConfig(const char* path, const char* attribute, const std::string& value) {
  ParamXml params;
  params.AddString(path).AddString(attribute).AddString(value);
  m_core->Post(msg::kSetProperty, params.ToString(), false, hubrix::pool::kCore);
}

// A missing setting reads as empty text and so gives device 0, not kNoDevice; only a stored "-1"
// means that no device was chosen.
int CSonvex::ReadDeviceId(const char* attribute) {
  const std::string text = ReadConfig(kDevicePath, attribute, kDeviceIdBuffer);
  if (text == "0") {
    WriteConfig(kDevicePath, attribute, "0");
    return 0;
  }
  return LeadingInt(text.c_str());
}

// The first character alone decides: "1" is on, while "0", "01" and a missing setting are off.
bool CSonvex::ReadFlag(const char* attribute) {
  const std::string text = ReadConfig(kApmPath, attribute, kFlagBuffer);
  return !text.empty() && text[0] != '0';
}

// Takes one use of the shared device. The chosen ids are turned into names under the lock, and an
// id that is not in the list leaves its name empty. The result is true as soon as the open is
// queued; it does not tell whether the device opened.
bool CSonvex::OpenDevice() {
  std::u16string micName;
  std::u16string speakerName;
  {
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    if (m_nInputDevice != kNoDevice) {
      auto it = m_inputDevices.find(m_nInputDevice);
      if (it != m_inputDevices.end()) micName = it->second;
    }
    if (m_nOutputDevice != kNoDevice) {
      auto it = m_outputDevices.find(m_nOutputDevice);
      if (it != m_outputDevices.end()) speakerName = it->second;
    }
    m_agent->SetNoMic(m_nInputDevice == kNoDevice);
    m_agent->SetNoSpeaker(m_nOutputDevice == kNoDevice);
  }
  m_term->OpenDevice(micName, speakerName);
  // Has to follow the open: the proxy drops speakers while the device is closed, and the single
  // worker keeps the two in this order.
  AddAllSpeakers();
  return true;
}

// Gives back one use, so it must pair with an OpenDevice of the same user; an unpaired call would
// take away the use of another. The device itself closes only with the last use.
void CSonvex::CloseDevice() {
  m_term->CloseDevice();
  std::lock_guard<std::mutex> lock(m_volumeMutex);
  m_userVolumes.clear();
}

void CSonvex::AddAllSpeakers() {
  // Held while the calls are queued, which is brief, since none of them waits for the term.
  std::lock_guard<std::mutex> lock(m_speakersMutex);
  for (const auto& [user, bits] : m_speakers) m_term->AddSpeaker(user);
}

std::string CSonvex::AudiosFolder() {
  const std::string users = UsersFolder();
  // Before login there is no user folder to record into.
  if (users.empty()) return {};
  // UsersFolder already ends in a slash, so user 42 gets "<work dir>Users/42/Audios".
  return users + std::to_string(GetUserID()) + "/Audios";
}

// The outcome reaches the GUI only through the posted message; the return value is 0 even on
// failure. A null id becomes empty, which the recorder refuses with -702, the same code that is
// reported before login.
int CSonvex::StartRecord(const char* recordId) {
  const std::string id = recordId ? recordId : "";
  PALVO_LOG(3, "UI-->CLIENT  MSG_UI_AUDIO_RECORD_START mediaid = %s", id.c_str());
  const std::string folder = AudiosFolder();
  const int result = folder.empty() ? sonvex::CAudioRecorder::kCannotCreate : m_recorder->Start(folder, id);
  ParamXml params;
  params.AddString(id).AddInt(result);
  m_core->Post(msg::kOnAudioRecordStart, params.ToString(), false, hubrix::pool::kCore);
  return 0;
}

int CSonvex::StopRecord(const char* recordId) {
  const std::string id = recordId ? recordId : "";
  PALVO_LOG(3, "UI-->CLIENT  MSG_UI_AUDIO_RECORD_STOP mediaid = %s", id.c_str());
  // Worked out before the stop because the recorder needs it for the report its Finish step makes
  // later. Either that step or the branch below reports the stop, not both.
  const std::string path = sonvex::CAudioRecorder::FilePath(AudiosFolder(), id);
  // A running recording reports its stop once the file is complete;
  // without one the stop is answered at once.
  if (m_recorder->Stop(id, path) != 0) {
    ParamXml params;
    params.AddString(id).AddString(path).AddInt(0);
    m_core->Post(msg::kOnAudioRecordStop, params.ToString(), false, hubrix::pool::kCore);
  }
  return 0;
}

int CSonvex::PlayFile(const char* fileName, std::int32_t customData) {
  const std::string name = fileName ? fileName : "";
  PALVO_LOG(3, "CSonvex::PlayFile %s userdata=%d", name.c_str(), customData);
  // An empty or null name is ignored without a report.
  if (m_player && !name.empty()) m_player->Play(name, customData);
  return 0;
}

int CSonvex::StopPlay() {
  if (m_player) m_player->StopPlay();
  return 0;
}

// One lock covers both lists and both ids, so they match. With input 1 chosen from devices 0 and
// 1, audioin gets defaultid "1" and a devicelist of two entries.
std::string CSonvex::BuildDeviceXml() {
  judo::Element root("xml");
  std::lock_guard<std::mutex> lock(m_deviceMutex);
  AddDeviceList(root, "audioin", m_nInputDevice, m_inputDevices);
  AddDeviceList(root, "audioout", m_nOutputDevice, m_outputDevices);
  return root.ToString();
}

void CSonvex::EnumAudioDevice() {
  ParamXml params;
  params.AddString(BuildDeviceXml());
  m_core->Post(msg::kOnAudioEnumDevices, params.ToString(), false, hubrix::pool::kCore);
}

// Stops a device test, then mutes whichever side has no device and unmutes the other. The proxy
// drops these mutes while no device is open. The new ids are stored last and are used by the next
// OpenDevice, which looks up the names to open.
int CSonvex::SetDefaultAudioDevice(const char* inputId, const char* outputId) {
  const int input = DeviceIdOf(inputId);
  const int output = DeviceIdOf(outputId);
  PALVO_LOG(3, "NOTIFY UI-->CLIENT CSonvex::SetDefaultAudioDevice in=%d out=%d", input, output);
  m_term->StopTest(input, output);
  if (output == kNoDevice) {
    m_term->MuteSpeaker(true);
  } else {
    m_term->MuteSpeaker(false);
    AddAllSpeakers();
  }
  m_term->MuteMic(input == kNoDevice);
  WriteConfig(kDevicePath, kInDeviceId, std::to_string(input));
  WriteConfig(kDevicePath, kOutDeviceId, std::to_string(output));
  std::lock_guard<std::mutex> lock(m_deviceMutex);
  m_nInputDevice = input;
  m_nOutputDevice = output;
  return 0;
}

// The term's call is queued and dropped if neither a device is open nor a test runs, yet the agent
// and the GUI get the new value in any case.
int CSonvex::SetInputVolume(std::int32_t volume) {
  m_term->SetMicVolume(volume);
  m_agent->SetMicVolume(volume);
  ParamXml params;
  params.AddInt(volume);
  m_core->Post(msg::kOnAudioMicMaxVolume, params.ToString(), false, hubrix::pool::kCore);
  return 0;
}

int CSonvex::TestAudioDevice(const char* inputId, const char* outputId) {
  const int input = DeviceIdOf(inputId);
  const int output = DeviceIdOf(outputId);
  m_agent->SetNoMic(input == kNoDevice);
  m_agent->SetNoSpeaker(output == kNoDevice);
  // A media file playing through the video module lets go of the device
  // while the test runs, and starts again after it.
  std::vector<char> source(kFileSourceBuffer, '\0');
  ParamXml query;
  query.AddBytes(source.data(), kFileSourceBuffer);
  // Fills the buffer during the call, as in ReadConfig. If nothing is written, the name stays
  // empty and the file source is neither stopped nor started.
  m_core->Invoke(msg::kFileSrcGetName, query.ToString());
  const std::string name(source.data(), strnlen(source.data(), kFileSourceBuffer - 1));
  if (!name.empty()) m_core->Invoke(msg::kFileSrcStop, std::string());
  m_term->StartTest(input, output);
  if (!name.empty()) {
    ParamXml start;
    start.AddString(name);
    m_core->Invoke(msg::kFileSrcStart, start.ToString());
  }
  return 0;
}

// Applied to the term at once and also stored as "1" or "0", the form ReadFlag understands, so
// InitAudioTerm restores the same settings at the next start.
int CSonvex::SetAPM(bool agc, bool aec, bool ns) {
  m_term->SetAgc(agc, kAgcMode);
  m_term->SetAec(aec, kAecMode);
  m_term->SetNs(ns, kNsMode);
  WriteConfig(kApmPath, "agc", agc ? "1" : "0");
  WriteConfig(kApmPath, "aec", aec ? "1" : "0");
  WriteConfig(kApmPath, "ns", ns ? "1" : "0");
  return 0;
}

int CSonvex::GetAPM() {
  // These starting values matter: without a term the proxy leaves them untouched and the GUI is
  // told that all three are off.
  bool agc = false;
  bool aec = false;
  bool ns = false;
  m_term->GetAgc(&agc);
  m_term->GetAec(&aec);
  m_term->GetNs(&ns);
  ParamXml params;
  params.AddBool(agc).AddBool(aec).AddBool(ns);
  m_core->Post(msg::kOnAudioGetProperties, params.ToString(), false, hubrix::pool::kCore);
  return 0;
}

// Only flips the proxy's playout flag; packets arriving meanwhile are dropped and not played
// later. When the term next opens the device, the flag is set anew from the speaker name, which
// ends a pause.
int CSonvex::PausePlayout() {
  m_term->PausePlayout();
  return 0;
}

int CSonvex::ResumePlayout() {
  m_term->ResumePlayout();
  return 0;
}

// Sends are counted in the proxy and StartSampleMic takes one too, so ending speech here does not
// stop the microphone while a recording still uses it.
int CSonvex::LocalSpeaker(bool speak) {
  PALVO_LOG(3, "NOTIFY CSonvex::LocalSpeaker %d", speak ? 1 : 0);
  if (speak)
    m_term->StartSend();
  else
    m_term->StopSend();
  return 0;
}

// The proxy keeps ownership. The pointer is null until InitAudioTerm has created the term and must
// not be used after Shutdown.
int CSonvex::GetAudioTerm(IAudioTerm** term) {
  if (term != nullptr) *term = m_term->GetTerm();
  return 0;
}

// A negative user id means the overall speaker volume, and a negative volume is ignored: (-1, 50)
// sets the speaker, (42, 50) sets user 42 and remembers it in m_userVolumes, and (42, -1) does
// nothing.
int CSonvex::SetOutputVolume(std::int64_t userId, std::int32_t volume) {
  if (volume < 0) return 0;
  if (userId < 0) {
    m_term->SetSpeakerVolume(volume);
    m_agent->SetSpeakerVolume(volume);
    return 0;
  }
  m_term->SetUserVolume(userId, volume);
  std::lock_guard<std::mutex> lock(m_volumeMutex);
  m_userVolumes[userId] = volume;
  return 0;
}

int CSonvex::EnableVad(std::int64_t groupId, bool enable) {
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_sVadGroup = std::to_string(groupId);
    // Back to 0, meaning nobody, so that after the next enable the first voice is reported even if
    // it belongs to the last speaker from before.
    if (!enable) m_nVadSpeaker = 0;
  }
  m_bVadEnabled = enable;
  m_term->EnableVad(enable);
  return 0;
}

// Posts only when the speaker changes. For own id 42 and a fresh start, the detections 7, 7, 0
// give a message for 7, none for the repeat, and one for 42.
void CSonvex::OnVoiceActiveDetected(std::int64_t userId) {
  // The term names this client's own voice 0.
  const std::int64_t user = userId == 0 ? GetUserID() : userId;
  std::string group;
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (user == m_nVadSpeaker) return;
    m_nVadSpeaker = user;
    // Copied under the lock together with the speaker change, so the message carries the group
    // that was set at that moment, and the post happens with the lock released.
    group = m_sVadGroup;
  }
  ParamXml params;
  params.AddString(group).AddLongLong(user);
  m_core->Post(msg::kVad, params.ToString(), false, hubrix::pool::kCore);
}

int CSonvex::StartSmapleMixAudio() {
  // Keeps the open and the switch together in the queue, so a concurrent stop cannot place its own
  // steps between them.
  std::lock_guard<std::mutex> lock(m_sampleMixMutex);
  OpenDevice();
  m_term->EnableSampleMix(true);
  return 0;
}

int CSonvex::StopSampleMixAudio() {
  std::lock_guard<std::mutex> lock(m_sampleMixMutex);
  // Mixing is switched off ahead of the close, the reverse of the start. Needs a preceding start,
  // because the close gives back that start's device use.
  m_term->EnableSampleMix(false);
  CloseDevice();
  return 0;
}

// Users of the raw microphone share one setup: the first opens the device, takes a send and
// switches sampling on, while later ones only add their mask bit and raise the count. The recorder
// calls this with its own mutex held, so nothing here may call back into the recorder.
bool CSonvex::StartSampleMic(std::int32_t mask) {
  std::lock_guard<std::mutex> lock(m_samplingMutex);
  m_nSamplingMask |= mask;
  bool result = true;
  if (m_nSamplingCount == 0) {
    result = OpenDevice();
    // Must be queued after the open, since the proxy drops a start while the device is closed.
    m_term->StartSend();
    m_term->EnableSampleMic(true);
  }
  ++m_nSamplingCount;
  return result;
}

int CSonvex::StopSampleMic(std::int32_t mask) {
  std::lock_guard<std::mutex> lock(m_samplingMutex);
  m_nSamplingMask &= ~mask;
  if (m_nSamplingCount <= 0) {
    // Nothing runs: an extra stop changes nothing.
    m_nSamplingCount = 0;
    return 0;
  }
  if (--m_nSamplingCount == 0) {
    // Goes ahead of the close: once the device is closed the proxy ignores a stop, and its send
    // count would stay up.
    m_term->StopSend();
    m_term->EnableSampleMic(false);
    CloseDevice();
  }
  return 0;
}

// The samples are valid only during this call, so receivers must copy what they keep; the recorder
// does, and Invoke has finished with the pointer when it returns.
void CSonvex::OnMicSamples(const void* samples, int bytes) {
  int mask = 0;
  {
    // Released before the recorder is called. The recorder takes its own mutex first and this one
    // second, so holding this one across OnSamples could deadlock with a Start or Stop.
    std::lock_guard<std::mutex> lock(m_samplingMutex);
    if (m_nSamplingCount == 0) return;
    mask = m_nSamplingMask;
  }
  if (m_recorder) m_recorder->OnSamples(samples, bytes);
  if (mask & kSampleForward) {
    ParamXml params;
    params.AddPointer(samples).AddInt(bytes);
    m_core->Invoke(msg::kUnhandledPCM, params.ToString());
  }
}

int CSonvex::GetSpeakerMaxVolume(std::int64_t userId, std::int64_t groupId) {
  m_term->GetSpeakerMaxVolume(userId, groupId);
  return 0;
}

int CSonvex::GetMicMaxVolume() {
  m_term->GetMicMaxVolume();
  return 0;
}

void CSonvex::onLoginSuccess() {
  CMediaController::onLoginSuccess();
  std::lock_guard<std::mutex> lock(m_stateMutex);
  // From here on AudiosFolder has a result and recording is possible. The work directory is joined
  // as it is, so it has to end in a separator.
  m_sUsersFolder = m_core->GetWorkDir() + "Users/";
}

// Drops all per-session state. Each mutex is taken in a scope of its own and none is nested, so no
// lock order arises between them.
void CSonvex::onSignalDisConnect() {
  PALVO_LOG(3, "CSonvex::onSignalDisConnect");
  CloseAllMediaChannels();
  CloseAllP2PLinks();
  {
    std::lock_guard<std::mutex> lock(m_speakerMuteMutex);
    m_speakerMutes.clear();
  }
  std::set<std::string> channels;
  {
    std::lock_guard<std::mutex> lock(m_channelMutex);
    // Emptied in one step, so a second disconnect finds no channels and gives back no use twice.
    channels.swap(m_deviceChannels);
  }
  // One device use per channel, closed with the channel lock released. With two channels and a
  // running recording the open count falls from 3 to 1 and the device stays open for the
  // recording.
  for (std::size_t i = 0; i < channels.size(); ++i) CloseDevice();
  {
    std::lock_guard<std::mutex> lock(m_speakersMutex);
    m_speakers.clear();
  }
  {
    std::lock_guard<std::mutex> lock(m_micMuteMutex);
    m_micMutes.clear();
  }
  {
    std::lock_guard<std::mutex> lock(m_volumeMutex);
    m_userVolumes.clear();
  }
  StopListen();
}

void CSonvex::onGetMediaConfig() {
  // The address is requested only while there is no local port. The answer comes to OnGetAddress
  // through the handler table, on the NAT pool.
  if (GetLocalPort() != 0) return;
  ParamXml params;
  params.AddInt(kAudioMediaType);
  m_core->Post(msg::kGetNatAddr, params.ToString(), true, hubrix::pool::kNat);
}

// May be -1, which stands for no device.
int CSonvex::InputDeviceId() {
  std::lock_guard<std::mutex> lock(m_deviceMutex);
  return m_nInputDevice;
}

int CSonvex::OutputDeviceId() {
  std::lock_guard<std::mutex> lock(m_deviceMutex);
  return m_nOutputDevice;
}

int CSonvex::SamplingCount() {
  std::lock_guard<std::mutex> lock(m_samplingMutex);
  return m_nSamplingCount;
}

std::string CSonvex::UsersFolder() {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  return m_sUsersFolder;
}

// Each map is measured under its own lock in turn, so the numbers need not belong to one common
// moment.
CSonvex::MapSizes CSonvex::Sizes() {
  MapSizes sizes{};
  {
    std::lock_guard<std::mutex> lock(m_speakersMutex);
    sizes.speakers = m_speakers.size();
  }
  {
    std::lock_guard<std::mutex> lock(m_speakerMuteMutex);
    sizes.speakerMutes = m_speakerMutes.size();
  }
  {
    std::lock_guard<std::mutex> lock(m_micMuteMutex);
    sizes.micMutes = m_micMutes.size();
  }
  std::lock_guard<std::mutex> lock(m_volumeMutex);
  sizes.userVolumes = m_userVolumes.size();
  return sizes;
}

// Replaces what InitAudioTerm filled in, so it should be called after that step has run or its
// values are overwritten. The term is not told.
void CSonvex::SetDevicesForTest(std::map<int, std::u16string> inputs, std::map<int, std::u16string> outputs,
                                int inputId, int outputId) {
  std::lock_guard<std::mutex> lock(m_deviceMutex);
  m_inputDevices = std::move(inputs);
  m_outputDevices = std::move(outputs);
  m_nInputDevice = inputId;
  m_nOutputDevice = outputId;
}
