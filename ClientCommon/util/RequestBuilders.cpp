/*
 * Composes protobuf requests in two families and turns most of them into wire bytes. The
 * group-file builders get a nested file part from StartGroupFileRequest, fill the sub-message for
 * their operation and pass the whole request to SerializeComplete, which writes the output string
 * only on success. The two video builders go through FillVideoEnvelope instead and leave a message
 * object for the caller to serialise. A finished add, delete or rename request can be parsed again
 * to lift its file part into a notice for the group.
 */
#include "util/RequestBuilders.h"

#include <optional>
#include <utility>

#include "ProtoUtil.h"
#include "palvo/Log.h"
#include "util/PayloadXml.h"
#include "util/Utility.h"

namespace {

// The common frame of the group-file requests; returns the file part to fill.
MGroupFileMessage* StartGroupFileRequest(MDBMediaMessage& request, EGROUPTYPE groupType, int64_t groupId,
                                         EMGROPERTYPE operation) {
  // Each mutable_ call below creates the nested message and marks it present. The returned pointer
  // belongs to request, so it may be used only while request lives, and the caller must not delete
  // it.
  request.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
  MGroupOperMessage* oper = request.mutable_mgroupopermsg();
  oper->set_egroupopertype(EGROUPOPERTYPE_FILE);
  oper->set_egrouptype(groupType);
  MGroupFileMessage* file = oper->mutable_mgroupfilemsg();
  file->set_emgropertype(operation);
  file->set_ngroupid(groupId);
  return file;
}

// The envelope is not cleared first. Single fields are overwritten, but the media id and the
// destination are appended, so filling one envelope twice leaves two media ids in it. A caller
// that wants one stream per envelope passes a fresh one.
void FillVideoEnvelope(EMEDIAOPERTYPE operation, bool always, const std::string& mediaId, int64_t srcUserId,
                       int32_t srcServerId, int64_t dstUserId, int32_t dstServerId, int64_t groupId,
                       QuarvMessage& envelope) {
  envelope.set_etype(EMESSAGETYPE_DATAOPER);
  envelope.set_ebusinesstype(BT_CONF);
  MDataOperMessage* oper = envelope.mutable_mdataopermsg();
  oper->set_emediaopertype(operation);
  oper->set_emediatype(EMEDIATYPE_VIDEO);
  oper->set_ngroupid(groupId);
  oper->add_smediaidlist(mediaId);
  // With always false, an id of 0 means there is no such user and the record stays absent. With
  // always true the record is written even for id 0, so the receiver finds it present.
  if (always || srcUserId != 0) {
    MUserMediaMessage* src = oper->mutable_msrcusermediamsg();
    src->set_nuserid(srcUserId);
    src->set_nserverid(srcServerId);
  }
  if (always || dstUserId != 0) {
    MUserMediaMessage* dst = oper->add_mdstusermediamsglist();
    dst->set_nuserid(dstUserId);
    dst->set_nserverid(dstServerId);
  }
}

}  // namespace

// The bytes are built in a local optional and moved to out only once they are complete, so a
// failed call cannot leave half a message behind.
bool SerializeComplete(const google::protobuf::Message& message, std::string& out) {
  std::optional<std::string> bytes = palvo::proto::Serialize(message);
  if (!bytes) {
    PALVO_LOG_ERROR("%s not built, it lacks %s", message.GetTypeName().c_str(),
                    palvo::proto::MissingFields(message).c_str());
    return false;
  }
  out = std::move(*bytes);
  return true;
}

// Returns nothing, so a failure shows only in the log and in out keeping its old content. A caller
// that needs to notice it should pass an empty string and test it afterwards.
void BuildAddGroupFileRequest(EGROUPTYPE groupType, int64_t groupId, int64_t uploaderId,
                              const std::string& fileId, const std::string& fileName, int64_t fileSize,
                              const std::string& downUrl, EENCRYPTTYPE encryptType, std::string& out) {
  MDBMediaMessage request;
  MFileDescMessage* desc = StartGroupFileRequest(request, groupType, groupId, EMGROPERTYPE_ADD)
                               ->mutable_mgroupaddfilemsg()
                               ->mutable_mfiledescmsg();
  desc->set_sfileid(fileId);
  desc->set_sfilename(fileName);
  desc->set_nfilesize(fileSize);
  desc->set_sdownurl(downUrl);
  desc->set_nuploaduserid(uploaderId);
  desc->set_eencrypttype(encryptType);
  SerializeComplete(request, out);
}

