/*
 * Runs each vote's channel from two sides: requests that arrive on the bus (CreateVote,
 * DestroyVote) and notices from other members (OnRecvConfMediaMsg). Both sides share
 * m_VoteMediaIDVec, which decides whether a vote id is new: a channel is opened only after the id
 * was added, and leaving the conference closes whatever is still listed. Initialize has to come
 * first, because Invoke and Post drop their message while m_core is null.
 */
#include "VoteConfStrategy.h"

#include <algorithm>

#include "ConfCmdSerializer.h"
#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"

namespace {

namespace msg = hubrix::msg;

constexpr int kVoteServerType = 17;  // EMEDIATYPE_VOTE

std::string VoteText(const char* text) { return text ? text : ""; }

// Size 0 passes even with a null pointer, so a vote may come without questions. A negative size,
// or a positive one with null data, is refused before AddBytes would read it.
bool ReadableBytes(hubrix::Bytes bytes) {
  return bytes.size >= 0 && (bytes.size == 0 || bytes.data != nullptr);
}

}  // namespace

CVoteConfStrategy::CVoteConfStrategy() = default;

CVoteConfStrategy::~CVoteConfStrategy() = default;

void CVoteConfStrategy::Initialize(CoreInterface* core) {
  using hubrix::MakeHandler;
  m_core = core;
  CGlobalController::Initialize(core);
  if (core == nullptr) return;
  const int pool = hubrix::pool::kCore;
  const Fundara::HandlerEntry rows[] = {
      {msg::kVoteCreate, MakeHandler<&CVoteConfStrategy::CreateVote>(pool), "CBallox::CreateVote", pool},
      {msg::kVoteDestroy, MakeHandler<&CVoteConfStrategy::DestroyVote>(pool), "CBallox::DestroyVote", pool},
  };
  m_handlers.Register(core, this, rows);
}

void CVoteConfStrategy::Uninitialize() {
  m_handlers.Unregister();
  CGlobalController::Uninitialize();
}

void CVoteConfStrategy::Invoke(int msgId, const std::string& params) {
  if (m_core) m_core->Invoke(msgId, params);
}

void CVoteConfStrategy::Post(int msgId, const std::string& params) {
  if (m_core) m_core->Post(msgId, params, false, hubrix::pool::kCore);
}

// Returns false for an id already listed and leaves the list unchanged. Callers take that as the
// sign not to open the channel a second time.
bool CVoteConfStrategy::AddVoteMediaIDVec(const std::string& sMediaID) {
  if (std::find(m_VoteMediaIDVec.begin(), m_VoteMediaIDVec.end(), sMediaID) != m_VoteMediaIDVec.end()) {
    PALVO_LOG_ERROR("false == AddVoteMediaIDVec(%s)", sMediaID.c_str());
    return false;
  }
  m_VoteMediaIDVec.push_back(sMediaID);
  return true;
}

void CVoteConfStrategy::DelVoteMediaIDVec(const std::string& sMediaID) {
  m_VoteMediaIDVec.erase(std::remove(m_VoteMediaIDVec.begin(), m_VoteMediaIDVec.end(), sMediaID),
                         m_VoteMediaIDVec.end());
}

void CVoteConfStrategy::OpenVoteChannel(const std::string& sMediaID) {
  std::string ip;
  int port = 0;
  GetMediaServerAddr(kVoteServerType, ip, port);
  PALVO_LOG_DETAIL("MSG_VOTE_CREATECHANNEL sMediaID = %s, sIP = %s, nPort = %d", sMediaID.c_str(), ip.c_str(),
                   port);
  ParamXml list;
  list.AddString(sMediaID).AddString(ip).AddInt(port);
  Invoke(msg::kCreateVoteChannel, list.ToString());
}

void CVoteConfStrategy::CloseVoteChannel(const std::string& sMediaID) {
  ParamXml list;
  list.AddString(sMediaID);
  Invoke(msg::kCloseVoteChannel, list.ToString());
}

