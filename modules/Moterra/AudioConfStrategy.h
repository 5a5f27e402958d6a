#pragma once

// CAudioConfStrategy: a conference's sound. On entry it opens the audio
// channel named by the conference id in decimal (161) and asks for the
// maximum volumes (173, 174); on exit it removes every speaker, stops the own
// sending and closes the channel. It keeps the members who hold the speak
// right (in the order they got it), tells the audio module whose sound to
// play (162 with the conference's speaker bit), switches the microphone's
// sending with the own speak right (165), applies the GUI's speaker-mute,
// microphone-mute and volume requests for a conference (nGroupID not 0), and
// turns voice-activity reports into a channel notice and a GUI event.
//
// Without an audio server in the media configuration no channel is opened;
// that is logged once.
//
// Threads: every handler runs on core pool 0, and CMoterra calls the
// strategy operations there; the members need no lock.

#include <cstdint>
#include <string>
#include <vector>

#include "GlobalController.h"
#include "HandlerTable.h"
#include "IConfStrategy.h"

namespace moterra {

// What 120 fills: the permission strategy's control users.
using ControlUserList = std::vector<std::int64_t>;

// The conference's bit in the audio module's speaker mask.
inline constexpr int kConfSpeakerBit = 4;

}  // namespace moterra

class CAudioConfStrategy : public CGlobalController, public IConfStrategy {
 public:
  CAudioConfStrategy();
  ~CAudioConfStrategy() override;

  void Initialize(CoreInterface* core) override;
  void Uninitialize() override;

  void OnRecvMessage(const QuarvMessage& envelope) override;
  void OnRecvConfMediaMsg(const MConfTransMessage& message) override;
  void onEnterConf() override;
  void onExitConf(std::int64_t nConfGroupID) override;

  // Bus handlers, pool 0.
  int NotifyConfUserStatus(std::int64_t nUserID);
  int MuteConfSpeakers(std::int64_t nGroupID, std::int64_t nUserID, bool bMute);
  int SetOutputVol(std::int64_t nGroupID, std::int64_t nUserID, std::int32_t nVolume);
  int MuteConfMic(std::int64_t nGroupID, std::int64_t nUserID, bool bMute);
  int OnVad(const char* szMediaID, std::int64_t nUserID);
  // Starts (speak) or stops the own sending; notify also tells the members.
  int ConfSpeak(std::int64_t nGroupID, bool bSpeak, bool bNotify);

  // Pool 0, for tests: the speakers and the three states (-1 until first set).
  const std::vector<std::int64_t>& Speakers() const { return m_lstSpeakers; }
  int SpeakerMuteState() const { return m_bSpeakerMute; }
  int MicMuteState() const { return m_bMicMute; }
  int SpeakState() const { return m_bSpeak; }

 private:
  void OnMute(const MConfTransMessage& message);
  void OnPermission(const MConfTransMessage& message);
  bool IsSpeaker(std::int64_t nUserID) const;
  void Send(int msgId, const std::string& params);
  void Post(int msgId, const std::string& params);

  CoreInterface* m_core = nullptr;
  std::vector<std::int64_t> m_lstSpeakers;
  int m_bSpeakerMute = -1;
  int m_bMicMute = -1;
  int m_bSpeak = -1;
  bool m_bNoServerLogged = false;
  Fundara::HandlerTable m_handlers;
};
