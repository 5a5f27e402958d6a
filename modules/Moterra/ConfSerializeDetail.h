#pragma once

// What the serializer's units share: the message heads every builder starts
// from, the checked finishing step and the reading of the GUI's XML texts.

#include <google/protobuf/message.h>

#include <memory>
#include <string>

#include "ConfCmdSerializer.h"
#include "ProtoUtil.h"
#include "base/Assert.h"
#include "mediamessage.pb.h"
#include "xml/BufferParser.h"
#include "xml/Element.h"

namespace moterra::serialize {

// out gets the message's bytes; kIncomplete, and out empty, when a required
// field is missing (only a copied message can lack one).
inline ConfBuildStatus Finish(const google::protobuf::Message& message, std::string& out) {
  std::optional<std::string> bytes = palvo::proto::Serialize(message);
  if (!bytes) {
    out.clear();
    return ConfBuildStatus::kIncomplete;
  }
  out = std::move(*bytes);
  return ConfBuildStatus::kOk;
}

// The same for a message whose inputs cannot leave a required field unset.
inline void FinishWhole(const google::protobuf::Message& message, std::string& out) {
  [[maybe_unused]] const ConfBuildStatus status = Finish(message, out);
  FUNDARA_ASSERT_MSG(status == ConfBuildStatus::kOk, "a conference builder left a required field unset");
}

inline ConfBuildStatus Refuse(ConfBuildStatus status, std::string& out) {
  out.clear();
  return status;
}

// eType 7, with eBusinessType 1 unless told otherwise.
inline QuarvMessage ConfEnvelope(bool withBusiness = true) {
  QuarvMessage envelope;
  envelope.set_etype(EMESSAGETYPE_CONF);
  if (withBusiness) envelope.set_ebusinesstype(BT_CONF);
  return envelope;
}

inline MConfTransMessage TransMessage(ECONFMSGTYPE type, std::int64_t groupId) {
  MConfTransMessage message;
  message.set_econftype(type);
  message.set_ngroupid(groupId);
  return message;
}

inline MDBMediaMessage ConfDBMessage(ECONFDBTYPE type) {
  MDBMediaMessage message;
  message.set_edbmessagetype(EDBMSGTYPE_CONFDB);
  message.mutable_mconfdbmsg()->set_econfdbtype(type);
  return message;
}

// A recording record with every field written.
inline MVodMessage MakeVod(std::int64_t userId, const std::string& id, const std::string& name,
                           const std::string& url, const std::string& snapshotUrl, std::int64_t time) {
  MVodMessage vod;
  vod.set_nuserid(userId);
  vod.set_svodid(id);
  vod.set_svodname(name);
  vod.set_svodurl(url);
  vod.set_svodsnapshoturl(snapshotUrl);
  vod.set_nvodtime(time);
  return vod;
}

// A mixer's creation as the media server and the members read it; the
// layout is a value of EVIDEOMIXERLAYOUT.
inline void FillCreateMixer(MCreateVideoMixerMessage& create, const std::string& mediaId,
                            std::int32_t serverId, std::int32_t layout, std::int32_t width,
                            std::int32_t height, std::int32_t frame) {
  create.set_smediaid(mediaId);
  create.set_nserverid(serverId);
  create.set_evideomixerlayout(static_cast<EVIDEOMIXERLAYOUT>(layout));
  create.set_nwidth(width);
  create.set_nheight(height);
  create.set_nframe(frame);
}

// The root of one whole XML text, or null.
inline std::unique_ptr<judo::Element> ParseRoot(const std::string& text) {
  try {
    return BufferParser::Parse(text.c_str());
  } catch (const judo::ElementStream::exception::ParserError&) {
  } catch (const judo::ElementStream::exception::IncompleteParse&) {
  }
  return nullptr;
}

}  // namespace moterra::serialize
