/*
 * Relays group records between connections that have applied the same media id. In OnData the
 * first router table must be an apply that binds the connection to a logged-in user; later tables
 * change its media ids, and those ids decide which records it may send and receive. The logins
 * come from the Directory.
 */
#include "GroupRole.h"

#include "ProtoUtil.h"
#include "Roles.h"
#include "mediamessage.pb.h"

namespace standin {

void GroupRole::OnData(Server& server, Connection& c, int kind, const char* data, int length) {
  RecordFrame(c, kind, data, length);
  if (kind != 1) {
    server.CloseLocked(c);
    return;
  }
  const std::string_view payload(data, static_cast<std::size_t>(length));
  MGroupTransMessage record;
  if (!palvo::proto::Parse(payload, record)) return;
  if (record.has_mroutertablemsg()) {
    const MRouterTableMessage& table = record.mroutertablemsg();
    if (c.state == 0) {
      const auto session = m_directory->Sessions().find(table.nuserid());
      if (table.eroutertype() != EROUTERTYPE_APPLY || session == m_directory->Sessions().end()) {
        server.CloseLocked(c);
        return;
      }
      c.state = session->second;
      c.userId = table.nuserid();
    } else if (table.has_nuserid() && table.nuserid() != c.userId) {
      server.CloseLocked(c);
      return;
    }
    for (const std::string& id : table.smediaidlist()) {
      if (table.eroutertype() == EROUTERTYPE_APPLY) c.mediaIds.insert(id);
      if (table.eroutertype() == EROUTERTYPE_RELEASE) c.mediaIds.erase(id);
    }
    return;
  }
  if (record.bheartbeat()) {
    if (m_answerHeartbeats) server.SendLocked(c, 1, payload);
    return;
  }
  // This also drops records sent before the first table, as the connection has no ids yet.
  if (c.mediaIds.count(record.smediaid()) == 0) return;
  for (Connection* other : server.OpenConnectionsLocked(Name()))
    if (other != &c && other->mediaIds.count(record.smediaid()) > 0) server.SendLocked(*other, 1, payload);
}

bool GroupRole::Configure(const json::Value& request, std::string&) {
  if (request["answer_heartbeats"].IsBool()) m_answerHeartbeats = request["answer_heartbeats"].Bool();
  return true;
}

}  // namespace standin
