#pragma once

// Sonvex: the audio module. It owns the microphone and the speakers for the
// whole client through one audio term (CAudioTermProxy), carries voice
// between the term and the audio channels of calls and conferences, and
// keeps the user's device choice and voice-processing settings in the
// configuration ("AudioDeviceInfo/DefAudioDeviceInfo" InDeviceId and
// OutDeviceId, "AudioSettings" agc, aec and ns).
//
// Audio channels: one media id each, peer-to-peer or through the audio
// relay (media type 2), on the shared media-channel machinery. Every voice
// block of the microphone goes out on every connected channel whose
// microphone is not muted (AudioPacket.h); every packet received is played
// unless its sender is muted on that channel. The device is shared by use
// count: each channel, each sampling run and the mixed-sound delivery hold
// one use; a channel reopened after a lost connection keeps the use it had,
// so the device closes with the last channel.
//
// Threads: handlers on core pool 0 (192 on pool 11, where the NAT module
// posts it; the module-to-module requests on their sender's thread); term
// calls queued on worker kTermCalls of the audio pool; the agent's
// callbacks, and so the send path, on the term's thread; the receive path
// on the network library's I/O threads. Lock order: m_sampleMixMutex or
// m_samplingMutex, then m_deviceMutex, m_speakersMutex, m_stateMutex,
// m_volumeMutex; the media-map lock before m_micMuteMutex (send path) and
// before m_channelMutex (opening a channel).
// Term calls are queued under any of them (queuing never waits). The term holder and the agent exist from
// RegisterMessages on; the term itself from InitAudioTerm, the first step
// of worker kTermCalls, so queued calls never run before it.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "AudioAgent.h"
#include "AudioPlayer.h"
#include "AudioRecorder.h"
#include "AudioTermProxy.h"
#include "AudioWorkerPool.h"
#include "BaseController.h"
#include "GlobalController.h"
#include "HandlerTable.h"
#include "P2PNetController.h"
#include "util/RateLimitedLog.h"

