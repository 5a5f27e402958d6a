/*
 * Tracks the last status of each user and passes status messages on to the connections that
 * subscribed to them. OnData sends router tables to OnRouterTable, which binds the connection to a
 * user and manages its subscriptions, and other messages from a bound connection to Relay.
 * m_status links the two: OnData fills it, OnRouterTable reports from it to new subscribers, and
 * OnClosed clears it when the user's last connection goes.
 */
#include "ImStatusRole.h"

#include "ProtoUtil.h"
#include "Roles.h"

namespace standin {

namespace {

void Send(Server& server, Connection& c, const MIMTransMessage& message) {
  // The partial form serializes even when required fields are unset, so messages built here need
  // not fill them all.
  server.SendLocked(c, 1, message.SerializePartialAsString());
}

}  // namespace

void ImStatusRole::OnData(Server& server, Connection& c, int kind, const char* data, int length) {
  RecordFrame(c, kind, data, length);
  if (kind != 1) {
    server.CloseLocked(c);
    return;
  }
  MIMTransMessage message;
  if (!palvo::proto::Parse(data, static_cast<std::size_t>(length), message)) return;
  if (message.has_mroutertablemsg()) {
    OnRouterTable(server, c, message.mroutertablemsg());
    return;
  }
  if (message.bheartbeat()) {
    if (m_answerHeartbeats) Send(server, c, message);
    return;
  }
  // Nobody speaks for another user.
  if (c.state == 0 || message.nuserid() != c.userId) return;
  if (message.eimtype() == IMDATATYPE_STATUS) m_status[c.userId] = message;
  // The received bytes are passed on as they came, not serialized again.
  Relay(server, c, message, std::string_view(data, static_cast<std::size_t>(length)));
}

void ImStatusRole::OnRouterTable(Server& server, Connection& c, const MRouterTableMessage& table) {
  // The first table names a logged-in user, the later ones the same user.
  const bool refused = c.state == 0 ? m_directory->Sessions().count(table.nuserid()) == 0
                                    : table.has_nuserid() && table.nuserid() != c.userId;
  if (refused) {
    server.CloseLocked(c);
    return;
  }
  if (table.eroutertype() == EROUTERTYPE_RELEASE) {
    for (const std::string& id : table.smediaidlist()) c.mediaIds.erase(id);
    return;
  }
  if (table.eroutertype() != EROUTERTYPE_APPLY) return;
  if (c.state == 0) {
    c.state = 1;
    c.userId = table.nuserid();
  }
  for (const std::string& id : table.smediaidlist()) {
    // An id already subscribed is skipped, so a repeated apply does not report the status again.
    if (!c.mediaIds.insert(id).second) continue;
    std::int64_t watched = 0;
    try {
      // stoll throws on text that is no number or is out of range. Such an id stays subscribed but
      // has no status to look up.
      watched = std::stoll(id);
    } catch (...) {
      continue;
    }
    auto online = m_status.find(watched);
    if (online != m_status.end() && watched != c.userId) Send(server, c, online->second);
  }
}

std::vector<Connection*> ImStatusRole::Subscribers(Server& server, std::int64_t user) {
  std::vector<Connection*> out;
  const std::string id = std::to_string(user);
  for (Connection* other : server.OpenConnectionsLocked(Name()))
    if (other->userId != user && other->mediaIds.count(id) > 0) out.push_back(other);
  return out;
}

void ImStatusRole::Relay(Server& server, const Connection& from, const MIMTransMessage& message,
                         std::string_view bytes) {
  if (message.has_ndstuserid()) {
    for (Connection* other : server.OpenConnectionsLocked(Name()))
      if (other->id != from.id && other->userId == message.ndstuserid()) server.SendLocked(*other, 1, bytes);
    return;
  }
  for (Connection* other : Subscribers(server, from.userId)) server.SendLocked(*other, 1, bytes);
}

void ImStatusRole::OnClosed(Server& server, Connection& c) {
  if (c.state == 0) return;
  // This relies on c no longer being listed as open; otherwise it would match itself and no leave
  // message would go out.
  for (Connection* other : server.OpenConnectionsLocked(Name()))
    if (other->userId == c.userId) return;
  auto online = m_status.find(c.userId);
  MIMTransMessage leave;
  leave.set_eimtype(IMDATATYPE_LEAVE);
  leave.set_nuserid(c.userId);
  // The type comes from the last status, so it must be read before the entry is erased; a user who
  // never sent a status leaves as PC.
  leave.set_euetype(online != m_status.end() ? online->second.euetype() : EUETYPE_PC);
  if (online != m_status.end()) m_status.erase(online);
  for (Connection* other : Subscribers(server, c.userId)) Send(server, *other, leave);
}

bool ImStatusRole::Configure(const json::Value& request, std::string&) {
  if (request["answer_heartbeats"].IsBool()) m_answerHeartbeats = request["answer_heartbeats"].Bool();
  return true;
}

}  // namespace standin
