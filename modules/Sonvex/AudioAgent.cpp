/*
 * Turns the audio term's callbacks into core messages or into calls on the audio module. Level
 * reports go to the kAudioLevel pool that the constructor creates, volume reports are posted with
 * pool 0, and mixed sound goes through Invoke instead of Post. The no-microphone and no-speaker
 * flags are read afresh in the callbacks that honour them, so a change made on another thread
 * counts from the next callback on.
 */
#include "AudioAgent.h"

#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"

namespace sonvex {

namespace msg = hubrix::msg;

CAudioAgent::CAudioAgent(CoreInterface* core, IAudioModuleSteps* module) : m_core(core), m_module(module) {
  m_core->CreateThreadPool(hubrix::pool::kAudioLevel, 1);
}

int CAudioAgent::OnSendPacket(const void* block, int bytes) {
  if (!m_noMic) m_module->SendAudioPacket(block, bytes);
  return 0;
}

// Does not look at m_noMic, unlike the packet and level callbacks.
int CAudioAgent::OnMicSamples(const void* samples, int bytes) {
  m_module->OnMicSamples(samples, bytes);
  return 0;
}

int CAudioAgent::OnMicLevel(int level) {
  if (m_noMic) return 0;
  ParamXml params;
  params.AddInt(level);
  m_core->Post(msg::kOnAudioMicCurrentLevel, params.ToString(), true, hubrix::pool::kAudioLevel);
  return 0;
}

void CAudioAgent::OnVoiceActive(std::int64_t userId) { m_module->OnVoiceActiveDetected(userId); }

int CAudioAgent::OnSystemVolume(int volume, bool input) {
  ParamXml params;
  if (input) {
    m_micVolume = volume;
    PALVO_LOG(3, "Sys input volume %d", volume);
    params.AddInt(volume);
    m_core->Post(msg::kOnAudioMicMaxVolume, params.ToString(), false, 0);
  } else {
    m_speakerVolume = volume;
    PALVO_LOG(3, "Sys output volume %d", volume);
    // The system output belongs to no group and no user, so both ids are 0; OnSpeakerMaxVolume
    // fills the same fields with real ids, group first.
    params.AddLongLong(0).AddLongLong(0).AddInt(volume);
    m_core->Post(msg::kOnAudioSpeakerMaxVolume, params.ToString(), false, 0);
  }
  return 0;
}

int CAudioAgent::OnMixedPcm(const void* pcm, int bytes) {
  ParamXml params;
  params.AddBytes(pcm, bytes);
  m_core->Invoke(msg::kMixedPCM, params.ToString());
  return 0;
}

int CAudioAgent::OnDeviceChange(bool, int, int) {
  m_module->EnumAudioDevice();
  return 0;
}

// Calls made while m_noSpeaker is set do not advance the count. Otherwise two calls are dropped
// and the third posts: with 2 users it gives 4 messages, each level under its user's id and again
// under 0.
int CAudioAgent::OnSpeakerLevels(const std::int64_t* userIds, const int* levels, int count) {
  if (m_noSpeaker) return 0;
  if (++m_speakerLevelCalls < kSpeakerLevelEvery) return 0;
  m_speakerLevelCalls = 0;
  for (int i = 0; i < count; ++i) {
    // Once for the user's own bar, once for the whole output's.
    for (std::int64_t user : {userIds[i], std::int64_t{0}}) {
      ParamXml params;
      params.AddLongLong(user).AddInt(levels[i]);
      m_core->Post(msg::kOnAudioSpeakerCurrentLevel, params.ToString(), true, hubrix::pool::kAudioLevel);
    }
  }
  return 0;
}

void CAudioAgent::OnSpeakerMaxVolume(std::int64_t userId, int volume, std::int64_t groupId) {
  ParamXml params;
  params.AddLongLong(groupId).AddLongLong(userId).AddInt(volume);
  m_core->Post(msg::kOnAudioSpeakerMaxVolume, params.ToString(), false, 0);
}

void CAudioAgent::OnMicMaxVolume(int volume) {
  ParamXml params;
  params.AddInt(volume);
  m_core->Post(msg::kOnAudioMicMaxVolume, params.ToString(), false, 0);
}

}  // namespace sonvex
