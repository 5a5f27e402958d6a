#pragma once

// Data operations as the server sends them, what the strategies' envelopes
// carry, and the ids of recorded lines: for the strategy tests on the
// in-process bus and for those of Parlix.so in a real core alike, so this
// header needs nothing of Parlix.

#include <cstdint>
#include <string>
#include <vector>

#include "ProtoUtil.h"
#include "RecorderLog.h"
#include "message.pb.h"

namespace mediatest {

using Ids = std::vector<int>;
using Texts = std::vector<std::string>;

inline Ids IdsOf(const std::vector<testrec::Line>& lines) {
  Ids ids;
  for (const testrec::Line& line : lines) ids.push_back(line.id);
  return ids;
}

// A data operation as the server sends it; no "session" or "nid" extension
// where that is empty.
inline QuarvMessage DataOper(EMEDIAOPERTYPE operation, EMEDIATYPE mediaType, std::int64_t src,
                             std::int64_t dst, const std::vector<std::string>& mediaIds,
                             const std::string& session = "s1", const std::string& nid = "") {
  QuarvMessage envelope = palvo::proto::MakeEnvelope(EMESSAGETYPE_DATAOPER, BT_IM);
  MDataOperMessage* oper = envelope.mutable_mdataopermsg();
  oper->set_emediaopertype(operation);
  oper->set_emediatype(mediaType);
  for (const std::string& id : mediaIds) oper->add_smediaidlist(id);
  oper->mutable_msrcusermediamsg()->set_nuserid(src);
  oper->add_mdstusermediamsglist()->set_nuserid(dst);
  if (!session.empty()) {
    MExtendMessage* extend = oper->add_mextendlist();
    extend->set_skey("session");
    extend->set_svalue(session);
  }
  if (!nid.empty()) {
    MExtendMessage* extend = oper->add_mextendlist();
    extend->set_skey("nid");
    extend->set_svalue(nid);
  }
  return envelope;
}

// A file operation of the server: one file described, of the given type.
inline QuarvMessage FileOper(EMEDIAOPERTYPE operation, std::int64_t src, std::int64_t dst,
                             const std::string& mediaId, const std::string& fileId,
                             const std::string& name = "a.txt", int fileType = 1) {
  QuarvMessage envelope = DataOper(operation, EMEDIATYPE_FILE, src, dst, {mediaId}, "");
  MFileDescMessage* desc = envelope.mutable_mdataopermsg()->add_mfilemsglist();
  desc->set_sfileid(fileId);
  desc->set_sfilename(name);
  desc->set_nfilesize(3);
  envelope.mutable_mdataopermsg()->set_efiletype(static_cast<EFILETYPE>(fileType));
  return envelope;
}

inline std::string Extend(const QuarvMessage& envelope, const std::string& key) {
  for (const MExtendMessage& extend : envelope.mdataopermsg().mextendlist())
    if (extend.skey() == key) return extend.svalue();
  return {};
}

inline Texts MediaIds(const QuarvMessage& envelope) {
  const auto& list = envelope.mdataopermsg().smediaidlist();
  return {list.begin(), list.end()};
}

}  // namespace mediatest
