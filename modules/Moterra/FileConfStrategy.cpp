/*
 * Carries a conference's file operations between the GUI, the file server, the database and the
 * members. An upload spans several messages: GroupUploadFile enters it in m_uploads and starts the
 * transfer, UploadFinished takes it out and sends a database record, and the database's ADD answer
 * makes OnRecvDBMediaMsg tell the members and the GUI. Deleting and renaming do all their telling
 * in one call. Notices from members enter at OnRecvConfMediaMsg and become the same GUI events.
 * Initialize must come first, as it sets the core that everything is sent through.
 */
#include "FileConfStrategy.h"

#include <charconv>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>

#include "ConfCmdSerializer.h"
#include "Moterra.h"
#include "P2PNetController.h"
#include "ProtoPeek.h"
#include "ProtoUtil.h"
#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/PayloadXml.h"
#include "util/RequestBuilders.h"
#include "util/Utility.h"
#include "xml/BufferParser.h"

namespace {

namespace msg = hubrix::msg;

constexpr int kFileServerType = 3;  // EMEDIATYPE_FILE
constexpr int kConfFileType = 5;    // FILETYPE_CONF
constexpr auto kConfGroup = static_cast<EGROUPTYPE>(moterra::kConfGroupType);

// Handler texts may arrive as null, from which a std::string must not be built; null becomes the
// empty text.
std::string FileText(const char* text) { return text ? text : ""; }

// The GUI's encryption type: a known type, else none.
std::int32_t EncryptType(const std::string& text) {
  // Text that does not start with a number, or one too large for an int, leaves the 0 in place,
  // which then goes through the same validity check. Trailing characters are ignored: "2x" reads
  // as 2.
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return EENCRYPTTYPE_IsValid(value) ? value : EENCRYPTTYPE_NULL;
}

// A GUI event's items: group type 4, the conference, then the texts.
std::string GroupEvent(std::int64_t nGroupID, std::initializer_list<std::string_view> texts) {
  ParamXml list;
  list.AddInt(moterra::kConfGroupType).AddLongLong(nGroupID);
  // The order of the texts is the order the GUI reads: a rename gives 4, the conference, the file
  // id, then the new name.
  for (const std::string_view text : texts) list.AddString(std::string(text));
  return list.ToString();
}

}  // namespace

CFileConfStrategy::CFileConfStrategy() = default;

CFileConfStrategy::~CFileConfStrategy() = default;

void CFileConfStrategy::Initialize(CoreInterface* core) {
  using hubrix::MakeHandler;
  m_core = core;
  CGlobalController::Initialize(core);
  // Without a core no handler is registered; Post and SendDBRecord check for the core themselves
  // and then send nothing.
  if (core == nullptr) return;
  const int pool = hubrix::pool::kCore;
  const Fundara::HandlerEntry rows[] = {
      {msg::kFileTransUploadFile, MakeHandler<&CFileConfStrategy::GroupUploadFile>(pool),
       "CFileConfStrategy::GroupUploadFile", pool},
      {msg::kEndTransFile, MakeHandler<&CFileConfStrategy::UploadFinished>(pool),
       "CFileConfStrategy::UploadFinished", pool},
      {msg::kFileTransDeleteGroupFile, MakeHandler<&CFileConfStrategy::DelGroupFile>(pool),
       "CFileConfStrategy::DelGroupFile", pool},
      {msg::kFileTransRenameGroupFile, MakeHandler<&CFileConfStrategy::RenameFile>(pool),
       "CFileConfStrategy::RenameFile", pool},
      {msg::kFileTransEnumGroupFiles, MakeHandler<&CFileConfStrategy::GetGroupFileInfo>(pool),
       "CFileConfStrategy::GetGroupFileInfo", pool},
      {msg::kFileTransUploadFileFromServer, MakeHandler<&CFileConfStrategy::GroupUploadFileFromServer>(pool),
       "CFileConfStrategy::GroupUploadFileFromServer", pool},
      // 190 is sent on the DB relay's thread.
      {msg::kRecvDBMediaMsg, MakeHandler<&CFileConfStrategy::OnRecvDBMediaMsg>(),
       "CFileConfStrategy::OnRecvDBMediaMsg", pool},
      // An upload that ends without 153 still holds its record and channel.
      {msg::kOnFileTransFailure, MakeHandler<&CFileConfStrategy::UploadFailed>(pool),
       "CFileConfStrategy::UploadFailed", pool},
      // 152 is sent on whichever thread ended the transfer.
      {msg::kSendCancelNotifyMsg, MakeHandler<&CFileConfStrategy::UploadCancelled>(),
       "CFileConfStrategy::UploadCancelled", pool},
  };
  m_handlers.Register(core, this, rows);
}

