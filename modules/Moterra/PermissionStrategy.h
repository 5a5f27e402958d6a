#pragma once

// CPermissionStrategy: a conference's data permissions — control (the
// presenter), operate (annotate), speak and remote control. It applies for,
// releases and grants them with the server (101), relays the server's
// decisions to the other members on the conference channel (118), tells
// the GUI of applications and changes (20106, 20107), hands the own speak
// right to the audio strategy (121) and keeps the members holding control
// for the other strategies (120).
//
// It checks no rights: the server decides who may grant, and the GUI shows
// grants only from what this strategy reports. A grant from the server adds
// its presenter to the list; one from the channel replaces the list.
//
// Threads: the handlers and the strategy operations run on core pool 0; 120
// is answered on the caller's thread, which is that pool.

#include <cstdint>
#include <vector>

#include "GlobalController.h"
#include "HandlerTable.h"
#include "IConfStrategy.h"

class CPermissionStrategy : public CGlobalController, public IConfStrategy {
 public:
  CPermissionStrategy();
  ~CPermissionStrategy() override;

  void Initialize(CoreInterface* core) override;
  void Uninitialize() override;

  void OnRecvMessage(const QuarvMessage& envelope) override;
  void OnRecvConfMediaMsg(const MConfTransMessage& message) override;
  void onExitConf(std::int64_t nConfGroupID) override;

  // Bus handlers, pool 0.
  int ApplyForControlPermission(std::int32_t nType);
  int GrantPermission(std::int64_t nUserID, std::int32_t nType, std::int32_t nStatus);
  int ReleaseControlPermission(std::int32_t nType);
  int GetControlUser(void* users);

  const std::vector<std::int64_t>& ControlUsers() const { return m_ControlUserList; }

 private:
  void PostPermission(std::int32_t oper, std::int32_t type, std::int32_t status, std::int64_t user,
                      std::int32_t serverId);
  void Relay(const MDataPermissionOperMessage& oper, std::int64_t nGroupID);
  void RemoveControlUser(std::int64_t nUserID);
  void PostGranted(std::int64_t nUserID, std::int32_t nType, std::int32_t nStatus);
  void Post(int msgId, const std::string& params);

  CoreInterface* m_core = nullptr;
  std::vector<std::int64_t> m_ControlUserList;
  Fundara::HandlerTable m_handlers;
};
