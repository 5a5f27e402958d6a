/*
 * Sorts each incoming frame into route table, heartbeat, receipt or data message and passes it on
 * to the connections that applied its media id. The first route-table apply ties a connection to a
 * user, and receipts and data messages are ignored until then. OnDataMessage parks undeliverable
 * one-to-one messages in m_waiting, and OnRouterTable empties that store when the addressee
 * applies the id. Everything except heartbeat answers leaves through Deliver, which adds the
 * delay.
 */
#include "ChatRole.h"

#include <ctime>

#include "ProtoUtil.h"
#include "Roles.h"

namespace standin {

namespace {

// The addressee of a one-to-one media id "a_b": the one of a and b that is
// not the sender; 0 for a group media id.
std::int64_t OneToOneAddressee(const MChatTransMessage& message) {
  const std::string& mediaId = message.smediaid();
  // The underscore only tells the two kinds of id apart; the user comes from the message: "12_9"
  // with ndstuserid 9 gives 9.
  const std::size_t underscore = mediaId.find('_');
  if (underscore == std::string::npos) return 0;
  return message.ndstuserid();
}

}  // namespace

void ChatRole::OnData(Server& server, Connection& c, int kind, const char* data, int length) {
  RecordFrame(c, kind, data, length);
  if (kind != 1) {
    server.CloseLocked(c);
    return;
  }
  MChatTransMessage message;
  // An unreadable frame is dropped but, unlike one of another kind, leaves the connection open.
  if (!palvo::proto::Parse(data, static_cast<std::size_t>(length), message)) return;
  if (message.has_mroutertablemsg()) {
    OnRouterTable(server, c, message.mroutertablemsg());
    return;
  }
  if (message.bheartbeat()) {
    if (m_answerHeartbeats) server.SendLocked(c, 1, std::string_view(data, static_cast<std::size_t>(length)));
    return;
  }
  // Route tables and heartbeats are handled above this check because they are accepted before the
  // first apply.
  if (c.state == 0) return;
  if (message.brecvok()) {
    OnReceipt(server, message);
    return;
  }
  OnDataMessage(server, c, message);
}

void ChatRole::OnRouterTable(Server& server, Connection& c, const MRouterTableMessage& table) {
  if (c.state == 0) {
    if (table.eroutertype() != EROUTERTYPE_APPLY || table.nuserid() == 0) return;
    c.state = 1;
    // Set once: later tables cannot change the user.
    c.userId = table.nuserid();
  }
  for (const std::string& id : table.smediaidlist()) {
    if (table.eroutertype() == EROUTERTYPE_RELEASE) {
      c.mediaIds.erase(id);
      continue;
    }
    if (table.eroutertype() != EROUTERTYPE_APPLY) continue;
    c.mediaIds.insert(id);
    auto waiting = m_waiting.find({id, c.userId});
    if (waiting == m_waiting.end()) continue;
    // Taken out of the store before sending, so only the first connection to apply the id gets the
    // held messages.
    const std::vector<std::string> messages = std::move(waiting->second);
    m_waiting.erase(waiting);
    for (const std::string& bytes : messages) Deliver(server, c, bytes, m_duplicate ? 2 : 1);
  }
}

void ChatRole::OnDataMessage(Server& server, Connection& c, MChatTransMessage& message) {
  // Nobody speaks for another user.
  if (message.nsrcuserid() != c.userId || message.smediaid().empty()) return;
  // Stamped before serializing, so a held message keeps the time it arrived, not the time it is
  // delivered.
  message.set_ntime(static_cast<std::int64_t>(std::time(nullptr)));
  const std::string bytes = message.SerializePartialAsString();
  const int copies = m_duplicate ? 2 : 1;
  const std::int64_t addressee = OneToOneAddressee(message);
  bool sent = false;
  for (Connection* other : server.OpenConnectionsLocked(Name())) {
    // Only the sending connection is skipped; for a group id, the sender's other connections get
    // the message too.
    if (other == &c || other->mediaIds.count(message.smediaid()) == 0) continue;
    if (addressee != 0 && other->userId != addressee) continue;
    Deliver(server, *other, bytes, copies);
    sent = true;
  }
  if (sent || addressee == 0 || addressee == c.userId) return;
  if (m_directory->Sessions().count(addressee) > 0) {
    m_waiting[{message.smediaid(), addressee}].push_back(bytes);
  } else {
    m_directory->KeepOffline(addressee, OfflineChat{c.userId, std::string(), bytes});
  }
}

void ChatRole::OnReceipt(Server& server, const MChatTransMessage& receipt) {
  if (m_dropReceipts) return;
  const std::string bytes = receipt.SerializePartialAsString();
  for (Connection* other : server.OpenConnectionsLocked(Name()))
    if (other->userId == receipt.nsrcuserid() && other->mediaIds.count(receipt.smediaid()) > 0)
      Deliver(server, *other, bytes, 1);
}

void ChatRole::Deliver(Server& server, Connection& to, const std::string& bytes, int copies) {
  if (m_delayMs <= 0) {
    for (int i = 0; i < copies; ++i) server.SendLocked(to, 1, bytes);
    return;
  }
  // The connection may close during the delay, so its id is kept and looked up again; if it is
  // gone, the message is dropped.
  const int id = to.id;
  server.LaterLocked(std::chrono::milliseconds(m_delayMs), [this, &server, id, bytes, copies] {
    for (Connection* open : server.OpenConnectionsLocked(Name()))
      if (open->id == id)
        for (int i = 0; i < copies; ++i) server.SendLocked(*open, 1, bytes);
  });
}

bool ChatRole::Configure(const json::Value& request, std::string&) {
  // An option that is absent or of the wrong type keeps its current value.
  if (request["answer_heartbeats"].IsBool()) m_answerHeartbeats = request["answer_heartbeats"].Bool();
  if (request["drop_receipts"].IsBool()) m_dropReceipts = request["drop_receipts"].Bool();
  if (request["duplicate"].IsBool()) m_duplicate = request["duplicate"].Bool();
  if (request["delay_ms"].IsNumber()) m_delayMs = static_cast<int>(request["delay_ms"].Int());
  return true;
}

}  // namespace standin