void CFileConfStrategy::Uninitialize() {
  // The reverse of Initialize: the handlers go before the base class they rely on is shut down.
  m_handlers.Unregister();
  CGlobalController::Uninitialize();
}

void CFileConfStrategy::Post(int msgId, const std::string& params) {
  // Only queues the message for the core pool, so the caller goes on before any handler has run.
  if (m_core) m_core->Post(msgId, params, false, hubrix::pool::kCore);
}

void CFileConfStrategy::SendDBRecord(const std::string& bytes) {
  ParamXml list;
  list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  // Invoked rather than posted: the handler runs during this call, so the record is handed over
  // before the caller takes its next step.
  if (m_core) m_core->Invoke(msg::kSendDBMediaMsg, list.ToString());
}

void CFileConfStrategy::RelayFile(const MGroupFileMessage& file, std::int64_t nGroupID) {
  std::string bytes;
  // The file message is a copy of what someone else filled in, so a required field can be missing.
  // The notice is then logged and dropped, and the caller carries on with its other steps.
  const ConfBuildStatus status = ConfCmdSerializer::BuildGroupFileTransMsg(file, nGroupID, bytes);
  if (status != ConfBuildStatus::kOk) {
    PALVO_LOG_ERROR("CFileConfStrategy: file notice for conference %lld not built: %s",
                    static_cast<long long>(nGroupID), ConfBuildStatusText(status));
    return;
  }
  ParamXml list;
  list.AddLongLong(nGroupID).AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  // Posted: the database's answers come on another thread than pool 0.
  Post(msg::kSendGroupMediaMsg, list.ToString());
}

void CFileConfStrategy::RelayFileRequest(const std::string& request, std::int64_t nGroupID) {
  // Reads the file message back out of the database request just built, so that the members get
  // the very same operation as the database without a second builder for it.
  MDBMediaMessage record;
  if (!palvo::proto::Parse(request, record)) return;
  RelayFile(record.mgroupopermsg().mgroupfilemsg(), nGroupID);
}

// ---- Uploads ----

int CFileConfStrategy::GroupUploadFile(std::int32_t nGroupType, std::int64_t nGroupID,
                                       const char* szFileXml) {
  // The same message serves other group types too; those are left to their own handlers.
  if (nGroupType != moterra::kConfGroupType) return 0;
  PALVO_LOG_DETAIL("UI--->CLIENT GroupUploadFile nGroupID = %lld sFileInfo = %s",
                   static_cast<long long>(nGroupID), FileText(szFileXml).c_str());
  std::unique_ptr<judo::Element> file = BufferParser::Parse(FileText(szFileXml).c_str());
  if (!file) {
    PALVO_LOG_ERROR("CFileConfStrategy::GroupUploadFile: the file text is no XML document");
    return 0;
  }
  const std::string fileId = file->GetAttrib("id");
  // Despite its name the attribute holds the path of the local file: it is what the transfer is
  // told to send, and UploadFinished later cuts the path it gets back down to the file name.
  const std::string path = file->GetAttrib("name");
  if (fileId.empty() || path.empty()) {
    PALVO_LOG_ERROR("CFileConfStrategy::GroupUploadFile: the file text names no file id or file");
    return 0;
  }
  // Preset to values that count as "not configured", so a lookup that fills in nothing ends in the
  // failure branch below.
  std::string ip;
  int port = 0;
  int ioType = kIOServiceTCP;
  GetMediaServerAddrAndType(kFileServerType, ip, port, ioType);
  if (ip.empty() || port <= 0) {
    // The GUI learns at once that the transfer did not start.
    PALVO_LOG_ERROR("CFileConfStrategy::GroupUploadFile: no file server configured");
    Post(msg::kOnFileTransFailure, palvo::util::NoFileServerFailure(fileId));
    return 0;
  }
  // Entered before the transfer starts, because UploadFinished learns the conference and the
  // encryption type from this entry alone. A second request with an id still in the table gets
  // null and leaves the running upload as it is.
  Upload* upload = m_uploads.Add(fileId, Upload{nGroupID, EncryptType(file->GetAttrib("encrypttype"))});
  if (upload == nullptr) {
    PALVO_LOG_ERROR("CFileConfStrategy::GroupUploadFile: file id %s is already being uploaded",
                    fileId.c_str());
    return 0;
  }
  {
    // The unique_ptr keeps the connection record until the result is known: on -1 it is still
    // owned here and is freed at the end of the block.
    std::unique_ptr<CONNECTIONINFO> info(CreateConnectInfo(ip.c_str(), port, ioType));
    ParamXml open;
    open.AddString(fileId).AddPointer(info.get());
    // The file-transfer module owns the record once its handler ran.
    if (m_core->Invoke(msg::kCreateFileChannel, open.ToString()) != -1) (void)info.release();
  }
  PALVO_LOG_DETAIL("CreateFileChannel-sIP = %s, nPort = %d", ip.c_str(), port);
  // Read by the file-transfer module during the call only.
  std::int32_t encryptType = upload->nEncryptType;
  // The file id doubles as the name of the channel opened above, which is why UploadFinished and
  // ForgetUpload can close the channel knowing only the id. The last item is the cookie that comes
  // back with the end of the transfer.
  ParamXml send;
  send.AddString(fileId)
      .AddString(fileId)
      .AddString(path)
      .AddInt(kConfFileType)
      .AddLongLong(0)
      .AddPointer(&encryptType)
      .AddPointer(upload);
  m_core->Invoke(msg::kSendFile, send.ToString());
  return 0;
}

