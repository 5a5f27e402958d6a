/*
 * Keeps one merged INIT message per vote and passes operations between the connections that
 * applied the vote id. OnData sorts each frame: a route table goes to OnRouterTable, which brings
 * a joining connection up to date from m_votes, and an operation goes to OnOperation, which
 * changes m_votes and then forwards the sender's own message through SendToVote. The kept INIT is
 * thus only for later joiners; those already present follow the vote from the forwarded
 * operations.
 */
#include "VoteRole.h"

#include "ProtoUtil.h"
#include "Roles.h"

namespace standin {

void VoteRole::OnData(Server& server, Connection& c, int kind, const char* data, int length) {
  RecordFrame(c, kind, data, length);
  if (kind != 1) {
    server.CloseLocked(c);
    return;
  }
  MVoteTransMessage message;
  // A frame that does not parse is dropped but leaves the connection open, unlike a frame of the
  // wrong kind. Missing required fields do not fail a partial parse.
  if (!message.ParsePartialFromArray(data, length)) return;
  if (message.has_mroutertablemsg()) {
    OnRouterTable(server, c, message.mroutertablemsg());
    return;
  }
  if (c.state == 0) {
    // The route-table apply comes first.
    server.CloseLocked(c);
    return;
  }
  if (message.has_bheartbeat()) {
    if (m_answerHeartbeats) server.SendLocked(c, 1, std::string_view(data, static_cast<std::size_t>(length)));
    return;
  }
  if (c.mediaIds.count(message.smediaid()) == 0) return;
  OnOperation(server, c, message);
}

bool VoteRole::OnRouterTable(Server& server, Connection& c, const MRouterTableMessage& table) {
  return TakeStrictRouterTable(server, c, table, *m_directory, [&](const std::string& id) {
    // A member that comes later learns of the vote as it stands.
    const auto vote = m_votes.find(id);
    if (vote != m_votes.end()) server.SendLocked(c, 1, vote->second.init.SerializePartialAsString());
  });
}

void VoteRole::OnOperation(Server& server, Connection& c, const MVoteTransMessage& message) {
  // An operation the schema does not list reads as none.
  if (!message.has_evoteopertype()) return;
  const std::string& voteId = message.smediaid();
  const std::string bytes = message.SerializePartialAsString();
  auto vote = m_votes.find(voteId);
  switch (message.evoteopertype()) {
    case EVOTEOPERTYPE_INIT: {
      // Returning before m_votes is touched matters: if user 7 made the vote, an INIT from user 9
      // is neither kept nor forwarded.
      if (vote != m_votes.end() && vote->second.creator != c.userId) return;
      Vote& kept = m_votes[voteId];
      // This must be a copy, since assigning message to kept.init below overwrites the list. For a
      // new vote it is empty.
      const auto answers = kept.init.mvoteanswermsglist();
      kept.creator = c.userId;
      kept.init = message;
      // Answers come only with operation 5; those given so far stay.
      *kept.init.mutable_mvoteanswermsglist() = answers;
      SendToVote(server, c, voteId, bytes, false);
      return;
    }
    case EVOTEOPERTYPE_MODIFYVOTESTATUS:
      if (vote != m_votes.end()) {
        if (message.has_evotestatus()) vote->second.init.set_evotestatus(message.evotestatus());
        // Fields the schema does not know would otherwise be lost to later joiners; merging adds
        // them to those already kept.
        vote->second.init.mutable_unknown_fields()->MergeFrom(message.unknown_fields());
      }
      // The change is forwarded even when no INIT of this vote is kept.
      SendToVote(server, c, voteId, bytes, false);
      return;
    case EVOTEOPERTYPE_MODIFYVOTECONTENT:
      if (vote != m_votes.end()) {
        if (message.has_svotesubject()) vote->second.init.set_svotesubject(message.svotesubject());
        if (message.has_squestionxml()) vote->second.init.set_squestionxml(message.squestionxml());
      }
      SendToVote(server, c, voteId, bytes, true);
      return;
    case EVOTEOPERTYPE_MODIFYVOTETOTALUSERCOUNT:
      if (vote != m_votes.end() && message.has_ntotalusercount())
        vote->second.init.set_ntotalusercount(message.ntotalusercount());
      SendToVote(server, c, voteId, bytes, false);
      return;
    case EVOTEOPERTYPE_VOTE:
      // Nobody answers for another user.
      for (const MVoteAnswerMessage& answer : message.mvoteanswermsglist())
        if (answer.nuserid() != c.userId) return;
      // Each entry was checked before the first is added, so a message from user 7 with answers of
      // 7 and 9 changes nothing. Entries are appended; a second answer by the same user does not
      // replace the first.
      if (vote != m_votes.end())
        for (const MVoteAnswerMessage& answer : message.mvoteanswermsglist())
          *vote->second.init.add_mvoteanswermsglist() = answer;
      SendToVote(server, c, voteId, bytes, false);
      return;
  }
}

void VoteRole::SendToVote(Server& server, const Connection& from, const std::string& voteId,
                          const std::string& bytes, bool toSender) {
  for (Connection* other : server.OpenConnectionsLocked(Name()))
    if ((toSender || other != &from) && other->mediaIds.count(voteId) > 0)
      server.SendLocked(*other, 1, bytes);
}

bool VoteRole::Configure(const json::Value& request, std::string&) {
  // A missing or non-boolean value keeps the current setting and still counts as success.
  if (request["answer_heartbeats"].IsBool()) m_answerHeartbeats = request["answer_heartbeats"].Bool();
  return true;
}

}  // namespace standin
