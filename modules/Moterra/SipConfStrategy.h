#pragma once

// CSipConfStrategy: calls a SIP or H.323 endpoint into the current
// conference and hangs such a call up (101: the server's gateway places the
// call), and passes the server's reports of those calls, ringing and
// connected among them, to the GUI (21026). It takes its envelopes from the
// bus itself, not through the conference module.
//
// Threads: the handlers run on core pool 0; no state of its own.

#include <cstdint>
#include <string>

#include "ConfCmdSerializer.h"
#include "GlobalController.h"
#include "HandlerTable.h"
#include "IConfStrategy.h"

class CSipConfStrategy : public CGlobalController, public IConfStrategy {
 public:
  CSipConfStrategy();
  ~CSipConfStrategy() override;

  void Initialize(CoreInterface* core) override;
  void Uninitialize() override;

  void OnRecvConfMediaMsg(const MConfTransMessage&) override {}

  // Bus handlers, pool 0.
  int groupInviteSipH323(std::int32_t nGroupType, std::int64_t nGroupID, std::int32_t nSipH323CallType,
                         const char* szCallUri, const char* szNickname);
  int groupDestroySipH323(std::int32_t nGroupType, std::int64_t nGroupID, std::int32_t nSipH323CallType,
                          const char* szCallUri, std::int64_t nSipH323UserID);
  // A conference envelope from the server: only call reports are its own.
  int OnRecvSipMessage(const QuarvMessage* envelope);

 private:
  MUserBaseMessage OwnUser() const;
  void PostEnvelope(const char* what, ConfBuildStatus status, const std::string& bytes);

  CoreInterface* m_core = nullptr;
  Fundara::HandlerTable m_handlers;
};
