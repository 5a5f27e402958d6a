/*
 * Implements the media, audio, video and raw peers, plus the recording and route-table helpers
 * that framed roles share. A framed role records each frame first, then updates the connection's
 * media ids or forwards the frame to other open connections of the same role that hold one of
 * those ids. The raw role instead collects bytes, answers with scripted parts on a timer, and may
 * then cut and echo frames itself. What a role knows of a peer lives on the Connection, in state,
 * userId and mediaIds.
 */
#include "Roles.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include "Directory.h"
#include "ProtoUtil.h"

namespace standin {

// Walks the top-level fields by wire format instead of parsing one message type, so it finds a
// table in any channel message that holds it in field 1 or 2. The first one that parses and lists
// media ids wins.
std::optional<MRouterTableMessage> FindRouterTable(std::string_view payload) {
  using google::protobuf::internal::WireFormatLite;
  google::protobuf::io::CodedInputStream in(reinterpret_cast<const std::uint8_t*>(payload.data()),
                                            static_cast<int>(payload.size()));
  // ReadTag gives 0 at the end of the input and also for a bad tag, so both end the search.
  while (const std::uint32_t tag = in.ReadTag()) {
    const int field = WireFormatLite::GetTagFieldNumber(tag);
    // A tag holds the field number above its three lowest bits: 0x0A is field 1 and 0x12 is field
    // 2, both length-delimited.
    if ((field == 1 || field == 2) &&
        WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
      std::uint32_t length = 0;
      std::string inner;
      // A length that runs past the payload makes ReadString fail, and the whole payload then
      // counts as having no table.
      if (!in.ReadVarint32(&length) || !in.ReadString(&inner, static_cast<int>(length))) return std::nullopt;
      MRouterTableMessage table;
      if (palvo::proto::Parse(inner, table) && table.smediaidlist_size() > 0) return table;
      continue;
    }
    if (!WireFormatLite::SkipField(&in, tag)) return std::nullopt;
  }
  return std::nullopt;
}

void RecordFrame(Connection& c, int kind, const char* data, int length) {
  const std::string_view payload(data, static_cast<std::size_t>(length));
  // A payload above kKeepPayload leaves only its size and fingerprint, which still lets a test
  // compare it without keeping the bytes.
  c.frames.push_back(Record{kind, payload.size(), json::Fingerprint(payload),
                            payload.size() <= kKeepPayload ? std::string(payload) : std::string()});
}

// Uses state 0 for a connection that has not applied and sets 1 once it has, so a role calling
// this must give those two values the same meaning, as MixerRole does. A later table may leave the
// user out; only a different one closes the connection.
bool TakeStrictRouterTable(Server& server, Connection& c, const MRouterTableMessage& table,
                           Directory& directory, const std::function<void(const std::string&)>& applied) {
  if (c.state == 0) {
    if (table.eroutertype() != EROUTERTYPE_APPLY || directory.Sessions().count(table.nuserid()) == 0) {
      server.CloseLocked(c);
      return false;
    }
    c.state = 1;
    c.userId = table.nuserid();
  } else if (table.has_nuserid() && table.nuserid() != c.userId) {
    server.CloseLocked(c);
    return false;
  }
  for (const std::string& id : table.smediaidlist()) {
    if (table.eroutertype() == EROUTERTYPE_RELEASE) {
      c.mediaIds.erase(id);
      continue;
    }
    // insert reports whether the id was new, so a list of "a", "a" runs applied once. An id
    // applied again after a release counts as new.
    if (table.eroutertype() == EROUTERTYPE_APPLY && c.mediaIds.insert(id).second) applied(id);
  }
  return true;
}

void MediaRole::OnData(Server& server, Connection& c, int kind, const char* data, int length) {
  RecordFrame(c, kind, data, length);
  const std::string_view payload(data, static_cast<std::size_t>(length));
  // Media ids are kept up to date in each mode, so a switch to relay works with connections that
  // applied earlier.
  const std::optional<MRouterTableMessage> table = FindRouterTable(payload);
  if (table) {
    for (const std::string& id : table->smediaidlist()) {
      if (table->eroutertype() == EROUTERTYPE_APPLY) c.mediaIds.insert(id);
      if (table->eroutertype() == EROUTERTYPE_RELEASE) c.mediaIds.erase(id);
    }
  }
  switch (m_mode) {
    case Mode::kEcho:
      server.SendLocked(c, kind, payload);
      break;
    case Mode::kRelay:
      // A table only concerns this server and its sender, so it is not passed on.
      if (table) break;
      for (Connection* other : server.OpenConnectionsLocked(Name())) {
        if (other == &c) continue;
        const bool shares = std::any_of(c.mediaIds.begin(), c.mediaIds.end(),
                                        [&](const std::string& id) { return other->mediaIds.count(id) > 0; });
        if (shares) server.SendLocked(*other, kind, payload);
      }
      break;
    case Mode::kSilent:
      break;
  }
}

// A request without a mode leaves the current one alone, and so does an unknown mode, which is
// reported as an error.
bool MediaRole::Configure(const json::Value& request, std::string& error) {
  if (!request["mode"].IsString()) return true;
  const std::string mode = request["mode"].Str();
  if (mode == "echo")
    m_mode = Mode::kEcho;
  else if (mode == "relay")
    m_mode = Mode::kRelay;
  else if (mode == "silent")
    m_mode = Mode::kSilent;
  else {
    error = "unknown mode " + mode;
    return false;
  }
  return true;
}

void AudioRole::OnData(Server& server, Connection& c, int kind, const char* data, int length) {
  RecordFrame(c, kind, data, length);
  const std::string_view payload(data, static_cast<std::size_t>(length));
  MMediaDataMessage apply;
  // Voice packets need not be protobuf, so a failed parse is an ordinary case here. Only an apply
  // with media ids is kept back; anything else goes to the forwarding loop.
  if (palvo::proto::Parse(payload, apply) && apply.has_mroutertablemsg() &&
      apply.mroutertablemsg().eroutertype() == EROUTERTYPE_APPLY &&
      apply.mroutertablemsg().smediaidlist_size() > 0) {
    for (const std::string& id : apply.mroutertablemsg().smediaidlist()) c.mediaIds.insert(id);
    if (apply.mroutertablemsg().has_nuserid()) c.userId = apply.mroutertablemsg().nuserid();
    return;
  }
  for (Connection* other : server.OpenConnectionsLocked(Name())) {
    if (other == &c) continue;
    // With no media ids on the sender, any_of over the empty set is false, so a packet sent before
    // an apply reaches nobody.
    const bool shares = std::any_of(c.mediaIds.begin(), c.mediaIds.end(),
                                    [&](const std::string& id) { return other->mediaIds.count(id) > 0; });
    if (shares) server.SendLocked(*other, kind, payload);
  }
}

void VideoRole::OnData(Server& server, Connection& c, int kind, const char* data, int length) {
  RecordFrame(c, kind, data, length);
  const std::string_view payload(data, static_cast<std::size_t>(length));
  // The first frame fixes the connection's direction for good, since nothing sets the state back
  // to kNew.
  if (c.state == kNew) {
    MMediaDataMessage apply;
    const bool applies = palvo::proto::Parse(payload, apply) && apply.has_mroutertablemsg() &&
                         apply.mroutertablemsg().eroutertype() == EROUTERTYPE_APPLY &&
                         apply.mroutertablemsg().smediaidlist_size() > 0;
    if (!applies) {
      server.CloseLocked(c);
      return;
    }
    const MRouterTableMessage& table = apply.mroutertablemsg();
    const bool sender = apply.bupchannel();
    for (const std::string& id : table.smediaidlist()) {
      // Only a device's owner sends its video.
      const std::size_t colon = id.find(':');
      // For user 42, "42:cam" passes, while "7:cam" or an id without a colon closes the
      // connection. Receivers skip this test, as they watch other users' devices. The ids are
      // stored only after the loop, so a refused apply registers none.
      if (sender && (colon == std::string::npos || id.substr(0, colon) != std::to_string(table.nuserid()))) {
        server.CloseLocked(c);
        return;
      }
    }
    c.mediaIds.insert(table.smediaidlist().begin(), table.smediaidlist().end());
    c.userId = table.nuserid();
    c.state = sender ? kSender : kReceiver;
    return;
  }
  // Handled before forwarding, so the release itself is not sent to receivers. The state stays,
  // and without media ids later frames match no one.
  if (kind == 1 && payload.empty()) {
    c.mediaIds.clear();
    return;
  }
  const bool forward = (c.state == kSender && kind == 1) || (c.state == kReceiver && kind == 2);
  if (!forward) return;
  // Frames cross only between opposite ends: video from a sender goes to receivers, control
  // messages from a receiver go to senders. Two receivers of one device do not hear each other.
  const int to = c.state == kSender ? kReceiver : kSender;
  for (Connection* other : server.OpenConnectionsLocked(Name())) {
    if (other == &c || other->state != to) continue;
    const bool shares = std::any_of(c.mediaIds.begin(), c.mediaIds.end(),
                                    [&](const std::string& id) { return other->mediaIds.count(id) > 0; });
    if (shares) server.SendLocked(*other, kind, payload);
  }
}

// Bytes arrive in pieces of any size, so both halves work on collected data: inbox for echoing,
// raw for the request.
void RawRole::OnData(Server& server, Connection& c, int kind, const char* data, int length) {
  if (c.state == kEchoing) {
    // The connection stays raw (switching a connection's framing from
    // another thread races with what the peer sends next): frames are cut
    // and echoed here.
    c.inbox.append(data, static_cast<std::size_t>(length));
    // A frame is a four-byte big-endian length, a kind byte and the payload. The bytes 00 00 00 03
    // 01 announce three payload bytes, eight in all. One read may hold several frames or part of
    // one, and a partial frame waits in inbox.
    while (c.inbox.size() >= 5) {
      const auto* h = reinterpret_cast<const unsigned char*>(c.inbox.data());
      const std::size_t size =
          (std::size_t{h[0]} << 24) | (std::size_t{h[1]} << 16) | (std::size_t{h[2]} << 8) | h[3];
      if (c.inbox.size() < 5 + size) break;
      RecordFrame(c, h[4], c.inbox.data() + 5, static_cast<int>(size));
      server.SendLocked(c, 1, std::string_view(c.inbox.data(), 5 + size));
      // Erased last, because the recorded data and the echoed view both point into inbox.
      c.inbox.erase(0, 5 + size);
    }
    return;
  }
  (void)kind;
  // Keeps at most kKeepRaw bytes; the subtraction cannot wrap because the size was just tested.
  if (c.raw.size() < kKeepRaw) c.raw.append(data, std::min<std::size_t>(length, kKeepRaw - c.raw.size()));
  if (c.state != kRequest || m_parts.empty()) return;
  // The search covers all the kept bytes, so a blank line split between two reads is still found.
  // Any other value, such as "never", leaves the reply unsent.
  const bool due =
      (m_replyAfter == "head" && c.raw.find("\r\n\r\n") != std::string::npos) || m_replyAfter == "first";
  if (!due) return;
  // Set before the first part goes out, so more request bytes arriving during the reply do not
  // start a second one.
  c.state = kReplying;
  // The reply goes on as it was when it began, whatever "set" does meanwhile.
  SendPart(server, c.id, std::make_shared<const std::vector<std::string>>(m_parts), 0);
}

// Sends one part and schedules the next. Only the id is carried between steps, because the
// connection may close during the gap; the lookup then fails and the chain ends. The caller must
// pass an index inside parts, which OnData ensures by refusing an empty list.
void RawRole::SendPart(Server& server, int id, std::shared_ptr<const std::vector<std::string>> parts,
                       std::size_t part) {
  std::vector<Connection*> open = server.OpenConnectionsLocked(Name());
  auto it = std::find_if(open.begin(), open.end(), [&](Connection* c) { return c->id == id; });
  if (it == open.end()) return;
  Connection& c = **it;
  server.SendLocked(c, 1, (*parts)[part]);
  if (part + 1 < parts->size()) {
    // The lambda holds its own share of the parts, which keeps them alive until the last step has
    // run.
    server.LaterLocked(std::chrono::milliseconds(m_gapMs),
                       [this, &server, id, parts, part] { SendPart(server, id, parts, part + 1); });
    return;
  }
  // Closing wins when both options are set. With neither, the connection stays in kReplying, where
  // further bytes are collected but not answered.
  if (m_closeAfter) {
    server.CloseLocked(c);
  } else if (m_thenEcho) {
    c.state = kEchoing;
  }
}

bool RawRole::Configure(const json::Value& request, std::string& error) {
  // Read first, so a bad list returns before the other options change. Below, an option that is
  // missing or of the wrong type keeps its earlier value.
  if (!json::ReadHexList(request, "reply_parts", m_parts, error)) return false;
  if (request["gap_ms"].IsNumber()) m_gapMs = static_cast<int>(request["gap_ms"].Int());
  if (request["reply_after"].IsString()) m_replyAfter = request["reply_after"].Str();
  if (request["close_after_reply"].IsBool()) m_closeAfter = request["close_after_reply"].Bool();
  if (request["then_echo"].IsBool()) m_thenEcho = request["then_echo"].Bool();
  return true;
}

}  // namespace standin
