/*
 * Relays conference messages between the connections that applied for the same conference. OnData
 * records and parses a frame, gives route tables to OnRouterTable, which ties the connection to a
 * user and its media ids, and checks the other conference messages against that tie. Forward
 * chooses the receivers, and Deliver sends to one of them and logs the summary that Delivered
 * returns. m_present keeps raw entry announcements for replay to members who ask later; an exit, a
 * release or a closed connection removes them.
 */
#include "ConfStatusRole.h"

#include "ProtoUtil.h"
#include "Roles.h"

namespace standin {

namespace {

std::string MediaIdOf(const MConfTransMessage& message) { return std::to_string(message.ngroupid()); }

bool IsVodDeletion(const MConfTransMessage& message) {
  return message.econftype() == CONFMSGTYPE_RTMP &&
         message.mrtmpnotifymsg().ertmpnotifytype() == ERTMPNOTIFYTYPE_VOD &&
         message.mrtmpnotifymsg().mvodnotifymsg().emgropertype() == EMGROPERTYPE_DEL;
}

}  // namespace

void ConfStatusRole::OnData(Server& server, Connection& c, int kind, const char* data, int length) {
  // Recorded before the checks, so a frame that closes the connection is on record too.
  RecordFrame(c, kind, data, length);
  if (kind != 1) {
    server.CloseLocked(c);
    return;
  }
  const std::string_view payload(data, static_cast<std::size_t>(length));
  MConfTransMessage message;
  if (!palvo::proto::Parse(payload, message)) return;
  // Tables come ahead of the state check below, because the first one is what sets the state.
  if (message.has_mroutertablemsg()) {
    OnRouterTable(server, c, message.mroutertablemsg());
    return;
  }
  // The same bytes go back, even before the first apply.
  if (message.econftype() == CONFMSGTYPE_HEARTBEAT) {
    if (m_answerHeartbeats) server.SendLocked(c, 1, payload);
    return;
  }
  // Ids are compared as decimal text: group 42 matches the media id "42".
  if (c.state == 0 || c.mediaIds.count(MediaIdOf(message)) == 0) return;
  const std::string mediaId = MediaIdOf(message);
  if (message.econftype() == CONFMSGTYPE_NOTIFYALLMESSAGE) {
    for (const auto& [key, announcement] : m_present) {
      if (key.first != mediaId || key.second == c.id) continue;
      MConfTransMessage enter;
      // The stored bytes are parsed again because Deliver needs the message for its summary.
      if (palvo::proto::Parse(announcement, enter)) Deliver(server, c, enter, announcement);
    }
    return;
  }
  if (message.econftype() == CONFMSGTYPE_MEMBER) {
    const MConfMemberMessage& member = message.mconfmembermsg();
    const ECONFOPERTYPE operation = member.econfopertype();
    const bool own = operation == ECONFOPERTYPE_ENTER || operation == ECONFOPERTYPE_EXIT ||
                     operation == ECONFOPERTYPE_LEAVE;
    // Nobody enters or leaves for another user.
    if (own && member.msrcmeetusermsg().muserbasemsg().nuserid() != c.userId) return;
    if (operation == ECONFOPERTYPE_DEL) {
      // Only the creator deletes a conference.
      Conference* conference = m_directory->FindConference(message.ngroupid());
      if (!conference || conference->creator != c.userId) return;
      // The deletion still goes on to Forward below, so the other members hear of it.
      conference->deleted = true;
    }
    // The key is conference and connection, so a repeated entry replaces the earlier announcement.
    if (operation == ECONFOPERTYPE_ENTER) m_present[{mediaId, c.id}] = std::string(payload);
    if (operation == ECONFOPERTYPE_EXIT || operation == ECONFOPERTYPE_LEAVE) m_present.erase({mediaId, c.id});
    if (operation == ECONFOPERTYPE_ENTER) {
      Forward(server, c, message, payload);
      // The member's entry is complete once the others heard it (20115 on
      // the client, which then opens its own camera).
      MConfTransMessage end;
      end.set_econftype(CONFMSGTYPE_NOTIFYEND);
      end.set_ngroupid(message.ngroupid());
      // Sent directly and not through Deliver, so this marker does not appear in Delivered.
      server.SendLocked(c, 1, end.SerializeAsString());
      return;
    }
  }
  Forward(server, c, message, payload);
  // A recording's deletion reaches every member, the deleter too: its own
  // list drops the recording only on that announcement.
  if (IsVodDeletion(message)) Deliver(server, c, message, payload);
}

bool ConfStatusRole::OnRouterTable(Server& server, Connection& c, const MRouterTableMessage& table) {
  if (c.state == 0) {
    // The first table must be an apply: a release, or a user without a session, closes the
    // connection before anything is registered.
    const auto session = m_directory->Sessions().find(table.nuserid());
    if (table.eroutertype() != EROUTERTYPE_APPLY || session == m_directory->Sessions().end()) {
      server.CloseLocked(c);
      return false;
    }
    c.state = session->second;
    c.userId = table.nuserid();
  } else if (table.has_nuserid() && table.nuserid() != c.userId) {
    server.CloseLocked(c);
    return false;
  }
  for (const std::string& id : table.smediaidlist()) {
    if (table.eroutertype() == EROUTERTYPE_APPLY) c.mediaIds.insert(id);
    if (table.eroutertype() == EROUTERTYPE_RELEASE) {
      c.mediaIds.erase(id);
      // Without this a member who released the conference would still be announced to those who
      // ask who is present.
      m_present.erase({id, c.id});
    }
  }
  return true;
}

void ConfStatusRole::Forward(Server& server, Connection& from, const MConfTransMessage& message,
                             std::string_view payload) {
  const std::string mediaId = MediaIdOf(message);
  for (Connection* other : server.OpenConnectionsLocked(Name()))
    if (other != &from && other->mediaIds.count(mediaId) > 0) Deliver(server, *other, message, payload);
}

void ConfStatusRole::Deliver(Server& server, Connection& to, const MConfTransMessage& message,
                             std::string_view payload) {
  json::Object summary{{"conf_type", static_cast<std::int64_t>(message.econftype())},
                       {"group_id", message.ngroupid()}};
  if (message.has_mconfmembermsg()) {
    summary["oper"] = static_cast<std::int64_t>(message.mconfmembermsg().econfopertype());
    summary["user_id"] = message.mconfmembermsg().msrcmeetusermsg().muserbasemsg().nuserid();
  }
  // Kept by connection id and not dropped in OnClosed, so a test can still read what a closed
  // connection was sent.
  m_delivered[to.id].push_back(std::move(summary));
  server.SendLocked(to, 1, payload);
}

void ConfStatusRole::OnClosed(Server&, Connection& c) {
  // The keys sort by conference first, so one connection's entries are scattered and the whole map
  // is walked. erase returns the next valid iterator.
  for (auto it = m_present.begin(); it != m_present.end();)
    it = it->first.second == c.id ? m_present.erase(it) : std::next(it);
}

json::Value ConfStatusRole::Delivered(int connectionId) const {
  auto it = m_delivered.find(connectionId);
  // A connection that was sent nothing gives an empty array.
  return it == m_delivered.end() ? json::Array{} : it->second;
}

bool ConfStatusRole::Configure(const json::Value& request, std::string&) {
  // A value that is not a boolean leaves the setting as it was.
  if (request["answer_heartbeats"].IsBool()) m_answerHeartbeats = request["answer_heartbeats"].Bool();
  return true;
}

}  // namespace standin
