/*
 * Maintains each connection's user and media ids from route tables and echoes heartbeats byte for
 * byte. The frame kind is recorded but not checked, and a frame that does not parse is dropped
 * with the connection left open.
 */
#include "WebManagerRole.h"

#include "ProtoUtil.h"
#include "Roles.h"
#include "mediamessage.pb.h"

namespace standin {

void WebManagerRole::OnData(Server& server, Connection& c, int kind, const char* data, int length) {
  RecordFrame(c, kind, data, length);
  MWebManagerTransMessage message;
  if (!palvo::proto::Parse(data, static_cast<std::size_t>(length), message)) return;
  if (message.has_mroutertablemsg()) {
    const MRouterTableMessage& table = message.mroutertablemsg();
    // An apply without a user id still registers its media ids and leaves the earlier user in
    // place.
    if (table.eroutertype() == EROUTERTYPE_APPLY && table.has_nuserid()) c.userId = table.nuserid();
    for (const std::string& id : table.smediaidlist()) {
      if (table.eroutertype() == EROUTERTYPE_APPLY) c.mediaIds.insert(id);
      if (table.eroutertype() == EROUTERTYPE_RELEASE) c.mediaIds.erase(id);
    }
    return;
  }
  // The value counts here, not mere presence: a heartbeat field set to false gets no answer.
  if (message.bheartbeat() && m_answerHeartbeats)
    server.SendLocked(c, 1, std::string_view(data, static_cast<std::size_t>(length)));
}

bool WebManagerRole::Configure(const json::Value& request, std::string&) {
  if (request["answer_heartbeats"].IsBool()) m_answerHeartbeats = request["answer_heartbeats"].Bool();
  return true;
}

}  // namespace standin
