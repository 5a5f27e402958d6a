/*
 * Relays file-box frames by media id: route-table records maintain each connection's id set, and
 * later records are matched against those sets to find their receivers.
 */
#include "FileBoxRole.h"

#include "ProtoUtil.h"
#include "Roles.h"
#include "mediamessage.pb.h"

namespace standin {

void FileBoxRole::OnData(Server& server, Connection& c, int kind, const char* data, int length) {
  RecordFrame(c, kind, data, length);
  const std::string_view payload(data, static_cast<std::size_t>(length));
  MFileBoxTransMessage record;
  // An unparsable frame has been recorded by now but goes no further.
  if (!palvo::proto::Parse(payload, record)) return;
  if (record.has_mroutertablemsg()) {
    const MRouterTableMessage& table = record.mroutertablemsg();
    // The first nonzero user id sticks; later tables cannot change it.
    if (c.userId == 0) c.userId = table.nuserid();
    for (const std::string& id : table.smediaidlist()) {
      if (table.eroutertype() == EROUTERTYPE_APPLY) c.mediaIds.insert(id);
      if (table.eroutertype() == EROUTERTYPE_RELEASE) c.mediaIds.erase(id);
    }
    return;
  }
  if (record.bheartbeat()) {
    server.SendLocked(c, kind, payload);
    return;
  }
  // The sender is left out even if it applied the id itself.
  for (Connection* other : server.OpenConnectionsLocked(Name()))
    if (other != &c && other->mediaIds.count(record.smediaid()) > 0) server.SendLocked(*other, kind, payload);
}

}  // namespace standin