bool BuildAddGroupFileFromXmlRequest(EGROUPTYPE groupType, int64_t groupId, int64_t uploaderId,
                                     const std::string& fileId, const char* fileXml, std::string& out) {
  // The document is parsed into a separate message before any request exists. The two ids are set
  // after parsing because they must win over whatever the document holds.
  MFileDescMessage desc;
  if (!XmlToFileDescMessage(fileXml, desc)) return false;
  desc.set_nuploaduserid(uploaderId);
  desc.set_sfileid(fileId);

  MDBMediaMessage request;
  // Swap hands the parsed fields to the request without copying them; desc is left with the empty
  // part and must not be read afterwards.
  StartGroupFileRequest(request, groupType, groupId, EMGROPERTYPE_ADD)
      ->mutable_mgroupaddfilemsg()
      ->mutable_mfiledescmsg()
      ->Swap(&desc);
  return SerializeComplete(request, out);
}

void BuildDeleteGroupFileRequest(const std::string& fileId, EGROUPTYPE groupType, int64_t groupId,
                                 std::string& out) {
  MDBMediaMessage request;
  StartGroupFileRequest(request, groupType, groupId, EMGROPERTYPE_DEL)
      ->mutable_mgroupdelfilemsg()
      ->set_sfileid(fileId);
  SerializeComplete(request, out);
}

void BuildRenameGroupFileRequest(const std::string& fileId, EGROUPTYPE groupType, int64_t groupId,
                                 const std::string& newName, std::string& out) {
  MDBMediaMessage request;
  MGroupRenameFileMessage* rename =
      StartGroupFileRequest(request, groupType, groupId, EMGROPERTYPE_RENAME)->mutable_mgrouprenamefilemsg();
  rename->set_sfileid(fileId);
  rename->set_sfilename(newName);
  SerializeComplete(request, out);
}

void BuildGetGroupFilesRequest(EGROUPTYPE groupType, int64_t groupId, std::string& out) {
  MDBMediaMessage request;
  // The returned part is ignored on purpose: calling the mutable_ accessor is what makes the empty
  // list part present in the message.
  StartGroupFileRequest(request, groupType, groupId, EMGROPERTYPE_GET)->mutable_mgroupgetfilemsg();
  SerializeComplete(request, out);
}

// The file part is copied, so the caller's message stays as it was. Its own group id is copied too
// and is not compared with groupId.
bool BuildGroupFileNotice(int64_t groupId, const MGroupFileMessage& file, std::string& out) {
  MGroupTransMessage notice;
  notice.set_smediaid(Int64ToString(groupId));
  notice.set_egrouptranstype(EGROUPTRANSOPERTYPE_FILE);
  *notice.mutable_mgroupfilemsg() = file;
  return SerializeComplete(notice, out);
}

bool BuildGroupFileNoticeFromRequest(const std::string& request, int64_t groupId, std::string& out) {
  MDBMediaMessage parsed;
  palvo::proto::ParseResult result = palvo::proto::Parse(request, parsed);
  if (!result) {
    PALVO_LOG_ERROR("group file notice not built: %s", result.detail.c_str());
    return false;
  }
  // Reading an absent sub-message yields a default instance and not an error, so presence has to
  // be tested here; otherwise an empty file part would be passed on.
  if (!parsed.mgroupopermsg().has_mgroupfilemsg()) {
    PALVO_LOG_ERROR("group file notice not built: the request holds no file part");
    return false;
  }
  return BuildGroupFileNotice(groupId, parsed.mgroupopermsg().mgroupfilemsg(), out);
}

void BuildOpenVideoEnvelope(const std::string& mediaId, int64_t srcUserId, int32_t srcServerId,
                            int64_t dstUserId, int32_t dstServerId, int64_t groupId, QuarvMessage& envelope) {
  FillVideoEnvelope(EMEDIAOPER_INVITE, false, mediaId, srcUserId, srcServerId, dstUserId, dstServerId,
                    groupId, envelope);
}

void BuildCloseVideoEnvelope(const std::string& mediaId, int64_t srcUserId, int32_t srcServerId,
                             int64_t dstUserId, int32_t dstServerId, int64_t groupId,
                             QuarvMessage& envelope) {
  FillVideoEnvelope(EMEDIAOPER_CLOSE, true, mediaId, srcUserId, srcServerId, dstUserId, dstServerId, groupId,
                    envelope);
}

void SetExtendPair(MExtendMessage& extend, const std::string& key, const std::string& value) {
  extend.set_skey(key);
  extend.set_svalue(value);
}