int CFileConfStrategy::UploadFinished(const char* sFileID, const char* sPath, std::int64_t nFileSize,
                                      std::int32_t, const char* sUrl, std::int32_t nFileType, void*) {
  // The end of every kind of transfer is announced with this message; type 5 is what
  // GroupUploadFile passed along when it started its own.
  if (nFileType != kConfFileType) return 0;
  const std::string fileId = FileText(sFileID);
  // The table, not the cookie, says whether the upload is still ours.
  const std::optional<Upload> upload = m_uploads.Take(fileId);
  if (!upload) return 0;
  std::string bytes;
  // Only the file's own name leaves this machine, never the local folder.
  BuildAddGroupFileRequest(kConfGroup, upload->nGroupID, GetUserID(), fileId,
                           GetFileNameFromPath(FileText(sPath)), nFileSize, FileText(sUrl),
                           static_cast<EENCRYPTTYPE>(upload->nEncryptType), bytes);
  // Neither the members nor the GUI are told here. They hear of the file when the database answers
  // this record with ADD, in OnRecvDBMediaMsg.
  ParamXml record;
  record.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  Post(msg::kSendDBMediaMsg, record.ToString());
  ParamXml close;
  close.AddString(fileId);
  // Posted, so the channel is not closed from within the handler that reports its transfer's end.
  Post(msg::kCloseFileChannel, close.ToString());
  return 0;
}

// Ends an upload that will bring no file: drops its entry and closes its channel, with no database
// record and no notice to the members. Failures and cancellations of other modules' transfers
// arrive here as well; their ids are not in the table, so their channels are left alone.
void CFileConfStrategy::ForgetUpload(const std::string& fileId) {
  if (!m_uploads.Take(fileId)) return;
  ParamXml close;
  close.AddString(fileId);
  Post(msg::kCloseFileChannel, close.ToString());
}

// Also reached by the failure that GroupUploadFile posts when no file server is configured; that
// request made no entry and opened no channel of its own.
int CFileConfStrategy::UploadFailed(const char* sFileID, std::int32_t, std::int32_t) {
  ForgetUpload(FileText(sFileID));
  return 0;
}

int CFileConfStrategy::UploadCancelled(const char* sFileID) {
  ForgetUpload(FileText(sFileID));
  return 0;
}

