/*
 * Turns call and hang-up requests from the bus into serialized SIP/H.323 envelopes, and turns
 * incoming call reports into a GUI event. Outgoing requests pass a group check, are built by
 * ConfCmdSerializer with the own user as sender, and leave through PostEnvelope. Incoming
 * envelopes take the separate path through OnRecvSipMessage. Calls are not remembered between the
 * two paths, so a report is passed on without being matched to an earlier request.
 */
#include "SipConfStrategy.h"

#include "ConfCmdSerializer.h"
#include "Moterra.h"
#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/Utility.h"

namespace {

namespace msg = hubrix::msg;

std::string SipText(const char* text) { return text ? text : ""; }

}  // namespace

CSipConfStrategy::CSipConfStrategy() = default;

CSipConfStrategy::~CSipConfStrategy() = default;

// With a null core the base class is still initialized but no handler is registered. The envelope
// handler is the one row with a business filter, and it still checks the envelope type itself.
void CSipConfStrategy::Initialize(CoreInterface* core) {
  using hubrix::MakeHandler;
  m_core = core;
  CGlobalController::Initialize(core);
  if (core == nullptr) return;
  const int pool = hubrix::pool::kCore;
  const Fundara::HandlerEntry rows[] = {
      {msg::kSipH323GroupInvite, MakeHandler<&CSipConfStrategy::groupInviteSipH323>(pool),
       "CSipConfStrategy::groupInviteSipH323", pool},
      {msg::kSipH323GroupDestroy, MakeHandler<&CSipConfStrategy::groupDestroySipH323>(pool),
       "CSipConfStrategy::groupDestroySipH323", pool},
      {msg::kRecvQuarvMessage, MakeHandler<&CSipConfStrategy::OnRecvSipMessage>(pool),
       "CSipConfStrategy::OnRecvMessage", pool, Fundara::HandlerFilters{moterra::kBusinessConf}},
  };
  m_handlers.Register(core, this, rows);
}

void CSipConfStrategy::Uninitialize() {
  m_handlers.Unregister();
  CGlobalController::Uninitialize();
}

MUserBaseMessage CSipConfStrategy::OwnUser() const {
  MUserBaseMessage own;
  own.set_nuserid(GetUserID());
  own.set_nserverid(GetServerID());
  return own;
}

// The bytes are used only after a successful build. A failed build shows up in the log alone,
// because the handlers return 0 either way.
void CSipConfStrategy::PostEnvelope(const char* what, ConfBuildStatus status, const std::string& bytes) {
  if (status != ConfBuildStatus::kOk) {
    PALVO_LOG_ERROR("CSipConfStrategy: %s not built: %s", what, ConfBuildStatusText(status));
    return;
  }
  PostQuarvMessageData(m_core, bytes);
}

// nGroupID only has to be nonzero; the envelope carries m_nConfGroupID. A request naming group 7
// during conference 9 therefore calls the endpoint into 9.
int CSipConfStrategy::groupInviteSipH323(std::int32_t, std::int64_t nGroupID, std::int32_t nSipH323CallType,
                                         const char* szCallUri, const char* szNickname) {
  // The call always joins the current conference; without one there is
  // nothing to call into.
  if (nGroupID == 0 || m_nConfGroupID == 0) return 0;
  std::string bytes;
  const ConfBuildStatus status = ConfCmdSerializer::BuildSipH323InviteMessage(
      OwnUser(), SipText(szCallUri), m_nConfGroupID, Int64ToString(m_nConfGroupID), nSipH323CallType,
      SipText(szNickname), bytes);
  PostEnvelope("the call", status, bytes);
  return 0;
}

// The call to end is identified by its type and the endpoint's user id; the URI argument is not
// used.
int CSipConfStrategy::groupDestroySipH323(std::int32_t, std::int64_t nGroupID, std::int32_t nSipH323CallType,
                                          const char*, std::int64_t nSipH323UserID) {
  if (nGroupID == 0 || m_nConfGroupID == 0) return 0;
  std::string bytes;
  const ConfBuildStatus status = ConfCmdSerializer::BuildSipH323DestroyMessage(
      OwnUser(), m_nConfGroupID, nSipH323CallType, nSipH323UserID, bytes);
  PostEnvelope("the hang-up", status, bytes);
  return 0;
}

// Ringing, connected and other states arrive as open operations and differ in ecallstatus, which
// is forwarded unchanged as the last parameter.
int CSipConfStrategy::OnRecvSipMessage(const QuarvMessage* envelope) {
  if (envelope == nullptr || envelope->etype() != EMESSAGETYPE_SIPH323) return 0;
  const MSipH323Message& sip = envelope->msiph323msg();
  const MCallMessage& call = sip.mcallmsg();
  if (call.emediaopertype() != EMEDIAOPER_OPEN) return 0;
  ParamXml report;
  // The GUI reads the call type as its operation type.
  report.AddInt(moterra::kConfGroupType)
      .AddLongLong(sip.ngroupid())
      .AddInt(sip.esiph323calltype())
      .AddString(call.msiph323userbasemsg().suri())
      .AddLongLong(call.msiph323userbasemsg().nuserid())
      .AddInt(call.ecallstatus());
  if (m_core) m_core->Post(msg::kOnSipH323Invite, report.ToString(), false, hubrix::pool::kCore);
  return 0;
}
