/*
 * Turns file channel messages into bytes and received bytes into the one action they ask for. The
 * builders set only the fields their kind needs, and the reader looks at the kind first and hands
 * the parsed message back with the action. Nothing is kept between calls, so the order of a
 * transfer is up to the caller.
 */
#include "FileChannelMessage.h"

namespace ferrix {

namespace {

// proto2 enums take only their values: another number is left out.
void SetFileType(MFileTransMessage& message, int fileType) {
  if (EFILETYPE_IsValid(fileType)) message.set_efiletype(static_cast<EFILETYPE>(fileType));
}

}  // namespace

ReadMessage ReadChannelMessage(std::string_view bytes) {
  ReadMessage read;
  // The size is tested before the cast, as the parser takes an int length. The kind must be
  // present, because an unset enum would read as its default value.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX) ||
      !read.message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())) ||
      !read.message.has_efiledatatype())
    return read;
  switch (read.message.efiledatatype()) {
    case FILEDATATYPE_BEGIN:
      // A start without a file id stays kIgnore, though the parsed message is still returned.
      if (read.message.has_mfiledescmsg() && !read.message.mfiledescmsg().sfileid().empty())
        read.action = ChannelAction::kBegin;
      break;
    case FILEDATATYPE_SEND:
      read.action = ChannelAction::kData;
      break;
    case FILEDATATYPE_RECVOK:
      read.action = ChannelAction::kNextBlock;
      break;
    case FILEDATATYPE_SERVERRECVFINISH:
      read.action = ChannelAction::kFinished;
      break;
    case FILEDATATYPE_HEARTBEAT:
      read.action = ChannelAction::kHeartBeat;
      break;
    default:
      break;
  }
  return read;
}

// No data kind is set here, so ReadChannelMessage would answer kIgnore for these bytes.
std::string MakeConnectData(std::int64_t ownUserId, const std::string& mediaId) {
  MFileTransMessage message;
  MRouterTableMessage* table = message.mutable_mroutertablemsg();
  table->set_eroutertype(EROUTERTYPE_APPLY);
  table->set_nuserid(ownUserId);
  table->add_smediaidlist(mediaId);
  table->set_bserver(false);
  return message.SerializeAsString();
}

// An empty file id still gives a message, but the reader at the other end ignores it.
std::string MakeBegin(const BeginFields& fields) {
  MFileTransMessage message;
  message.set_efiledatatype(FILEDATATYPE_BEGIN);
  message.set_smediaid(fields.mediaId);
  SetFileType(message, fields.fileType);
  message.set_nsrcuserid(fields.srcUserId);
  message.set_ndstuserid(fields.dstUserId);
  MFileDescMessage* desc = message.mutable_mfiledescmsg();
  desc->set_sfilename(fields.fileName);
  desc->set_sfileid(fields.fileId);
  desc->set_nfilesize(fields.size);
  if (EENCRYPTTYPE_IsValid(fields.encryptType))
    desc->set_eencrypttype(static_cast<EENCRYPTTYPE>(fields.encryptType));
  return message.SerializeAsString();
}

// The block is copied into the message, and its length is stated again in nlen.
std::string MakeSend(int fileType, std::string_view data) {
  MFileTransMessage message;
  message.set_efiledatatype(FILEDATATYPE_SEND);
  SetFileType(message, fileType);
  message.set_sdata(std::string(data));
  message.set_nlen(static_cast<std::int32_t>(data.size()));
  return message.SerializeAsString();
}

std::string MakeRecvOk() {
  MFileTransMessage message;
  message.set_efiledatatype(FILEDATATYPE_RECVOK);
  return message.SerializeAsString();
}

std::string MakeServerRecvFinish(int fileType, const std::string& downUrl) {
  MFileTransMessage message;
  message.set_efiledatatype(FILEDATATYPE_SERVERRECVFINISH);
  SetFileType(message, fileType);
  // Without a URL the whole file description is left out, not sent empty.
  if (!downUrl.empty()) message.mutable_mfiledescmsg()->set_sdownurl(downUrl);
  return message.SerializeAsString();
}

// The reader above has no action for this kind and returns kIgnore.
std::string MakeSendOk(int fileType) {
  MFileTransMessage message;
  message.set_efiledatatype(FILEDATATYPE_SENDOK);
  SetFileType(message, fileType);
  return message.SerializeAsString();
}

std::string MakeHeartBeat(const std::string& mediaId, const std::string& fileId) {
  MFileTransMessage message;
  message.set_efiledatatype(FILEDATATYPE_HEARTBEAT);
  message.set_smediaid(mediaId);
  message.mutable_mfiledescmsg()->set_sfileid(fileId);
  return message.SerializeAsString();
}

}  // namespace ferrix