// The file is already on a server, so there is no transfer and no entry in m_uploads: the database
// record is all that is sent. From the ADD answer on, the path is the same as for an uploaded
// file.
int CFileConfStrategy::GroupUploadFileFromServer(std::int32_t nGroupType, std::int64_t nGroupID,
                                                 const char* szGroupFileID, const char* szFileXml) {
  if (nGroupType != moterra::kConfGroupType) return 0;
  PALVO_LOG_DETAIL(
      "UI-->CLIENT MSG_UI_GROUP_UPLOADFILEFROMFILEBOX_REQUEST nGroupID = %lld sFileID = %s sFileInfo = %s",
      static_cast<long long>(nGroupID), FileText(szGroupFileID).c_str(), FileText(szFileXml).c_str());
  std::string bytes;
  // False means that no request could be built from the given text; nothing is sent then, and the
  // GUI gets no event from here.
  if (!BuildAddGroupFileFromXmlRequest(kConfGroup, nGroupID, GetUserID(), FileText(szGroupFileID), szFileXml,
                                       bytes))
    return 0;
  SendDBRecord(bytes);
  return 0;
}

// ---- Deleting, renaming, listing ----

int CFileConfStrategy::DelGroupFile(std::int32_t nGroupType, std::int64_t nGroupID, const char* szFileID) {
  if (nGroupType != moterra::kConfGroupType) return 0;
  const std::string fileId = FileText(szFileID);
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_GROUP_DELFILE_REQUEST nGroupID  = %lld, sFileID = %s",
                   static_cast<long long>(nGroupID), fileId.c_str());
  std::string bytes;
  // The one request serves twice: as bytes for the database and, read back, as the notice to the
  // members. The GUI's event follows without waiting for an answer, and since OnRecvDBMediaMsg
  // acts on ADD and GET only, a delete answer does not raise a second one.
  BuildDeleteGroupFileRequest(fileId, kConfGroup, nGroupID, bytes);
  SendDBRecord(bytes);
  RelayFileRequest(bytes, nGroupID);
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_GROUP_DELFILE_RESPONSE nGroupID = %lld, sFileID = %s",
                   static_cast<long long>(nGroupID), fileId.c_str());
  Post(msg::kOnGroupFileDeleted, GroupEvent(nGroupID, {fileId}));
  return 0;
}

int CFileConfStrategy::RenameFile(std::int32_t nGroupType, std::int64_t nGroupID, const char* szFileID,
                                  const char* szNewName) {
  if (nGroupType != moterra::kConfGroupType) return 0;
  const std::string fileId = FileText(szFileID);
  const std::string name = FileText(szNewName);
  PALVO_LOG_DETAIL("UI-->MSG_UI_GROUP_RENAMEFILE_REQUEST nGroupID  = %lld, sFileID = %s, sFileName = %s",
                   static_cast<long long>(nGroupID), fileId.c_str(), name.c_str());
  std::string bytes;
  // Same order as in DelGroupFile: database, members, GUI. The event carries the name as the GUI
  // gave it, not one confirmed by the database.
  BuildRenameGroupFileRequest(fileId, kConfGroup, nGroupID, name, bytes);
  SendDBRecord(bytes);
  RelayFileRequest(bytes, nGroupID);
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_GROUP_RENAMEFILE_RESPONSE nGroupID = %lld sFileID = %ssFileName = %s",
                   static_cast<long long>(nGroupID), fileId.c_str(), name.c_str());
  Post(msg::kOnGroupFileRenamed, GroupEvent(nGroupID, {fileId, name}));
  return 0;
}

// Only asks. The list comes back later as a GET answer, which OnRecvDBMediaMsg turns into the
// GUI's event, so the two are tied together by the conference id alone.
int CFileConfStrategy::GetGroupFileInfo(std::int32_t nGroupType, std::int64_t nGroupID) {
  if (nGroupType != moterra::kConfGroupType) return 0;
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_GROUP_FILEINFO_REQUEST nGroupID  = %lld",
                   static_cast<long long>(nGroupID));
  std::string bytes;
  BuildGetGroupFilesRequest(kConfGroup, nGroupID, bytes);
  SendDBRecord(bytes);
  return 0;
}

// ---- The database's answers and the channel's notices ----