// Returns 0 on refusal as well as on success. The bytes are checked before the id is added, so
// unreadable questions leave no entry behind in the list.
int CVoteConfStrategy::CreateVote(const char* szVoteID, const char* szVoteSubject, std::int32_t nVoteStatus,
                                  std::int32_t nTotalUserCount, hubrix::Bytes questions) {
  const std::string voteId = VoteText(szVoteID);
  if (!ReadableBytes(questions) || !AddVoteMediaIDVec(voteId)) return 0;
  const std::string subject = VoteText(szVoteSubject);
  OpenVoteChannel(voteId);
  std::string notice;
  ConfCmdSerializer::BuildCreateVoteTransMsg(voteId, m_nConfGroupID, notice);
  ParamXml channel;
  channel.AddLongLong(m_nConfGroupID).AddBytes(notice.data(), static_cast<int>(notice.size()));
  Invoke(msg::kSendGroupMediaMsg, channel.ToString());
  ParamXml init;
  // The two messages carry the same values in different orders: here the status comes before the
  // subject, in kOnVoteCreated below the subject comes first. Keep each order when adding a field.
  init.AddString(voteId)
      .AddInt(nVoteStatus)
      .AddString(subject)
      .AddInt(nTotalUserCount)
      .AddBytes(questions.data, questions.size);
  Invoke(msg::kInitVote, init.ToString());
  ParamXml created;
  created.AddString(voteId)
      .AddString(subject)
      .AddInt(nVoteStatus)
      .AddInt(nTotalUserCount)
      .AddBytes(questions.data, questions.size);
  Post(msg::kOnVoteCreated, created.ToString());
  return 0;
}

// Does not look the id up first: an unlisted id is still reported, announced and closed, and only
// the removal from the list does nothing.
int CVoteConfStrategy::DestroyVote(const char* szVoteID) {
  const std::string voteId = VoteText(szVoteID);
  ParamXml destroyed;
  destroyed.AddString(voteId);
  Post(msg::kOnVoteDestroyed, destroyed.ToString());
  std::string notice;
  ConfCmdSerializer::BuildDestroyVoteTransMsg(voteId, m_nConfGroupID, notice);
  ParamXml channel;
  channel.AddLongLong(m_nConfGroupID).AddBytes(notice.data(), static_cast<int>(notice.size()));
  Invoke(msg::kSendGroupMediaMsg, channel.ToString());
  CloseVoteChannel(voteId);
  DelVoteMediaIDVec(voteId);
  return 0;
}

void CVoteConfStrategy::OnRecvConfMediaMsg(const MConfTransMessage& message) {
  if (message.econftype() != CONFMSGTYPE_NOTIFYVOTE) return;
  const MVoteNotifyMessage& vote = message.mvotenotifymsg();
  const std::string& voteId = vote.smediaid();
  switch (vote.emgropertype()) {
    case EMGROPERTYPE_CREATE:
      // The vote module tells the GUI once the vote's content has come.
      if (AddVoteMediaIDVec(voteId)) OpenVoteChannel(voteId);
      break;
    // Same steps as DestroyVote but without the announcement, so a received notice is not sent out
    // again.
    case EMGROPERTYPE_DESTROY: {
      ParamXml destroyed;
      destroyed.AddString(voteId);
      Post(msg::kOnVoteDestroyed, destroyed.ToString());
      CloseVoteChannel(voteId);
      DelVoteMediaIDVec(voteId);
      break;
    }
    default:
      break;
  }
}

void CVoteConfStrategy::onExitConf(std::int64_t) {
  // The ids move to a local list and the member is cleared explicitly, since a moved-from vector
  // has no guaranteed content. The member is therefore already empty while the channels are being
  // closed.
  const std::vector<std::string> open = std::move(m_VoteMediaIDVec);
  m_VoteMediaIDVec.clear();
  for (const std::string& voteId : open) CloseVoteChannel(voteId);
}