class CSonvex : public BaseController,
                public CP2PNetController,
                public CGlobalController,
                public sonvex::IAudioModuleSteps,
                public sonvex::IMicSampling {
 public:
  // The audio media type: relay address, NAT address and post filter.
  static constexpr int kAudioMediaType = 2;
  // Sizes of the configuration reads: a device id, an on/off flag.
  static constexpr int kDeviceIdBuffer = 256;
  static constexpr int kFlagBuffer = 2;
  // The buffer that 128 fills with the video module's file source name.
  static constexpr int kFileSourceBuffer = 512;
  // Voice-processing modes handed to the term.
  static constexpr int kAgcMode = 1;
  static constexpr int kAecMode = 2;
  static constexpr int kNsMode = 2;
  // Sampling mask bits.
  static constexpr int kSampleRecord = 1;
  static constexpr int kSampleForward = 2;
  // At most one line a second about packets without a sender.
  static constexpr auto kBadPacketLogInterval = std::chrono::seconds(1);

  CSonvex();
  ~CSonvex() override;

  using BaseController::Initialize;
  using BaseController::Uninitialize;
  bool RegisterMessages() override;
  void OnUninitialize() override;

  // Requests of the GUI (pool 0). Voice messages are recorded into
  // "<users folder><user id>/Audios/<record id>.mp3" by the recorder and
  // played by the player.
  int StartRecord(const char* recordId);
  int StopRecord(const char* recordId);
  int PlayFile(const char* fileName, std::int32_t customData);
  int StopPlay();
  void EnumAudioDevice() override;
  int SetDefaultAudioDevice(const char* inputId, const char* outputId);
  int SetInputVolume(std::int32_t volume);
  int TestAudioDevice(const char* inputId, const char* outputId);
  int SetAPM(bool agc, bool aec, bool ns);
  int GetAPM();
  int PausePlayout();
  int ResumePlayout();

  // Requests of the IM, conference and video modules.
  int LocalSpeaker(bool speak);
  int CreateAudioChannel(const char* mediaId, CONNECTIONINFO* info);
  int CloseAudioChannel(const char* mediaId);
  int UpdateSpeakerStatus(std::int64_t userId, bool add, std::int32_t bits);
  int MuteSpeaker(bool mute, std::int64_t userId, const char* mediaId);
  int GetAddress(char* firstIp, std::int32_t* firstPort, char* secondIp, std::int32_t* secondPort);
  // Pool 11.
  int OnGetAddress(const char* firstIp, std::int32_t firstPort, const char* secondIp,
                   std::int32_t secondPort);
  int MuteMic(bool mute, const char* mediaId);
  int GetAudioTerm(IAudioTerm** term);
  int SetOutputVolume(std::int64_t userId, std::int32_t volume);
  int EnableVad(std::int64_t groupId, bool enable);
  int StartSmapleMixAudio();
  int StopSampleMixAudio();
  bool StartSampleMic(std::int32_t mask) override;
  int StopSampleMic(std::int32_t mask) override;
  int GetSpeakerMaxVolume(std::int64_t userId, std::int64_t groupId);
  int GetMicMaxVolume();

  // The agent's steps (the term's thread).
  void SendAudioPacket(const void* block, int bytes) override;
  void OnMicSamples(const void* samples, int bytes) override;
  void OnVoiceActiveDetected(std::int64_t userId) override;

  // CGlobalController and CMediaController hooks (pool 0).
  void onLoginSuccess() override;
  void onSignalDisConnect() override;
  void onGetMediaConfig() override;

  // The media channels' hooks.
  void vGetConnectData(const std::string& sMediaID, std::string& out) override;
  void vGetReleaseData(const std::string& sMediaID, std::string& out) override;
  void reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) override;
  void vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) override;
  void vOnCloseConnect(CMediaProxy* pProxy) override;
  void vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) override;

  // Pool 0 after InitAudioTerm: the device XML of event 20408.
  std::string BuildDeviceXml();

  // Tests: the parts and the state.
  sonvex::CAudioWorkerPool& Pool() { return *m_pool; }
  sonvex::CAudioTermProxy* Term() { return m_term.get(); }
  sonvex::CAudioAgent* Agent() { return m_agent.get(); }
  sonvex::CAudioRecorder* Recorder() { return m_recorder.get(); }
  sonvex::CAudioPlayer* Player() { return m_player.get(); }
  // The folder of this user's voice messages (empty before login).
  std::string AudiosFolder();
  int InputDeviceId();
  int OutputDeviceId();
  int SamplingCount();
  std::string UsersFolder();
  // Sizes of the speakers, speaker mutes, mic mutes and user volumes maps.
  struct MapSizes {
    std::size_t speakers, speakerMutes, micMutes, userVolumes;
  };
  MapSizes Sizes();
  // Tests, before RegisterMessages: the term library in place of the real one.
  void SetTermLibraryForTest(sonvex::CAudioTermProxy::TermLibrary library) { m_termLibrary = library; }
  // Tests: fills the device maps as InitAudioTerm would from a term.
  void SetDevicesForTest(std::map<int, std::u16string> inputs, std::map<int, std::u16string> outputs,
                         int inputId, int outputId);

 private:
  // Worker kTermCalls, queued by RegisterMessages.
  void InitAudioTerm();
  // Any module thread: one more use of the device with the chosen devices.
  bool OpenDevice();
  // One use less; forgets the user volumes.
  void CloseDevice();
  void AddAllSpeakers();
  // Configuration.
  std::string ReadConfig(const char* path, const char* attribute, int bufferSize);
  void WriteConfig(const char* path, const char* attribute, const std::string& value);
  int ReadDeviceId(const char* attribute);
  bool ReadFlag(const char* attribute);
  void Shutdown();

  // Any thread: what the shutdown stops.
  std::atomic<bool> m_bShutDown{false};
  bool m_bRegistered = false;
  Fundara::HandlerTable m_handlers;

  std::mutex m_deviceMutex;
  std::map<int, std::u16string> m_inputDevices;
  std::map<int, std::u16string> m_outputDevices;
  int m_nInputDevice = 0;
  int m_nOutputDevice = 0;

  std::mutex m_speakersMutex;
  std::map<std::int64_t, int> m_speakers;
  std::mutex m_micMuteMutex;
  std::map<std::string, bool> m_micMutes;
  std::mutex m_speakerMuteMutex;
  std::map<std::pair<std::int64_t, std::string>, bool> m_speakerMutes;
  std::mutex m_volumeMutex;
  std::map<std::int64_t, int> m_userVolumes;
  // Media ids that hold a use of the device; reopened channels keep theirs.
  std::mutex m_channelMutex;
  std::set<std::string> m_deviceChannels;

  std::mutex m_samplingMutex;
  int m_nSamplingCount = 0;
  int m_nSamplingMask = 0;
  std::mutex m_sampleMixMutex;

  std::mutex m_stateMutex;  // the three below
  std::string m_sUsersFolder;
  std::int64_t m_nVadSpeaker = 0;
  std::string m_sVadGroup;
  std::atomic<bool> m_bVadEnabled{false};

  palvo::util::RateLimitedLog m_badPacketLog{kBadPacketLogInterval};
  sonvex::CAudioTermProxy::TermLibrary m_termLibrary = sonvex::CAudioTermProxy::kAudioTermLibrary;

  // In dependency order: the pool runs the term's queued calls and the
  // voice message steps, the term calls the agent, the agent hands
  // microphone samples to the recorder. Shutdown stops the recorder and the
  // player first, then tears the rest down in reverse.
  std::unique_ptr<sonvex::CAudioWorkerPool> m_pool;
  std::unique_ptr<sonvex::CAudioAgent> m_agent;
  std::unique_ptr<sonvex::CAudioTermProxy> m_term;
  std::unique_ptr<sonvex::CAudioRecorder> m_recorder;
  std::unique_ptr<sonvex::CAudioPlayer> m_player;
};