int CFileConfStrategy::OnRecvDBMediaMsg(hubrix::Bytes data) {
  // Every DB answer passes here, a login's member lists too: the others are left unread.
  if (data.size >= 0 &&
      palvo::proto::IsOtherDBType(data.data, static_cast<std::size_t>(data.size), {EDBMSGTYPE_GROUPOPER}))
    return 0;
  MDBMediaMessage answer;
  // The size is checked before the cast because a negative one would become a huge unsigned
  // length: -1 turns into the largest size_t. A null pointer is let through only with size 0.
  if (data.size < 0 || (data.size > 0 && data.data == nullptr) ||
      !palvo::proto::Parse(data.data, static_cast<std::size_t>(data.size), answer))
    return 0;
  const MGroupOperMessage& oper = answer.mgroupopermsg();
  // The quick look above judges the outer type only; here the whole answer is read, and those for
  // other group operations or for groups that are not conferences are dropped.
  if (answer.edbmessagetype() != EDBMSGTYPE_GROUPOPER || oper.egroupopertype() != EGROUPOPERTYPE_FILE ||
      oper.egrouptype() != EGROUPTYPE_CONFGROUP)
    return 0;
  const MGroupFileMessage& file = oper.mgroupfilemsg();
  if (file.emgropertype() == EMGROPERTYPE_ADD) {
    // This is the first moment the members learn of a new file, so they are not told of one that
    // the database has not answered for.
    RelayFile(file, file.ngroupid());
    // Wraps the answer as if a member had sent it, so that own and foreign additions reach the GUI
    // through the same code. The conference message type stays unset, as OnRecvConfMediaMsg does
    // not look at it.
    MConfTransMessage notice;
    notice.set_ngroupid(file.ngroupid());
    *notice.mutable_mgroupopermsg()->mutable_mgroupfilemsg() = file;
    OnRecvConfMediaMsg(notice);
  } else if (file.emgropertype() == EMGROPERTYPE_GET) {
    // A list is for this GUI alone and is not relayed. The event is posted for an empty list too,
    // so the request still gets its answer.
    const std::string listXml = FileListXml(file.mgroupgetfilemsg().mfiledescmsglist());
    PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_GROUP_FILEINFO_RESPONSE nGroupID = %lld FileList->toString() = %s",
                     static_cast<long long>(file.ngroupid()), listXml.c_str());
    Post(msg::kOnGroupFilesEnumResult, GroupEvent(file.ngroupid(), {listXml}));
  }
  return 0;
}

void CFileConfStrategy::OnRecvConfMediaMsg(const MConfTransMessage& message) {
  const MGroupFileMessage& file = message.mgroupopermsg().mgroupfilemsg();
  // The conference is taken from the file message, not from the message around it; whoever builds
  // a notice must fill in the inner id, or the GUI event names conference 0.
  const std::int64_t nGroupID = file.ngroupid();
  switch (file.emgropertype()) {
    case EMGROPERTYPE_ADD: {
      const std::string fileXml = FileXml(file.mgroupaddfilemsg().mfiledescmsg());
      PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_GROUP_ADDFILE_RESPONSE nGroupID = %lld, sFileInfo = %s",
                       static_cast<long long>(nGroupID), fileXml.c_str());
      Post(msg::kOnGroupFileAdded, GroupEvent(nGroupID, {fileXml}));
      break;
    }
    // On the receiving side this gives the event that DelGroupFile posts directly on the side that
    // deleted the file; the database is not touched again.
    case EMGROPERTYPE_DEL: {
      const std::string& fileId = file.mgroupdelfilemsg().sfileid();
      PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_GROUP_DELFILE_RESPONSE nGroupID = %lld, sFileID = %s",
                       static_cast<long long>(nGroupID), fileId.c_str());
      Post(msg::kOnGroupFileDeleted, GroupEvent(nGroupID, {fileId}));
      break;
    }
    case EMGROPERTYPE_RENAME: {
      const MGroupRenameFileMessage& rename = file.mgrouprenamefilemsg();
      PALVO_LOG_DETAIL(
          "CLIENT-->UI MSG_UI_GROUP_RENAMEFILE_RESPONSE nGroupID = %lld sFileID = %ssFileName = %s",
          static_cast<long long>(nGroupID), rename.sfileid().c_str(), rename.sfilename().c_str());
      Post(msg::kOnGroupFileRenamed, GroupEvent(nGroupID, {rename.sfileid(), rename.sfilename()}));
      break;
    }
    // Other operations, GET among them, raise nothing here: list answers come from the database
    // and are handled in OnRecvDBMediaMsg.
    default:
      break;
  }
}
