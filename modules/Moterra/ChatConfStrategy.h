#pragma once

// CChatConfStrategy: a conference's text chat, carried by the chat module.
// On entry it opens the chat channel named by the conference id in decimal
// (157), hands every text the GUI sends into a conference (10601, group type
// 4) to the chat module for that channel (159), also a text to one member,
// and closes the channel on exit (158). Receiving is the chat module's.
//
// Without a chat server in the media configuration no channel is opened;
// that is logged once.
//
// Threads: the handler runs on core pool 0, and CMoterra calls the strategy
// operations there.

#include <cstdint>
#include <string>

#include "GlobalController.h"
#include "HandlerTable.h"
#include "IConfStrategy.h"
#include "hubrix/BusArgs.h"

class CChatConfStrategy : public CGlobalController, public IConfStrategy {
 public:
  CChatConfStrategy();
  ~CChatConfStrategy() override;

  void Initialize(CoreInterface* core) override;
  void Uninitialize() override;

  void OnRecvConfMediaMsg(const MConfTransMessage&) override {}
  void onEnterConf() override;
  void onExitConf(std::int64_t nConfGroupID) override;

  // Bus handler, pool 0: acts only for group type 4.
  int SendTextMessage(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nToUserID,
                      const char* szTextID, hubrix::Bytes text);

  // The chat media id: the conference id when it is not 0, else the larger
  // user id, "_", the smaller (when userB is not 0), else "".
  static std::string GetChatMediaID(std::int64_t nGroupID, std::int64_t userA, std::int64_t userB);

 private:
  void vSendChatMessage(std::int64_t nGroupID, std::int64_t nToUserID, const char* szTextID,
                        hubrix::Bytes text);

  CoreInterface* m_core = nullptr;
  bool m_bNoServerLogged = false;
  Fundara::HandlerTable m_handlers;
};
